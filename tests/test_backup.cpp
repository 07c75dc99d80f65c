/*
 * Tests the backup side of the store: when a backup is due and gets written, which timestamped
 * backups pruning keeps, what a failed backup reports and leaves on disk, how backups are listed
 * with their counts, and restoring, including restores stopped midway and damaged tables set
 * aside. Each test builds a BackupWorld, a sandboxed store filled with categories and shortcuts,
 * and drives Backups with explicit times derived from Noon so folder names are predictable. A
 * backup is a folder named yyyy-MM-dd_HH-mm-ss under data/backup holding copies of t_sc.dat and
 * t_scg.dat. Failures are checked as text caught by errorOf.
 */
#include "AppWorld.h"
#include "Backups.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Fixed clock for every backup call; tests add seconds or days to it so the expected folder name
// follows, e.g. Noon.addSecs(60) gives a folder ending in 12-01-00.
const QDateTime Noon(QDate(2026, 12, 11), QTime(12, 0));

// A store in a sandbox, with the drive variable's environment that icon capture needs.
class BackupWorld : public StoreSandbox {
public:
    QString dataDir() const { return sandbox.exeDir() + "/data"; }
    QString table(const QString& fileName) const { return dataDir() + "/" + fileName; }
    Backups backups() const { return Backups(dataDir()); }
    QStringList backupNames() const {
        // Only subfolders are listed, in QDir's default name order, which for the timestamp format
        // is oldest first; a file in the backup folder is left out.
        return QDir(dataDir() + "/backup").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Categories with a few shortcuts each, icons and Chinese names included.
    void fill(const QStringList& groupNames, int shortCutsPerGroup = 3) {
        CategoryList groups;
        ShortcutList shortCuts;
        // Each category's order number is its index; shortcut s gets parameters only when odd and
        // no icon when s % 3 == 2. With two groups of three this makes 2 categories and 6
        // shortcuts, the counts the first backup test expects in its copy.
        for (int g = 0; g < groupNames.size(); ++g) {
            groups.append({groupNames.at(g), g});
            for (int s = 0; s < shortCutsPerGroup; ++s) {
                Shortcut shortCut;
                shortCut.categoryName = groupNames.at(g);
                shortCut.displayName = QStringLiteral("程序%1").arg(s);
                shortCut.fileName =
                    QStringLiteral("%removedrive%\\应用\\%1\\p%2.exe").arg(groupNames.at(g)).arg(s);
                shortCut.parameters = s % 2 ? QStringLiteral("--x \"a b\"") : QString();
                if (s % 3 != 2)
                    shortCut.icon = solidIcon(qRgb(40 * g, 90, 20 * s));
                shortCuts.append(shortCut);
            }
        }
        store.addRecords(groups, shortCuts);
    }
};

// Uses the same minute format as texts; a text in any other format becomes an invalid QDateTime.
QList<QDateTime> times(const QStringList& texts) {
    QList<QDateTime> list;
    for (const QString& text : texts)
        list.append(QDateTime::fromString(text, "yyyy-MM-dd HH:mm"));
    return list;
}

QStringList texts(QList<QDateTime> list) {
    // Sorting first lets the expected and actual lists compare regardless of the order
    // backupsToDelete returns them.
    std::sort(list.begin(), list.end());
    QStringList result;
    for (const QDateTime& time : list)
        result.append(time.toString("yyyy-MM-dd HH:mm"));
    return result;
}

// `count` times on one day, an hour apart from `first`.
QStringList hourly(const QString& first, int count) {
    // Stays on one day only while the start hour plus count is at most 24; e.g. 06:00 with 12
    // gives 06:00 through 17:00.
    QStringList result;
    const QDateTime start = QDateTime::fromString(first, "yyyy-MM-dd HH:mm");
    for (int i = 0; i < count; ++i)
        result.append(start.addSecs(3600 * i).toString("yyyy-MM-dd HH:mm"));
    return result;
}

// Overwrites part of a file, as a failing stick would.
void scribble(const QString& path, qint64 offset, qint64 length) {
    QFile file(path);
    // QVERIFY in a void helper returns from the helper alone: a failed open skips the write but
    // still fails the calling test.
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(offset);
    // Writes length bytes of 0x5a from offset; a range inside the file keeps its size.
    file.write(QByteArray(length, '\x5a'));
}

// A failure told in the interface's words: what is left once the paths under `root` (as the
// system spells them) and the program's name are taken out holds no Latin word, such as the
// engine's English.
void verifyToldInWords(const QString& error, const QString& root) {
    QString words = error;
    // Removes the root in native spelling plus everything up to a full-width colon, parenthesis,
    // full stop or comma, or whitespace, so a whole path under the root goes at once; any two
    // Latin letters left then fail the check.
    words.remove(QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(root)) +
                                    "[^：（）。，\\s]*"));
    words.remove("KELDA");
    QVERIFY2(!words.contains(QRegularExpression("[A-Za-z]{2,}")), qPrintable(error));
}

