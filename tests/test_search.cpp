/*
 * Tests the file search against trees built in a sandbox: `searchFiles`, with or without
 * recursion, `searchFilesDepth`, the mask rules, the pick of executable files and
 * `BackgroundSearch`, which must return exactly what the synchronous walk returns. `buildTree`
 * makes the common layout with a link cycle. `buildHostileTree` adds links, a folder nobody may
 * read and a chain of 200-character folder names. `buildDeepChain` goes below `PATH_MAX` by
 * opening each folder relative to the one above. `backgroundFinds` turns any bad ending into a
 * one-item marker list, so the caller's `QCOMPARE` shows what went wrong.
 */
#include "BackgroundSearch.h"
#include "FileTools.h"
#include "PathText.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// root/
//   a.exe  B.EXE  .hidden.exe  notes.txt  README
//   folder.exe/inner.exe          a folder matching the mask
//   .hiddendir/h.exe              a hidden folder
//   sub/s.exe  sub/deep/d.exe  sub/deep/deeper/dd.exe
//   loop -> root                  a link cycle
void buildTree(const TestSandbox& sandbox) {
    // The expected lists in `searchFinds` hold `.hidden.exe` but not `.hiddendir/h.exe`, so hidden
    // files are found while hidden folders are not entered. `folder.exe` is a folder whose name
    // matches the mask, yet only its content may be found.
    for (const char* file :
         {"a.exe", "B.EXE", ".hidden.exe", "notes.txt", "README", "folder.exe/inner.exe",
          ".hiddendir/h.exe", "sub/s.exe", "sub/deep/d.exe", "sub/deep/deeper/dd.exe"})
        sandbox.writeFile(QString("tree/") + file);
    // The loop link points back at tree itself, and the expected lists hold no path through loop,
    // so the walk must not descend into it.
    QFile::link(sandbox.root() + "/tree", sandbox.root() + "/tree/loop");
}

