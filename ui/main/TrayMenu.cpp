/*
 * Tray items start their stored program and count the start under its stored path, and the tray
 * menu ignores a request to show while refused.
 */
#include "TrayMenu.h"

#include "FileTools.h"
#include "UiKit.h"
#include "UsageCounts.h"

TrayShortcutItem::TrayShortcutItem(const QString& caption, UsageCounts& usage, QObject* parent)
    : QAction(caption, parent), m_usage(usage) {
    connect(this, &QAction::triggered, this, guardedSlot(this, &TrayShortcutItem::click));
}

void TrayShortcutItem::click() {
    launchProgram(fileName, parameters);
    m_usage.countStart(fileName);
}

void TrayMenu::setVisible(bool visible) {
    if (visible && m_showRefused)
        return;
    QMenu::setVisible(visible);
}