using StoreStep = std::function<void(BackupWorld&)>;

} // namespace

// Lets a std::function be a QTest data column, so each row carries the store change it applies.
Q_DECLARE_METATYPE(StoreStep)

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void backupIsWrittenWhenTablesChanged_data();
    void backupIsWrittenWhenTablesChanged();
    void pruningKeepsNewestTenAndOnePerDay_data();
    void pruningKeepsNewestTenAndOnePerDay();
    void oldBackupsAreDeletedOnDisk();
    void backupDuringAnotherWriteIsConsistent();
    void failingBackupLeavesTablesUntouched();
    void backupToFullOrReadOnlyDriveFails_data();
    void backupToFullOrReadOnlyDriveFails();
    void backupOfHeldOrDamagedTableNamesTheTable_data();
    void backupOfHeldOrDamagedTableNamesTheTable();
    void idleBackupReportsAFailureOnce();
    void listShowsCountsNewestFirst();
    void restoreRoundTrip();
    void restoreRefusesDamagedBackup();
    void stoppedRestoreIsSettledAtNextOpen_data();
    void stoppedRestoreIsSettledAtNextOpen();
    void damagedTableIsKeptAndRestored_data();
    void damagedTableIsKeptAndRestored();
    void secondRestoreInTheSameSecondKeepsTheFirstsCopy();
    void restoreFromTheMenuSetsAsideDamageFoundWhileRunning();
};

void TestBackup::backupIsWrittenWhenTablesChanged_data() {
    QTest::addColumn<StoreStep>("step");
    QTest::addColumn<bool>("due");
    // Rows that only reopen, read or get refused must leave no backup due; each row that changes a
    // table makes one due.
    QTest::newRow("nothing") << StoreStep([](BackupWorld&) {}) << false;
    QTest::newRow("store reopened") << StoreStep([](BackupWorld& w) { w.store.reopen(); }) << false;
    QTest::newRow("everything read")
        << StoreStep([](BackupWorld& w) { listContents(w.store); }) << false;
    QTest::newRow("refused duplicate category") << StoreStep([](BackupWorld& w) {
        // The duplicate is refused inside errorOf, and that refused write must not count as a
        // change.
        errorOf([&] { w.store.addCategory({"工具", 1}); });
    }) << false;
    QTest::newRow("category added") << StoreStep([](BackupWorld& w) {
        w.store.addCategory({"游戏", 2});
    }) << true;
    QTest::newRow("shortcut added") << StoreStep([](BackupWorld& w) {
        Shortcut shortCut;
        shortCut.categoryName = "工具";
        shortCut.fileName = "new.bat";
        w.store.addShortcut(shortCut);
    }) << true;
    QTest::newRow("shortcut renamed") << StoreStep([](BackupWorld& w) {
        Shortcut shortCut = storedShortCuts(w.store, "工具").value(0);
        shortCut.displayName = "改名";
        w.store.updateShortcut(shortCut.fileName, shortCut);
    }) << true;
    QTest::newRow("tabs reordered") << StoreStep([](BackupWorld& w) {
        // Both names already exist, so only their order changes, and that alone makes a backup
        // due.
        w.store.setCategoryOrder({"办公", "工具"});
    }) << true;
    QTest::newRow("category deleted")
        << StoreStep([](BackupWorld& w) { w.store.deleteCategory("办公"); }) << true;
}

void TestBackup::backupIsWrittenWhenTablesChanged() {
    QFETCH(StoreStep, step);
    QFETCH(bool, due);
    BackupWorld world;
    world.fill({"工具", "办公"});
    // A freshly filled store has never been backed up, so the first backup is due; backUpIfDue
    // returns whether it wrote one.
    QVERIFY(world.backups().isDue());
    QVERIFY(world.backups().backUpIfDue(Noon));
    QCOMPARE(world.backupNames(), QStringList{"2026-12-11_12-00-00"});
    const QString copy = world.dataDir() + "/backup/2026-12-11_12-00-00";
    // 6 shortcuts and 2 categories, as fill with two groups of three makes.
    QCOMPARE(rawSql(copy + "/t_sc.dat", "SELECT count(*) FROM t_sc").toInt(), 6);
    QCOMPARE(rawSql(copy + "/t_scg.dat", "SELECT count(*) FROM t_scg").toInt(), 2);

    step(world);
    QCOMPARE(world.backups().isDue(), due);
    // One minute later, so a second backup gets its own folder name instead of colliding with the
    // first.
    QCOMPARE(world.backups().backUpIfDue(Noon.addSecs(60)), due);
    QCOMPARE(world.backupNames().size(), due ? 2 : 1);
    // Right after a backup nothing is due, whatever came before.
    QVERIFY(!world.backups().backUpIfDue(Noon.addSecs(120)));
}

