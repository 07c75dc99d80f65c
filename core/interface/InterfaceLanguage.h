#pragma once

#include <QString>

// The language of the interface. The program's own texts are written in Chinese; English
// comes from a translation compiled into the program.
enum class InterfaceLanguage { Chinese, English };

// The choice kept with the other settings (value "language": "zh_CN" or "en"); Chinese when
// nothing or an unknown text is stored.
InterfaceLanguage storedInterfaceLanguage();
// Keeps the choice for the next start; throws KeldaError when it cannot be written.
void storeInterfaceLanguage(InterfaceLanguage language);

// Installs the texts of `language` into the application, replacing those installed before:
// for Chinese, Qt's own Chinese texts (buttons, box titles, file dialog, context menus) from
// the "translations" folder beside the executable, else from Qt's translations folder; for
// English, the program's English texts. Call it before the first window is created.
void installTranslations(InterfaceLanguage language);

// Where Qt's own texts were loaded from; empty when none are installed.
QString qtTranslationFile();
