// TfrmMain's commands that keep the list safe: restore from a backup, export and import;
// and the rolling backup taken while the program is idle.

#include "uFrmMain.h"

#include "KeldaError.h"
#include "uBackup.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uFrmRestore.h"
#include "uListExchange.h"
#include "uStoreAtStart.h"
#include "uUiKit.h"

#include "ui_uFrmMain.h"

#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

QString listFilter() {
    return TfrmMain::tr("KELDA列表 (*.json)");
}

QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Menu items beside "退出", like it outside the action list of the toolbar's commands.
void TfrmMain::CreateListCommands() {
    struct CommandSetup {
        const char* name;
        QString caption;
        void (TfrmMain::*execute)();
    };
    const CommandSetup setups[] = {
        {"ActionRestore", tr("从备份恢复..."), &TfrmMain::ActionRestoreExecute},
        {"ActionExport", tr("导出..."), &TfrmMain::ActionExportExecute},
        {"ActionImport", tr("导入..."), &TfrmMain::ActionImportExecute},
    };
    for (const CommandSetup& setup : setups) {
        auto* action = new QAction(setup.caption, this);
        action->setObjectName(QLatin1String(setup.name));
        ui->N1->insertAction(ui->Exit1, action);
        connect(action, &QAction::triggered, this, GuardedSlot(this, setup.execute));
    }
    ui->N1->insertSeparator(ui->Exit1);
}

void TfrmMain::AnswerStoreFailures() {
    dm->SetBusyAnswer(AskRetryWhenBusy);
    SetStoreDamageHandler([this](const QString& message) {
        if (OfferRestoreOfDamage(*dm, message))
            ReloadWholeList(CurrentGroupName());
        else
            ShowStandardError(message);
    });
}

// The tabs, the list and the tray menu read afresh from the store, with the category `select`
// selected again while it exists.
void TfrmMain::ReloadWholeList(const QString& select) {
    LoadGroupTabs();
    ClearShortCutItems();
    if (QListWidgetItem* tab = TabOf(select)) {
        ui->RzTabControl1->setCurrentItem(tab);
        RefreshCurrentGroup();
    } else if (FindActive()) {
        RefreshCurrentGroup();
    }
    RebuildTrayMenu();
}

QListWidgetItem* TfrmMain::TabOf(const QString& groupName) const {
    if (groupName.isEmpty())
        return nullptr;
    for (int row = 0; row < ui->RzTabControl1->count(); ++row) {
        QListWidgetItem* tab = ui->RzTabControl1->item(row);
        if (tab->data(GroupNameRole).toString() == groupName)
            return tab;
    }
    return nullptr;
}

void TfrmMain::ActionRestoreExecute() {
    const TBackups backups(dm->DataPath);
    QList<TBackup> list;
    {
        const TBusyCursor busy;
        list = backups.List();
    }
    if (list.isEmpty()) {
        MessageDlg(tr("还没有备份。列表有变化时，KELDA启动后会把备份写到%1。")
                       .arg(QDir::toNativeSeparators(backups.Folder())),
                   mtInformation, mbOK);
        return;
    }
    TBackup chosen;
    {
        TfrmRestore dialog(this);
        dialog.SetBackups(list);
        if (ShowModal(dialog) != mrOk)
            return;
        chosen = dialog.SelectedBackup();
    }
    {
        const TBusyCursor busy;
        backups.Restore(*dm, chosen);
    }
    ReloadWholeList(CurrentGroupName());
    ShowStatus(tr("已从%1的备份恢复。").arg(shownTime(chosen.Time)));
}

void TfrmMain::ActionExportExecute() {
    const QString preset = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           "/" + tr("KELDA列表.json");
    const QString path = PickSaveFile(this, listFilter(), preset);
    if (path.isEmpty())
        return;
    {
        const TBusyCursor busy;
        ExportList(*dm, path);
    }
    ShowStatus(tr("列表已导出到%1").arg(QDir::toNativeSeparators(path)));
}

// A refused file is an answer, not a fault: it gets a box of its own that says why.
void TfrmMain::ActionImportExecute() {
    const QString path = PickOpenFile(this, listFilter(), QString());
    if (path.isEmpty())
        return;
    TImportSummary summary;
    try {
        const TBusyCursor busy;
        summary = ImportList(*dm, path);
    } catch (const TStoreDamaged&) {
        throw; // the list's own damage, with its offer to restore
    } catch (const KeldaError& error) {
        MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
        return;
    }
    ReloadWholeList(CurrentGroupName());
    MessageDlg(summary.Text(), mtInformation, mbOK);
}

void TfrmMain::StartIdleBackups() {
    const auto idleBackup =
        std::make_shared<TIdleBackup>([this](const QString& failure) { ShowStatus(failure); });
    const auto run = [idleBackup] { Guarded([idleBackup] { idleBackup->Run(*dm); }); };
    auto* hourly = new QTimer(this);
    connect(hourly, &QTimer::timeout, this, run);
    hourly->start(std::chrono::hours(1));
    // A zero timer may fire before a windowing system has even asked for the first paint.
    QTimer::singleShot(std::chrono::seconds(1), this, run);
}