void TestBackup::pruningKeepsNewestTenAndOnePerDay_data() {
    QTest::addColumn<QStringList>("backups");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("deleted");
    // The rule the rows show: the ten newest backups stay, plus the newest backup of each of the
    // seven days ending with now's day; every other backup is deleted.
    const QString now = "2026-12-11 18:00";
    QTest::newRow("a few") << QStringList{"2026-12-11 08:00", "2026-11-01 08:00",
                                          "2020-01-01 08:00"}
                           << now << QStringList{};
    // All twelve fall on now's day, so only the ten newest stay and the two earliest go, even
    // though that day's newest is kept anyway.
    QTest::newRow("twelve today: the two oldest go")
        << hourly("2026-12-11 06:00", 12) << now
        << QStringList{"2026-12-11 06:00", "2026-12-11 07:00"};
    // Today's ten are the ten newest; the day before keeps only 08:00; six days back keeps its
    // 23:59 and loses 00:00; seven days back lies outside the seven days, so its 23:59 goes.
    QTest::newRow("the newest of each of the last seven days stays")
        << hourly("2026-12-11 06:00", 10) + hourly("2026-12-10 06:00", 3) +
               QStringList{"2026-12-05 23:59", "2026-12-05 00:00", "2026-12-04 23:59"}
        << now
        << QStringList{"2026-12-10 06:00", "2026-12-10 07:00", "2026-12-05 00:00",
                       "2026-12-04 23:59"};
    // Twelve daily backups weeks before now: none falls in the seven days, so the ten newest stay
    // and the two oldest go.
    QTest::newRow("old days count among the newest ten")
        << QStringList{"2026-11-20 09:00", "2026-11-19 09:00", "2026-11-18 09:00",
                       "2026-11-17 09:00", "2026-11-16 09:00", "2026-11-15 09:00",
                       "2026-11-14 09:00", "2026-11-13 09:00", "2026-11-12 09:00",
                       "2026-11-11 09:00", "2026-11-10 09:00", "2026-11-09 09:00"}
        << now << QStringList{"2026-11-09 09:00", "2026-11-10 09:00"};
    // Today's ten fill the ten newest places, so the day three days back keeps only its newest,
    // 17:00, and loses its eleven earlier backups.
    QTest::newRow("a busy day three days ago keeps only its newest beyond the ten")
        << hourly("2026-12-11 06:00", 10) + hourly("2026-12-08 06:00", 12) << now
        << hourly("2026-12-08 06:00", 11);
    // Five and six days back are inside the seven days and stay; seven days back goes.
    QTest::newRow("seven days means today and the six before")
        << hourly("2026-12-11 06:00", 10) +
               QStringList{"2026-12-06 12:00", "2026-12-05 12:00", "2026-12-04 12:00"}
        << now << QStringList{"2026-12-04 12:00"};
    // A future-dated backup sorts first and takes one of the ten places, so with eleven today the
    // two earliest of them go; now does not cap what counts as newest.
    QTest::newRow("a backup from a clock set ahead counts as the newest")
        << hourly("2026-12-11 06:00", 11) + QStringList{"2031-01-01 00:00"} << now
        << QStringList{"2026-12-11 06:00", "2026-12-11 07:00"};
}

void TestBackup::pruningKeepsNewestTenAndOnePerDay() {
    QFETCH(QStringList, backups);
    QFETCH(QString, now);
    QFETCH(QStringList, deleted);
    // Both sides go through texts, which sorts, so only the set of deleted times matters.
    QCOMPARE(texts(backupsToDelete(times(backups), QDateTime::fromString(now, "yyyy-MM-dd HH:mm"))),
             texts(times(deleted)));
}

