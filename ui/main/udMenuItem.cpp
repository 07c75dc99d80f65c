/*
 * Tray menu item that launches its program and counts the start only when the data module exists,
 * and a tray menu that refuses to open while flagged.
 */
#include "udMenuItem.h"

#include "uCommon.h"
#include "uDataModule.h"
#include "uUiKit.h"

TdSubMenuItem::TdSubMenuItem(const QString& caption, QObject* parent) : QAction(caption, parent) {
    connect(this, &QAction::triggered, this, GuardedSlot(this, &TdSubMenuItem::Click));
}

void TdSubMenuItem::Click() {
    LaunchProgram(FileName, Parameters);
    if (dm)
        dm->Usage.CountStart(FileName);
}

void TTrayMenu::setVisible(bool visible) {
    // Only showing is blocked; hiding still passes through.
    if (visible && m_showRefused)
        return;
    QMenu::setVisible(visible);
}
