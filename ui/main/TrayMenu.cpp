#include "TrayMenu.h"

#include "FileTools.h"
#include "ShortcutStore.h"
#include "UiKit.h"

TrayShortcutItem::TrayShortcutItem(const QString& caption, QObject* parent)
    : QAction(caption, parent) {
    connect(this, &QAction::triggered, this, guardedSlot(this, &TrayShortcutItem::click));
}

void TrayShortcutItem::click() {
    launchProgram(fileName, parameters);
    if (g_store)
        store().usage.countStart(fileName);
}

void TrayMenu::setVisible(bool visible) {
    if (visible && m_showRefused)
        return;
    QMenu::setVisible(visible);
}
