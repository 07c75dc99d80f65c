// MainWindow's answers to a drive that moved: the bar above the shortcut list, and what follows
// a new drive behind %removedrive% (the list, the tray menu and the title).

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "DriveBar.h"
#include "DriveMove.h"
#include "UiKit.h"

#include <QPushButton>
#include <QVBoxLayout>

void MainWindow::createDriveBar() {
    driveBar = new DriveBar(m_ui->listPanel);
    m_ui->panelLayout->insertWidget(0, driveBar);
    connect(driveBar->useButton(), &QPushButton::clicked, this,
            guardedSlot(this, &MainWindow::onUseCurrentDriveClicked));
    connect(driveBar->keepButton(), &QPushButton::clicked, this,
            guardedSlot(this, &MainWindow::onKeepRecordedDriveClicked));
}

void MainWindow::offerDriveMove() {
    driveBar->offer(driveMoveToOffer());
}

void MainWindow::onUseCurrentDriveClicked() {
    useCurrentDrive(driveBar->move());
    followRemoveDrive();
}

void MainWindow::onKeepRecordedDriveClicked() {
    keepRecordedDrive(driveBar->move());
    driveBar->hide();
}

void MainWindow::followRemoveDrive() {
    setWindowTitle(mainTitle());
    // The tray menu's items follow at its next opening, which rebuilds them.
    m_trayIcon->setToolTip(trayToolTip());
    offerDriveMove();
    refreshCurrentCategory();
}
