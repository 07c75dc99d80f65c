/*
 * Drives ShortcutStore through its two SQLite table files: t_sc.dat holds shortcuts and t_scg.dat
 * holds categories, and open() places both in a data folder beside the sandbox's executable.
 * StoreWorld gives each test a sandbox, an environment scope and a store. Raw SQL on the files,
 * byte snapshots and the messages errorOf returns check what each operation stored, returned or
 * refused. The tests cover creating and reusing the files, ordering and exact matching of names,
 * stored and scaled icons, the change mark, two stores side by side and all-or-nothing writes.
 * Failure cases check the wording and that files stay byte-identical on missing rows, duplicate
 * keys, damaged pages, locked files and full or read-only drives.
 */
#include "Backups.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "PeFixture.h"
#include "Pictures.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {

// A 32x32 opaque picture of one colour, so any one pixel identifies a loaded icon.
QImage solidPicture(Qt::GlobalColor colour) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Builds a record whose display name is derived from the file name: "a.bat" gives "name of a.bat".
// The icon stays null unless a picture is given.
Shortcut shortCut(const QString& group, const QString& fileName, const QImage& picture = QImage()) {
    Shortcut record;
    record.categoryName = group;
    record.displayName = "name of " + fileName;
    record.fileName = fileName;
    record.icon = picture;
    return record;
}

// File names in list order, the form most order checks compare.
QStringList fileNames(const ShortcutList& list) {
    QStringList names;
    for (const Shortcut& record : list)
        names << record.fileName;
    return names;
}

// Category names in the order loadCategories returns them, which the tests use as tab order.
QStringList groupNames(const ShortcutStore& store) {
    CategoryList groups;
    store.loadCategories(groups);
    QStringList names;
    for (const Category& group : groups)
        names << group.categoryName;
    return names;
}

// Takes the record by value because addShortcut gets a reference and may write into it, as the
// captured icon shows; the caller's record stays untouched.
void add(ShortcutStore& store, Shortcut record) {
    store.addShortcut(record);
}

// Adds each name with picture index 0; the store gives each one its place in the order.
void addGroups(ShortcutStore& store, const QStringList& names) {
    for (const QString& name : names)
        store.addCategory({name, 0});
}

// The executable's world with an environment and a data module on it.
class StoreWorld {
public:
    // The paths the store is expected to use; the quoted forms the store keeps are checked against
    // them.
    QString dataDir() const { return sandbox.exeDir() + "/data"; }
    QString shortCutFile() const { return dataDir() + "/t_sc.dat"; }
    QString groupFile() const { return dataDir() + "/t_scg.dat"; }
    // Opens the member store and hands it back, so a test can write ShortcutStore& store =
    // world.open().
    ShortcutStore& open() {
        store.open();
        return store;
    }

    // Members are built in declaration order and destroyed in reverse, so the store is built after
    // the sandbox and environment it opens in and is destroyed before them.
    TestSandbox sandbox;
    EnvScope environment;
    ShortcutStore store;
};

using StoreOperation = std::function<void(ShortcutStore&)>;

// A store operation paired with the name shown when that operation misbehaves.
struct NamedOperation {
    const char* name;
    StoreOperation run;
};

// Long names: i = 3 gives "group 3 " twenty times, 160 characters; from i = 10 on, 180.
QString filledGroupName(int i) {
    return QString("group %1 ").arg(i).repeated(20);
}

// A store of 40 categories and 40 shortcuts "0.bat" to "39.bat" in category "g", with icons.
void fillStore() {
    // A store of its own on the current sandbox that goes out of scope at the end of this
    // function, leaving only the files it wrote.
    ShortcutStore filled;
    filled.open();
    for (int i = 0; i < 40; ++i) {
        // Category i gets picture index i; all the shortcuts go to "g", which is not one of the
        // categories.
        filled.addCategory({filledGroupName(i), i});
        add(filled, shortCut("g", QString("%1.bat").arg(i), solidPicture(Qt::red)));
    }
}

// Every store operation that needs the table file, each one that succeeds on the filled store.
QList<NamedOperation> operationsNeeding(const QString& tableFile) {
    // Each entry acts on a row fillStore made, so every one succeeds on a sound file. The category
    // list is run in order on one store, so AddGroup must stay ahead of SetGroupIndex and
    // DeleteGroup, which act on the "new" it adds.
    if (tableFile == "t_sc.dat")
        return {
            {"ShortCutExists", [](ShortcutStore& s) { s.shortcutExists("0.bat"); }},
            {"AddShortCut", [](ShortcutStore& s) { add(s, shortCut("g", "new.bat")); }},
            {"UpdateShortCut",
             [](ShortcutStore& s) { s.updateShortcut("1.bat", shortCut("h", "1.bat")); }},
            {"DeleteShortCut", [](ShortcutStore& s) { s.deleteShortcut(shortCut("g", "2.bat")); }},
            {"LoadShortCuts",
             [](ShortcutStore& s) {
                 ShortcutList list;
                 s.loadShortcuts("g", list);
             }},
            {"LoadAllShortCuts",
             [](ShortcutStore& s) {
                 ShortcutList list;
                 s.loadAllShortcuts(list);
             }},
        };
    return {
        {"LoadGroups",
         [](ShortcutStore& s) {
             CategoryList groups;
             s.loadCategories(groups);
         }},
        {"GroupExists", [](ShortcutStore& s) { s.categoryExists(filledGroupName(0)); }},
        {"AddGroup",
         [](ShortcutStore& s) {
             s.addCategory({"new", 0});
         }},
        {"SetGroupIndex", [](ShortcutStore& s) { s.setCategoryIndex("new", 99); }},
        {"DeleteGroup", [](ShortcutStore& s) { s.deleteCategory("new"); }},
        {"SetGroupOrder", [](ShortcutStore& s) { s.setCategoryOrder({filledGroupName(1)}); }},
    };
}

} // namespace

