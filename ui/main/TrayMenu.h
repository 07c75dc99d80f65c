#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

class UsageCounts;

// A tray menu item that starts one shortcut's program and counts the start in `usage`. It keeps its
// own copies of the stored path and parameters, unexpanded, so the drive is resolved at the moment
// of the click.
class TrayShortcutItem : public QAction {
    Q_OBJECT

public:
    TrayShortcutItem(const QString& caption, UsageCounts& usage, QObject* parent);

    QString fileName;
    QString parameters;

    void click();

private:
    UsageCounts& m_usage;
};

// The tray icon's menu. It can be kept from opening: an opening whose rebuild failed shows
// nothing rather than a part of the list.
class TrayMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    // While set, the menu does not show itself.
    void setShowRefused(bool refused) { m_showRefused = refused; }
    void setVisible(bool visible) override;

private:
    bool m_showRefused = false;
};
