/*
 * Checks how files become shortcuts. It covers parsing desktop entries into program, arguments and
 * name; joining arguments so QProcess::splitCommand splits them back; building a record from one
 * file the way the editor does; adding a batch of dropped files with a reason for each skipped
 * one; and finding pictures by icon name or for a program. FilesWorld gives each test its own
 * sandbox and store. useOwnIconTheme points Qt's icon lookup at a theme written into that sandbox,
 * so icon results do not depend on the machine. Tests set removedrive first where files under that
 * folder must be stored with %removedrive% in its place.
 */
#include "AppWorld.h"
#include "DesktopEntry.h"
#include "DriveVariable.h"
#include "FileShortcuts.h"
#include "PeFixture.h"
#include "ProgramPictures.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A store sandbox with helpers that write the files to drop on it.
class FilesWorld : public StoreSandbox {
public:
    // Joins relative paths with / under the sandbox root; write gives each file the single byte x
    // by default, so the file exists and is not empty.
    QString path(const QString& relative) const { return sandbox.root() + "/" + relative; }
    QString write(const QString& relative, const QByteArray& content = "x") const {
        return sandbox.writeFile(relative, content);
    }
    // Prepends the group header, so callers pass only the keys.
    QString writeDesktop(const QString& relative, const QByteArray& entry) const {
        return write(relative, "[Desktop Entry]\n" + entry);
    }
};

// One line per skipped file, its base name followed by the reason, in the order of result.skipped,
// so a whole list can be compared at once.
QStringList reasons(const AddFilesResult& result) {
    QStringList lines;
    for (const SkippedFile& skipped : result.skipped)
        lines << QFileInfo(skipped.fileName).fileName() + ": " + skipped.reason;
    return lines;
}

// The image is 32 x 32 so that the pixel centre reads, (16, 16), falls inside it.
QImage solid(QRgb colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The parent folders are created first because QImage::save only writes into a folder that already
// exists.
QString savePng(const QString& path, QRgb colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    solid(colour).save(path, "PNG");
    return path;
}

// An icon theme of our own in the sandbox, so the test does not depend on the machine's.
void useOwnIconTheme(const FilesWorld& world) {
    // A single fixed 32 x 32 apps directory holding one blue picture named mytool, which is the
    // only themed name these tests can find.
    world.write("icons/KeldaTest/index.theme",
                "[Icon Theme]\nName=KeldaTest\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nType=Fixed\n");
    savePng(world.path("icons/KeldaTest/32x32/apps/mytool.png"), qRgb(0, 0, 255));
    // Both settings apply to QIcon across the whole process, so they stay in force for the tests
    // that run afterwards.
    QIcon::setThemeSearchPaths({world.path("icons")});
    QIcon::setThemeName("KeldaTest");
}

// Returns 0 for a null image, so a missing picture compares unequal to any opaque colour instead
// of failing inside pixel().
QRgb centre(const QImage& image) {
    return image.isNull() ? 0 : image.pixel(16, 16);
}

} // namespace

class TestShortcutFiles : public QObject {
    Q_OBJECT

private slots:
    void desktopEntryResolves_data();
    void desktopEntryResolves();
    void desktopEntryWithoutProgram_data();
    void desktopEntryWithoutProgram();
    void localisedNameIsPreferred();
    void keyGivenTwiceKeepsItsFirstValue();
    void joinedArgumentsSplitBack_data();
    void joinedArgumentsSplitBack();
    void fileBecomesShortCutAsTheEditorMakesIt();
    void droppedFilesAddedTogetherWithReasonsForTheRest();
    void storeFailureAddsNothing();
    void namedIconPictures();
    void programWithoutKnownExtensionShowsItsOwnPicture();
};