// A chain of folders called `name` below `top`, `levels` deep, each holding "x.exe": made
// through folder handles, since its far end lies beyond the longest path the system opens.
// Returns the paths of the programs in it, shallowest first.
QStringList buildDeepChain(const QString& top, int levels, const QString& name = "d") {
    // `mkdirat` and `openat` take byte strings, so the folder name is converted to the local 8-bit
    // encoding once, outside the loop.
    const QByteArray folderName = name.toLocal8Bit();
    QDir().mkpath(top);
    QStringList programs;
    QString path = top;
    // Each level is made and opened relative to the handle of the level above, so no call ever
    // receives the full path; only the `QString` path grows past `PATH_MAX`.
    int folder = ::open(top.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && folder >= 0; ++level) {
        ::mkdirat(folder, folderName.constData(), 0755);
        // The new handle is opened before the old one is closed, since `openat` needs the old one.
        // If opening fails, folder turns negative and the loop stops.
        const int next = ::openat(folder, folderName.constData(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        path += "/" + name;
        ::close(::openat(folder, "x.exe", O_WRONLY | O_CREAT, 0644));
        programs << path + "/x.exe";
    }
    if (folder >= 0)
        ::close(folder);
    return programs;
}

bool openable(const QString& path) {
    // A path counts as openable when its local bytes, plus the terminating zero, fit in
    // `PATH_MAX`. With a `PATH_MAX` of 4096, as on Linux, a 4095-byte path passes and a 4096-byte
    // one does not.
    return path.toLocal8Bit().size() < PATH_MAX;
}

// root/tree as buildTree makes it, with more that a walk has to pass: links to a file, to a
// folder outside, a broken link, a folder nobody may read, and a chain too deep to open.
void buildHostileTree(const TestSandbox& sandbox) {
    buildTree(sandbox);
    const QString tree = sandbox.root() + "/tree";
    sandbox.writeFile("outside/o.exe");
    sandbox.writeFile("tree/closed/c.exe");
    // Empty permissions leave even the owner unable to list or enter closed, so the walk must get
    // past a folder it cannot read.
    QFile::setPermissions(tree + "/closed", QFileDevice::Permissions());
    // A folder link leading out of the tree; the test checks that no find contains "/outside".
    QFile::link(sandbox.root() + "/outside", tree + "/outside-link");
    // A link to a file inside the tree, expected among the finds of a full `*.exe` walk.
    QFile::link(tree + "/a.exe", tree + "/sub/a-link.exe");
    // A dangling link whose name matches the mask.
    QFile::link(tree + "/gone", tree + "/sub/broken.exe");
    // Each of the 30 levels adds 201 bytes, about 6000 in all, which is more than a `PATH_MAX` of
    // 4096, so the chain's lower part cannot be opened by path.
    buildDeepChain(tree + "/sub/chain", 30, QString(200, 'L'));
}

void removeTree(const TestSandbox& sandbox) {
    // Owner rights come back first, since without them closed could not be listed or emptied and
    // the removal would stop there.
    QFile::setPermissions(sandbox.root() + "/tree/closed",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Through folder handles: the chain is too deep for path-based removal.
    deleteTree(sandbox.root() + "/tree");
}

// Runs a background search to its end and returns its finds.
QStringList backgroundFinds(const QString& path, const QString& mask, int depth) {
    BackgroundSearch search(path, mask, depth);
    QSignalSpy finished(&search, &BackgroundSearch::Finished);
    search.start();
    // A helper that returns a list cannot use `QVERIFY`, which returns nothing, so failures become
    // marker strings that the caller's `QCOMPARE` prints.
    if (!finished.wait(60000))
        return {"<did not finish>"};
    // After `Finished`, the search must no longer run, must not be cancelled and must have no
    // failure text.
    if (search.isRunning() || search.wasCancelled() || !search.failure().isEmpty())
        return {"<ended badly>"};
    // The progress count must agree with the number of finds handed back.
    if (search.progress().findCount() != search.finds().size())
        return {"<progress counted another number>"};
    return search.finds();
}

} // namespace

// Each private slot is a test; a `_data` slot feeds rows to the slot of the same name without the
// suffix.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void isDotEntry_data();
    void isDotEntry();
    void searchFinds_data();
    void searchFinds();
    void ownFilesComeBeforeEachSubfolderDepthFirst();
    void executableFilesChoice_data();
    void executableFilesChoice();
    void backgroundWalkGivesTheSynchronousFinds_data();
    void backgroundWalkGivesTheSynchronousFinds();
    void backgroundWalkReportsProgressAndCancels();
    void deepTreeIsWalkedUpToThePathLimit();
    void maskChoicesOfThisSystem();
};

void TestSearch::isDotEntry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dot");
    // Only "." and ".." count; a hidden name, three dots and the empty string do not.
    QTest::newRow("dot") << "." << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("hidden") << ".git" << false;
    QTest::newRow("three dots") << "..." << false;
    QTest::newRow("empty") << "" << false;
}

void TestSearch::isDotEntry() {
    QFETCH(QString, name);
    QFETCH(bool, dot);
    QCOMPARE(::isDotEntry(name), dot);
}

