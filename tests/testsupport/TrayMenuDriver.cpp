#include "TrayMenuDriver.h"

#include "MainWindow.h"

#include <QMenu>

QMenu* trayMenu() {
    return mainWindow->findChild<QMenu*>("trayMenu");
}

void openTrayMenu() {
    emit trayMenu()->aboutToShow();
}

// As the menu draws it: "&&" is one "&", while a single "&" is not drawn but marks the next
// character as the access key.
QString shownCaption(const QAction* item) {
    const QString text = item->text();
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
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
