/*
 * Tests the File menu's list commands (restore from backup, export and import), the handling of a
 * damaged or locked table file at start and while running, and the idle backup. Most tests first
 * fill the store through `storeTwoCategories`, may take backups at fixed times with `Backups`,
 * then open the main window and trigger actions by object name. Dialog answers, file pickers and
 * message-box replies are queued on `UiTestHooks` before the action that shows them. The messages
 * that were shown are read back afterwards through `messages()`.
 */
#include "AppWorld.h"
#include "Backups.h"
#include "ListExchange.h"
#include "StoreAtStart.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// A fixed moment, so that backup timestamps in list rows, status texts and offers are predictable.
// Later backups use `addDays` on it.
const QDateTime Noon(QDate(2026, 12, 11), QTime(12, 0));

// Actions are found by object name. A missing action fails with that name as the message.
void trigger(const char* actionName) {
    QAction* action = mainWindow->findChild<QAction*>(actionName);
    QVERIFY2(action, actionName);
    action->trigger();
}

QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

// Each backup-list row becomes its three columns joined with " | ", in the order the dialog lists
// them.
QStringList rowsOf(QDialog& dialog) {
    auto* list = widget<QTreeWidget>(dialog, "backupList");
    QStringList rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
}

} // namespace

class TestListCommands : public AppWorldTest {
    Q_OBJECT

private:
    QString dataDir() const { return m_world->sandbox.exeDir() + "/data"; }
    // A fresh `Backups` is built over the data folder beside the executable on each call.
    Backups backups() const { return Backups(dataDir()); }
    // Two categories with their shortcuts (scripts: no icon to capture).
    void storeTwoCategories() {
        m_world->addGroup("工具", 3);
        m_world->addGroup("办公", 5);
        // Only the first shortcut gets an icon; the other two have none.
        m_world->addShortCut("工具", "解压", "%removedrive%\\7z\\7z.bat", "-y",
                             solidIcon(0xff2060a0));
        m_world->addShortCut("工具", "清理", "%removedrive%\\clean.cmd");
        m_world->addShortCut("办公", "文字", "E:\\文字\\wps.bat");
    }

private slots:
    void fileMenuHoldsTheListCommands() {
        m_world->openWindow();
        QStringList captions;
        for (const QAction* item : mainWindow->findChild<QMenu*>("fileMenu")->actions())
            captions << (item->isSeparator() ? "-" : item->text());
        // A separator is written as "-", so the expected list also checks where the separator
        // sits.
        QCOMPARE(captions, (QStringList{"从备份恢复...", "导出...", "导入...", "-", "退出"}));
    }

    void restorePutsBackTheChosenBackup() {
        storeTwoCategories();
        QVERIFY(backups().backUpIfDue(Noon));
        m_world->store.deleteCategory("办公");
        m_world->addGroup("游戏", 7);
        QVERIFY(backups().backUpIfDue(Noon.addDays(1)));
        m_world->openWindow();
        m_world->clickTab("工具");
        QStringList rows;
        // Row 1 is the older backup: the rows compared afterwards show the newest listed first.
        // Restoring it brings back 办公 and drops 游戏.
        UiTestHooks::queueDialog([&rows](QDialog& dialog) {
            rows = rowsOf(dialog);
            widget<QTreeWidget>(dialog, "backupList")
                ->setCurrentItem(widget<QTreeWidget>(dialog, "backupList")->topLevelItem(1));
            return pressOk(dialog);
        });

        trigger("restoreAction");
        QCOMPARE(rows, (QStringList{"2026-12-12 12:00:00 | 2 | 3", "2026-12-11 12:00:00 | 2 | 3"}));
        QCOMPARE(m_world->tabNames(), (QStringList{"工具", "办公"}));
        // The tab that was current before the restore stays selected after it.
        QCOMPARE(mainWindow->currentCategoryName(), QString("工具"));
        QCOMPARE(m_world->listCaptions(), (QStringList{"解压", "清理"}));
        // Tray-menu entries 2 to 4 are the category submenus followed by a separator, so the tray
        // reflects the restored categories too.
        QCOMPARE(menuShape(trayMenu()).mid(2, 3), (QStringList{"工具 >", "办公 >", "-"}));
        QCOMPARE(statusText(), QString("已从2026-12-11 12:00:00的备份恢复。"));
        // A successful restore is reported only in the status bar, with no message box.
        QVERIFY(messages().isEmpty());
    }