// Registers the std::function types so they fit in QTest data columns.
Q_DECLARE_METATYPE(StoreOperation)
Q_DECLARE_METATYPE(std::function<void(const ShortcutStore&, int&)>)

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesFolderAndEmptyTables();
    void presentTableFileIsKept();
    void newGroupComesLast_data();
    void newGroupComesLast();
    void quoteInNamesIsStoredAndFound();
    void namesComparedExactly_data();
    void namesComparedExactly();
    void iconStoredByExtension_data();
    void iconStoredByExtension();
    void shortCutsOfOneGroupInFileNameOrder();
    void allShortCutsByCategoryAndFileName();
    void readerOfItsOwnGivesTabOrderWithoutPictures();
    void picturesAreReadByFileName();
    void changeMarkMovesWithEveryWrite();
    void twoStoresSideBySideKeepToThemselves();
    void deleteGroupKeepsItsShortCuts();
    void missingRowFailsWithUpdateFailed_data();
    void missingRowFailsWithUpdateFailed();
    void updateKeepsFileNameAndIcon();
    void duplicateKeyIsRefused_data();
    void duplicateKeyIsRefused();
    void undecodableIconLeavesOnlyThatPictureEmpty();
    void largeStoredPictureIsScaledDown_data();
    void largeStoredPictureIsScaledDown();
    void unwritableDataFolderFailsEveryOperation();
    void readErrorPartWayIsReported_data();
    void readErrorPartWayIsReported();
    void damagedTableFileIsReportedAndKept_data();
    void damagedTableFileIsReportedAndKept();
    void groupOrderIsSavedAllOrNothing();
    void picturesAreLoaded();
    void updateGroupRenamesAndMovesItsShortCuts();
    void updateGroupChangesPictureAlone();
    void updateGroupIsAllOrNothing_data();
    void updateGroupIsAllOrNothing();
    void shortCutsAreAddedAllOrNothing();
    void noParametersAndNoPictureAreEmptyNotNull_data();
    void noParametersAndNoPictureAreEmptyNotNull();
    void writeOfManyRowsIsRefusedOnDamage_data();
    void writeOfManyRowsIsRefusedOnDamage();
    void lockedTableIsToldApartFromDamage();
    void lockedTableAtStartIsNotCalledDamaged();
    void tablesAreWrittenWithFullSync();
    void fullOrReadOnlyDriveIsToldInWords_data();
    void fullOrReadOnlyDriveIsToldInWords();
};

void TestStore::firstStartCreatesFolderAndEmptyTables() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    QCOMPARE(store.dataPath, world.dataDir());
    // Table names are kept as double-quoted file paths.
    QCOMPARE(store.shortcutTable, '"' + world.shortCutFile() + '"');
    QCOMPARE(store.categoryTable, '"' + world.groupFile() + '"');
    QVERIFY(QFileInfo(world.shortCutFile()).isFile());
    QVERIFY(QFileInfo(world.groupFile()).isFile());
    QVERIFY(groupNames(store).isEmpty());
    // The list starts with a record, so the empty result shows loadShortcuts clears it before
    // filling.
    ShortcutList list{shortCut("x", "y")};
    store.loadShortcuts("x", list);
    QVERIFY(list.isEmpty());
}

void TestStore::presentTableFileIsKept() {
    StoreWorld world;
    {
        ShortcutStore earlier;
        earlier.open();
        addGroups(earlier, {"Tools", "Games"});
        add(earlier, shortCut("Tools", "/a.bat"));
    }
    // Only the shortcut file is removed: reopening must create a new empty one and leave the
    // category file byte-for-byte as it was.
    QFile::remove(world.shortCutFile());
    const QByteArray groupsBefore = fileBytes(world.groupFile());

    ShortcutStore& store = world.open();
    QCOMPARE(groupNames(store), QStringList({"Tools", "Games"}));
    QVERIFY(!store.shortcutExists("/a.bat"));
    QCOMPARE(fileBytes(world.groupFile()), groupsBefore);
}

void TestStore::newGroupComesLast_data() {
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");
    // A new category gets one more than the highest index present, whatever the gaps or row order:
    // an empty table gives 1, {1, 2, 5} gives 6, {7, 3} gives 8.
    QTest::newRow("empty table") << QList<int>() << 1;
    QTest::newRow("after a gap") << QList<int>({1, 2, 5}) << 6;
    QTest::newRow("highest not last") << QList<int>({7, 3}) << 8;
}

void TestStore::newGroupComesLast() {
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);
    StoreWorld world;
    ShortcutStore& store = world.open();
    for (int i = 0; i < existing.size(); ++i) {
        const QString name = QString::number(i);
        // Rows are named "0", "1" and so on, and each index is set after its add, so the table
        // holds exactly the listed indexes.
        store.addCategory({name, 0});
        store.setCategoryIndex(name, existing[i]);
    }
    // The 3 is the picture index, not a position; the store chooses the order.
    store.addCategory({"new", 3});
    QCOMPARE(rawSql(world.groupFile(), "select groupindex from t_scg where groupname='new'"),
             QVariant(expected));
    QCOMPARE(groupNames(store).last(), QString("new"));
}

void TestStore::quoteInNamesIsStoredAndFound() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    // An apostrophe ends a quoted SQL literal, so every path that puts a name into a statement is
    // run with one: add, lookup, load, index change and delete.
    store.addCategory({"Tom's", 7});
    QVERIFY(store.categoryExists("Tom's"));
    CategoryList groups;
    store.loadCategories(groups);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0].categoryName, QString("Tom's"));
    QCOMPARE(groups[0].pictureIndex, 7);
    add(store, shortCut("Tom's", "E:\\Tom's\\t.bat"));
    QVERIFY(store.shortcutExists("E:\\Tom's\\t.bat"));
    ShortcutList list;
    store.loadShortcuts("Tom's", list);
    QCOMPARE(fileNames(list), QStringList({"E:\\Tom's\\t.bat"}));
    store.setCategoryIndex("Tom's", 4);
    store.deleteCategory("Tom's");
    QVERIFY(!store.categoryExists("Tom's"));
}

void TestStore::namesComparedExactly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    // Three near misses the store must not treat as equal: %removedrive% is not expanded, case is
    // not folded and blanks are not trimmed.
    QTest::newRow("variable against drive letter") << "%removedrive%\\Apps\\a.exe"
                                                   << "E:\\Apps\\a.exe";
    QTest::newRow("letter case") << "E:\\Apps\\Tool.exe"
                                 << "E:\\apps\\tool.exe";
    QTest::newRow("trailing blank") << "E:\\a.bat"
                                    << "E:\\a.bat ";
}

void TestStore::namesComparedExactly() {
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    StoreWorld world;
    ShortcutStore& store = world.open();
    // The stored name serves as both category and file name, so both tables are probed with the
    // near miss.
    store.addCategory({stored, 0});
    add(store, shortCut(stored, stored));
    QVERIFY(store.shortcutExists(stored));
    QVERIFY(!store.shortcutExists(asked));
    QVERIFY(!store.categoryExists(asked));
    ShortcutList list;
    store.loadShortcuts(asked, list);
    QVERIFY(list.isEmpty());
    // Both spellings may be stored side by side.
    store.addCategory({asked, 0});
    add(store, shortCut(asked, asked));
    store.loadShortcuts(asked, list);
    // The list is refilled, not appended to: it holds only the asked name's file.
    QCOMPARE(fileNames(list), QStringList({asked}));
}

void TestStore::iconStoredByExtension_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("captured");
    // Every file gets the PE fixture's bytes, so the name alone decides: .bat, .com and no
    // extension get no icon, while upper-case .EXE is captured.
    QTest::newRow(".bat") << "tool.bat" << false;
    QTest::newRow(".com") << "tool.com" << false;
    QTest::newRow("no extension") << "tool" << false;
    QTest::newRow(".EXE") << "TOOL.EXE" << true;
}