// depth: "all" searches with searchFiles and recursion, "none" with searchFiles alone,
// a number with searchFilesDepth.
void TestSearch::searchFinds_data() {
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("pathSuffix");
    QTest::addColumn<QStringList>("expected");

    // The lists are relative to tree and get sorted before comparing, so their order here does not
    // matter.
    const QStringList own{".hidden.exe", "B.EXE", "a.exe"};
    const QStringList level1 = own + QStringList{"folder.exe/inner.exe", "sub/s.exe"};
    const QStringList level2 = level1 + QStringList{"sub/deep/d.exe"};
    const QStringList all = level2 + QStringList{"sub/deep/deeper/dd.exe"};

    QTest::newRow("folder only") << "none"
                                 << "*.exe"
                                 << "" << own;
    QTest::newRow("all levels") << "all"
                                << "*.exe"
                                << "" << all;
    // Depth counts levels below the folder's own: -1 gives only its files, 0 adds `folder.exe` and
    // `sub`, 1 adds `sub/deep`, and 9 exceeds the tree and gives all.
    QTest::newRow("depth negative") << "-1"
                                    << "*.exe"
                                    << "" << own;
    QTest::newRow("depth 0") << "0"
                             << "*.exe"
                             << "" << level1;
    QTest::newRow("depth 1") << "1"
                             << "*.exe"
                             << "" << level2;
    QTest::newRow("depth beyond the tree") << "9"
                                           << "*.exe"
                                           << "" << all;
    // A trailing separator on the start path must not produce doubled separators, or the prefix
    // stripped by `relativeSorted` would not match.
    QTest::newRow("closing separator") << "all"
                                       << "*.exe"
                                       << "/" << all;
    // "*.Exe" matches `a.exe`, `B.EXE` and `.hidden.exe`, so case is ignored.
    QTest::newRow("mask case ignored") << "none"
                                       << "*.Exe"
                                       << "" << own;
    QTest::newRow("question mark") << "none"
                                   << "?.exe"
                                   << "" << QStringList{"B.EXE", "a.exe"};
    // "*.*" also matches `README`, which has no dot.
    QTest::newRow("star dot star takes names without dot")
        << "none"
        << "*.*"
        << "" << own + QStringList{"README", "notes.txt"};
    // Folders are never finds, even when their name matches.
    QTest::newRow("folder name matching mask") << "none"
                                               << "folder*"
                                               << "" << QStringList();
    QTest::newRow("empty mask") << "all"
                                << ""
                                << "" << QStringList();
    QTest::newRow("brackets are literal") << "none"
                                          << "[ab].exe"
                                          << "" << QStringList();
    QTest::newRow("several patterns") << "none"
                                      << "a.exe;*.txt;README"
                                      << "" << QStringList{"README", "a.exe", "notes.txt"};
    // Blanks around patterns are trimmed and empty patterns skipped; at depth 0, `inner.*` reaches
    // `folder.exe/inner.exe`.
    QTest::newRow("blanks and empty patterns ignored")
        << "0"
        << " *.txt ; ;inner.*;"
        << "" << QStringList{"folder.exe/inner.exe", "notes.txt"};
    QTest::newRow("only separators") << "all"
                                     << ";;"
                                     << "" << QStringList();
}

void TestSearch::searchFinds() {
    QFETCH(QString, depth);
    QFETCH(QString, mask);
    QFETCH(QString, pathSuffix);
    QFETCH(QStringList, expected);
    TestSandbox sandbox;
    buildTree(sandbox);
    const QString path = sandbox.root() + "/tree" + pathSuffix;

    QStringList finds;
    // "all" and "none" select recursion in `searchFiles`; any other text is read as a number for
    // `searchFilesDepth`.
    if (depth == "all" || depth == "none")
        searchFiles(path, mask, depth == "all", finds);
    else
        searchFilesDepth(path, mask, depth.toInt(), finds);

    expected.sort();
    QCOMPARE(relativeSorted(finds, sandbox.root() + "/tree/"), expected);
}

void TestSearch::ownFilesComeBeforeEachSubfolderDepthFirst() {
    TestSandbox sandbox;
    for (const char* file : {"x1.exe", "x2.exe", "s1/y.exe", "s1/t/z.exe", "s2/w.exe"})
        sandbox.writeFile(QString("tree/") + file);
    const QString root = sandbox.root() + "/tree/";

    for (bool depthLimited : {false, true}) {
        QStringList finds;
        if (depthLimited)
            searchFilesDepth(sandbox.root() + "/tree", "*.exe", 5, finds);
        else
            searchFiles(sandbox.root() + "/tree", "*.exe", true, finds);

        QCOMPARE(finds.size(), 5);
        // The top folder's two files come first, in either order.
        QCOMPARE(QSet<QString>(finds.begin(), finds.begin() + 2),
                 (QSet<QString>{root + "x1.exe", root + "x2.exe"}));
        const int y = finds.indexOf(root + "s1/y.exe");
        const int z = finds.indexOf(root + "s1/t/z.exe");
        const int w = finds.indexOf(root + "s2/w.exe");
        // z directly follows y: `s1`'s own file is listed before the walk enters `s1/t`. `w` lands
        // at 2 or 4 depending on which subfolder is walked first, an order the test leaves open.
        QCOMPARE(z, y + 1);
        QVERIFY(w == 2 || w == 4);
    }
}

