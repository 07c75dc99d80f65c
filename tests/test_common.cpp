/*
 * Qt Test cases for the path-text helpers, for launching programs with the drive variable
 * expanded, and for deleteTree. Each data-driven test has a `_data` slot that fills named columns
 * and rows, and a test slot that fetches one row at a time. The deleteTree cases build trees in a
 * TestSandbox and check what survives: read-only files and the folders above them, the targets of
 * symbolic links, the contents of mounts inside the tree, and a 3000-level chain built through
 * folder descriptors under a lowered open-file limit. CursorWatchingPlatform, installed with
 * setPlatform, records the cursor that is active while the platform deletes a folder.
 */
#include "DriveVariable.h"
#include "FileTools.h"
#include "PathText.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the shape of the application cursor whenever deleteTree asks about a file.
class CursorWatchingPlatform : public TestPlatform {
public:
    // One entry per deleteFolderTree call, in call order; ArrowCursor is recorded when no override
    // cursor is active.
    QList<Qt::CursorShape> shapes;
    // Records the shape before delegating, so it captures the cursor that is active while the
    // deletion runs.
    bool deleteFolderTree(const std::string& folder) override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.append(cursor ? cursor->shape() : Qt::ArrowCursor);
        return TestPlatform::deleteFolderTree(folder);
    }
};