void TestBackup::oldBackupsAreDeletedOnDisk() {
    BackupWorld world;
    world.fill({"工具"});
    world.sandbox.writeFile("app/data/backup/notes/mine.txt");
    // A foreign folder and a leftover .partial folder sit among the backups; the expected list
    // shows the foreign folder survives and the .partial one is gone.
    world.sandbox.writeFile("app/data/backup/2026-12-01_00-00-00.partial/t_sc.dat");
    QList<QDateTime> moments;
    // Eight daily backups at noon on the days before, then twelve a minute apart today; each is
    // preceded by a category addition, so every call has a change to back up.
    for (int day = 8; day >= 1; --day)
        moments.append(Noon.addDays(-day));
    for (int minute = 0; minute < 12; ++minute)
        moments.append(Noon.addSecs(minute * 60));
    for (const QDateTime& moment : moments) {
        world.store.addCategory({moment.toString("MMdd-HHmm"), 0});
        QVERIFY(world.backups().backUpIfDue(moment));
    }
    QStringList expected;
    // Days one to six back are each their day's only backup and stay; seven and eight days back
    // are outside the seven days and not among the ten newest, so they go. Today's minutes 2 to 11
    // are the ten newest; minutes 0 and 1 go.
    for (int day = 6; day >= 1; --day)
        expected.append(Noon.addDays(-day).toString("yyyy-MM-dd_HH-mm-ss"));
    for (int minute = 2; minute < 12; ++minute)
        expected.append(Noon.addSecs(minute * 60).toString("yyyy-MM-dd_HH-mm-ss"));
    // "notes" sorts after the digit-led timestamp names.
    expected.append("notes");
    QCOMPARE(world.backupNames(), expected);
}