void TestSearch::executableFilesChoice_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // `run` has only the owner's execute bit and `tool.AppImage` only the others' bit; `tool-link`
    // is a link to an executable file. `notes.txt`, `plain` and `folder-link` are left out.
    QTest::newRow("alone") << executableFilesMask()
                           << QStringList{"run", "sub/tool.AppImage", "tool-link"};
    QTest::newRow("with a pattern")
        << "*.txt; " + executableFilesMask()
        << QStringList{"notes.txt", "run", "sub/tool.AppImage", "tool-link"};
    // The pattern is lower case, yet it matches `tool.AppImage` because case is ignored.
    QTest::newRow("AppImage pattern") << "*.appimage" << QStringList{"sub/tool.AppImage"};
}

// An execute bit for anyone counts; folders, links to folders and plain files do not.
void TestSearch::executableFilesChoice() {
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    TestSandbox sandbox;
    const QString tree = sandbox.root() + "/tree";
    const QString run = sandbox.writeFile("tree/run");
    const QString tool = sandbox.writeFile("tree/sub/tool.AppImage");
    sandbox.writeFile("tree/notes.txt");
    sandbox.writeFile("tree/plain");
    QFile::setPermissions(run, QFile::permissions(run) | QFileDevice::ExeOwner);
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOther);
    QFile::link(tool, tree + "/tool-link");
    // The link to `sub` is not followed: `sub/tool.AppImage` appears only once in the expected
    // list.
    QFile::link(tree + "/sub", tree + "/folder-link");

    QStringList finds;
    searchFiles(tree, mask, true, finds);

    QCOMPARE(relativeSorted(finds, tree + "/"), expected);
}

void TestSearch::backgroundWalkGivesTheSynchronousFinds_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("depth");
    QTest::newRow("all levels") << "*.exe" << SearchAllLevels;
    QTest::newRow("folder only") << "*.exe" << -1;
    QTest::newRow("depth 1") << "*.exe" << 1;
    QTest::newRow("several patterns") << "*.exe;*.txt;README" << SearchAllLevels;
}

void TestSearch::backgroundWalkGivesTheSynchronousFinds() {
    QFETCH(QString, mask);
    QFETCH(int, depth);
    TestSandbox sandbox;
    buildHostileTree(sandbox);
    const QString tree = sandbox.root() + "/tree";

    QStringList synchronous;
    // The -1 row maps to a non-recursive `searchFiles` call, and positive depths other than
    // `SearchAllLevels` map to `searchFilesDepth`.
    if (depth == SearchAllLevels || depth < 0)
        searchFiles(tree, mask, depth >= 0, synchronous);
    else
        searchFilesDepth(tree, mask, depth, synchronous);
    const QStringList background = backgroundFinds(tree, mask, depth);
    // The tree is removed before any check, because a failed check returns from the test and would
    // otherwise leave the unreadable folder and the deep chain behind.
    removeTree(sandbox);

    // The check that finds are not empty keeps two walks that both found nothing from passing as
    // equal.
    QVERIFY(!synchronous.isEmpty());
    QCOMPARE(background, synchronous);
    if (depth == SearchAllLevels && mask == "*.exe")
        QVERIFY(synchronous.contains(tree + "/sub/a-link.exe"));
    for (const QString& find : synchronous) {
        QVERIFY2(!find.contains("/outside"), qPrintable(find));
        // The deep chain's lower levels must not show up, since their paths exceed `PATH_MAX`.
        QVERIFY2(openable(find), "a find beyond the path limit");
    }
}