void TestStore::iconStoredByExtension() {
    QFETCH(QString, fileName);
    QFETCH(bool, captured);
    StoreWorld world;
    ShortcutStore& store = world.open();
    const QString path = world.sandbox.writeFile("app/" + fileName, PeFixture().toByteArray());
    Shortcut added = shortCut("g", path);
    store.addShortcut(added);
    // addShortcut writes the captured icon back into the record it is given.
    QCOMPARE(added.icon.isNull(), !captured);
    // length(FICON) of the single row is 0 when no icon was stored.
    const QVariant blobSize = rawSql(world.shortCutFile(), "select length(FICON) from t_sc");
    QCOMPARE(blobSize.toInt() > 0, captured);
    ShortcutList list;
    store.loadShortcuts("g", list);
    QCOMPARE(list.size(), 1);
    // The loaded icon's size matches the added one's, and both are null for the uncaptured rows.
    QCOMPARE(list[0].icon.size(), added.icon.size());
    if (captured)
        QCOMPARE(list[0].icon.pixelColor(5, 20), PeFixture::pixel32(5, 20));
    QCOMPARE(list[0].parameters, QString());
}

void TestStore::shortCutsOfOneGroupInFileNameOrder() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    for (const char* name : {"c.bat", "a.bat", "B.bat", "b.bat"})
        add(store, shortCut("g", name));
    add(store, shortCut("other", "0.bat"));
    // Sets one row's Parameters to SQL NULL directly in the file; loading must still give an empty
    // text.
    rawSql(world.shortCutFile(), "update t_sc set Parameters=NULL where FileName='a.bat'");
    ShortcutList list{shortCut("stale", "stale")};
    store.loadShortcuts("g", list);
    // Sorted by plain code value with no case folding: "B" comes before "a" and "b".
    QCOMPARE(fileNames(list), QStringList({"B.bat", "a.bat", "b.bat", "c.bat"}));
    QCOMPARE(list[1].parameters, QString());
    QCOMPARE(list[1].displayName, QString("name of a.bat"));
    QCOMPARE(list[1].categoryName, QString("g"));
    // A category with no rows clears the list too.
    store.loadShortcuts("nothing", list);
    QVERIFY(list.isEmpty());
}

// In the order SQLite's own sort gives, characters beyond U+FFFF included.
void TestStore::allShortCutsByCategoryAndFileName() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    // Mixes case, an accented letter, U+FF01 and an emoji outside the Basic Multilingual Plane. In
    // UTF-16 the emoji's surrogate pair sorts before U+FF01, but SQLite's default binary sort on
    // UTF-8 puts it after, so a sort done on QStrings would differ here.
    const QStringList groups = {"b", "A", "a", "é", QStringLiteral("\uFF01"), "😀", "deleted"};
    int number = 0;
    for (const QString& group : groups) {
        for (const char* name : {"z.bat", "m.bat", "A.bat"}) {
            // Each file name gets number % 5 and the number itself as a prefix: number 7, the
            // "m.bat" of the third category "a", gives "2/7 m.bat".
            add(store, shortCut(group, QString("%1/%2 %3").arg(number % 5).arg(number).arg(name)));
            ++number;
        }
    }
    ShortcutList all;
    store.loadAllShortcuts(all);
    QStringList order;
    for (const Shortcut& record : all)
        order.append(record.categoryName + " " + record.fileName);
    // group_concat over a subquery sorted on the same two columns gives SQLite's own order to
    // compare against.
    const QVariant sqliteOrder = rawSql(
        world.shortCutFile(), "select group_concat(ShortCutGroupName || ' ' || FileName, '|') from "
                              "(select * from t_sc order by ShortCutGroupName, FileName)");
    QCOMPARE(order.join('|'), sqliteOrder.toString());
    // "deleted" has no category row, yet its three shortcuts are counted: this list does not
    // depend on the category table.
    QCOMPARE(all.size(), groups.size() * 3);
}

// The find's reader on a thread of its own: categories in tab order, each by file name, a
// deleted category's shortcuts left out, no picture decoded; a set stop ends it.
void TestStore::readerOfItsOwnGivesTabOrderWithoutPictures() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    // Tools is added first and so comes first in tab order, though Games sorts first by name.
    addGroups(store, {"Tools", "Games"});
    add(store, shortCut("Games", "g2.exe", solidPicture(Qt::red)));
    add(store, shortCut("Games", "g1.bat"));
    add(store, shortCut("Tools", "t.bat"));
    // "Gone" has shortcuts but no category row, so the reader leaves them out.
    add(store, shortCut("Gone", "a.bat"));
    const TableFilePaths files = store.openTableFilePaths();
    std::atomic<bool> stop{false};
    // The reader is static and works from the file paths and the stop flag alone, not from the
    // store.
    const ShortcutList read = ShortcutStore::readCategorisedShortcuts(files, stop);
    // Within a category the order is by file name, so g1.bat comes before g2.exe.
    QCOMPARE(fileNames(read), QStringList({"t.bat", "g1.bat", "g2.exe"}));
    QCOMPARE(read.at(0).categoryName, QString("Tools"));
    QCOMPARE(read.at(2).displayName, QString("name of g2.exe"));
    for (const Shortcut& record : read)
        QVERIFY(record.icon.isNull());
    stop = true;
    // With stop already set, the reader gives back nothing.
    QVERIFY(ShortcutStore::readCategorisedShortcuts(files, stop).isEmpty());

    store.close();
    // A closed store has no paths to give and throws KeldaError.
    QVERIFY_THROWS_EXCEPTION(KeldaError, store.openTableFilePaths());
}

void TestStore::picturesAreReadByFileName() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    add(store, shortCut("Games", "red.exe", solidPicture(Qt::red)));
    add(store, shortCut("Games", "blue.exe", solidPicture(Qt::blue)));
    add(store, shortCut("Games", "none.bat"));
    // The records carry only file names. loadIconBitmaps fills each icon from the row with that
    // name and keeps the list order; an icon stays null where the row has no picture or there is
    // no row.
    ShortcutList records{shortCut("Games", "blue.exe"), shortCut("Games", "none.bat"),
                         shortCut("Games", "red.exe"), shortCut("Games", "unknown.exe")};
    store.loadIconBitmaps(records);
    QCOMPARE(records.at(0).icon.pixelColor(5, 5), QColor(Qt::blue));
    QVERIFY(records.at(1).icon.isNull());
    QCOMPARE(records.at(2).icon.pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(records.at(3).icon.isNull());
}

void TestStore::changeMarkMovesWithEveryWrite() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    QString mark = store.changeMark();
    // True when the mark differs from the last one seen, which then becomes the new reference.
    const auto moved = [&] {
        const QString now = store.changeMark();
        const bool changed = now != mark;
        mark = now;
        return changed;
    };
    ShortcutList list;
    store.loadAllShortcuts(list);
    // A read leaves the mark where it was.
    QVERIFY(!moved());
    addGroups(store, {"Tools"});
    QVERIFY(moved());
    add(store, shortCut("Tools", "t.bat"));
    QVERIFY(moved());
    Shortcut renamed = shortCut("Tools", "t.bat");
    renamed.displayName = "other";
    store.updateShortcut("t.bat", renamed);
    QVERIFY(moved());
    store.deleteShortcut(renamed);
    QVERIFY(moved());
    store.reopen();
    // Reopening also counts as a change.
    QVERIFY(moved());
}