// Exec lines as files write them; "<sh>" stands for where PATH finds sh, "<file>" for the
// entry's own path.
void TestShortcutFiles::desktopEntryResolves_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");

    // Each row gives the program after code and escape handling, the arguments after splitting,
    // and the Name value.
    QTest::newRow("program with an option") << QByteArray("Name=Tool\nExec=/opt/tool/run --flag\n")
                                            << "/opt/tool/run" << QStringList{"--flag"} << "Tool";
    QTest::newRow("file and URL codes vanish")
        << QByteArray("Name=Tool\nExec=/opt/run %U --new-window %f --open=%u\n") << "/opt/run"
        << QStringList{"--new-window", "--open="} << "Tool";
    QTest::newRow("deprecated codes vanish")
        << QByteArray("Exec=/opt/run %d %D %n %N %v %m -x\nName=T\n") << "/opt/run"
        << QStringList{"-x"} << "T";
    QTest::newRow("quoted blanks")
        << QByteArray("Name=Tool\nExec=\"/opt/my tool/run\" \"two words\"  a\n")
        << "/opt/my tool/run" << QStringList{"two words", "a"} << "Tool";
    QTest::newRow("escapes inside quotes")
        << QByteArray(R"(Name=Q
Exec=/opt/run "say \\"hi\\"" "\\$HOME" "a\\\\b" "\\`x\\`")"
                      "\n")
        << "/opt/run" << QStringList{"say \"hi\"", "$HOME", "a\\b", "`x`"} << "Q";
    // \s and \t become a blank and a tab before the line is split, so a\sb\tc gives three
    // arguments.
    QTest::newRow("string escapes come first") << QByteArray("Name=S\nExec=/opt/run a\\sb\\tc\n")
                                               << "/opt/run" << QStringList{"a", "b", "c"} << "S";
    // %% yields one percent sign, %i expands to --icon followed by the Icon value, %c to the Name,
    // and %k to the entry file's own path.
    QTest::newRow("percent, icon, name and file codes")
        << QByteArray("Name=My Tool\nIcon=tool\nExec=/opt/run 100%% %i %c --from=%k\n")
        << "/opt/run" << QStringList{"100%", "--icon", "tool", "My Tool", "--from=<file>"}
        << "My Tool";
    // With no Icon key, %i expands to nothing rather than to a lone --icon.
    QTest::newRow("icon code without icon")
        << QByteArray("Name=N\nExec=/opt/run %i -v\n") << "/opt/run" << QStringList{"-v"} << "N";
    QTest::newRow("bare name looked up along PATH")
        << QByteArray("Name=Shell\nExec=sh -c true\n") << "<sh>" << QStringList{"-c", "true"}
        << "Shell";
    // Blanks around = are dropped, # lines are ignored, and keys after another group header do not
    // override those of the entry.
    QTest::newRow("blanks around equals, comments, other groups")
        << QByteArray("# comment\nName = Spaced\nExec = /opt/run -a\n\n[Desktop Action New]\n"
                      "Exec=/opt/other\nName=Other\n")
        << "/opt/run" << QStringList{"-a"} << "Spaced";
}

void TestShortcutFiles::desktopEntryResolves() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    TestSandbox sandbox;
    const QString file =
        sandbox.writeFile("apps/tool.desktop", "[Desktop Entry]\nType=Application\n" + entry);

    const std::optional<ShortcutTarget> target =
        sandbox.platform.resolveShortcutFile(file.toStdString());

    QVERIFY(target.has_value());
    // Only the bare program name is looked up along PATH, so the expected value is built from
    // wherever sh is found on this machine.
    program.replace("<sh>", QStandardPaths::findExecutable("sh"));
    QCOMPARE(QString::fromStdString(target->program), program);
    QCOMPARE(QProcess::splitCommand(QString::fromStdString(target->parameters)),
             arguments.replaceInStrings("<file>", file));
    QCOMPARE(QString::fromStdString(target->name), name);
}

// A .desktop file counts as a shortcut even with no runnable program: the result exists but its
// program is empty. Only the row with another extension yields no result.
void TestShortcutFiles::desktopEntryWithoutProgram_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isShortcutFile");
    QTest::newRow("web link") << "site.desktop"
                              << QByteArray("[Desktop Entry]\nType=Link\nURL=http://a\nName=A\n")
                              << true;
    QTest::newRow("no Exec") << "bare.desktop"
                             << QByteArray("[Desktop Entry]\nType=Application\nName=A\n") << true;
    QTest::newRow("Exec only outside the entry")
        << "action.desktop" << QByteArray("[Desktop Action x]\nExec=/opt/run\n") << true;
    QTest::newRow("only codes") << "codes.desktop" << QByteArray("[Desktop Entry]\nExec=%F %U\n")
                                << true;
    QTest::newRow("other file") << "tool.sh" << QByteArray("[Desktop Entry]\nExec=/opt/run\n")
                                << false;
}