// A chain of `depth` nested folders "d" under `top`, far beyond PATH_MAX, built through folder
// descriptors; every 500th level holds a file, the deepest one holds "bottom.txt" with `mode`.
bool makeFolderChain(const QString& top, int depth, mode_t bottomMode) {
    // mkpath creates top and any missing parents; on failure nothing has been opened yet.
    if (!QDir().mkpath(top))
        return false;
    // Each level is made and opened relative to the previous descriptor, so no long path ever
    // reaches the system. Only one descriptor is open at a time, because the old one is closed
    // once the next is opened.
    int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; folder >= 0 && level <= depth; ++level) {
        // next is -1 when either mkdirat or openat fails, and the loop condition then stops the
        // descent.
        const int next = ::mkdirat(folder, "d", 0755) == 0
                             ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(folder);
        folder = next;
        // Levels 500, 1000, …, 3000 each get an empty f.txt; a depth of 3000 gives six such files.
        if (folder >= 0 && level % 500 == 0)
            ::close(::openat(folder, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    // A failure at any level returns false and leaves the partial chain in place.
    if (folder < 0)
        return false;
    ::close(::openat(folder, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, bottomMode));
    ::close(folder);
    return true;
}

// The deepest folder of what is left of the chain, and its depth.
QPair<int, int> deepestOfChain(const QString& top) {
    // Descends through "d" until openat fails. The returned descriptor stays open for the caller
    // to close. It is -1 with a depth of 0 when top cannot be opened, and an intact 3000-level
    // chain gives a depth of 3000.
    int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int levels = 0;
    for (int next;
         folder >= 0 && (next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;) {
        ::close(folder);
        folder = next;
        ++levels;
    }
    return {folder, levels};
}

QStringList entryNamesOf(int folder) {
    QStringList names;
    // dup gives closedir its own copy to close, so the caller's descriptor stays open. Names come
    // back in readdir order, with dot entries skipped.
    if (DIR* entries = ::fdopendir(::dup(folder))) {
        while (const dirent* entry = ::readdir(entries))
            if (!isDotEntry(QString::fromLocal8Bit(entry->d_name)))
                names.append(QString::fromLocal8Bit(entry->d_name));
        ::closedir(entries);
    }
    return names;
}

// The soft limit of open files lowered to the common 1,024 while it lives.
class OpenFileLimit {
public:
    // Only the soft limit changes. It is capped by the hard limit, so a hard limit of 4096 gives
    // 1024 and a hard limit of 512 gives 512.
    OpenFileLimit() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = qMin<rlim_t>(1024, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Restores both saved limits. Copying is deleted so that the restore runs exactly once.
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    rlimit m_saved{};
};

} // namespace

// Each private slot is a test case, and each `_data` slot supplies the rows for the test of the
// same name.
class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void extractFileNameNoExt_data();
    void extractFileNameNoExt();
    void extractFolderPart_data();
    void extractFolderPart();
    void lowerCaseExtension_data();
    void lowerCaseExtension();
    void shownNameIsCappedStoredNameKept_data();
    void shownNameIsCappedStoredNameKept();
    void shownPathKeepsBothEnds_data();
    void shownPathKeepsBothEnds();
    void launchProgramStartsScriptInItsFolder_data();
    void launchProgramStartsScriptInItsFolder();
    void failedLaunchSaysWhy_data();
    void failedLaunchSaysWhy();
    void deleteTreeRemovesEverything_data();
    void deleteTreeRemovesEverything();
    void deleteTreeLeavesReadOnlyFileAndItsFolders();
    void deleteTreeRefusesNothingToDelete_data();
    void deleteTreeRefusesNothingToDelete();
    void deleteTreeNeverFollowsLinks();
    void deleteTreeNeverLeavesItsMount_data();
    void deleteTreeNeverLeavesItsMount();
    void deleteTreeWalksThousandsOfLevels_data();
    void deleteTreeWalksThousandsOfLevels();
    void deleteTreeShowsBusyCursorThenRestores();
};

// Both "\\" and "/" separate folders, and so does a drive colon ("C:edit.exe" gives "edit"). Only
// the text after the last dot of the name is removed, so ".profile" leaves an empty name and a dot
// in a folder is ignored.
void TestCommon::extractFileNameNoExt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("windows path") << "E:\\Tools\\Edit\\edit.exe"
                                  << "edit";
    QTest::newRow("posix path") << "/media/usb/Tools/edit.sh"
                                << "edit";
    QTest::newRow("mixed separators") << "E:\\Tools/Edit\\run.bat"
                                      << "run";
    QTest::newRow("last extension only") << "archive.tar.gz"
                                         << "archive.tar";
    QTest::newRow("no extension") << "README"
                                  << "README";
    QTest::newRow("dot file") << ".profile"
                              << "";
    QTest::newRow("trailing dot") << "notes."
                                  << "notes";
    QTest::newRow("two trailing dots") << "a.b."
                                       << "a.b";
    QTest::newRow("drive without folder") << "C:edit.exe"
                                          << "edit";
    QTest::newRow("dot in folder only") << "/opt/app.d/run"
                                        << "run";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommon::extractFileNameNoExt() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(::extractFileNameNoExt(path), expected);
}

// The closing separator is kept, a bare drive keeps "C:", and a name without any folder gives an
// empty result.
void TestCommon::extractFolderPart_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("windows path") << "E:\\Tools\\Edit\\edit.exe"
                                  << "E:\\Tools\\Edit\\";
    QTest::newRow("posix path") << "/media/usb/edit.sh"
                                << "/media/usb/";
    QTest::newRow("drive without folder") << "C:edit.exe"
                                          << "C:";
    QTest::newRow("name only") << "edit.exe"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommon::extractFolderPart() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(::extractFolderPart(path), expected);
}

// The result includes the dot. Per the last row, "ÄBC" becomes ".Äbc": Ä is expected to stay as it
// is.
void TestCommon::lowerCaseExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper case") << "E:\\Tools\\TOOL.EXE"
                                << ".exe";
    QTest::newRow("last extension") << "/a/archive.tar.GZ"
                                    << ".gz";
    QTest::newRow("dot in folder only") << "E:\\app.d\\run"
                                        << "";
    QTest::newRow("non-ascii letters kept") << "a.ÄBC"
                                            << ".Äbc";
}

void TestCommon::lowerCaseExtension() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(::lowerCaseExtension(path), expected);
}

