// MainWindow's commands that keep the list safe: restore from a backup, export and import;
// and the rolling backup taken while the program is idle.

#include "MainWindow.h"

#include "Backups.h"
#include "FileTools.h"
#include "KeldaError.h"
#include "ListExchange.h"
#include "RestoreDialog.h"
#include "ShortcutStore.h"
#include "StoreAtStart.h"
#include "UiKit.h"

#include "ui_MainWindow.h"

#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

QString listFilter() {
    return MainWindow::tr("KELDA列表 (*.json)");
}

QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Menu items beside "退出", like it outside the action list of the toolbar's commands.
void MainWindow::createListCommands() {
    struct CommandSetup {
        const char* name;
        QString caption;
        void (MainWindow::*execute)();
    };
    const CommandSetup setups[] = {
        {"restoreAction", tr("从备份恢复..."), &MainWindow::restoreFromBackup},
        {"exportAction", tr("导出..."), &MainWindow::exportToFile},
        {"importAction", tr("导入..."), &MainWindow::importFromFile},
    };
    for (const CommandSetup& setup : setups) {
        auto* action = new QAction(setup.caption, this);
        action->setObjectName(QLatin1String(setup.name));
        m_ui->fileMenu->insertAction(m_ui->exitAction, action);
        connect(action, &QAction::triggered, this, guardedSlot(this, setup.execute));
    }
    m_ui->fileMenu->insertSeparator(m_ui->exitAction);
}

void MainWindow::answerStoreFailures() {
    m_store.setBusyAnswer(askRetryWhenBusy);
    setStoreDamageHandler([this](const QString& message) {
        if (offerRestoreOfDamage(m_store, message))
            reloadWholeList(currentCategoryName());
        else
            showStandardError(message);
    });
}

// The tabs, the list and the tray menu read afresh from the store, with the category `select`
// selected again while it exists.
void MainWindow::reloadWholeList(const QString& select) {
    loadCategoryTabs();
    clearShortcutItems();
    if (QListWidgetItem* tab = tabOf(select)) {
        m_ui->categoryTabs->setCurrentItem(tab);
        refreshCurrentCategory();
    } else if (findActive()) {
        refreshCurrentCategory();
    }
    rebuildTrayMenu();
}

QListWidgetItem* MainWindow::tabOf(const QString& groupName) const {
    if (groupName.isEmpty())
        return nullptr;
    for (int row = 0; row < m_ui->categoryTabs->count(); ++row) {
        QListWidgetItem* tab = m_ui->categoryTabs->item(row);
        if (tab->data(CategoryNameRole).toString() == groupName)
            return tab;
    }
    return nullptr;
}

void MainWindow::restoreFromBackup() {
    const Backups backups(m_store.dataPath);
    QList<Backup> list;
    {
        const BusyCursor busy;
        list = backups.list();
    }
    if (list.isEmpty()) {
        showMessage(tr("还没有备份。列表有变化时，KELDA启动后会把备份写到%1。")
                        .arg(QDir::toNativeSeparators(backups.folder())),
                    QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    Backup chosen;
    {
        RestoreDialog dialog(this);
        dialog.setBackups(list);
        if (execModal(dialog) != QDialog::Accepted)
            return;
        chosen = dialog.selectedBackup();
    }
    {
        const BusyCursor busy;
        backups.restore(m_store, chosen);
    }
    reloadWholeList(currentCategoryName());
    showStatus(tr("已从%1的备份恢复。").arg(shownTime(chosen.time)));
}

void MainWindow::exportToFile() {
    const QString preset = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           "/" + tr("KELDA列表.json");
    const QString path = pickSaveFile(this, listFilter(), preset);
    if (path.isEmpty())
        return;
    {
        const BusyCursor busy;
        exportList(m_store, path);
    }
    showStatus(tr("列表已导出到%1").arg(QDir::toNativeSeparators(path)));
}

// A refused file is an answer, not a fault: it gets a box of its own that says why.
void MainWindow::importFromFile() {
    const QString path = pickOpenFile(this, listFilter(), QString());
    if (path.isEmpty())
        return;
    ImportSummary summary;
    try {
        const BusyCursor busy;
        summary = importList(m_store, path);
    } catch (const StoreDamaged&) {
        throw; // the list's own damage, with its offer to restore
    } catch (const KeldaError& error) {
        showMessage(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    reloadWholeList(currentCategoryName());
    showMessage(summary.text(), QMessageBox::Information, QMessageBox::Ok);
}

void MainWindow::startIdleBackups() {
    const auto idleBackup =
        std::make_shared<IdleBackup>([this](const QString& failure) { showStatus(failure); });
    const auto run = [this, idleBackup] { guarded([&] { idleBackup->run(m_store); }); };
    auto* hourly = new QTimer(this);
    connect(hourly, &QTimer::timeout, this, run);
    hourly->start(std::chrono::hours(1));
    // A zero timer may fire before a windowing system has even asked for the first paint.
    QTimer::singleShot(std::chrono::seconds(1), this, run);
}
