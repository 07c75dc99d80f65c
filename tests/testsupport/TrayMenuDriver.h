#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// The open main window's tray menu, as a user sees and opens it.

QMenu* trayMenu();
// Opens the menu as the tray icon does: its before-opening event rebuilds it.
void openTrayMenu();
// The caption as the user reads it ("&&" shows as "&").
QString shownCaption(const QAction* item);
// One line per item: "-" for a separator, " >" marks an item with a submenu.
QStringList menuShape(const QMenu* menu);
// The tray menu's item with that caption. A missing item ends the run at once: every later
// step of the test would only fail on a null pointer.
QAction* trayItem(const QString& caption);
