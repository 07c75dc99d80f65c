// TfrmMain's answers to a drive that moved: the bar above the shortcut list, and what follows
// a new drive behind %removedrive% (the list, the tray menu and the title).

#include "uFrmMain.h"
#include "ui_uFrmMain.h"

#include "uDriveBar.h"
#include "uDriveMove.h"
#include "uUiKit.h"

#include <QPushButton>
#include <QVBoxLayout>

void TfrmMain::CreateDriveBar() {
    DriveBar = new TDriveBar(ui->RzPanel1);
    ui->panelLayout->insertWidget(0, DriveBar);
    connect(DriveBar->UseButton(), &QPushButton::clicked, this,
            GuardedSlot(this, &TfrmMain::DriveBarUseClick));
    connect(DriveBar->KeepButton(), &QPushButton::clicked, this,
            GuardedSlot(this, &TfrmMain::DriveBarKeepClick));
}

void TfrmMain::OfferDriveMove() {
    DriveBar->Offer(DriveMoveToOffer());
}

void TfrmMain::DriveBarUseClick() {
    UseCurrentDrive(DriveBar->Move());
    FollowRemoveDrive();
}

void TfrmMain::DriveBarKeepClick() {
    KeepRecordedDrive(DriveBar->Move());
    DriveBar->hide();
}

void TfrmMain::FollowRemoveDrive() {
    setWindowTitle(MainTitle());
    // The tray menu's items follow at its next opening, which rebuilds them.
    CoolTrayIcon1->setToolTip(TrayToolTip());
    OfferDriveMove();
    RefreshCurrentGroup();
}
