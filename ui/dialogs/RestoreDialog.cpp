/*
 * Shows the backups passed in as rows of time, category count and shortcut count, selects the
 * first row, and returns the chosen one. A row's position is its index in m_backups. OK or a
 * double-click accepts only when the current row maps to a backup with a folder.
 */
#include "RestoreDialog.h"

#include "UiKit.h"

#include "ui_RestoreDialog.h"

#include <QHeaderView>

namespace {

QString countText(int count) {
    // A negative count marks a backup that could not be read, and it is shown as text rather than
    // a number.
    return count < 0 ? RestoreDialog::tr("无法读取") : QString::number(count);
}

} // namespace

RestoreDialog::RestoreDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::RestoreDialog) {
    m_ui->setupUi(this);
    m_ui->backupList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_ui->backupList, &QTreeWidget::itemDoubleClicked, this,
            guardedSlot(this, &RestoreDialog::onOkClicked));
    setUpButtonBar(this, m_ui->buttonBar, &RestoreDialog::onOkClicked, tr("恢复"));
}

RestoreDialog::~RestoreDialog() {
    // The dialog owns the raw m_ui pointer.
    delete m_ui;
}

void RestoreDialog::setBackups(const QList<Backup>& backups) {
    // The copy is kept so that a row index selects the matching backup.
    m_backups = backups;
    m_ui->backupList->clear();
    for (const Backup& backup : backups) {
        auto* item = new QTreeWidgetItem(
            m_ui->backupList, {backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                               countText(backup.categoryCount), countText(backup.shortcutCount)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!backups.isEmpty())
        m_ui->backupList->setCurrentItem(m_ui->backupList->topLevelItem(0));
}

Backup RestoreDialog::selectedBackup() const {
    const int row = m_ui->backupList->indexOfTopLevelItem(m_ui->backupList->currentItem());
    // With no current item, the row is -1 and an empty Backup comes back; value() also gives an
    // empty one for a row out of range.
    return row >= 0 ? m_backups.value(row) : Backup();
}

void RestoreDialog::onOkClicked() {
    // An empty folder marks that no backup is chosen, so the dialog stays open.
    if (selectedBackup().folder.isEmpty()) {
        showMessage(tr("请选择一个备份"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    accept();
}