void TestCommon::shownNameIsCappedStoredNameKept_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // limit is exactly MaxShownNameLength units. Any longer name shows those first units followed
    // by "…".
    const QString limit = QString("名").repeated(MaxShownNameLength);
    const QString emoji = QStringLiteral("🚀");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("short") << "工具 Tools"
                           << "工具 Tools";
    QTest::newRow("at the limit") << limit << limit;
    QTest::newRow("one past the limit") << limit + "x" << limit + "…";
    QTest::newRow("a megabyte") << QString("名").repeated(1 << 20) << limit + "…";
    // The emoji is two UTF-16 units starting at index MaxShownNameLength - 1, so a cut at the
    // limit would split it. The expected text drops the whole pair and keeps MaxShownNameLength -
    // 1 letters.
    QTest::newRow("a surrogate pair at the cut")
        << QString("a").repeated(MaxShownNameLength - 1) + emoji + "tail"
        << QString("a").repeated(MaxShownNameLength - 1) + "…";
}

void TestCommon::shownNameIsCappedStoredNameKept() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(shownName(name), shown);
}

void TestCommon::failedLaunchSaysWhy_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("reason");
    // The reason column is a substring the message must contain. The parameter rows use one 200
    // KiB argument and a million "ab " words, about 3 MB.
    QTest::newRow("script without #!") << QByteArray("echo hello\n") << true << ""
                                       << "“#!”";
    QTest::newRow("script without execute permission")
        << QByteArray("#!/bin/sh\necho hello\n") << false << ""
        << "没有执行权限";
    QTest::newRow("one parameter too long")
        << QByteArray("#!/bin/sh\n") << true << QString(200 * 1024, 'a') << "参数太多或太长";
    QTest::newRow("too many parameters")
        << QByteArray("#!/bin/sh\n") << true << QString("ab ").repeated(1000 * 1000)
        << "参数太多或太长";
    QTest::newRow("program gone") << QByteArray() << true << ""
                                  << "文件不存在";
}

// A program the system will not start is told, naming it and why, in the interface's language.
void TestCommon::failedLaunchSaysWhy() {
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(QString, parameters);
    QFETCH(QString, reason);
    TestSandbox sandbox;
    EnvScope env;
    const QString program = sandbox.root() + "/tools/tool";
    // Empty content writes no file at all, which produces the "program gone" row.
    if (!content.isEmpty()) {
        sandbox.writeFile("tools/tool", content);
        // Only rows marked executable get owner read, write and execute; the other row keeps the
        // permissions writeFile left.
        if (executable)
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString message = errorOf([&] { launchProgram(program, parameters); });
    // The message must start with the fixed prefix, the program path and a full-width colon, and
    // must contain the reason. Printing only the first 300 characters keeps the failure output
    // short.
    QVERIFY2(message.startsWith("无法启动" + program + "：") && message.contains(reason),
             qPrintable(message.left(300)));
}

// A path past the bound gives up its middle; neither end splits a surrogate pair.
void TestCommon::shownPathKeepsBothEnds_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    // With half units of "h" and half of "t", the first row is exactly at the bound and is shown
    // unchanged; one more unit in the middle turns that middle into "…".
    const int half = MaxShownPathLength / 2;
    const QString head = QString("h").repeated(half);
    const QString tail = QString("t").repeated(half);
    const QString emoji = QStringLiteral("🚀");
    QTest::newRow("at the limit") << head + tail << head + tail;
    QTest::newRow("one past the limit") << head + "m" + tail << head + "…" + tail;
    QTest::newRow("as long as a path may be")
        << head + QString("m").repeated(4000) + tail << head + "…" + tail;
    // Traced: in the head row the shown text keeps half - 1 head units and half + 1 from the end
    // ("m" plus the tail). In the tail row it keeps the whole head and half - 1 tail units.
    QTest::newRow("a surrogate pair at the head's cut")
        << head.left(half - 1) + emoji + "m" + tail << head.left(half - 1) + "…m" + tail;
    QTest::newRow("a surrogate pair at the tail's cut")
        << head + "m" + emoji + tail.left(half - 1) << head + "…" + tail.left(half - 1);
}

void TestCommon::shownPathKeepsBothEnds() {
    QFETCH(QString, path);
    QFETCH(QString, shown);
    QCOMPARE(shownPath(path), shown);
}