    void restoreWithoutBackupsSaysWhereTheyGo() {
        m_world->openWindow();
        trigger("restoreAction");
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, int(QMessageBox::Information));
        // With no backups yet, an information box names the backup folder in native separators.
        QVERIFY2(messages().first().text.contains(QDir::toNativeSeparators(dataDir() + "/backup")),
                 qPrintable(messages().first().text));
    }

    void cancelledRestoreChangesNothing() {
        storeTwoCategories();
        QVERIFY(backups().backUpIfDue(Noon));
        m_world->store.deleteCategory("办公");
        m_world->openWindow();
        UiTestHooks::queueDialog([](QDialog& dialog) { return pressCancel(dialog); });
        trigger("restoreAction");
        QCOMPARE(m_world->tabNames(), QStringList{"工具"});
        // Cancelling restores nothing and adds no backup: the single earlier backup is all there
        // is.
        QCOMPARE(backups().list().size(), 1);
    }

    void exportThenImportAddsWhatWasLost() {
        storeTwoCategories();
        m_world->openWindow();
        const QString path = m_world->sandbox.root() + "/列表.json";
        UiTestHooks::queueSaveFile(path);
        trigger("exportAction");
        QVERIFY(QFile::exists(path));
        QCOMPARE(statusText(), "列表已导出到" + QDir::toNativeSeparators(path));

        m_world->store.deleteCategory("办公");
        // The lost shortcut is read from the store before it is deleted, after its category is
        // gone.
        Shortcut lost = storedShortCuts(m_world->store, "办公").first();
        m_world->store.deleteShortcut(lost);
        // The store changed behind the window, so the tabs are reloaded before the import.
        mainWindow->loadCategoryTabs();
        m_world->clickTab("工具");
        UiTestHooks::queueOpenFile(path);
        trigger("importAction");
        QCOMPARE(m_world->tabNames(), (QStringList{"工具", "办公"}));
        QCOMPARE(storedShortCuts(m_world->store, "办公").size(), 1);
        QCOMPARE(m_world->listCaptions(), (QStringList{"解压", "清理"}));
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, int(QMessageBox::Information));
        // The import adds back the one category and the one shortcut. It skips the two shortcuts
        // whose programs are still stored and names them.
        QCOMPARE(messages().first().text, QString("导入完成：新增1个分类、1个快捷方式。\n"
                                                  "跳过2个程序已存在的快捷方式：解压、清理。"));
    }

    void refusedImportSaysWhyAndChangesNothing() {
        storeTwoCategories();
        m_world->openWindow();
        // Truncated JSON. The import must refuse it with a critical box and leave the store
        // exactly as it was.
        const QString path = m_world->sandbox.writeFile("坏.json", R"({"format": "KELDA list",)");
        const QStringList before = listContents(m_world->store);
        UiTestHooks::queueOpenFile(path);
        trigger("importAction");
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, int(QMessageBox::Critical));
        QVERIFY2(messages().first().text.startsWith("无法导入"),
                 qPrintable(messages().first().text));
        QCOMPARE(listContents(m_world->store), before);
    }

    void cancelledPickersDoNothing() {
        storeTwoCategories();
        m_world->openWindow();
        // An empty path from a picker counts as cancelled: no message and no status text.
        UiTestHooks::queueSaveFile(QString());
        trigger("exportAction");
        UiTestHooks::queueOpenFile(QString());
        trigger("importAction");
        QVERIFY(messages().isEmpty());
        QVERIFY(statusText().isEmpty());
    }

    void damagedTableAtStartIsRestoredOnRequest_data() {
        QTest::addColumn<bool>("backedUp");
        QTest::addColumn<int>("answer");
        QTest::newRow("restore taken") << true << int(QMessageBox::Yes);
        QTest::newRow("restore declined") << true << int(QMessageBox::No);
        // This row queues no answer, because with no backup there is no offer to answer.
        QTest::newRow("no backup to offer") << false << int(QMessageBox::NoButton);
    }

    // As at start: the data module opens on a real damaged table file.
    void damagedTableAtStartIsRestoredOnRequest() {
        QFETCH(bool, backedUp);
        QFETCH(int, answer);
        storeTwoCategories();
        const QStringList backedUpList = listContents(m_world->store);
        if (backedUp)
            QVERIFY(backups().backUpIfDue(Noon));
        m_world->store.close();
        const QString table = dataDir() + "/t_sc.dat";
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwriting 2000 bytes from offset 100 damages the table. The damaged bytes are kept to
        // compare against the copy set aside.
        file.seek(100);
        file.write(QByteArray(2000, 'x'));
        file.close();
        const QByteArray damaged = fileBytes(table);
        if (answer != QMessageBox::NoButton)
            UiTestHooks::queueAnswer(answer);

        openStoreAtStart(m_world->store);
        // A restore sets the damaged file aside under a `t_sc.dat.damaged-*` name in the data
        // folder.
        const QStringList kept = QDir(dataDir()).entryList({"t_sc.dat.damaged-*"}, QDir::Files);
        QVERIFY(!messages().isEmpty());
        QVERIFY2(messages().first().text.contains("已损坏"), qPrintable(messages().first().text));
        if (answer == QMessageBox::Yes) {
            QCOMPARE(messages().size(), 2);
            QCOMPARE(messages().at(0).type, int(QMessageBox::Critical));
            QVERIFY2(
                messages().at(0).text.contains("是否用最新的完好备份（2026-12-11 "
                                               "12:00:00，2个分类、3个快捷方式）恢复t_sc.dat？"),
                qPrintable(messages().at(0).text));
            QCOMPARE(messages().at(1).type, int(QMessageBox::Information));
            QCOMPARE(kept.size(), 1);
            // The information box names the copy set aside, and that copy holds the damaged bytes
            // unchanged.
            QVERIFY(messages().at(1).text.contains(kept.first()));
            QCOMPARE(fileBytes(dataDir() + "/" + kept.first()), damaged);
            QVERIFY(m_world->store.isOpen());
            QCOMPARE(listContents(m_world->store), backedUpList);
        } else {
            // The standard error display, after the declined offer when there was one.
            QCOMPARE(messages().size(), backedUp ? 2 : 1);
            QCOMPARE(messages().last().type, -2);
            // Declined or with nothing to offer, no copy is made, the table is left as it was, and
            // the store stays closed.
            QVERIFY(kept.isEmpty());
            QCOMPARE(fileBytes(table), damaged);
            QVERIFY(!m_world->store.isOpen());
        }
    }

    void damageFoundWhileRunningOffersTheRestore_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("restore taken") << int(QMessageBox::Yes);
        QTest::newRow("restore declined") << int(QMessageBox::No);
    }

    // Damage that appears while the program runs is told as at start, in words, naming the
    // file, with the offer to restore; declined, the file is refused from then on.
    void damageFoundWhileRunningOffersTheRestore() {
        QFETCH(int, answer);
        storeTwoCategories();
        const QStringList backedUpList = listContents(m_world->store);
        QVERIFY(backups().backUpIfDue(Noon));
        m_world->openWindow();
        m_world->clickTab("工具");
        const QString table = dataDir() + "/t_sc.dat";
        m_world->store.close();
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(4096);
        // Everything after the first 4096 bytes is replaced, so the damage only shows once those
        // pages are read.
        file.write(QByteArray(int(file.size()) - 4096, 'x'));
        file.close();
        const QByteArray damaged = fileBytes(table);
        // Reopening does not report the damage. It is first met by the refresh action.
        m_world->store.reopen();
        UiTestHooks::queueAnswer(answer);

        trigger("refreshAction");
        QVERIFY(!messages().isEmpty());
        const QString offer = messages().first().text;
        QCOMPARE(messages().first().type, int(QMessageBox::Critical));
        // The offer names the table's full path and the restore in the program's words, not the
        // raw "malformed" from the storage layer.
        QVERIFY2(offer.contains(table) && offer.contains("已损坏") &&
                     offer.contains("恢复t_sc.dat") && !offer.contains("malformed"),
                 qPrintable(offer));
        const QStringList kept = QDir(dataDir()).entryList({"t_sc.dat.damaged-*"}, QDir::Files);
        if (answer == QMessageBox::Yes) {
            QCOMPARE(messages().size(), 2);
            QCOMPARE(messages().at(1).type, int(QMessageBox::Information));
            QCOMPARE(kept.size(), 1);
            QCOMPARE(fileBytes(dataDir() + "/" + kept.first()), damaged);
            QVERIFY(m_world->store.isOpen());
            QCOMPARE(listContents(m_world->store), backedUpList);
            QCOMPARE(m_world->listCaptions(), (QStringList{"解压", "清理"}));
        } else {
            QCOMPARE(messages().size(), 2);
            QCOMPARE(messages().at(1).type, -2);
            QVERIFY(kept.isEmpty());
            QCOMPARE(fileBytes(table), damaged);
            QVERIFY(!m_world->store.isOpen());
            Shortcut record;
            record.categoryName = "工具";
            record.fileName = "new.bat";
            // Once declined, writes are refused with the damaged error and the file is never
            // touched again.
            QVERIFY(errorOf([&] { m_world->store.addShortcut(record); }).contains("已损坏"));
            QCOMPARE(fileBytes(table), damaged);
        }
    }

    // A table that another program holds is told as such, with an offer to try again; it is
    // never called damaged, and no backup is put over it.
    void lockedTableAtStartIsNeverRestoredOver() {
        storeTwoCategories();
        QVERIFY(backups().backUpIfDue(Noon));
        m_world->store.close();
        const QString table = dataDir() + "/t_sc.dat";
        const QByteArray sound = fileBytes(table);
        {
            // The lock is scoped so that it is released before the reopen below. Answering No
            // declines the retry.
            TableLock lock(table);
            UiTestHooks::queueAnswer(QMessageBox::No);
            openStoreAtStart(m_world->store);
        }
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, int(QMessageBox::Warning));
        QVERIFY2(messages().first().text.contains("另一个程序") &&
                     messages().first().text.contains("是否重试") &&
                     !messages().first().text.contains("已损坏"),
                 qPrintable(messages().first().text));
        // No table of any name is set aside as damaged.
        QVERIFY(QDir(dataDir()).entryList({"*.damaged-*"}, QDir::Files).isEmpty());
        QCOMPARE(fileBytes(table), sound);
        m_world->store.reopen();
        QVERIFY(m_world->store.isOpen());
    }

    // One box for one cause: the window that comes up after a refused table says nothing more.
    void refusedTableAtStartIsToldOnce() {
        storeTwoCategories();
        m_world->store.close();
        const QString table = dataDir() + "/t_scg.dat";
        QFile::remove(table);
        // The category table is replaced by a file that is not a table at all, so opening at start
        // refuses it.
        m_world->sandbox.writeFile("app/data/t_scg.dat", "not a table at all");
        openStoreAtStart(m_world->store);
        m_world->openWindow();
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, -2);
        // The window opened afterwards shows no categories and adds no second box.
        QVERIFY(m_world->tabNames().isEmpty());
    }

    void failingIdleBackupShowsInStatusBarOnly() {
        storeTwoCategories();
        // A file in the backup folder's place makes the idle backup fail. The backup runs later,
        // so the status bar is polled for up to ten seconds.
        m_world->sandbox.writeFile("app/data/backup", "in the way");
        m_world->openWindow();
        mainWindow->startIdleBackups();
        QTRY_VERIFY_WITH_TIMEOUT(statusText().startsWith("备份失败："), 10000);
        QVERIFY(messages().isEmpty());
    }

    void idleBackupIsWrittenAfterStart() {
        storeTwoCategories();
        m_world->openWindow();
        mainWindow->startIdleBackups();
        // A backup is due before the idle backup runs and no longer due once it has been written.
        QVERIFY(backups().isDue());
        QTRY_VERIFY_WITH_TIMEOUT(!backups().isDue(), 10000);
        QCOMPARE(backups().list().size(), 1);
        QVERIFY(statusText().isEmpty());
    }
};

QTEST_MAIN(TestListCommands)
#include "test_list_commands.moc"
