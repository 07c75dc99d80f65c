/*
 * Lists backups as rows of time, category count and shortcut count, and gives back the backup
 * under the current row. SetBackups keeps a copy of the list in the same order as the rows, so
 * SelectedBackup maps a row number straight back to its TBackup. OK or a double-click accepts only
 * when the selected backup has a non-empty Folder.
 */
#include "uFrmRestore.h"

#include "uUiKit.h"

#include "ui_uFrmRestore.h"

#include <QHeaderView>

namespace {

QString countText(int count) {
    // A negative count marks a figure that could not be read, and a message is shown in place of a
    // number.
    return count < 0 ? TfrmRestore::tr("无法读取") : QString::number(count);
}

} // namespace

TfrmRestore::TfrmRestore(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmRestore) {
    ui->setupUi(this);
    ui->RzListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(ui->RzListView1, &QTreeWidget::itemDoubleClicked, this,
            GuardedSlot(this, &TfrmRestore::RzDialogButtons1ClickOk));
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmRestore::RzDialogButtons1ClickOk, tr("恢复"));
}

TfrmRestore::~TfrmRestore() {
    delete ui;
}

void TfrmRestore::SetBackups(const QList<TBackup>& backups) {
    m_backups = backups;
    ui->RzListView1->clear();
    for (const TBackup& backup : backups) {
        auto* item = new QTreeWidgetItem(
            ui->RzListView1, {backup.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              countText(backup.GroupCount), countText(backup.ShortCutCount)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!backups.isEmpty())
        ui->RzListView1->setCurrentItem(ui->RzListView1->topLevelItem(0));
}

TBackup TfrmRestore::SelectedBackup() const {
    const int row = ui->RzListView1->indexOfTopLevelItem(ui->RzListView1->currentItem());
    // With no current row (-1), a default-constructed TBackup comes back; QList::value does the
    // same for a row outside m_backups.
    return row >= 0 ? m_backups.value(row) : TBackup();
}

void TfrmRestore::RzDialogButtons1ClickOk() {
    if (SelectedBackup().Folder.isEmpty()) {
        MessageDlg(tr("请选择一个备份"), mtError, mbOK);
        return;
    }
    accept();
}