void TestCommon::launchProgramStartsScriptInItsFolder_data() {
    QTest::addColumn<QString>("scriptPath");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("arguments");

    const QString script = "/tools/record.sh";
    // The program runs from the sandbox root; "<drive>" in a row is replaced by that root in the
    // test body.
    QTest::newRow("variable, no parameters")
        << script << "%removedrive%" + script << "" << QStringList();
    QTest::newRow("variable in parameters")
        << script << "%removedrive%" + script << "%removedrive%/docs/a.txt"
        << QStringList{"<drive>/docs/a.txt"};
    QTest::newRow("expanded path")
        << script << "<drive>" + script << "-x \"two words\"" << QStringList{"-x", "two words"};
    // Parameters are split only on spaces and quotes. Shell metacharacters must arrive as literal
    // arguments, with nothing expanded or run.
    QTest::newRow("shell syntax stays literal")
        << script << "%removedrive%" + script << "; rm -rf ~ $(id) `id` | cat"
        << QStringList{";", "rm", "-rf", "~", "$(id)", "`id`", "|", "cat"};
    // A list written on Windows: "\" after the variable separates folders here too.
    QTest::newRow("windows-written path")
        << "/Apps/Tool/tool.exe"
        << "%removedrive%\\Apps\\Tool\\tool.exe"
        << "%removedrive%\\Docs\\a.txt" << QStringList{"<drive>/Docs/a.txt"};
}

void TestCommon::launchProgramStartsScriptInItsFolder() {
    QFETCH(QString, scriptPath);
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    QFETCH(QStringList, arguments);
    TestSandbox sandbox;
    EnvScope env;
    const QString drive = sandbox.root();
    const QString output = sandbox.root() + "/out.txt";
    // The test reads the output file's first line as the working folder and the remaining lines as
    // the arguments.
    const QString script = writeRecorderScript(sandbox.root() + scriptPath, output);
    qputenv("removedrive", drive.toUtf8());

    // Only the "expanded path" row contains "<drive>"; the other rows rely on the removedrive
    // variable set above.
    launchProgram(program.replace("<drive>", drive), parameters);

    // The launch may finish after launchProgram returns, so the output file is polled for up to 10
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 10000);
    const QStringList lines = recordedLines(output);
    QVERIFY(!lines.isEmpty());
    // The script's folder is compared as a canonical path, with symbolic links resolved.
    QCOMPARE(lines.first(), QFileInfo(QFileInfo(script).path()).canonicalFilePath());
    QCOMPARE(lines.mid(1), arguments.replaceInStrings("<drive>", drive));
}

void TestCommon::deleteTreeRemovesEverything_data() {
    QTest::addColumn<QString>("suffix");
    // The top folder must be deleted whether or not the path ends with a separator.
    QTest::newRow("without closing separator") << "";
    QTest::newRow("with closing separator") << "/";
}

void TestCommon::deleteTreeRemovesEverything() {
    QFETCH(QString, suffix);
    TestSandbox sandbox;
    // The tree holds hidden files, a hidden folder, nesting and an empty folder, and all of it
    // must go.
    sandbox.writeFile("top/a.exe");
    sandbox.writeFile("top/.hidden");
    sandbox.writeFile("top/sub/b.txt");
    sandbox.writeFile("top/sub/deeper/.config/c");
    QDir().mkpath(sandbox.root() + "/top/empty");

    QVERIFY(deleteTree(sandbox.root() + "/top" + suffix));
    QVERIFY(!QFileInfo::exists(sandbox.root() + "/top"));
}