// Each store lives in the folder of the executable it was opened for: a write, a start counted
// or a close through one leaves the other as it was.
void TestStore::twoStoresSideBySideKeepToThemselves() {
    StoreWorld first;
    ShortcutStore& one = first.open();
    // A second sandbox while the first still exists; the checks below show other opening in the
    // second sandbox's data folder.
    TestSandbox second;
    ShortcutStore other;
    other.open();
    const QString otherMark = other.changeMark();

    addGroups(one, {"A"});
    add(one, shortCut("A", "/p/a.bat"));
    // Counting a start and finishing the save writes usage.dat in the first store's folder only.
    one.usage.countStart("/p/a.bat");
    one.usage.finishSaving();

    QCOMPARE(groupNames(one), QStringList({"A"}));
    QVERIFY(one.shortcutExists("/p/a.bat"));
    QCOMPARE(groupNames(other), QStringList());
    QVERIFY(!other.shortcutExists("/p/a.bat"));
    QCOMPARE(other.usage.usageOf("/p/a.bat").count, 0);
    // Writes through one leave the other store's mark where it was.
    QCOMPARE(other.changeMark(), otherMark);

    const QString otherData = second.exeDir() + "/data";
    QCOMPARE(one.dataPath, first.dataDir());
    QCOMPARE(other.dataPath, otherData);
    const TableFilePaths oneFiles = one.openTableFilePaths();
    const TableFilePaths otherFiles = other.openTableFilePaths();
    QCOMPARE(oneFiles.shortCuts, first.shortCutFile());
    QCOMPARE(oneFiles.groups, first.groupFile());
    QCOMPARE(otherFiles.shortCuts, otherData + "/t_sc.dat");
    QCOMPARE(otherFiles.groups, otherData + "/t_scg.dat");
    QVERIFY(QFile::exists(first.dataDir() + "/usage.dat"));
    QVERIFY(!QFile::exists(otherData + "/usage.dat"));

    // Closing one store leaves the other open and writable.
    one.close();
    QVERIFY(!one.isOpen());
    QVERIFY(other.isOpen());
    addGroups(other, {"B"});
    QCOMPARE(groupNames(other), QStringList({"B"}));
}

void TestStore::deleteGroupKeepsItsShortCuts() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"Tools", "Games"});
    add(store, shortCut("Tools", "t.bat"));
    // Deleting a category removes only its row; its shortcuts still load under the old name.
    store.deleteCategory("Tools");
    QCOMPARE(groupNames(store), QStringList({"Games"}));
    QVERIFY(store.shortcutExists("t.bat"));
    ShortcutList list;
    store.loadShortcuts("Tools", list);
    QCOMPARE(fileNames(list), QStringList({"t.bat"}));
}

void TestStore::missingRowFailsWithUpdateFailed_data() {
    QTest::addColumn<StoreOperation>("operation");
    // Each operation names a row that does not exist. The setup holds "Gone" and "Gone.bat", so
    // the lower-case names miss them only because matching is exact.
    QTest::newRow("DeleteShortCut")
        << StoreOperation([](ShortcutStore& s) { s.deleteShortcut(shortCut("g", "gone.bat")); });
    QTest::newRow("UpdateShortCut") << StoreOperation(
        [](ShortcutStore& s) { s.updateShortcut("gone.bat", shortCut("g", "x.bat")); });
    QTest::newRow("SetGroupIndex")
        << StoreOperation([](ShortcutStore& s) { s.setCategoryIndex("gone", 1); });
    QTest::newRow("DeleteGroup") << StoreOperation(
        [](ShortcutStore& s) { s.deleteCategory("gone"); });
}

void TestStore::missingRowFailsWithUpdateFailed() {
    QFETCH(StoreOperation, operation);
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"Gone"});
    add(store, shortCut("g", "Gone.bat"));
    const QByteArray shortCutsBefore = fileBytes(world.shortCutFile());
    const QByteArray groupsBefore = fileBytes(world.groupFile());
    // Each case must throw "Update failed" and leave both files byte-identical.
    QCOMPARE(errorOf([&] { operation(store); }), QString("Update failed"));
    QCOMPARE(fileBytes(world.shortCutFile()), shortCutsBefore);
    QCOMPARE(fileBytes(world.groupFile()), groupsBefore);
}

void TestStore::updateKeepsFileNameAndIcon() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    add(store, shortCut("Old", "tool.bat", solidPicture(Qt::red)));
    Shortcut changed = shortCut("New", "other.bat", solidPicture(Qt::blue));
    changed.displayName = "新名字";
    changed.parameters = "-portable";
    // The update names other.bat and a blue icon. Category, display name and parameters are taken,
    // while the key "tool.bat" and the stored red icon are kept.
    store.updateShortcut("tool.bat", changed);

    QVERIFY(!store.shortcutExists("other.bat"));
    ShortcutList list;
    store.loadShortcuts("New", list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].fileName, QString("tool.bat"));
    QCOMPARE(list[0].displayName, QString("新名字"));
    QCOMPARE(list[0].parameters, QString("-portable"));
    QCOMPARE(list[0].icon.pixelColor(3, 3), QColor(Qt::red));
}

void TestStore::duplicateKeyIsRefused_data() {
    QTest::addColumn<StoreOperation>("operation");
    QTest::addColumn<QString>("tableFile");
    QTest::addColumn<QString>("table");
    // The same file name under another category, and an existing category name with another
    // picture, each break a primary key.
    QTest::newRow("shortcut") << StoreOperation([](ShortcutStore& s) {
        add(s, shortCut("other", "E:\\a.bat"));
    }) << "t_sc.dat"
                              << "t_sc";
    QTest::newRow("category") << StoreOperation([](ShortcutStore& s) {
        s.addCategory({"Tools", 5});
    }) << "t_scg.dat"
                              << "t_scg";
}

void TestStore::duplicateKeyIsRefused() {
    QFETCH(StoreOperation, operation);
    QFETCH(QString, tableFile);
    QFETCH(QString, table);
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"Tools"});
    add(store, shortCut("g", "E:\\a.bat"));
    const QString message = errorOf([&] { operation(store); });
    // SQLite's constraint text comes through here; the row count stays 1, so nothing was
    // half-written.
    QVERIFY2(message.contains("UNIQUE"), qPrintable(message));
    QCOMPARE(rawSql(world.dataDir() + "/" + tableFile, "select count(*) from " + table).toInt(), 1);
}