void TestSearch::backgroundWalkReportsProgressAndCancels() {
    TestSandbox sandbox;
    PausingPlatform pausing;
    pausing.exePath = sandbox.platform.exePath;
    // `PausingPlatform` holds the walk until `release` is signalled and posts to `reached` when it
    // stops, here after the top folder's two files.
    setPlatform(&pausing);
    for (const char* file : {"one.exe", "two.exe", "sub/three.exe", "sub2/four.exe"})
        sandbox.writeFile(QString("tree/") + file);
    const QString tree = sandbox.root() + "/tree";

    BackgroundSearch search(tree, "*.exe", SearchAllLevels);
    QSignalSpy finished(&search, &BackgroundSearch::Finished);
    search.start();
    QVERIFY(pausing.reached.tryAcquire(1, 10000));
    QVERIFY(search.isRunning());
    QCOMPARE(search.progress().currentFolder(), tree + "/");
    QCOMPARE(search.progress().findCount(), 2);
    // Cancelling while the walk is paused, then letting it go, must end it with no finds. The
    // folder it was in stays as the last progress.
    search.cancel();
    pausing.release.release();

    QVERIFY(finished.wait(10000));
    QVERIFY(!search.isRunning());
    QVERIFY(search.wasCancelled());
    QVERIFY(search.finds().isEmpty());
    QCOMPARE(search.progress().currentFolder(), tree + "/");
    setPlatform(&sandbox.platform);
}

// The chain runs past the longest path the system opens: the walk goes down as far as it can
// (on its own thread, whose stack is no deeper than the main one), lists no path it could not
// open, and goes on with the folders after the chain.
void TestSearch::deepTreeIsWalkedUpToThePathLimit() {
    TestSandbox sandbox;
    const QString tree = sandbox.root() + "/tree";
    // Each level adds "/d", 2 bytes, so 2100 levels pass 4096 bytes. Roughly the first (4096 minus
    // the length of tree/chain)/2 levels are reachable.
    const QStringList chain = buildDeepChain(tree + "/chain", 2100);
    const QString after = sandbox.writeFile("tree/zz/after.exe");
    QStringList reachable;
    std::copy_if(chain.begin(), chain.end(), std::back_inserter(reachable), openable);
    // The chain must be partly openable and partly not, or the test would not exercise the limit.
    QVERIFY(reachable.size() > 100 && reachable.size() < chain.size());

    const QStringList finds = backgroundFinds(tree, "*.exe", SearchAllLevels);
    QStringList synchronous;
    searchFiles(tree, "*.exe", true, synchronous);
    deleteTree(tree);

    QCOMPARE(finds, synchronous);
    QCOMPARE(QSet<QString>(finds.begin(), finds.end()),
             QSet<QString>(reachable.begin(), reachable.end()) + QSet<QString>{after});
    // Level 1's `x.exe` is followed directly by level 2's: own files are listed before the
    // subfolder is entered, all the way down.
    QCOMPARE(finds.indexOf(reachable.first()) + 1, finds.indexOf(reachable.at(1)));
}

void TestSearch::maskChoicesOfThisSystem() {
    // The mask choices are fixed in this order. `searchDepthFor` gives `SearchAllLevels` when its
    // first flag is set, the given depth unchanged, even -2, when only the second is set, and -1
    // when neither is.
    QCOMPARE(searchMaskChoices(),
             (QStringList{"*.exe", "*.exe;*.com;*.bat", "*.AppImage", QString("可执行文件")}));
    QCOMPARE(searchDepthFor(true, true, 3), SearchAllLevels);
    QCOMPARE(searchDepthFor(false, true, 3), 3);
    QCOMPARE(searchDepthFor(false, true, -2), -2);
    QCOMPARE(searchDepthFor(false, false, 3), -1);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
