/*
 * Drives the main form's tray menu for tests: finds it by object name on frmMain, fires its
 * before-opening signal so it rebuilds, lists items as captions and separators, and looks items up
 * by shown caption.
 */
#include "TrayMenu.h"

#include "uFrmMain.h"

#include <QMenu>

QMenu* trayMenu() {
    return frmMain->findChild<QMenu*>("PopupMenu1");
}

void openTrayMenu() {
    emit trayMenu()->aboutToShow();
}

QString shownCaption(const QAction* item) {
    QString caption = item->text();
    // Only doubled ampersands are collapsed; a single one stays in the result.
    return caption.replace("&&", "&");
}

QStringList menuShape(const QMenu* menu) {
    QStringList shape;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator())
            shape.append("-");
        else
            shape.append(shownCaption(item) + (item->menu() ? " >" : ""));
    }
    return shape;
}

QAction* trayItem(const QString& caption) {
    for (QAction* item : trayMenu()->actions())
        if (shownCaption(item) == caption)
            return item;
    qFatal("no tray menu item %s", qPrintable(caption));
}