void TestStore::undecodableIconLeavesOnlyThatPictureEmpty() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    for (const char* name : {"a.bat", "b.bat"})
        add(store, shortCut("g", name, solidPicture(Qt::red)));
    // Puts a blob that is no picture into a.bat's row; that record loads with a null icon while
    // b.bat still loads its 32x32.
    rawSql(world.shortCutFile(), "update t_sc set FICON=x'4e4f5450494354' where FileName='a.bat'");
    ShortcutList list;
    store.loadShortcuts("g", list);
    QCOMPARE(fileNames(list), QStringList({"a.bat", "b.bat"}));
    QVERIFY(list[0].icon.isNull());
    QCOMPARE(list[1].icon.size(), QSize(32, 32));
}

void TestStore::largeStoredPictureIsScaledDown_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("loaded");
    // Scaled to fit 256 on the longer side with proportions kept: 4000x3000 by 256/4000 gives
    // 256x192, 1200x1600 gives 192x256, 2000x500 gives 256x64, and 256x256 stays as it is.
    QTest::newRow("24-bit, wide") << QImage::Format_RGB888 << QSize(4000, 3000) << QSize(256, 192);
    QTest::newRow("32-bit with alpha, tall")
        << QImage::Format_ARGB32 << QSize(1200, 1600) << QSize(192, 256);
    QTest::newRow("8-bit palette") << QImage::Format_Indexed8 << QSize(2000, 500) << QSize(256, 64);
    QTest::newRow("1-bit") << QImage::Format_Mono << QSize(1000, 1000) << QSize(256, 256);
    QTest::newRow("256x256 as it is") << QImage::Format_RGB32 << QSize(256, 256) << QSize(256, 256);
}

// A foreign picture larger than any icon is read scaled down, the right way up.
void TestStore::largeStoredPictureIsScaledDown() {
    QFETCH(QImage::Format, format);
    QFETCH(QSize, stored);
    QFETCH(QSize, loaded);
    StoreWorld world;
    ShortcutStore& store = world.open();
    // Top-left quarter black, the rest white: a picture turned upside down would show black at the
    // bottom left, which the last check rules out.
    QImage picture(stored, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < stored.height() / 2; ++y)
        for (int x = 0; x < stored.width() / 2; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    // A fully transparent pixel gives the ARGB row an alpha channel that is actually used.
    if (format == QImage::Format_ARGB32)
        picture.setPixel(stored.width() - 1, 0, qRgba(0, 0, 0, 0));
    // Threshold dithering keeps pure black and white when converting to the palette and 1-bit
    // formats, so the pixel checks stay exact.
    picture = picture.convertToFormat(format, Qt::ThresholdDither);
    add(store, shortCut("g", "big.bat", picture));

    ShortcutList list;
    store.loadShortcuts("g", list);
    QCOMPARE(list.size(), 1);
    const QImage shown = list[0].icon;
    QCOMPARE(shown.size(), loaded);
    QCOMPARE(shown.pixelColor(4, 4), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(loaded.width() - 4, loaded.height() - 4), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(4, loaded.height() - 4), QColor(Qt::white));
}

void TestStore::unwritableDataFolderFailsEveryOperation() {
    StoreWorld world;
    // A file where the data folder should be makes creating the folder fail.
    world.sandbox.writeFile("app/data", "a file where the folder belongs");
    QCOMPARE(errorOf([&] { world.open(); }), "Cannot create " + world.dataDir());
    ShortcutStore& store = world.store;
    const QList<std::function<void()>> operations = {
        [&] { store.shortcutExists("a"); },
        [&] { add(store, shortCut("g", "a.bat")); },
        [&] {
            CategoryList groups;
            store.loadCategories(groups);
        },
        [&] {
            store.addCategory({"g", 0});
        },
        [&] { store.setCategoryOrder({"g"}); },
    };
    for (const auto& operation : operations) {
        const QString error = errorOf(operation);
        // Every later operation fails with the store's message naming the same folder, and the
        // file is left in place.
        QVERIFY2(error.contains("无法创建数据文件夹 " + world.dataDir()), qPrintable(error));
    }
    QVERIFY(QFileInfo(world.dataDir()).isFile());
}

// Reads one list into the caller's hands and tells how many records it holds, also when the
// read fails part way.
using ListReader = std::function<void(const ShortcutStore&, int& delivered)>;

void TestStore::readErrorPartWayIsReported_data() {
    QTest::addColumn<QString>("tableFile");
    QTest::addColumn<bool>("streams"); // rows are handed over as they are read, not sorted first
    QTest::addColumn<ListReader>("read");
    QTest::newRow("LoadShortCuts")
        << "t_sc.dat" << true << ListReader([](const ShortcutStore& store, int& delivered) {
               ShortcutList list;
               // The guard runs however the lambda leaves, by exception too, so delivered holds
               // what reached the list before the read failed.
               const auto count = qScopeGuard([&] { delivered = int(list.size()); });
               store.loadShortcuts("g", list);
           });
    QTest::newRow("LoadAllShortCuts")
        << "t_sc.dat" << false << ListReader([](const ShortcutStore& store, int& delivered) {
               ShortcutList list;
               const auto count = qScopeGuard([&] { delivered = int(list.size()); });
               store.loadAllShortcuts(list);
           });
    QTest::newRow("LoadGroups") << "t_scg.dat" << true
                                << ListReader([](const ShortcutStore& store, int& delivered) {
                                       CategoryList groups;
                                       const auto count =
                                           qScopeGuard([&] { delivered = int(groups.size()); });
                                       store.loadCategories(groups);
                                   });
}

// A table file whose header is sound but one of whose later pages is damaged: the start accepts
// it, and the read that meets the damage part way reports it; the records read before stay
// with the caller.
void TestStore::readErrorPartWayIsReported() {
    QFETCH(QString, tableFile);
    QFETCH(bool, streams);
    QFETCH(ListReader, read);
    StoreWorld world;
    const QString path = world.dataDir() + "/" + tableFile;
    // Writes the file with a damaged page and keeps its bytes, which prove later that nothing
    // rewrote it.
    const QByteArray bytes = writeWithDamagedPage(world.dataDir(), tableFile);

    ShortcutStore& store = world.open();
    // -1 would show a reader that never ran.
    int delivered = -1;
    const QString message = errorOf([&] { read(store, delivered); });
    // The message names the file in the store's own wording and never passes on SQLite's
    // "malformed".
    QVERIFY2(message.contains(path) && message.contains("已损坏") && !message.contains("malformed"),
             qPrintable(message));
    // Streaming readers must hand over at least one record before the damage, and LoadAllShortCuts
    // may deliver none; all stay at or below 150.
    QVERIFY2(delivered >= (streams ? 1 : 0) && delivered <= 150,
             qPrintable(QString::number(delivered)));
    QCOMPARE(fileBytes(path), bytes);
}

void TestStore::noParametersAndNoPictureAreEmptyNotNull_data() {
    QTest::addColumn<StoreOperation>("add");
    // A dropped file's record holds null texts; the editor's holds empty ones.
    QTest::newRow("one added") << StoreOperation(
        [](ShortcutStore& s) { add(s, shortCut("g", "a.bat")); });
    QTest::newRow("dropped files") << StoreOperation([](ShortcutStore& s) {
        ShortcutList dropped{shortCut("g", "a.bat")};
        s.addShortcuts(dropped);
    });
    QTest::newRow("imported") << StoreOperation(
        [](ShortcutStore& s) { s.addRecords({}, {shortCut("g", "a.bat")}); });
    QTest::newRow("updated") << StoreOperation([](ShortcutStore& s) {
        Shortcut record = shortCut("g", "a.bat");
        record.parameters = "-x";
        add(s, record);
        // Updating with empty parameters must store '' again, not NULL.
        s.updateShortcut("a.bat", shortCut("g", "a.bat"));
    });
}

// One form in the table whichever way a shortcut came in: an empty text, an empty blob.
void TestStore::noParametersAndNoPictureAreEmptyNotNull() {
    QFETCH(StoreOperation, add);
    StoreWorld world;
    add(world.open());
    // typeof and quote show the stored form: text '' and a blob of length 0, whichever way the row
    // was written.
    QCOMPARE(rawSql(world.shortCutFile(),
                    "SELECT typeof(Parameters) || ' ' || quote(Parameters) || ' ' || "
                    "typeof(FICON) || ' ' || length(FICON) FROM t_sc")
                 .toString(),
             QString("text '' blob 0"));
}

void TestStore::writeOfManyRowsIsRefusedOnDamage_data() {
    QTest::addColumn<QString>("tableFile");
    QTest::addColumn<StoreOperation>("write");
    // Each touches neither the damaged page nor any page that leads to it.
    QTest::newRow("rename of a category") << "t_scg.dat" << StoreOperation([](ShortcutStore& s) {
        s.updateCategory(markedName(0), {"新", 3});
    });
    QTest::newRow("import") << "t_scg.dat" << StoreOperation([](ShortcutStore& s) {
        s.addRecords({{"导入的", 1}}, {shortCut("导入的", "z.bat")});
    });
    QTest::newRow("many shortcuts added") << "t_sc.dat" << StoreOperation([](ShortcutStore& s) {
        ShortcutList added{shortCut("g", "x1.bat"), shortCut("g", "x2.bat")};
        s.addShortcuts(added);
    });
}

// Damage that the start's quick look at the header cannot see: a write that rewrites many rows
// checks the tables first and refuses, files unchanged; from then on the damaged file is
// refused as one found damaged at start is.
void TestStore::writeOfManyRowsIsRefusedOnDamage() {
    QFETCH(QString, tableFile);
    QFETCH(StoreOperation, write);
    StoreWorld world;
    const QString path = world.dataDir() + "/" + tableFile;
    // Writes the damaged file before open, so the store starts on it.
    const QByteArray damaged = writeWithDamagedPage(world.dataDir(), tableFile);
    QVERIFY(!damaged.isEmpty());
    ShortcutStore& store = world.open();
    // Snapshot of both table files, compared after the refusal and again after the later attempts.
    const QMap<QString, QByteArray> before = tableBytes(store);

    QString message;
    try {
        write(store);
    } catch (const StoreDamaged& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(path) && message.contains("已损坏") && !message.contains("malformed"),
             qPrintable(message));
    QCOMPARE(tableBytes(store), before);
    // A write that found damage leaves the store closed.
    QVERIFY(!store.isOpen());
    // Every later operation on that file must fail with exactly the same message, still without
    // changing any file.
    for (const NamedOperation& operation : operationsNeeding(tableFile))
        QVERIFY2(errorOf([&] { operation.run(store); }) == message, operation.name);
    QCOMPARE(tableBytes(store), before);
}

// A table file that another program holds is not damaged: after a brief wait the store says
// so, naming the file, offers to try again, and no check calls it damaged.
void TestStore::lockedTableIsToldApartFromDamage() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"A"});
    const QByteArray sound = fileBytes(world.groupFile());
    QStringList asked;
    // The callback receives the busy message and returns false to give up, so the operation throws
    // that message.
    store.setBusyAnswer([&asked](const QString& text) {
        asked << text;
        return false;
    });
    {
        // The lock is held for this block only.
        TableLock lock(world.groupFile());
        const QString message = errorOf([&] { groupNames(store); });
        QVERIFY2(message.contains("另一个程序") && message.contains(world.groupFile()),
                 qPrintable(message));
        // The user was asked exactly once, with the same text as the thrown message.
        QCOMPARE(asked, QStringList{message});
        // No table file is listed as damaged, and the store stays open.
        QCOMPARE(Backups(world.dataDir()).damagedTableFiles(), QStringList());
        QVERIFY(store.isOpen());
    }
    QCOMPARE(groupNames(store), QStringList{"A"});
    QCOMPARE(fileBytes(world.groupFile()), sound);

    // Taking the offer tries again: once the other program let go, the operation goes through.
    TableLock lock(world.groupFile());
    // Returning true asks for another try, and releasing the lock first lets that try succeed.
    store.setBusyAnswer([&lock](const QString&) {
        lock.release();
        return true;
    });
    store.addCategory({"B", 0});
    QCOMPARE(groupNames(store), (QStringList{"A", "B"}));
}