void TestShortcutFiles::desktopEntryWithoutProgram() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, isShortcutFile);
    TestSandbox sandbox;
    const QString file = sandbox.writeFile(fileName, content);
    // A folder named like a desktop entry must not be taken for a shortcut file.
    QDir().mkpath(sandbox.root() + "/folder.desktop");

    const std::optional<ShortcutTarget> target =
        sandbox.platform.resolveShortcutFile(file.toStdString());

    QCOMPARE(target.has_value(), isShortcutFile);
    if (target)
        QVERIFY(target->program.empty());
    QVERIFY(
        !sandbox.platform.resolveShortcutFile((sandbox.root() + "/folder.desktop").toStdString()));
}

// The name for the exact locale wins, then the language alone, then the plain Name: zh_TW has no
// key of its own, so it falls back to zh.
void TestShortcutFiles::localisedNameIsPreferred() {
    const QByteArray content =
        "[Desktop Entry]\nName=Editor\nName[zh]=编辑\nName[zh_CN]=编辑器\nExec=/opt/e\n";
    QCOMPARE(parseDesktopEntry(content, "", "zh_CN").name, QString("编辑器"));
    QCOMPARE(parseDesktopEntry(content, "", "zh_TW").name, QString("编辑"));
    QCOMPARE(parseDesktopEntry(content, "", "de_DE").name, QString("Editor"));
}

// A key given twice in the entry: its first value counts, as desktops read it; the keys of
// another group do not count at all.
void TestShortcutFiles::keyGivenTwiceKeepsItsFirstValue() {
    const QByteArray content = "[Desktop Entry]\nName=First\nExec=/opt/first -a\nIcon=one\n"
                               "Name=Second\nExec=/opt/second\nIcon=two\n"
                               "[Desktop Action New]\nName=Third\nExec=/opt/third\n";
    const DesktopEntry entry = parseDesktopEntry(content, "", "de_DE");
    QCOMPARE(entry.name, QString("First"));
    QCOMPARE(entry.command, (QStringList{"/opt/first", "-a"}));
    QCOMPARE(entry.icon, QString("one"));
}

// These rows check that joining escapes quotes, tabs, non-ASCII text and lone quote marks, and
// that empty arguments are dropped.
void TestShortcutFiles::joinedArgumentsSplitBack_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    const QStringList plain{"-a", "b"};
    const QStringList awkward{"two words", "say \"hi\"", "\"",       "end\"",
                              "\"start",   "tab\there",  "ünï cödé", "\"\""};
    QTest::newRow("plain") << plain << plain;
    QTest::newRow("blanks and quotes") << awkward << awkward;
    QTest::newRow("empty arguments dropped") << QStringList{"", "x", ""} << QStringList{"x"};
    QTest::newRow("none") << QStringList() << QStringList();
}

// The parameter text is split by the launcher with QProcess::splitCommand.
void TestShortcutFiles::joinedArgumentsSplitBack() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QCOMPARE(QProcess::splitCommand(joinForSplitCommand(arguments)), expected);
}

void TestShortcutFiles::fileBecomesShortCutAsTheEditorMakesIt() {
    FilesWorld world;
    // native converts a path to the platform's separator spelling, which both the variable and the
    // stored file names use.
    const auto native = [](const QString& path) {
        return QString::fromStdString(platform().nativeSeparators(path.toStdString()));
    };
    // The variable names the drive in the system's own spelling, as KELDA sets it.
    qputenv("removedrive", native(world.path("drive")).toUtf8());
    const QString onDrive = world.write("drive/Apps/Tool/tool.sh");
    const QString elsewhere = world.write("other/Run Me.v2.sh");

    Shortcut record;
    QString reason;
    // A file under the drive is stored with %removedrive% in place of the drive folder and named
    // after its base name without extension, with empty parameters and no icon.
    QVERIFY(shortcutForFile(onDrive, "Tools", record, reason));
    QCOMPARE(record.categoryName, QString("Tools"));
    QCOMPARE(record.displayName, QString("tool"));
    QCOMPARE(record.fileName, native("%removedrive%/Apps/Tool/tool.sh"));
    QVERIFY(record.parameters.isEmpty());
    QVERIFY(record.icon.isNull());
    QVERIFY(reason.isEmpty());

    // The same record and reason are reused. A file outside the drive keeps its full path, and
    // only the last extension is cut from its name: Run Me.v2.sh gives Run Me.v2.
    QVERIFY(shortcutForFile(elsewhere, "Tools", record, reason));
    QCOMPARE(record.displayName, QString("Run Me.v2"));
    QCOMPARE(record.fileName, native(elsewhere));
}