void TestCommon::deleteTreeLeavesReadOnlyFileAndItsFolders() {
    TestSandbox sandbox;
    sandbox.writeFile("top/a.exe");
    sandbox.writeFile("top/other/b.txt");
    sandbox.writeFile("top/sub/deeper/c.txt");
    const QString readOnly = sandbox.writeFile("top/sub/deeper/locked.txt");
    // The permissions are set to 0440, so the file cannot be written.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));

    // deleteTree fails, yet removes everything except locked.txt and the folders sub and deeper
    // that hold it.
    QVERIFY(!deleteTree(sandbox.root() + "/top"));

    QVERIFY(QFileInfo::exists(readOnly));
    QVERIFY(!QFileInfo::exists(sandbox.root() + "/top/sub/deeper/c.txt"));
    QVERIFY(!QFileInfo::exists(sandbox.root() + "/top/other"));
    QVERIFY(!QFileInfo::exists(sandbox.root() + "/top/a.exe"));
    QCOMPARE(QDir(sandbox.root() + "/top").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"sub"});
}

void TestCommon::deleteTreeRefusesNothingToDelete_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("empty path") << "";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file") << "file.txt";
}

void TestCommon::deleteTreeRefusesNothingToDelete() {
    QFETCH(QString, relativePath);
    TestSandbox sandbox;
    sandbox.writeFile("file.txt");
    // The empty row passes an empty QString, not the sandbox root.
    const QString path = relativePath.isEmpty() ? QString() : sandbox.root() + "/" + relativePath;

    QVERIFY(!deleteTree(path));
    QVERIFY(QFileInfo::exists(sandbox.root() + "/file.txt"));
    // No row may remove the sandbox's exeDir either.
    QVERIFY(QFileInfo::exists(sandbox.exeDir()));
}

void TestCommon::deleteTreeNeverFollowsLinks() {
    TestSandbox sandbox;
    const QString outside = sandbox.root() + "/outside";
    const QString precious = sandbox.writeFile("outside/inner/precious.txt");
    sandbox.writeFile("top/a.exe");
    // Inside top are a link to a folder outside, a link to a file outside and a dangling link. A
    // second link to outside sits at the sandbox root.
    QVERIFY(QFile::link(outside, sandbox.root() + "/top/folder-link"));
    QVERIFY(QFile::link(precious, sandbox.root() + "/top/file-link"));
    QVERIFY(QFile::link(sandbox.root() + "/gone", sandbox.root() + "/top/broken-link"));
    QVERIFY(QFile::link(outside, sandbox.root() + "/folder-link"));

    // A path that is itself a link is refused, with or without a trailing separator. Deleting top
    // removes the links but not their targets.
    QVERIFY(!deleteTree(sandbox.root() + "/folder-link"));
    QVERIFY(!deleteTree(sandbox.root() + "/folder-link/"));
    QVERIFY(deleteTree(sandbox.root() + "/top"));

    QVERIFY(!QFileInfo::exists(sandbox.root() + "/top"));
    QVERIFY(QFileInfo::exists(precious));
}

void TestCommon::deleteTreeNeverLeavesItsMount_data() {
    QTest::addColumn<QString>("mount");
    QTest::newRow("another file system") << "tmpfs";
    QTest::newRow("bind mount of a folder outside") << "bind";
}

void TestCommon::deleteTreeNeverLeavesItsMount() {
    QFETCH(QString, mount);
    TestSandbox sandbox;
    const QString top = sandbox.root() + "/top";
    // The mount sits three levels down, so its ancestors top, sub and deeper must stay while their
    // other entries go.
    const QString mountPoint = top + "/sub/deeper/mounted";
    sandbox.writeFile("top/a.exe");
    sandbox.writeFile("top/other/b.txt");
    sandbox.writeFile("top/sub/c.txt");
    const QString outside = sandbox.root() + "/outside";
    sandbox.writeFile("outside/precious.txt", "kept");
    const TestMount mounted =
        mount == "tmpfs" ? TestMount::tmpfs(mountPoint) : TestMount::bind(outside, mountPoint);
    // Mounting can be refused, for example without privileges; the test then skips with the
    // refusal text.
    if (!mounted.isMounted())
        QSKIP(qPrintable(mounted.refusal()));
    sandbox.writeFile("top/sub/deeper/mounted/inner/on-the-mount.txt", "kept");

    // Deletion fails because the mounted contents are left alone. With a bind mount, outside is
    // reachable through the mount point and must stay intact both ways.
    QVERIFY(!deleteTree(top));

    QCOMPARE(fileBytes(mountPoint + "/inner/on-the-mount.txt"), QByteArray("kept"));
    QCOMPARE(fileBytes(outside + "/precious.txt"), QByteArray("kept"));
    if (mount == "bind")
        QCOMPARE(fileBytes(mountPoint + "/precious.txt"), QByteArray("kept"));
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QCOMPARE(entries(top), QStringList{"sub"});
    QCOMPARE(entries(top + "/sub"), QStringList{"deeper"});
    QCOMPARE(entries(top + "/sub/deeper"), QStringList{"mounted"});
}