// At start too: a held file is neither damaged nor restored over.
void TestStore::lockedTableAtStartIsNotCalledDamaged() {
    StoreWorld world;
    world.open();
    addGroups(world.store, {"A"});
    world.store.close();
    // The lock is taken while the store is closed, so open() meets it.
    TableLock lock(world.groupFile());
    const QString message = errorOf([&] { world.store.open(); });
    QVERIFY2(message.contains("另一个程序") && !message.contains("已损坏"), qPrintable(message));
    // heldByAnotherProgram marks the failure as a lock; once the lock is released, reopen() clears
    // the mark.
    QVERIFY(world.store.heldByAnotherProgram());
    lock.release();
    world.store.reopen();
    QVERIFY(!world.store.heldByAnotherProgram());
    QCOMPARE(groupNames(world.store), QStringList{"A"});
}

// Every write reaches the disk before it counts: the tables often live on a removable drive.
void TestStore::tablesAreWrittenWithFullSync() {
    StoreWorld world;
    world.open();
    // The store's single connection is found by its name prefix; passing false to database()
    // fetches it without opening it.
    QStringList stores = QSqlDatabase::connectionNames().filter("kelda_store_");
    QCOMPARE(stores.size(), 1);
    const QSqlDatabase db = QSqlDatabase::database(stores.first(), false);
    // sc and scg are the schema names the two table files are attached under.
    for (const char* schema : {"sc", "scg"}) {
        QSqlQuery query(db);
        QVERIFY(query.exec(QString("PRAGMA %1.synchronous").arg(schema)) && query.next());
        // In SQLite, synchronous 2 means FULL, and journal mode delete removes the rollback
        // journal after each commit.
        QCOMPARE(query.value(0).toInt(), 2); // FULL
        QVERIFY(query.exec(QString("PRAGMA %1.journal_mode").arg(schema)) && query.next());
        QCOMPARE(query.value(0).toString(), QString("delete"));
    }
}

