/*
 * Keeps the interface language in the "language" setting and swaps the application's translators
 * to match it. Each of the three slots owns at most one translator, and install takes the old one
 * out of the application before replacing it, so switching never stacks texts. Chinese needs no
 * program translator, because the source texts are Chinese, but it loads Qt's Chinese texts and a
 * fill-in file from the resources. English drops both Qt translators and loads only the program's
 * English translation.
 */
#include "InterfaceLanguage.h"

#include "PathText.h"
#include "Platform.h"
#include "PortableSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace {

const char* const LanguageSetting = "language";
const char* const ChineseCode = "zh_CN";
const char* const EnglishCode = "en";

// The installed translators; each is removed from the application before it is replaced.
std::unique_ptr<QTranslator> g_qtTexts;
std::unique_ptr<QTranslator> g_qtFillIns;
std::unique_ptr<QTranslator> g_programTexts;

void install(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> translator) {
    // Removed while still alive: the move assignment below destroys the old translator, and the
    // application must not keep pointing at it.
    if (slot)
        QCoreApplication::removeTranslator(slot.get());
    slot = std::move(translator);
    if (slot)
        QCoreApplication::installTranslator(slot.get());
}

// The first of `folders` that holds `baseName`.qm, loaded; null when none does.
std::unique_ptr<QTranslator> loadFirst(const QString& baseName, const QStringList& folders) {
    for (const QString& folder : folders) {
        // Each folder gets a fresh translator, so a failed load in an earlier folder leaves
        // nothing in the one that is returned.
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(baseName, folder))
            return translator;
    }
    return nullptr;
}

// A portable copy ships Qt's texts beside the program; an installed Qt keeps them in its own
// folder.
QStringList qtTranslationFolders() {
    // The executable's folder comes first, so a copy of Qt's texts shipped beside the program wins
    // over the installed one.
    const QString executable = QString::fromStdString(platform().executablePath());
    return {extractFolderPart(executable) + QStringLiteral("translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

// English keeps the system's formats where the system is English.
QLocale englishLocale() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::English ? system
                                                 : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

InterfaceLanguage storedInterfaceLanguage() {
    // Any value other than "en", including an empty or unreadable setting, falls back to Chinese.
    return readSetting(LanguageSetting) == EnglishCode ? InterfaceLanguage::English
                                                       : InterfaceLanguage::Chinese;
}

void storeInterfaceLanguage(InterfaceLanguage language) {
    writeSetting(LanguageSetting,
                 language == InterfaceLanguage::English ? EnglishCode : ChineseCode);
}

void installTranslations(InterfaceLanguage language) {
    if (language == InterfaceLanguage::Chinese) {
        // Sets the default locale before the translators, so number and date formats follow the
        // chosen language.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        install(g_programTexts, nullptr);
        install(g_qtTexts, loadFirst(QStringLiteral("qtbase_zh_CN"), qtTranslationFolders()));
        install(g_qtFillIns,
                loadFirst(QStringLiteral("qtbase_extra_zh_CN"), {QStringLiteral(":/i18n")}));
    } else {
        QLocale::setDefault(englishLocale());
        install(g_qtTexts, nullptr);
        install(g_qtFillIns, nullptr);
        install(g_programTexts, loadFirst(QStringLiteral("kelda_en"), {QStringLiteral(":/i18n")}));
    }
}

QString qtTranslationFile() {
    // Reports the .qm file that was actually loaded, showing which of the two folders supplied
    // Qt's texts.
    return g_qtTexts ? g_qtTexts->filePath() : QString();
}