void TestCommon::deleteTreeWalksThousandsOfLevels_data() {
    QTest::addColumn<bool>("readOnlyAtTheBottom");
    QTest::newRow("everything removable") << false;
    QTest::newRow("a read-only file at the bottom") << true;
}

void TestCommon::deleteTreeWalksThousandsOfLevels() {
    QFETCH(bool, readOnlyAtTheBottom);
    // Each level adds "/d", so 3000 levels add 6000 characters to the path.
    const int depth = 3000;
    TestSandbox sandbox;
    const QString top = sandbox.root() + "/top";
    const QString beside = sandbox.writeFile("beside.txt", "kept");
    QVERIFY(makeFolderChain(top, depth, readOnlyAtTheBottom ? 0444 : 0644));
    // Whatever happens below, the chain goes, so the sandbox can be cleaned up.
    const auto cleanUp = qScopeGuard([&] {
        const QPair<int, int> deepest = deepestOfChain(top);
        ::fchmodat(deepest.first, "bottom.txt", 0644, 0);
        ::close(deepest.first);
        deleteTree(top);
    });

    bool removed = false;
    {
        // The limit is lowered only around the deleteTree call. A walk that kept one descriptor
        // open per level would need about 3000, far above 1024.
        const OpenFileLimit limit;
        removed = deleteTree(top);
    }

    QCOMPARE(fileBytes(beside), QByteArray("kept"));
    if (!readOnlyAtTheBottom) {
        QVERIFY(removed);
        QVERIFY(!QFileInfo::exists(top));
        return;
    }
    QVERIFY(!removed);
    // With a read-only bottom file, the whole 3000-level chain must remain and hold only
    // bottom.txt. The f.txt at level 500 shows that files beside the chain were still removed.
    const QPair<int, int> deepest = deepestOfChain(top);
    const QStringList bottomNames = entryNamesOf(deepest.first);
    ::close(deepest.first);
    QCOMPARE(deepest.second, depth);
    QCOMPARE(bottomNames, QStringList{"bottom.txt"});
    // A path 500 levels deep is about 1000 characters, short enough for QFileInfo.
    QVERIFY(!QFileInfo::exists(top + QString("/d").repeated(500) + "/f.txt"));
}

void TestCommon::deleteTreeShowsBusyCursorThenRestores() {
    TestSandbox sandbox;
    CursorWatchingPlatform watching;
    // From here, deleteTree's folder deletions go through watching, which records the cursor for
    // each one.
    setPlatform(&watching);
    sandbox.writeFile("top/sub/a.txt");
    const QString locked = sandbox.writeFile("top/locked.txt");
    // Owner read only (0400) makes the first deleteTree fail; write permission is restored before
    // the second attempt.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));

    QVERIFY(!deleteTree(sandbox.root() + "/top"));
    // The override cursor must be gone after both the failing and the succeeding run.
    QVERIFY(!QGuiApplication::overrideCursor());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(deleteTree(sandbox.root() + "/top"));
    QVERIFY(!QGuiApplication::overrideCursor());

    QVERIFY(!watching.shapes.isEmpty());
    // At least one deletion was recorded, and every recorded shape was the wait cursor.
    QVERIFY(std::all_of(watching.shapes.begin(), watching.shapes.end(),
                        [](Qt::CursorShape shape) { return shape == Qt::WaitCursor; }));
}

QTEST_MAIN(TestCommon)
#include "test_common.moc"