void TestStore::fullOrReadOnlyDriveIsToldInWords_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("drive full") << false;
    QTest::newRow("drive read-only") << true;
}

// The engine's English words never reach the user: the drive's state, the file, what to do.
void TestStore::fullOrReadOnlyDriveIsToldInWords() {
    QFETCH(bool, readOnly);
    StoreWorld world;
    QDir().mkpath(world.dataDir());
    // A 400k tmpfs over the data folder gives a drive that can fill up or be made read-only;
    // without the rights to mount, the test is skipped.
    TestMount mount = TestMount::tmpfs(world.dataDir(), "400k");
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.refusal()));
    ShortcutStore& store = world.open();
    // Declared after the mount, so this guard runs first on exit and closes the store before the
    // mount goes.
    const auto closedBeforeUnmount = qScopeGuard([&store] { store.close(); });
    addGroups(store, {"A"});
    // 400x400 ARGB is 640,000 bytes of random pixels, which keeps any encoding of the picture
    // large.
    QImage noise(400, 400, QImage::Format_ARGB32);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.bits()),
                                  int(noise.sizeInBytes() / 4));
    if (readOnly) {
        // The drive's write protection, switched on before the start.
        store.close();
        QVERIFY(mount.makeReadOnly());
        store.reopen();
    } else {
        QFile filler(world.dataDir() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Writes 4096-byte blocks until a write comes up short or a flush fails, that is, until
        // the drive is full.
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
        }
    }
    const QMap<QString, QByteArray> before = tableBytes(store);
    const QString message = errorOf([&] {
        if (readOnly)
            store.addCategory({"B", 0});
        else
            add(store, shortCut("A", "big.bat", noise));
    });
    // The read-only case fails on the category file and the full case on the shortcut file; each
    // message names its file in the store's wording.
    QVERIFY2(message.contains(readOnly ? "不允许写入" : "驱动器已满") &&
                 message.contains(readOnly ? world.groupFile() : world.shortCutFile()),
             qPrintable(message));
    // Nothing changed, and the earlier category can still be read.
    QCOMPARE(tableBytes(store), before);
    QCOMPARE(groupNames(store), QStringList{"A"});
}

void TestStore::damagedTableFileIsReportedAndKept_data() {
    QTest::addColumn<QString>("damagedFile");
    QTest::addColumn<QString>("damage");
    for (const char* file : {"t_sc.dat", "t_scg.dat"}) {
        // Five kinds of damage for each of the two files gives ten rows.
        for (const char* damage :
             {"random bytes", "truncated", "empty file", "foreign table", "a column missing"})
            QTest::addRow("%s %s", file, damage) << file << damage;
    }
}

// Each table file is checked and refused on its own: the operations that need the refused
// file fail with its error, the others go on working, and the refused file is never changed.
void TestStore::damagedTableFileIsReportedAndKept() {
    QFETCH(QString, damagedFile);
    QFETCH(QString, damage);
    StoreWorld world;
    const QString path = world.dataDir() + "/" + damagedFile;
    const QString soundFile = damagedFile == "t_sc.dat" ? "t_scg.dat" : "t_sc.dat";
    // Fills the store first, so the sound file's operations have rows to act on and the truncated
    // copy is cut from a real file.
    fillStore();
    QByteArray damaged;
    // "empty file" matches no branch and leaves damaged empty, so a zero-length file is written.
    if (damage == "random bytes") {
        // 8192 random bytes from a fixed seed, the same in every run.
        damaged.resize(8192);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(damaged.data()),
                                      damaged.size() / 4);
    } else if (damage == "truncated") {
        const QByteArray whole = fileBytes(path);
        // Half the file plus 100 bytes.
        damaged = whole.left(whole.size() / 2 + 100);
    } else if (damage == "foreign table") {
        QFile::remove(path);
        rawSql(path, "create table other (x)");
        damaged = fileBytes(path);
    } else if (damage == "a column missing") {
        QFile::remove(path);
        // A t_sc lacking the Parameters column, or a two-column t_scg: each is a valid SQLite file
        // with the wrong shape.
        rawSql(path, damagedFile == "t_sc.dat"
                         ? "create table t_sc (ShortCutGroupName, SCTEXT, FileName primary key,"
                           " FICON)"
                         : "create table t_scg (groupindex, groupname primary key)");
        damaged = fileBytes(path);
    }
    QFile::remove(path);
    // The damaged bytes replace the table file in the data folder before the store opens.
    world.sandbox.writeFile("app/data/" + damagedFile, damaged);

    const QString message = errorOf([&] { world.open(); });
    QVERIFY2(message.contains(path), qPrintable(message));
    // The error names the damaged file and not the sound one.
    QVERIFY2(!message.contains(soundFile), qPrintable(message));
    QCOMPARE(fileBytes(path), damaged);
    for (const NamedOperation& operation : operationsNeeding(damagedFile)) {
        // Each operation that needs the damaged file repeats the start's message exactly.
        const QString refusal = errorOf([&] { operation.run(world.store); });
        QVERIFY2(refusal == message, operation.name);
    }
    for (const NamedOperation& operation : operationsNeeding(soundFile))
        QCOMPARE(errorOf([&] { operation.run(world.store); }), QString());
    QCOMPARE(fileBytes(path), damaged);
}

void TestStore::groupOrderIsSavedAllOrNothing() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"A", "B", "C"});
    // Indexes become 1 to 3 in the given order.
    store.setCategoryOrder({"C", "A", "B"});
    QCOMPARE(groupNames(store), QStringList({"C", "A", "B"}));
    // A name with no category fails the whole call: the order stays C, A, B and the highest index
    // stays 3.
    QCOMPARE(errorOf([&] {
                 store.setCategoryOrder({"B", "C", "missing", "A"});
             }),
             QString("Update failed"));
    QCOMPARE(groupNames(store), QStringList({"C", "A", "B"}));
    QCOMPARE(rawSql(world.groupFile(), "select max(groupindex) from t_scg").toInt(), 3);
}