// One drop of many kinds of files: what can be added is stored at once, the rest is listed
// with its reason, in the order dropped.
void TestShortcutFiles::droppedFilesAddedTogetherWithReasonsForTheRest() {
    FilesWorld world;
    // Set here without native(), so the expected exe path uses /.
    qputenv("removedrive", world.path("drive").toUtf8());
    world.store.addCategory({"Tools", 0});
    // PeFixture supplies the bytes of a program file; the 32 x 32 icon of the record made from it
    // is checked below.
    const std::vector<std::uint8_t> pe = PeFixture().bytes;
    const QString program =
        world.write("drive/pe/app.exe",
                    QByteArray(reinterpret_cast<const char*>(pe.data()), qsizetype(pe.size())));
    const QString script = world.write("other/run.sh");
    const QString known = world.write("other/known.sh");
    const QString icon = savePng(world.path("pics/tool.png"), qRgb(0, 200, 0));
    const QString entry = world.writeDesktop(
        "menu/tool.desktop", "Type=Application\nName=My Tool\nIcon=" + icon.toUtf8() + "\nExec=\"" +
                                 script.toUtf8() + "\" --fast %U\n");
    const QString again =
        world.writeDesktop("menu/again.desktop", "Name=Again\nExec=" + script.toUtf8() + "\n");
    const QString link = world.writeDesktop("menu/site.desktop", "Type=Link\nURL=http://x\n");
    // The entry points at a path that does not exist.
    const QString gone =
        world.writeDesktop("menu/gone.desktop", "Exec=" + world.path("nowhere/x").toUtf8() + "\n");
    QDir().mkpath(world.path("folder"));
    // known.sh is already stored under another category. It is still refused when added to Tools,
    // so the duplicate check spans all categories.
    Shortcut knownRecord;
    knownRecord.categoryName = "Games";
    knownRecord.displayName = "known";
    knownRecord.fileName = known;
    world.store.addShortcut(knownRecord);

    // The drop mixes addable and refused files. again.desktop points at the same script as
    // tool.desktop, which comes earlier in the same drop, so again.desktop is refused as already
    // existing.
    const AddFilesResult result = addFilesAsShortcuts(
        world.store,
        {program, entry, world.path("folder"), known, again, link, gone, world.path("missing.sh")},
        "Tools");

    // The reasons follow the drop order, and files that were added leave no line.
    QCOMPARE(reasons(result), (QStringList{
                                  "folder: 是文件夹，不能添加",
                                  "known.sh: 已经存在的应用程序",
                                  "again.desktop: 已经存在的应用程序",
                                  "site.desktop: 快捷方式没有指向程序",
                                  "gone.desktop: 快捷方式指向的程序不存在",
                                  "missing.sh: 文件不存在",
                              }));
    const ShortcutList tools = storedShortCuts(world.store, "Tools");
    QCOMPARE(tools.size(), 2);
    QCOMPARE(result.added.size(), 2);
    // The store's order is not assumed: the exe record is the one whose file name starts with %.
    const Shortcut& exe = tools[0].fileName.startsWith('%') ? tools[0] : tools[1];
    const Shortcut& fromEntry = &exe == &tools[0] ? tools[1] : tools[0];
    QCOMPARE(exe.fileName, QString("%removedrive%/pe/app.exe"));
    QCOMPARE(exe.displayName, QString("app"));
    QCOMPARE(exe.icon.size(), QSize(32, 32));
    QCOMPARE(fromEntry.fileName, script);
    QCOMPARE(fromEntry.displayName, QString("My Tool"));
    // %U is dropped and --fast is kept, and the entry's Icon path supplies the green picture.
    QCOMPARE(fromEntry.parameters, QString("--fast"));
    QCOMPARE(centre(fromEntry.icon), qRgb(0, 200, 0));
    QCOMPARE(storedShortCuts(world.store, "Games").size(), 1);
}

