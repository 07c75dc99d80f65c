#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

// A tray menu item that starts one shortcut's program and counts the start. It keeps its own copies
// of the stored path and parameters, unexpanded, so the drive is resolved at the moment of the
// click.
class TdSubMenuItem : public QAction {
    Q_OBJECT

public:
    TdSubMenuItem(const QString& caption, QObject* parent);

    QString FileName;
    QString Parameters;

    void Click();
};

// The tray icon's menu. It can be kept from opening: an opening whose rebuild failed shows
// nothing rather than a part of the list.
class TTrayMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    // While set, the menu does not show itself.
    void SetShowRefused(bool refused) { m_showRefused = refused; }
    void setVisible(bool visible) override;

private:
    bool m_showRefused = false;
};
