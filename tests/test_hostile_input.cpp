/*
 * Pushes awkward text through each layer of the program: the shortcut store, the path helpers,
 * recursive file search, program launch, and the main window together with the tray menu and the
 * edit dialog. The sample texts come from hostileTexts() and are shared by the store test and the
 * UI test through addHostileTextColumn. Most tests build their own TestSandbox, and EnvScope where
 * they need it, on the stack, so both are torn down when the row ends. UiTestHooks is switched on
 * once and reset before every test and row, so queued dialog answers and recorded messages do not
 * carry over between rows.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "FileTools.h"
#include "KeldaError.h"
#include "PathText.h"
#include "ShortcutStore.h"
#include "TrayMenu.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"
#include "fuzz/FuzzChecks.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

// Text that users and other programs put into names, paths and parameters, layer by layer:
// each comes out exactly as it went in or is refused with a clear message, never a crash, a
// hang or a lost row.

namespace {

// One named sample: name becomes the row tag and text is the value under test.
struct HostileText {
    const char* name;
    QString text;
};

// Repeats a 14-character chunk of mixed CJK and ASCII until the text reaches 1000 characters (72
// copies give 1008), then cuts it to exactly 1000, so the cut falls inside a chunk.
QString thousandCharacters() {
    QString text;
    while (text.size() < 1000)
        text += QStringLiteral("长名字 long name ");
    return text.left(1000);
}

// Each entry targets a different hazard: quoting, %VAR% expansion, separators, control and escape
// characters, characters outside the Basic Multilingual Plane, rich-text markup with & access
// keys, an SQL string and a long name. The control-character literal is split after each hex
// escape so that the following letter is not read as more hex digits.
QList<HostileText> hostileTexts() {
    return {
        {"quotes", QStringLiteral("Tom's \"best\" tool")},
        {"percent references", QStringLiteral("100% %removedrive% %PATH%")},
        {"backslashes and slashes", QStringLiteral("a\\b/c\\\\d//")},
        {"control characters", QStringLiteral("a\tb\nc\rd\x01"
                                              "e\x1b"
                                              "f\x7f")},
        {"CJK", QStringLiteral("程序管理器 テスト 한국어")},
        {"emoji", QStringLiteral("🚀 launcher 👩‍💻")},
        {"markup and access keys", QStringLiteral("<b>&amp; &Tools</b>")},
        {"SQL", QStringLiteral("x'); DROP TABLE t_sc; --")},
        {"1000 characters", thousandCharacters()},
    };
}

// Adds the text column and one row per sample; it has to run inside a _data slot.
void addHostileTextColumn() {
    QTest::addColumn<QString>("text");
    for (const HostileText& hostile : hostileTexts())
        QTest::newRow(hostile.name) << hostile.text;
}

// Puts the same text into all four text fields, so one round trip checks every text column at
// once; the other fields keep their defaults.
Shortcut hostileShortCut(const QString& text) {
    Shortcut shortCut;
    shortCut.categoryName = text;
    shortCut.displayName = text;
    shortCut.fileName = text;
    shortCut.parameters = text;
    return shortCut;
}

} // namespace

class TestHostileInput : public QObject {
    Q_OBJECT

private slots:
    // Switches the UI hooks on once for the whole run; init then clears them before every test
    // function and every data row.
    void initTestCase() { UiTestHooks::enable(); }
    void init() { UiTestHooks::reset(); }

    void storeKeepsHostileTextExactly_data() { addHostileTextColumn(); }

    void storeKeepsHostileTextExactly() {
        QFETCH(QString, text);
        TestSandbox sandbox;
        EnvScope env;
        ShortcutStore store;
        store.open();
        store.addCategory({text, 44});
        Shortcut added = hostileShortCut(text);
        store.addShortcut(added);

        QVERIFY(store.categoryExists(text));
        QVERIFY(store.shortcutExists(text));
        CategoryList groups;
        store.loadCategories(groups);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].categoryName, text);
        ShortcutList list;
        store.loadShortcuts(text, list);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].categoryName, text);
        QCOMPARE(list[0].displayName, text);
        QCOMPARE(list[0].fileName, text);
        QCOMPARE(list[0].parameters, text);

        // The replacement carries text+"2" in every field, yet the reload below expects fileName
        // to stay text: the update moves the row to category text+"2" and renames it, but keeps
        // the stored file name.
        Shortcut changed = hostileShortCut(text + "2");
        store.updateShortcut(text, changed);
        store.loadShortcuts(text + "2", list);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].fileName, text);
        QCOMPARE(list[0].displayName, text + "2");
        // Runs on the category that the update has just emptied, shortly before that category is
        // deleted.
        store.setCategoryIndex(text, 3);
        store.deleteShortcut(list[0]);
        store.deleteCategory(text);
        // After the row and the category are deleted, neither lookup by the hostile text may still
        // find anything.
        QVERIFY(!store.shortcutExists(text));
        QVERIFY(!store.categoryExists(text));
    }

    // The keys cannot be empty: the engine refuses them with its message and stores nothing.
    // An empty display name and empty parameters are stored and read back empty.
    void storeRefusesEmptyKeysKeepsOtherEmptyText() {
        TestSandbox sandbox;
        EnvScope env;
        ShortcutStore store;
        store.open();
        // errorOf runs the lambda and returns the message it raised, or an empty string when
        // nothing was raised; each refusal names the column that was empty.
        QVERIFY(errorOf([&] { store.addCategory({QString(), 0}); }).contains("groupname"));
        Shortcut noFile = hostileShortCut(QString());
        // Every field is empty here, and the refusal must name FileName.
        QVERIFY(errorOf([&] { store.addShortcut(noFile); }).contains("FileName"));
        CategoryList groups;
        store.loadCategories(groups);
        QVERIFY(groups.isEmpty());
        // Neither refused call may have left a row behind.
        QVERIFY(!store.shortcutExists(QString()));

        Shortcut onlyFile = hostileShortCut(QString());
        onlyFile.categoryName = "g";
        onlyFile.fileName = "f.bat";
        store.addShortcut(onlyFile);
        ShortcutList list;
        store.loadShortcuts("g", list);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].displayName, QString());
        QCOMPARE(list[0].parameters, QString());
    }

    void tableFileThatIsAFolderIsReported_data() {
        QTest::addColumn<QString>("tableFile");
        QTest::newRow("shortcut table") << "t_sc.dat";
        QTest::newRow("category table") << "t_scg.dat";
    }

    // A non-empty folder sits where a table file belongs; open() must report its path, and the
    // store must stay usable for the other table.
    void tableFileThatIsAFolderIsReported() {
        QFETCH(QString, tableFile);
        TestSandbox sandbox;
        EnvScope env;
        const QString folder = sandbox.exeDir() + "/data/" + tableFile;
        const QString inside = sandbox.writeFile("app/data/" + tableFile + "/keep.txt", "kept");
        ShortcutStore store;
        // The store object is kept after open() reports the folder and is used for the calls that
        // follow.
        const QString message = errorOf([&] { store.open(); });
        QVERIFY2(message.contains(folder), qPrintable(message));
        // Only what needs the refused file fails; the other table is in use.
        const QString addGroup = errorOf([&] { store.addCategory({"g", 0}); });
        const QString exists = errorOf([&] { store.shortcutExists("a.bat"); });
        // shortcutExists needs t_sc.dat and addCategory needs t_scg.dat. The side that needs the
        // refused file must repeat the open() message exactly, and the other side must succeed;
        // with t_scg.dat refused, for example, addGroup equals message and exists is empty.
        QCOMPARE(tableFile == "t_sc.dat" ? exists : addGroup, message);
        QCOMPARE(tableFile == "t_sc.dat" ? addGroup : exists, QString());
        // The refused folder and its content must survive untouched: the store neither deletes nor
        // replaces it.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(fileBytes(inside), QByteArray("kept"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"keep.txt"});
    }

    // Expected results of extractFileNameNoExt, extractFolderPart, driveVariable->expandPath and
    // drivePart for each input path.
    void pathFunctionsTakeHostileText_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("nameNoExt");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<QString>("drive");

        // same() fills the expanded column with the path itself, for rows where expansion must
        // change nothing.
        const auto same = [](const char* name, const QString& path, const QString& stem,
                             const QString& folder, const QString& drive) {
            QTest::newRow(name) << path << stem << folder << path << drive;
        };
        same("quotes", "E:\\Tom's \"tools\"\\it's.exe", "it's", "E:\\Tom's \"tools\"\\", "E:");
        same("percent inside", "E:\\100%\\%x%.exe", "%x%", "E:\\100%\\", "E:");
        // Without the closing %, %removedrive is not a reference: nothing expands and no drive is
        // found.
        same("unclosed variable", "%removedrive\\a.exe", "a", "%removedrive\\", "");
        // The name ends at the last dot, so c\nd.e\x01 gives c\nd; the folder runs up to and
        // including the last backslash.
        same("control characters", "E:\\a\tb\\c\nd.e\x01", "c\nd", "E:\\a\tb\\", "E:");
        same("CJK", "E:\\程序\\工具.exe", "工具", "E:\\程序\\", "E:");
        same("emoji extension", "E:\\🚀\\a.🚀", "a", "E:\\🚀\\", "E:");
        // For a network path the drive part is the server and share, here with a CJK share name.
        same("network share in CJK", "\\\\server\\共享\\a.b.exe", "a.b", "\\\\server\\共享\\",
             "\\\\server\\共享");
        // A path made only of backslashes has no name, and the whole string serves as both folder
        // and drive.
        same("only separators", "\\\\\\", "", "\\\\\\", "\\\\\\");
        same("empty", "", "", "", "");
        const QString longName = QString("x").repeated(990);
        // 990 x's plus the drive and .exe make a 997-character path whose stem is the x's alone.
        same("1000 characters", "E:\\" + longName + ".exe", longName, "E:\\", "E:");
        // This is the only row that expands: the first %removedrive% becomes E:, the second one in
        // the file name stays literal, and drivePart on the unexpanded text finds no drive.
        QTest::newRow("variable twice") << "%removedrive%\\%removedrive%.bat"
                                        << "%removedrive%"
                                        << "%removedrive%\\"
                                        << "E:\\%removedrive%.bat"
                                        << "";
    }

    void pathFunctionsTakeHostileText() {
        QFETCH(QString, path);
        QFETCH(QString, nameNoExt);
        QFETCH(QString, folder);
        QFETCH(QString, expanded);
        QFETCH(QString, drive);
        TestSandbox sandbox;
        EnvScope env;
        // Gives the E: value that the expanding row expects.
        qputenv("removedrive", "E:");
        QCOMPARE(extractFileNameNoExt(path), nameNoExt);
        QCOMPARE(extractFolderPart(path), folder);
        QCOMPARE(driveVariable->expandPath(path), expanded);
        QCOMPARE(QString::fromStdString(platform().drivePart(path.toStdString())), drive);
        const QByteArray bytes = path.toUtf8();
        // The same path also goes through the fuzz_paths check as UTF-8 bytes, so each
        // hand-written row holds that target's invariants too.
        const char* failure = fuzzchecks::checkPaths(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
        QVERIFY2(failure == nullptr, failure);
    }

    void searchSurvivesHostileFolders_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("expected");
        // Expected paths are relative to tree; sub/notes.txt is always written but never matches
        // *.exe.
        const QStringList plain{"a.exe", "sub/s.exe"};
        // The 246 n's plus .exe make a 250-character file name.
        QTest::newRow("names with quotes, CJK, emoji, backslash, tab, 250 characters")
            << "names" << plain + QStringList{"it's.exe",  "\"q\".exe",
                                              "%x%.exe",   "a\\b.exe",
                                              "t\tab.exe", "程序.exe",
                                              "🚀.exe",     QString("n").repeated(246) + ".exe"};
        // This row and the three after it expect only the two plain files: the odd entry is left
        // out of the results and the search must still finish.
        QTest::newRow("FIFO named like the mask") << "fifo" << plain;
        QTest::newRow("link to a vanished folder") << "vanished" << plain;
        QTest::newRow("links to each other") << "mutual links" << plain;
        QTest::newRow("folder without read permission") << "unreadable" << plain;
        // The last two rows expect no results at all, because the starting point cannot be
        // searched.
        QTest::newRow("searched path beyond PATH_MAX") << "too long" << QStringList();
        QTest::newRow("searched path is a file") << "file" << QStringList();
    }

    void searchSurvivesHostileFolders() {
        QFETCH(QString, setup);
        QFETCH(QStringList, expected);
        TestSandbox sandbox;
        const QString tree = sandbox.root() + "/tree";
        for (const char* file : {"a.exe", "sub/s.exe", "sub/notes.txt"})
            sandbox.writeFile(QString("tree/") + file);
        QString searched = tree;
        if (setup == "names") {
            // Starts at 2 to skip a.exe and sub/s.exe, which are already written; an empty path
            // from writeFile means the file system refused the name.
            for (int i = 2; i < expected.size(); ++i)
                QVERIFY(!sandbox.writeFile("tree/" + expected[i]).isEmpty());
        } else if (setup == "fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(tree + "/pipe.exe").constData(), 0644), 0);
        } else if (setup == "vanished") {
            QDir().mkpath(tree + "/gone");
            // The link outlives its target, leaving a dangling link in the tree.
            QVERIFY(QFile::link(tree + "/gone", tree + "/link"));
            QVERIFY(QDir(tree + "/gone").removeRecursively());
        } else if (setup == "mutual links") {
            // Two links that point at each other form a loop, which the search must not follow
            // forever.
            QVERIFY(QFile::link(tree + "/sub/b", tree + "/a"));
            QVERIFY(QFile::link(tree + "/a", tree + "/sub/b"));
        } else if (setup == "unreadable") {
            sandbox.writeFile("tree/locked/l.exe");
            QVERIFY(QFile::setPermissions(tree + "/locked", QFileDevice::Permissions()));
            // If l.exe is still listed, the permission bits are not enforced, so owner rights are
            // given back before the row is skipped.
            if (QDir(tree + "/locked").entryList(QDir::Files).contains("l.exe")) {
                QFile::setPermissions(tree + "/locked", QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
                QSKIP("running as root: permission bits do not stop reading a folder");
            }
        } else if (setup == "too long") {
            // Twenty segments of 251 characters add 5020 characters to the tree path, beyond the
            // 4096 of PATH_MAX on Linux.
            searched = tree + QString("/" + QString("x").repeated(250)).repeated(20);
        } else if (setup == "file") {
            searched = tree + "/a.exe";
        }

        QElapsedTimer timer;
        timer.start();
        QStringList all, depthLimited;
        // Both the unbounded recursive search and the one limited to depth 5 must return the same
        // list, and together they must finish within 10 seconds.
        searchFiles(searched, "*.exe", true, all);
        searchFilesDepth(searched, "*.exe", 5, depthLimited);
        QVERIFY(timer.elapsed() < 10000);
        expected.sort();
        QCOMPARE(relativeSorted(all, tree + "/"), expected);
        QCOMPARE(relativeSorted(depthLimited, tree + "/"), expected);
    }

    // Columns: the folder under tools/, the raw parameter text, and the arguments the launched
    // script must receive.
    void launchKeepsHostileTextLiteral_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QStringList>("arguments");
        // Shell quotes, $ and backquotes in the folder name must reach the file system literally
        // and never be evaluated.
        QTest::newRow("quotes, dollar and backquote in the folder") << "it's \"$HOME\" `id`"
                                                                    << "a" << QStringList{"a"};
        QTest::newRow("CJK and emoji") << "程序 🚀"
                                       << "参数 🚀" << QStringList{"参数", "🚀"};
        // An unclosed quote runs to the end of the text, giving one argument without the quote.
        QTest::newRow("unbalanced quote") << "q"
                                          << "\"unclosed arg" << QStringList{"unclosed arg"};
        QTest::newRow("tab and newline separate") << "ws"
                                                  << "a\tb\nc" << QStringList{"a", "b", "c"};
        // Only the program path has %removedrive% expanded; set, unset and $-style references in
        // the parameters arrive as typed.
        QTest::newRow("references after the first stay")
            << "ref"
            << "%kelda_unset% %removedrive% $HOME"
            << QStringList{"%kelda_unset%", "%removedrive%", "$HOME"};
        QTest::newRow("1000-character parameter")
            << "long" << QString("p").repeated(1000) << QStringList{QString("p").repeated(1000)};
        QTest::newRow("empty parameters") << "none"
                                          << "" << QStringList();
    }

    void launchKeepsHostileTextLiteral() {
        QFETCH(QString, folder);
        QFETCH(QString, parameters);
        QFETCH(QStringList, arguments);
        TestSandbox sandbox;
        EnvScope env;
        // Points %removedrive% at the sandbox root, so the launch path below expands into the
        // sandbox.
        qputenv("removedrive", sandbox.root().toUtf8());
        const QString output = sandbox.root() + "/out";
        writeRecorderScript(sandbox.root() + "/tools/" + folder + "/record.sh", output);

        launchProgram("%removedrive%/tools/" + folder + "/record.sh", parameters);

        // Waits up to 10 seconds for the output file, because the launched program runs on its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 10000);
        const QStringList recorded = recordedLines(output);
        QVERIFY(!recorded.isEmpty());
        // The first recorded line must be the script's own folder with links resolved, so the
        // program has to start in the folder that holds it; the lines after it are the arguments.
        QCOMPARE(recorded.first().trimmed(),
                 QFileInfo(sandbox.root() + "/tools/" + folder).canonicalFilePath());
        QCOMPARE(recorded.mid(1), arguments);
    }

    void windowTrayAndEditorKeepHostileText_data() { addHostileTextColumn(); }

    void windowTrayAndEditorKeepHostileText() {
        QFETCH(QString, text);
        AppWorld world;
        const QString fileName = "%removedrive%\\" + text + ".exe";
        world.addGroup(text, 5);
        world.addShortCut(text, text, fileName, text);
        world.openWindow();

        // A long name is drawn cut short; the store and the commands keep it whole.
        QCOMPARE(world.tabNames(), QStringList{::shownName(text)});
        world.clickTab(text);
        // The click has to select the category by its full text, not by the shortened caption.
        QCOMPARE(mainWindow->currentCategoryName(), text);
        QCOMPARE(world.listCaptions(), QStringList{::shownName(text)});

        openTrayMenu();
        QAction* category = trayItem(::shownName(text));
        QVERIFY(category && category->menu());
        const QList<QAction*> items = category->menu()->actions();
        QCOMPARE(items.size(), 1);
        // The single tray entry must be a TrayShortcutItem that holds the full file name and
        // parameters.
        auto* item = qobject_cast<TrayShortcutItem*>(items.first());
        QVERIFY(item);
        QCOMPARE(shownCaption(item), ::shownName(text));
        QCOMPARE(item->fileName, fileName);
        QCOMPARE(item->parameters, text);

        world.list()->item(0)->setSelected(true);
        QString shownName, shownParameters;
        // Answers the next dialog: it reads both line edits, clicks OK, and reports Accepted only
        // if the click closed the dialog as accepted.
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            shownName = dialog.findChild<QLineEdit*>("nameEdit")->text();
            shownParameters = dialog.findChild<QLineEdit*>("parametersEdit")->text();
            dialog.findChild<QDialogButtonBox*>("buttonBar")->button(QDialogButtonBox::Ok)->click();
            return dialog.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        });
        mainWindow->editShortcut();
        // editShortcut acts on the selected row; a pending count of zero shows that the queued
        // answer was used.
        QCOMPARE(UiTestHooks::pendingCount(), 0);
        QCOMPARE(shownName, text);
        QCOMPARE(shownParameters, text);
        ShortcutList stored;
        world.store.loadShortcuts(text, stored);
        QCOMPARE(stored.size(), 1);
        // Saving the dialog unchanged must write the text back exactly, neither escaped nor
        // trimmed.
        QCOMPARE(stored[0].displayName, text);
        QCOMPARE(stored[0].parameters, text);
        QCOMPARE(stored[0].fileName, fileName);
        QCOMPARE(world.listCaptions(), QStringList{::shownName(text)});
        // No message may have been shown at any point in the flow.
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
    }
};

QTEST_MAIN(TestHostileInput)
#include "test_hostile_input.moc"