void TestShortcutFiles::storeFailureAddsNothing() {
    FilesWorld world;
    const QString first = world.write("a/first.sh");
    const QString second = world.write("a/second.sh");
    // A trigger written straight into the store's table refuses any insert whose file name
    // mentions second, so the failure strikes in the middle of the batch.
    QCOMPARE(rawSql(world.sandbox.exeDir() + "/data/t_sc.dat",
                    "CREATE TRIGGER refuse BEFORE INSERT ON t_sc WHEN NEW.FileName LIKE '%second%'"
                    " BEGIN SELECT RAISE(ABORT, 'disk refused'); END"),
             QVariant());

    const QString error = errorOf([&] {
        addFilesAsShortcuts(world.store, {first, second}, "Tools");
    });

    // The trigger's message reaches the caller, and first.sh is not stored either: the batch is
    // written all or nothing.
    QVERIFY2(error.contains("disk refused"), qPrintable(error));
    QVERIFY(!world.store.shortcutExists(first));
    QVERIFY(storedShortCuts(world.store, "Tools").isEmpty());
}

void TestShortcutFiles::namedIconPictures() {
    FilesWorld world;
    useOwnIconTheme(world);
    // savePng creates the folder, and the 64 x 48 image then overwrites the same file, so scaling
    // down to width 32 is what gets tested.
    const QString file = savePng(world.path("pics/big.png"), qRgb(200, 0, 0));
    QImage big(64, 48, QImage::Format_ARGB32);
    big.fill(qRgb(200, 0, 0));
    big.save(file, "PNG");

    // A path to an image is loaded and scaled to 32 wide, and a bare name is looked up in the
    // theme. An unknown name, a missing file and an empty string all give a null image.
    QCOMPARE(namedIconPicture(file).width(), 32);
    QCOMPARE(centre(namedIconPicture(file)), qRgb(200, 0, 0));
    QCOMPARE(centre(namedIconPicture("mytool")), qRgb(0, 0, 255));
    QVERIFY(namedIconPicture("no-such-icon").isNull());
    QVERIFY(namedIconPicture(world.path("pics/missing.png")).isNull());
    QVERIFY(namedIconPicture("").isNull());
}

// Only programs (an execute bit) get a picture of their own; documents keep "other file".
void TestShortcutFiles::programWithoutKnownExtensionShowsItsOwnPicture() {
    FilesWorld world;
    useOwnIconTheme(world);
    // Writes a file under bin, optionally gives its owner the execute permission, and returns a
    // record that carries only the path.
    const auto program = [&](const QString& name, bool executable) {
        const QString path = world.write("bin/" + name);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        Shortcut record;
        record.fileName = path;
        return record;
    };

    // With the execute bit set, the name is looked up in the theme with or without the .AppImage
    // ending, and a name the theme lacks gives nothing.
    QCOMPARE(centre(ownPictureOfProgram(program("mytool", true))), qRgb(0, 0, 255));
    QCOMPARE(centre(ownPictureOfProgram(program("mytool.AppImage", true))), qRgb(0, 0, 255));
    QVERIFY(ownPictureOfProgram(program("unknown-tool", true)).isNull());
    QVERIFY(ownPictureOfProgram(program("mytool.txt", false)).isNull());
    // A program's own icon in the record wins over the theme. A document without the execute bit
    // gets no picture, even when its record has an icon set.
    Shortcut fromEntry = program("entry-tool", true);
    fromEntry.icon = solid(qRgb(0, 200, 0));
    QCOMPARE(centre(ownPictureOfProgram(fromEntry)), qRgb(0, 200, 0));
    Shortcut document = program("notes", false);
    document.icon = solid(qRgb(0, 200, 0));
    QVERIFY(ownPictureOfProgram(document).isNull());
}

QTEST_MAIN(TestShortcutFiles)
#include "test_shortcut_files.moc"