void TestStore::picturesAreLoaded() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    // Forty-five category pictures, category/0 to category/44, and four file-type pictures, all
    // 32x32; category/45 is null.
    QCOMPARE(store.categoryPictures.count(), 45);
    QCOMPARE(store.fileTypePictures.count(), 4);
    for (int i = 0; i < store.categoryPictures.count(); ++i)
        QCOMPARE(store.categoryPictures.image(i).size(), QSize(32, 32));
    for (int i = 0; i < store.fileTypePictures.count(); ++i)
        QCOMPARE(store.fileTypePictures.image(i).size(), QSize(32, 32));
    // Each named picture is the file-type entry at its enum index.
    QCOMPARE(store.missingFilePicture, store.fileTypePictures.image(PictureMissing));
    QCOMPARE(store.batFilePicture, store.fileTypePictures.image(PictureBat));
    QCOMPARE(store.comFilePicture, store.fileTypePictures.image(PictureCom));
    QCOMPARE(store.otherFilePicture, store.fileTypePictures.image(PictureOther));
    // The drawn question sign: red rim, white mark in the middle column.
    const QImage missing = store.fileTypePictures.image(PictureMissing);
    // The drawn picture has strong red at the top of the middle column and white lower down.
    QCOMPARE(missing.pixelColor(16, 4).red() > 200, true);
    QCOMPARE(missing.pixelColor(16, 24), QColor(Qt::white));
    QCOMPARE(::picture("category/44").size(), QSize(32, 32));
    for (int i = 0; i <= 10; ++i) {
        // The action pictures come in 32- and 16-pixel sets numbered 0 to 10, and the app picture
        // in four sizes.
        QCOMPARE(::picture(QString("action32/%1").arg(i)).size(), QSize(32, 32));
        QCOMPARE(::picture(QString("action16/%1").arg(i)).size(), QSize(16, 16));
    }
    for (int size : {16, 22, 24, 32})
        QCOMPARE(::picture(QString("app/%1").arg(size)).size(), QSize(size, size));
    QVERIFY(::picture("category/45").isNull());
}

// Categories in stored order, for checking picture indexes.
CategoryList loadedGroups(const ShortcutStore& store) {
    CategoryList groups;
    store.loadCategories(groups);
    return groups;
}

QStringList shortCutsOf(const ShortcutStore& store, const QString& group) {
    ShortcutList list;
    store.loadShortcuts(group, list);
    return fileNames(list);
}

void TestStore::updateGroupRenamesAndMovesItsShortCuts() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"A", "B", "C"});
    add(store, shortCut("B", "b1.bat"));
    add(store, shortCut("B", "b2.bat"));
    add(store, shortCut("A", "a.bat"));
    add(store, shortCut("b", "other case.bat"));

    // B becomes "Tom's" with picture 7, keeps its place and takes b1 and b2 along; "b" differs in
    // case and is left alone.
    store.updateCategory("B", {"Tom's", 7});

    const CategoryList groups = loadedGroups(store);
    QCOMPARE(groupNames(store), QStringList({"A", "Tom's", "C"}));
    QCOMPARE(groups[1].pictureIndex, 7);
    QCOMPARE(shortCutsOf(store, "Tom's"), QStringList({"b1.bat", "b2.bat"}));
    QVERIFY(shortCutsOf(store, "B").isEmpty());
    QCOMPARE(shortCutsOf(store, "A"), QStringList({"a.bat"}));
    QCOMPARE(shortCutsOf(store, "b"), QStringList({"other case.bat"}));
    QVERIFY(store.categoryExists("Tom's"));
    QVERIFY(!store.categoryExists("B"));
}

void TestStore::updateGroupChangesPictureAlone() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"A", "B"});
    add(store, shortCut("A", "a.bat"));

    // Same name with a new picture index: the order and the shortcuts stay.
    store.updateCategory("A", {"A", 44});

    QCOMPARE(groupNames(store), QStringList({"A", "B"}));
    QCOMPARE(loadedGroups(store)[0].pictureIndex, 44);
    QCOMPARE(shortCutsOf(store, "A"), QStringList({"a.bat"}));
}

// Each case fails at a different point: before anything changed, after the category row
// changed (a trigger in the shortcut file refuses the second step), or at the row itself.
void TestStore::updateGroupIsAllOrNothing_data() {
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("refuseShortCutUpdate");
    QTest::addColumn<QString>("error");
    QTest::newRow("shortcut table fails half way") << "A"
                                                   << "Z" << true << "disk refused";
    QTest::newRow("name in use") << "A"
                                 << "B" << false << "UNIQUE constraint failed";
    QTest::newRow("no such category") << "missing"
                                      << "Z" << false << "Update failed";
}

void TestStore::updateGroupIsAllOrNothing() {
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(bool, refuseShortCutUpdate);
    QFETCH(QString, error);
    StoreWorld world;
    ShortcutStore& store = world.open();
    addGroups(store, {"A", "B"});
    add(store, shortCut("A", "a1.bat"));
    add(store, shortCut("A", "a2.bat"));
    add(store, shortCut("B", "b.bat"));
    // The trigger aborts any update of t_sc, so the rename fails after the category row changed
    // and must be rolled back in both files.
    if (refuseShortCutUpdate)
        QCOMPARE(rawSql(world.shortCutFile(), "CREATE TRIGGER refuse BEFORE UPDATE ON t_sc"
                                              " BEGIN SELECT RAISE(ABORT, 'disk refused'); END"),
                 QVariant());
    // Taken after the trigger is in place, so the trigger is part of the expected bytes.
    const QByteArray groupsBefore = fileBytes(world.groupFile());
    const QByteArray shortCutsBefore = fileBytes(world.shortCutFile());

    const QString message = errorOf([&] { store.updateCategory(oldName, {newName, 5}); });

    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(fileBytes(world.groupFile()), groupsBefore);
    QCOMPARE(fileBytes(world.shortCutFile()), shortCutsBefore);
    // With journal mode delete, a journal left beside either file would mean a transaction that
    // never finished.
    QVERIFY(!QFileInfo::exists(world.groupFile() + "-journal"));
    QVERIFY(!QFileInfo::exists(world.shortCutFile() + "-journal"));
    QCOMPARE(groupNames(store), QStringList({"A", "B"}));
    // The picture index is still the 0 it was added with, not the 5 of the failed update.
    QCOMPARE(loadedGroups(store)[0].pictureIndex, 0);
    QCOMPARE(shortCutsOf(store, "A"), QStringList({"a1.bat", "a2.bat"}));
    QCOMPARE(shortCutsOf(store, "B"), QStringList({"b.bat"}));
}

void TestStore::shortCutsAreAddedAllOrNothing() {
    StoreWorld world;
    ShortcutStore& store = world.open();
    add(store, shortCut("A", "stored.bat"));
    // The middle record repeats a stored file name, so the whole batch is refused, new1.bat before
    // it included.
    ShortcutList batch{shortCut("A", "new1.bat"), shortCut("A", "stored.bat"),
                       shortCut("A", "new2.bat")};
    QVERIFY(!errorOf([&] { store.addShortcuts(batch); }).isEmpty());
    QCOMPARE(shortCutsOf(store, "A"), QStringList({"stored.bat"}));

    // Without the duplicate, the same batch goes in whole.
    batch.removeAt(1);
    store.addShortcuts(batch);
    QCOMPARE(shortCutsOf(store, "A"), QStringList({"new1.bat", "new2.bat", "stored.bat"}));
}

// Builds main() without a GUI application object; the moc include supplies the meta-object code
// for TestStore.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