void TestBackup::backupDuringAnotherWriteIsConsistent() {
    BackupWorld world;
    world.fill({"工具"});
    {
        // A second connection to the live shortcut table, outside the store, that will hold an
        // uncommitted write.
        QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
        writer.setDatabaseName(world.table("t_sc.dat"));
        QVERIFY(writer.open());
        QSqlQuery query(writer);
        // BEGIN IMMEDIATE takes the write lock at once, so the backup runs while 40 replacement
        // rows sit uncommitted.
        QVERIFY(query.exec("BEGIN IMMEDIATE"));
        QVERIFY(query.exec("DELETE FROM t_sc"));
        for (int i = 0; i < 40; ++i)
            QVERIFY(query.exec(QStringLiteral("INSERT INTO t_sc VALUES ('工具', 'w', 'w%1.exe', '',"
                                              " zeroblob(3000))")
                                   .arg(i)));

        // The backup must still succeed and copy the last committed state: an intact database
        // holding the three original file names, not the pending rows.
        QVERIFY(world.backups().backUpIfDue(Noon));
        const QString copy = world.dataDir() + "/backup/2026-12-11_12-00-00/t_sc.dat";
        QCOMPARE(rawSql(copy, "PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(rawSql(copy, "SELECT group_concat(FileName, ' ') FROM t_sc").toString(),
                 QString("%removedrive%\\应用\\工具\\p0.exe %removedrive%\\应用\\工具\\p1.exe "
                         "%removedrive%\\应用\\工具\\p2.exe"));

        QVERIFY(query.exec("COMMIT"));
        writer.close();
    }
    // Called after the QSqlDatabase handle has gone out of scope, so the connection is no longer
    // in use when it is removed.
    QSqlDatabase::removeDatabase("writer");
    // After COMMIT the test expects a new backup a minute later, holding all 40 committed rows.
    QVERIFY(world.backups().backUpIfDue(Noon.addSecs(60)));
    const QString copy = world.dataDir() + "/backup/2026-12-11_12-01-00/t_sc.dat";
    QCOMPARE(rawSql(copy, "PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(rawSql(copy, "SELECT count(*) FROM t_sc").toInt(), 40);
}

void TestBackup::failingBackupLeavesTablesUntouched() {
    BackupWorld world;
    world.fill({"工具", "办公"});
    // A plain file named backup sits where the backup folder would be created, so writing any
    // backup must fail.
    world.sandbox.writeFile("app/data/backup", "a file where the backups would go");
    const auto before = tableBytes(world.store);

    const QString error = errorOf([&] { world.backups().backUpIfDue(Noon); });
    // The message begins with the backup-failed prefix and names the blocking path.
    QVERIFY2(error.startsWith("备份失败：") && error.contains("backup"), qPrintable(error));
    QCOMPARE(tableBytes(world.store), before);
    QVERIFY(world.backups().isDue());
    QCOMPARE(world.backups().list().size(), 0);
    // 8 lines: 2 categories and 6 shortcuts, all still readable.
    QCOMPARE(listContents(world.store).size(), 8);
}

void TestBackup::backupToFullOrReadOnlyDriveFails_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("reason");
    // Full drive: the error names the table copy inside this time's .partial folder. Read-only: it
    // names the backup folder that could not be created.
    QTest::newRow("full drive") << false << "/backup/2026-12-11_12-00-00.partial/t_sc.dat："
                                << "驱动器已满";
    QTest::newRow("read-only drive") << true << "/backup"
                                     << "无法创建文件夹";
}

void TestBackup::backupToFullOrReadOnlyDriveFails() {
    QFETCH(bool, readOnly);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    TestSandbox outer;
    // A 2 MB tmpfs mounted in the sandbox stands for the stick; the test is skipped where mounting
    // is refused.
    const TestMount drive = TestMount::tmpfs(outer.root() + "/stick", "2m");
    if (!drive.isMounted())
        QSKIP("mounting a tmpfs was refused");
    {
        BackupWorld world;
        // Pointing the executable at the mount and reopening moves the store's data folder onto
        // it, as the next comparison checks.
        world.sandbox.platform.exePath = (outer.root() + "/stick/kelda").toStdString();
        world.store.reopen();
        QCOMPARE(world.store.dataPath, outer.root() + "/stick/data");
        Backups backups(world.store.dataPath);
        world.store.addRecords({{"工具", 0}}, {});
        // A drive with files open for writing cannot be made read-only.
        world.store.close();
        if (readOnly) {
            QVERIFY(drive.makeReadOnly());
        } else {
            QFile filler(outer.root() + "/stick/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // Writes 4 KiB blocks until a write or flush comes up short, leaving the tmpfs full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        // Taken after the drive was filled or made read-only, so the comparison below sees only
        // what the backup attempt did.
        const QByteArray shortCuts = fileBytes(world.store.dataPath + "/t_sc.dat");
        const QByteArray groups = fileBytes(world.store.dataPath + "/t_scg.dat");

        const QString error = errorOf([&] { backups.backUpIfDue(Noon); });
        QVERIFY2(error.startsWith("备份失败：") && error.contains(reason) &&
                     error.contains(world.store.dataPath + named),
                 qPrintable(error));
        // The error's paths are under the outer sandbox root, so that root is what gets stripped
        // before looking for Latin words.
        verifyToldInWords(error, outer.root());
        QCOMPARE(fileBytes(world.store.dataPath + "/t_sc.dat"), shortCuts);
        QCOMPARE(fileBytes(world.store.dataPath + "/t_scg.dat"), groups);
        // No backup folder, partial or finished, is left behind.
        QVERIFY(QDir(backups.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
}

void TestBackup::backupOfHeldOrDamagedTableNamesTheTable_data() {
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program") << false << "另一个程序";
    QTest::newRow("damaged") << true << "已损坏";
}

// A table the engine cannot copy is named, in words, as the store names it: not the copy.
void TestBackup::backupOfHeldOrDamagedTableNamesTheTable() {
    QFETCH(bool, damaged);
    QFETCH(QString, reason);
    BackupWorld world;
    world.fill({"工具"});
    const QString table = world.table("t_sc.dat");
    // The test requires a nonempty result from writeWithDamagedPage before going on.
    if (damaged)
        QVERIFY(!writeWithDamagedPage(world.dataDir(), "t_sc.dat").isEmpty());
    const QByteArray before = fileBytes(table);

    QString error;
    {
        // The held case keeps a TableLock on the live table only while backUpIfDue runs; the
        // damaged case holds no lock.
        std::unique_ptr<TableLock> lock(damaged ? nullptr : new TableLock(table));
        error = errorOf([&] { world.backups().backUpIfDue(Noon); });
    }
    // The error names the live table by its native path and contains no path under /backup/.
    QVERIFY2(error.startsWith("备份失败：") && error.contains(reason) &&
                 error.contains(QDir::toNativeSeparators(table)) &&
                 !error.contains(QDir::toNativeSeparators("/backup/")),
             qPrintable(error));
    verifyToldInWords(error, world.sandbox.root());
    QCOMPARE(fileBytes(table), before);
    // A failed backup leaves no folder at all.
    QCOMPARE(world.backupNames(), QStringList());
}

void TestBackup::idleBackupReportsAFailureOnce() {
    BackupWorld world;
    world.fill({"工具"});
    QStringList reports;
    // Collects every text IdleBackup hands to its report callback.
    IdleBackup idle([&](const QString& text) { reports << text; });
    const QString blocker = world.sandbox.writeFile("app/data/backup", "in the way");
    // Three hourly runs, each after a change so a backup is due, all fail on the blocking file;
    // only the first failure is reported.
    for (int hour = 12; hour < 15; ++hour) {
        world.store.addCategory({QString::number(hour), 0});
        idle.run(world.store, Noon.addSecs(3600 * (hour - 12)));
    }
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().startsWith("备份失败："), qPrintable(reports.first()));

    // With the blocker gone the next run succeeds, and its folder is the only one, since the
    // failed attempts left none.
    QVERIFY(QFile::remove(blocker));
    idle.run(world.store, Noon.addSecs(3600 * 3));
    QCOMPARE(world.backupNames(), QStringList{"2026-12-11_15-00-00"});
    // Failing again after a success is news again.
    world.sandbox.writeFile("app/data/backup/2026-12-11_16-00-00.partial", "in the way");
    world.store.addCategory({"16", 0});
    idle.run(world.store, Noon.addSecs(3600 * 4));
    QCOMPARE(reports.size(), 2);

    world.store.close();
    // With the store closed the run reports nothing new.
    idle.run(world.store, Noon.addSecs(3600 * 5));
    QCOMPARE(reports.size(), 2);
}

void TestBackup::listShowsCountsNewestFirst() {
    BackupWorld world;
    // Three backups a day apart: 1 category and 2 shortcuts; then 3 and 10 after two groups of
    // four are added; then after the first group is deleted.
    world.fill({"工具"}, 2);
    QVERIFY(world.backups().backUpIfDue(Noon));
    world.fill({"办公", "游戏"}, 4);
    QVERIFY(world.backups().backUpIfDue(Noon.addDays(1)));
    world.store.deleteCategory("工具");
    QVERIFY(world.backups().backUpIfDue(Noon.addDays(2)));
    // Overwriting the first 200 bytes of the newest backup's category copy makes it unreadable;
    // list still returns it, while newestSoundBackup passes over it to the one before.
    scribble(world.dataDir() + "/backup/2026-12-13_12-00-00/t_scg.dat", 0, 200);

    const QList<Backup> list = world.backups().list();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).time, Noon.addDays(2));
    QVERIFY(!list.at(0).isReadable());
    QCOMPARE(list.at(1).time, Noon.addDays(1));
    // 1 + 2 categories and 2 + 8 shortcuts.
    QCOMPARE(list.at(1).categoryCount, 3);
    QCOMPARE(list.at(1).shortcutCount, 10);
    QCOMPARE(list.at(2).folder, world.dataDir() + "/backup/2026-12-11_12-00-00");
    QCOMPARE(list.at(2).categoryCount, 1);
    QCOMPARE(list.at(2).shortcutCount, 2);
    QCOMPARE(world.backups().newestSoundBackup()->time, Noon.addDays(1));
}

void TestBackup::restoreRoundTrip() {
    BackupWorld world;
    world.fill({"工具", "办公"});
    const QStringList original = listContents(world.store);
    QVERIFY(world.backups().backUpIfDue(Noon));

    world.store.deleteCategory("办公");
    world.store.deleteShortcut(storedShortCuts(world.store, "工具").first());
    world.store.addCategory({"游戏", 9});
    const QStringList changed = listContents(world.store);
    QVERIFY(changed != original);

    // Restoring at a later time first backs up the current tables under that time, then puts the
    // chosen backup back.
    world.backups().restore(world.store, world.backups().list().first(), Noon.addDays(1));
    QCOMPARE(listContents(world.store), original);
    // A completed restore leaves no .restore copy beside the tables.
    QVERIFY(!QFileInfo::exists(world.table("t_sc.dat.restore")));
    // The list as it was before the restore became a backup first.
    const QList<Backup> list = world.backups().list();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.first().time, Noon.addDays(1));
    QCOMPARE(list.first().categoryCount, 2);
    // 5 shortcuts: deleting a category left its three shortcuts stored, so only the one deleted
    // shortcut is missing from the original 6.
    QCOMPARE(list.first().shortcutCount, 5);

    // Restoring the pre-restore backup brings the changed contents back.
    world.backups().restore(world.store, list.first(), Noon.addDays(2));
    QCOMPARE(listContents(world.store), changed);
    world.store.addCategory({"新", 1});
    // A new category is appended after the restored ones, so the restored tables take writes
    // normally.
    QCOMPARE(storedGroupNames(world.store), (QStringList{"工具", "游戏", "新"}));
}

void TestBackup::restoreRefusesDamagedBackup() {
    BackupWorld world;
    world.fill({"工具", "办公"}, 20);
    QVERIFY(world.backups().backUpIfDue(Noon));
    world.store.addCategory({"游戏", 2});
    const QString copy = world.dataDir() + "/backup/2026-12-11_12-00-00/t_sc.dat";
    // Damages the backup's shortcut copy from offset 4096 on, leaving its header readable.
    scribble(copy, 4096, 3000);
    const auto before = tableBytes(world.store);

    const QString error = errorOf([&] {
        world.backups().restore(world.store, world.backups().list().first(), Noon.addDays(1));
    });
    QVERIFY2(error.contains("已损坏"), qPrintable(error));
    // A refused restore leaves the live table bytes, the single backup folder and the data
    // folder's two files as they were: no .restore copies and no pre-restore backup.
    QCOMPARE(tableBytes(world.store), before);
    QCOMPARE(world.backupNames(), QStringList{"2026-12-11_12-00-00"});
    QCOMPARE(QDir(world.dataDir()).entryList(QDir::Files), (QStringList{"t_sc.dat", "t_scg.dat"}));
    QCOMPARE(storedGroupNames(world.store), (QStringList{"工具", "办公", "游戏"}));
}

void TestBackup::stoppedRestoreIsSettledAtNextOpen_data() {
    QTest::addColumn<QString>("stoppedAfter");
    QTest::addColumn<bool>("restored");
    // Without the marker the copies are ignored and the current tables stay; once the marker
    // exists, reopening completes the restore, even after one rename already happened.
    QTest::newRow("copies written") << "copies" << false;
    QTest::newRow("marker written") << "marker" << true;
    QTest::newRow("first file renamed") << "first rename" << true;
}

// The on-disk steps of a restore, stopped after `stoppedAfter`: copies beside the tables
// ("<table>.restore"), the marker naming them ("restore.pending"), then the renames.
void TestBackup::stoppedRestoreIsSettledAtNextOpen() {
    QFETCH(QString, stoppedAfter);
    QFETCH(bool, restored);
    BackupWorld world;
    world.fill({"工具"});
    const QStringList backedUp = listContents(world.store);
    QVERIFY(world.backups().backUpIfDue(Noon));
    world.store.addCategory({"办公", 1});
    const QStringList current = listContents(world.store);
    world.store.close();

    const QString copy = world.dataDir() + "/backup/2026-12-11_12-00-00/";
    for (const QString name : {"t_sc.dat", "t_scg.dat"})
        QVERIFY(QFile::copy(copy + name, world.table(name) + ".restore"));
    if (stoppedAfter != "copies")
        world.sandbox.writeFile("app/data/restore.pending",
                                R"({"files": ["t_sc.dat", "t_scg.dat"], "aside": ""})");
    if (stoppedAfter == "first rename") {
        // Simulates the first rename: the copy replaces the live shortcut table.
        QFile::remove(world.table("t_sc.dat"));
        QVERIFY(QFile::rename(world.table("t_sc.dat.restore"), world.table("t_sc.dat")));
    }

    // Opening settles the leftovers; in every row only the two table files remain, so the stale
    // copies and the marker are gone.
    world.store.reopen();
    QCOMPARE(listContents(world.store), restored ? backedUp : current);
    QCOMPARE(QDir(world.dataDir()).entryList(QDir::Files), (QStringList{"t_sc.dat", "t_scg.dat"}));
}

void TestBackup::damagedTableIsKeptAndRestored_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("damage");
    // "offer": as the box at start does it; "menu": a restore chosen while the store is shut.
    QTest::addColumn<bool>("fromMenu");
    // Six kinds of damage for each table, through the offer at start, plus one row per table
    // through the menu restore.
    for (const char* fileName : {"t_sc.dat", "t_scg.dat"}) {
        for (const char* damage :
             {"not a database", "empty", "truncated", "scribbled", "foreign", "column missing"})
            QTest::addRow("%s %s", fileName, damage) << fileName << damage << false;
    }
    QTest::newRow("t_sc.dat scribbled, from the menu") << "t_sc.dat"
                                                       << "scribbled" << true;
    QTest::newRow("t_scg.dat empty, from the menu") << "t_scg.dat"
                                                    << "empty" << true;
}

void TestBackup::damagedTableIsKeptAndRestored() {
    QFETCH(QString, fileName);
    QFETCH(QString, damage);
    QFETCH(bool, fromMenu);
    BackupWorld world;
    world.fill({"工具", "办公"}, 40);
    const QStringList backedUp = listContents(world.store);
    QVERIFY(world.backups().backUpIfDue(Noon));
    world.store.addCategory({"游戏", 2});
    world.store.close();
    const QString otherName = fileName == "t_sc.dat" ? "t_scg.dat" : "t_sc.dat";
    // The undamaged table's bytes, which must come through the restore unchanged.
    const QByteArray other = fileBytes(world.table(otherName));

    const QString path = world.table(fileName);
    // The file name up to its first dot, e.g. t_sc for t_sc.dat.
    const QString table = fileName.section('.', 0, 0);
    if (damage == "not a database") {
        world.sandbox.writeFile("app/data/" + fileName, "just some text, not a table");
    } else if (damage == "empty") {
        world.sandbox.writeFile("app/data/" + fileName, "");
    } else if (damage == "truncated") {
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
    } else if (damage == "scribbled") {
        scribble(path, 100, QFileInfo(path).size() - 200);
    } else if (damage == "foreign") {
        QFile::remove(path);
        rawSql(path, "CREATE TABLE other (x)");
    } else {
        // The real table is renamed away and a same-named table with only a groupname column
        // replaces it, so the file is a valid database of the wrong shape.
        QVERIFY(rawSql(path, "ALTER TABLE " + table + " RENAME TO old") != QString("<failed>"));
        rawSql(path, "CREATE TABLE " + table + " (groupname TEXT)");
    }
    const QByteArray damaged = fileBytes(path);

    // Only the damaged file is reported.
    QCOMPARE(world.backups().damagedTableFiles(), QStringList{fileName});
    const std::optional<Backup> sound = world.backups().newestSoundBackup();
    QVERIFY(sound);
    if (fromMenu) {
        world.backups().restore(world.store, *sound, Noon.addDays(1));
    } else {
        // Returns where each damaged file was kept: its path plus .damaged- and the restore time,
        // a day after Noon; the store is reopened afterwards.
        QCOMPARE(world.backups().restoreDamaged(*sound, {fileName}, Noon.addDays(1)),
                 QStringList{path + ".damaged-2026-12-12_12-00-00"});
        world.store.reopen();
    }

    QCOMPARE(fileBytes(path + ".damaged-2026-12-12_12-00-00"), damaged);
    QCOMPARE(fileBytes(world.table(otherName)), other);
    QVERIFY(world.backups().damagedTableFiles().isEmpty());
    const QStringList contents = listContents(world.store);
    // Restoring t_scg.dat brings back the backed-up categories, so everything matches the backup.
    // Restoring only t_sc.dat keeps the live category table, whose third line is the added
    // category, while the shortcut lines match the backup's.
    if (fileName == "t_scg.dat") {
        QCOMPARE(contents, backedUp);
    } else {
        QCOMPARE(contents.mid(3), backedUp.mid(2));
        QCOMPARE(contents.at(2), QString("category 游戏 picture 2"));
    }
}

// Damaged twice within one second: the second kept copy takes the next second's name, and the
// first stays as it was.
void TestBackup::secondRestoreInTheSameSecondKeepsTheFirstsCopy() {
    BackupWorld world;
    world.fill({"工具"}, 3);
    QVERIFY(world.backups().backUpIfDue(Noon));
    world.store.close();
    const QString path = world.table("t_sc.dat");
    const std::optional<Backup> sound = world.backups().newestSoundBackup();
    QVERIFY(sound);
    world.sandbox.writeFile("app/data/t_sc.dat", "first damage");
    QCOMPARE(world.backups().restoreDamaged(*sound, {"t_sc.dat"}, Noon.addDays(1)),
             QStringList{path + ".damaged-2026-12-12_12-00-00"});
    world.sandbox.writeFile("app/data/t_sc.dat", "second damage");
    // The same restore time again: the 12-00-00 name is taken, so the second copy gets 12-00-01.
    QCOMPARE(world.backups().restoreDamaged(*sound, {"t_sc.dat"}, Noon.addDays(1)),
             QStringList{path + ".damaged-2026-12-12_12-00-01"});
    QCOMPARE(fileBytes(path + ".damaged-2026-12-12_12-00-00"), QByteArray("first damage"));
    QCOMPARE(fileBytes(path + ".damaged-2026-12-12_12-00-01"), QByteArray("second damage"));
}

// A restore chosen while the store is open looks for damage first: a damaged table is set
// aside, never copied into a backup that would then pass for sound.
void TestBackup::restoreFromTheMenuSetsAsideDamageFoundWhileRunning() {
    BackupWorld world;
    world.fill({"工具", "办公"}, 40);
    const QStringList backedUp = listContents(world.store);
    QVERIFY(world.backups().backUpIfDue(Noon));
    const std::optional<Backup> sound = world.backups().newestSoundBackup();
    QVERIFY(sound);
    const QString path = world.table("t_sc.dat");
    world.store.close();
    // Leaves the first 4096 and last 100 bytes intact, and is done while the store is closed; the
    // store then reopens and stays open over the damage.
    scribble(path, 4096, QFileInfo(path).size() - 4096 - 100);
    const QByteArray damaged = fileBytes(path);
    world.store.reopen();
    QVERIFY(world.store.isOpen());

    world.backups().restore(world.store, *sound, Noon.addDays(1));
    QCOMPARE(fileBytes(path + ".damaged-2026-12-12_12-00-00"), damaged);
    // Still one backup: the damaged table was set aside, not copied into a pre-restore backup.
    QCOMPARE(world.backups().list().size(), 1);
    QVERIFY(world.store.isOpen());
    QCOMPARE(listContents(world.store), backedUp);
}

// The tests use no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
