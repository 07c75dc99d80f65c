/*
 * Tests the main window's commands against a real store inside a sandbox: category delete,
 * shortcut delete, physical delete with its folder, open folder, and refresh. Each test builds a
 * CommandWorld, which installs a recording platform so that shell opens are kept as calls the test
 * can inspect. Queued answers reply to question boxes in the order the boxes appear, and every box
 * shown is recorded with its text and type. Data-driven tests go through answer sequences,
 * protected folders and keys pressed on a real question box. cleanup fails any test that leaves a
 * queued answer unused.
 */
#include "AppWorld.h"
#include "FileTools.h"
#include "PathText.h"
#include "UiKit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>
#include <optional>

namespace {

// The main window on a real store, with the recording platform installed. The recorder
// outlives the world, whose sandbox puts the platform back on destruction.
struct CommandWorld {
    RecordingPlatform recorder;
    AppWorld world;

    CommandWorld() {
        // The recorder reports the sandbox executable as the program's own path. The platform is
        // installed before the window opens.
        recorder.exePath = world.sandbox.exePath().toStdString();
        setPlatform(&recorder);
        world.openWindow();
    }

    QString root() const { return world.sandbox.root(); }
    // Stores a shortcut whose program exists in the sandbox; returns the program's path.
    QString addProgram(const QString& group, const QString& display, const QString& relativePath) {
        const QString path = world.sandbox.writeFile(relativePath);
        world.addShortCut(group, display, path);
        return path;
    }
    // Rebuilds the tabs from the store and selects `group`.
    void showGroup(const QString& group) {
        mainWindow->loadCategoryTabs();
        world.clickTab(group);
    }
    // Adds rows to the selection without clearing it. The order of the calls does not decide which
    // row counts as first (see the open-folder test).
    void select(const QList<int>& rows) {
        for (int row : rows)
            world.list()->item(row)->setSelected(true);
    }
    int imageOf(int row) const {
        // The picture index of the list row. Tests compare PictureBat with PictureMissing after
        // deleting a file, to tell whether the list was rebuilt.
        return world.list()->item(row)->data(MainWindow::PictureIndexRole).toInt();
    }
};

using Shown = QList<QPair<QString, int>>;

// Pairs each recorded box's text with its type, so a whole sequence of boxes compares in one
// QCOMPARE.
Shown shownMessages() {
    Shown shown;
    for (const UiTestHooks::ShownMessage& message : UiTestHooks::shownMessages())
        shown.append({message.text, message.type});
    return shown;
}

void queueAnswers(const QList<int>& answers) {
    for (int answer : answers)
        UiTestHooks::queueAnswer(answer);
}

QStringList storedDisplayNames(const ShortcutStore& store, const QString& group) {
    QStringList names;
    for (const Shortcut& record : storedShortCuts(store, group))
        names.append(record.displayName);
    return names;
}

// The first question of every physical delete. Its leading space is part of the expected text.
const QString PhysicalDeleteQuestion =
    QStringLiteral(" 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！");

// The questions and messages name a folder as the system spells it.
QString folderQuestion(const QString& folder) {
    // The trailing separator of a folder is kept. For example, root + "/Apps/Tool/" appears with
    // backslashes on Windows.
    return QStringLiteral("确定删除目录") + QDir::toNativeSeparators(folder) + '?';
}

QString folderFailure(const QString& folder) {
    // With an empty folder this gives brackets around nothing, which is what the bare-file-name
    // test expects.
    return QStringLiteral("删除目录[") + QDir::toNativeSeparators(folder) +
           QStringLiteral("]失败！");
}

// A kept folder as its message names it: on Windows as the system holds it, in its real letter
// case and with links resolved (wine makes Documents a link to the Unix home).
QString heldSpelling(const QString& folder) {
#ifdef _WIN32
    // The folder is held through the platform and its real path is read back. If the hold fails,
    // the spelling that was passed in is used unchanged.
    const std::unique_ptr<HeldFolder> held = platform().holdFolder(folder.toStdString());
    return held ? realFolderPath(*held) : folder;
#else
    return folder;
#endif
}

// HOME pointed elsewhere while it lives.
class HomeScope {
public:
    // Saves the current value, creates the folder and points HOME at it. The destructor writes the
    // saved bytes back. Copying is deleted so the restore runs exactly once.
    explicit HomeScope(const QString& home) : m_saved(qgetenv("HOME")) {
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
    }
    ~HomeScope() { qputenv("HOME", m_saved); }
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    QByteArray m_saved;
};

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiTestHooks::enable(); }
    void init() { UiTestHooks::reset(); }
    // Every queued answer must have been used, so a test that queues a reply the command never
    // asked for fails here.
    void cleanup() { QCOMPARE(UiTestHooks::pendingCount(), 0); }

    void deleteCategoryWithoutCurrentCategoryAsksNothing() {
        CommandWorld w;
        w.world.addGroup("A");
        // The tabs are loaded but none is selected, so the command has no current category and
        // shows no box.
        mainWindow->loadCategoryTabs();
        mainWindow->removeCategory();
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
        QCOMPARE(w.world.tabNames(), QStringList({"A"}));
    }

    void deleteCategoryAnsweredNoKeepsIt() {
        CommandWorld w;
        w.world.addGroup("A");
        w.showGroup("A");
        queueAnswers({QMessageBox::No});
        mainWindow->removeCategory();
        QCOMPARE(shownMessages(), Shown({{"确定要删除分类[A]", QMessageBox::Question}}));
        QCOMPARE(storedGroupNames(w.world.store), QStringList({"A"}));
        QCOMPARE(mainWindow->currentCategoryName(), QString("A"));
    }

    // A name of the import's limit reaches the question cut in its middle with both ends in
    // sight: a box of thousands of characters would be taller than any screen.
    void deleteQuestionOfALongNameFitsTheScreen() {
        CommandWorld w;
        // The name is 4008 characters long: "head", 4000 copies of one character, and "tail".
        const QString name = "head" + QString(4000, QChar(0x540d)) + "tail";
        w.world.addGroup(name);
        w.showGroup(name);
        queueAnswers({QMessageBox::No});
        mainWindow->removeCategory();
        const QString question = shownMessages().value(0).first;
        // The length is fixed at 2 * MaxShownPathLength + 1 whatever the length of the name, yet
        // the start and end of the name both remain. The store keeps the full name.
        QCOMPARE(question.size(), 2 * MaxShownPathLength + 1);
        QVERIFY2(question.startsWith("确定要删除分类[head") && question.endsWith("tail]"),
                 qPrintable(question.left(40) + question.right(40)));
        QCOMPARE(storedGroupNames(w.world.store), QStringList({name}));
    }

    void deleteCategoryKeepsItsShortCutsForALaterOne() {
        CommandWorld w;
        w.world.addGroup("A");
        w.world.addGroup("工具");
        w.addProgram("工具", "one", "p/one.sh");
        w.addProgram("工具", "two", "p/two.sh");
        w.showGroup("工具");
        queueAnswers({QMessageBox::Yes});
        mainWindow->removeCategory();

        QCOMPARE(shownMessages(), Shown({{"确定要删除分类[工具]", QMessageBox::Question}}));
        QCOMPARE(w.world.tabNames(), QStringList({"A"}));
        // After the delete no tab is selected, but the list still shows the deleted group's
        // shortcuts. The store keeps them under the group's name, and adding a group with the same
        // name shows them again.
        QVERIFY(w.world.tabs()->selectedItems().isEmpty());
        QCOMPARE(w.world.listCaptions(), QStringList({"one", "two"}));
        QCOMPARE(storedDisplayNames(w.world.store, "工具"), QStringList({"one", "two"}));

        w.world.addGroup("工具");
        w.showGroup("工具");
        QCOMPARE(w.world.listCaptions(), QStringList({"one", "two"}));
    }

    void deleteShortCutsAsksOnceAndRemovesAllSelected() {
        CommandWorld w;
        w.world.addGroup("G");
        for (const char* name : {"a", "b", "c", "d"})
            w.addProgram("G", name, QString("p/%1.bat").arg(name));
        w.showGroup("G");
        // Rows 0, 2 and 3 are a, c and d, so one question removes all three and leaves only b.
        w.select({0, 2, 3});
        queueAnswers({QMessageBox::Yes});
        mainWindow->removeShortcut();
        QCOMPARE(shownMessages(),
                 Shown({{" 确定删除选中的快速启动项目？", QMessageBox::Question}}));
        QCOMPARE(storedDisplayNames(w.world.store, "G"), QStringList({"b"}));
        QCOMPARE(w.world.listCaptions(), QStringList({"b"}));
    }

    void deleteShortCutsAnsweredNoRemovesNothingButReloads() {
        CommandWorld w;
        w.world.addGroup("G");
        const QString vanishing = w.addProgram("G", "a", "p/a.bat");
        w.addProgram("G", "b", "p/b.bat");
        w.showGroup("G");
        QCOMPARE(w.imageOf(0), int(PictureBat));
        // Deleting a's file after the first load means the picture changes from PictureBat to
        // PictureMissing only if the list is rebuilt.
        QFile::remove(vanishing);
        w.select({0, 1});
        queueAnswers({QMessageBox::No});
        mainWindow->removeShortcut();
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(storedDisplayNames(w.world.store, "G"), QStringList({"a", "b"}));
        QCOMPARE(w.world.listCaptions(), QStringList({"a", "b"}));
        // Answering No changes nothing in the store, but the list is still rebuilt, as the changed
        // picture shows.
        QCOMPARE(w.imageOf(0), int(PictureMissing));
    }

    // A store failure ends the command where it occurs: later items stay, no reload.
    void deleteShortCutsStopsAtAStoreFailure() {
        CommandWorld w;
        w.world.addGroup("G");
        for (const char* name : {"a", "b", "c"})
            w.addProgram("G", name, QString("p/%1.bat").arg(name));
        w.showGroup("G");
        w.select({0, 1, 2});
        // b is deleted directly from the store, so deleting it again fails. a is deleted first,
        // the failure stops the command before c, and the list is not rebuilt, so it still shows
        // all three. The failure message is recorded with type -2.
        w.world.store.deleteShortcut(*mainWindow->selectedShortcuts().at(1));
        queueAnswers({QMessageBox::Yes});
        mainWindow->findChild<QAction*>("deleteShortcutAction")->trigger();
        QCOMPARE(shownMessages(), Shown({{" 确定删除选中的快速启动项目？", QMessageBox::Question},
                                         {"Update failed.", -2}}));
        QCOMPARE(storedDisplayNames(w.world.store, "G"), QStringList({"c"}));
        QCOMPARE(w.world.listCaptions(), QStringList({"a", "b", "c"}));
    }

    void commandsWithoutSelectionDoNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("delete") << "deleteShortcutAction";
        QTest::newRow("physical delete") << "deleteFolderAction";
        QTest::newRow("open folder") << "openFolderAction";
    }
    // Each action is triggered with nothing selected. The test expects no box, no change to the
    // store, and no reload (the picture stays PictureBat although the file is gone). It also
    // expects no platform call.
    void commandsWithoutSelectionDoNothing() {
        QFETCH(QString, action);
        CommandWorld w;
        w.world.addGroup("G");
        const QString vanishing = w.addProgram("G", "a", "p/a.bat");
        w.showGroup("G");
        QFile::remove(vanishing);
        mainWindow->findChild<QAction*>(action)->trigger();
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
        QCOMPARE(storedDisplayNames(w.world.store, "G"), QStringList({"a"}));
        QCOMPARE(w.imageOf(0), int(PictureBat)); // not reloaded
        QVERIFY(w.recorder.calls.empty());
    }

    void physicalDeleteFollowsTheAnswers_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("shortCutKept");
        QTest::addColumn<bool>("folderKept");
        // Each row gives the answers in order: first to the general question, then to the folder
        // question. It also says whether the shortcut and the folder should remain.
        QTest::newRow("no at first") << QList<int>{QMessageBox::No} << true << true;
        QTest::newRow("no at folder")
            << QList<int>{QMessageBox::Yes, QMessageBox::No} << false << true;
        QTest::newRow("yes at folder")
            << QList<int>{QMessageBox::Yes, QMessageBox::Yes} << false << false;
    }
    void physicalDeleteFollowsTheAnswers() {
        QFETCH(QList<int>, answers);
        QFETCH(bool, shortCutKept);
        QFETCH(bool, folderKept);
        CommandWorld w;
        w.world.addGroup("G");
        w.addProgram("G", "tool", "Apps/Tool/tool.sh");
        w.world.sandbox.writeFile("Apps/Tool/sub/data.txt");
        w.addProgram("G", "other", "Other/other.sh");
        w.showGroup("G");
        w.select({0});
        queueAnswers(answers);
        mainWindow->deleteWithFolder();

        // The folder is the program's own folder, and the question names it with a trailing
        // separator.
        const QString folder = w.root() + "/Apps/Tool/";
        Shown expected = {{PhysicalDeleteQuestion, QMessageBox::Question}};
        // The folder question is asked only after Yes to the first question. After No, the command
        // stops with nothing deleted.
        if (answers.size() > 1)
            expected.append({folderQuestion(folder), QMessageBox::Question});
        QCOMPARE(shownMessages(), expected);
        const QStringList kept = shortCutKept ? QStringList{"tool", "other"} : QStringList{"other"};
        QCOMPARE(storedDisplayNames(w.world.store, "G"), kept);
        QCOMPARE(w.world.listCaptions(), kept);
        // The folder goes together with its subfolder sub/data.txt, and the other program's folder
        // is left alone.
        QCOMPARE(QFileInfo::exists(folder), folderKept);
        QVERIFY(QFileInfo::exists(w.root() + "/Other/other.sh"));
    }

    // Enter answers No to both questions of the physical delete; the other questions keep Yes.
    void enterAnswerOfEachQuestion_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("enterAnswers");
        QTest::newRow("delete category") << "deleteCategoryAction" << QList<int>{QMessageBox::No}
                                         << QList<int>{QMessageBox::Yes};
        QTest::newRow("delete shortcuts") << "deleteShortcutAction" << QList<int>{QMessageBox::No}
                                          << QList<int>{QMessageBox::Yes};
        // enterAnswers records each box's Enter answer, which is No for both boxes here. The
        // queued Yes, No lets the second box appear without deleting anything.
        QTest::newRow("physical delete")
            << "deleteFolderAction" << QList<int>{QMessageBox::Yes, QMessageBox::No}
            << QList<int>{QMessageBox::No, QMessageBox::No};
    }
    void enterAnswerOfEachQuestion() {
        QFETCH(QString, action);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, enterAnswers);
        CommandWorld w;
        w.world.addGroup("G");
        w.addProgram("G", "tool", "Apps/Tool/tool.sh");
        w.showGroup("G");
        w.select({0});
        queueAnswers(answers);
        mainWindow->findChild<QAction*>(action)->trigger();
        QList<int> shown;
        for (const UiTestHooks::ShownMessage& message : UiTestHooks::shownMessages())
            shown.append(message.enterAnswer);
        QCOMPARE(shown, enterAnswers);
        // Every row ends in No, so the program file must still exist.
        QVERIFY(QFileInfo::exists(w.root() + "/Apps/Tool/tool.sh"));
    }

    // The real question box: Enter gives its default answer, Esc always No.
    void keysOnTheQuestionBox_data() {
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("default No, Enter")
            << int(QMessageBox::No) << int(Qt::Key_Return) << int(QMessageBox::No);
        QTest::newRow("default No, keypad Enter")
            << int(QMessageBox::No) << int(Qt::Key_Enter) << int(QMessageBox::No);
        QTest::newRow("default No, Esc")
            << int(QMessageBox::No) << int(Qt::Key_Escape) << int(QMessageBox::No);
        QTest::newRow("default Yes, Enter")
            << int(QMessageBox::Yes) << int(Qt::Key_Return) << int(QMessageBox::Yes);
        QTest::newRow("default Yes, Esc")
            << int(QMessageBox::Yes) << int(Qt::Key_Escape) << int(QMessageBox::No);
    }
    void keysOnTheQuestionBox() {
        QFETCH(int, defaultAnswer);
        QFETCH(int, key);
        QFETCH(int, answer);
        const std::unique_ptr<QMessageBox> box =
            questionBox(folderQuestion("E:\\Apps\\Tool\\"), QMessageBox::Question,
                        QMessageBox::StandardButton(defaultAnswer));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the focused widget when that widget is inside the box, and otherwise to
        // the box itself, which is the path a real key press takes.
        QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box.get(), Qt::Key(key));
        // Waited on with QTRY, because the box closes only after the key event has been processed.
        QTRY_VERIFY(!box->isVisible());
        // The clicked button is mapped back to its standard button and compared with the expected
        // answer.
        QCOMPARE(int(box->standardButton(box->clickedButton())), answer);
    }

    // A program at the root of its drive, in a system or user folder or in KELDA's own folder:
    // its shortcut goes, its folder stays whole without a question, one message says why, and
    // the next selected item is handled as usual.
    void physicalDeleteKeepsProtectedFolders_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
#ifdef _WIN32
        QTest::newRow("the root of a drive") << "<drive>tool.exe"
                                             << "<drive>";
        QTest::newRow("the Windows folder") << "<windows>/tool.exe"
                                            << "<windows>/";
        QTest::newRow("a system folder") << "<windows>/System32/tool.exe"
                                         << "<windows>/System32/";
        QTest::newRow("the home folder") << "<home>/tool.exe"
                                         << "<home>/";
        QTest::newRow("the documents") << "<documents>/tool.exe"
                                       << "<documents>/";
#else
        QTest::newRow("the root of the file system") << "/tool"
                                                     << "/";
        QTest::newRow("a system folder") << "/usr/bin/tool"
                                         << "/usr/bin/";
        QTest::newRow("the home folder") << "<home>/tool.sh"
                                         << "<home>/";
        QTest::newRow("the documents") << "<home>/Documents/tool.sh"
                                       << "<home>/Documents/";
#endif
        QTest::newRow("KELDA's own folder") << "<app>/tool.sh"
                                            << "<app>/";
        QTest::newRow("the root of a mounted drive") << "<usb>/tool.sh"
                                                     << "<usb>/";
    }
    void physicalDeleteKeepsProtectedFolders() {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        CommandWorld w;
        // HOME points inside the sandbox for the whole test. On Unix, QDir::homePath follows HOME,
        // so the home-folder rows use a folder the test owns.
        const HomeScope home(w.root() + "/home");
        std::optional<TestMount> usb;
        // Only the mounted-drive row mounts a tmpfs. If the mount cannot be made, the row is
        // skipped and the reason is reported.
        if (program.startsWith("<usb>")) {
            usb.emplace(TestMount::tmpfs(w.root() + "/usb"));
            if (!usb->isMounted())
                QSKIP(qPrintable(usb->refusal()));
        }
        // Placeholders are replaced in both the program and the expected folder, so both name the
        // same real path.
        for (QString* path : {&program, &folder})
            path->replace("<home>", QDir::homePath())
                .replace("<drive>", QDir::rootPath())
                .replace("<windows>",
                         QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot")))
                .replace("<documents>",
                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .replace("<app>", w.world.sandbox.exeDir())
                .replace("<usb>", w.root() + "/usb");
        // Only programs inside the sandbox get a real file. Its content "kept" is checked after
        // the command runs.
        if (program.startsWith(w.root()))
            w.world.sandbox.writeFile(program.mid(w.root().size() + 1), "kept");
        w.world.addGroup("G");
        w.world.addShortCut("G", "protected", program);
        const QString other = w.addProgram("G", "other", "Other/other.sh");
        w.showGroup("G");
        w.select({0, 1});
        // Only the other folder's question is answered, and with No: should the protected
        // folder be asked about, it is not deleted either.
        queueAnswers({QMessageBox::Yes, QMessageBox::No});
        mainWindow->deleteWithFolder();

        // The expected warning names the folder as the system holds it and gives folderKeptReason
        // for that folder.
        const QString kept = QStringLiteral("目录[") +
                             QDir::toNativeSeparators(heldSpelling(folder)) +
                             QStringLiteral("]不能物理删除：") + folderKeptReason(folder) +
                             QStringLiteral("。快捷方式已删除，目录和其中的文件都保留；"
                                            "如确需删除其中的文件，请在文件管理器中逐个删除。");
        const QPair<QString, int> keptMessage{kept, QMessageBox::Warning};
        const QPair<QString, int> otherQuestion{folderQuestion(w.root() + "/Other/"),
                                                QMessageBox::Question};
        Shown expected = {{PhysicalDeleteQuestion, QMessageBox::Question}};
        // The warning and the other folder's question come in the order of the two program paths
        // compared as strings. For example, "/tool" sorts before a sandbox path, so its warning
        // comes first.
        if (program < other)
            expected << keptMessage << otherQuestion;
        else
            expected << otherQuestion << keptMessage;
        QCOMPARE(shownMessages(), expected);
        // Both shortcuts are gone, even though neither folder was deleted.
        QVERIFY(storedDisplayNames(w.world.store, "G").isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        if (program.startsWith(w.root()))
            QCOMPARE(fileBytes(program), QByteArray("kept"));
        // The store's data file in the program's own folder must survive.
        QVERIFY(QFileInfo::exists(w.world.sandbox.exeDir() + "/data/t_sc.dat"));
        QVERIFY(QFileInfo::exists(other));
    }

    void physicalDeleteOfASharedFolderFailsTheSecondTime() {
        CommandWorld w;
        w.world.addGroup("G");
        w.addProgram("G", "a", "Apps/Both/a.sh");
        w.addProgram("G", "b", "Apps/Both/b.sh");
        w.showGroup("G");
        w.select({0, 1});
        // Both programs share one folder. The first Yes deletes it, the second item asks again,
        // and the third Yes then fails because the folder is already gone.
        queueAnswers({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
        mainWindow->deleteWithFolder();
        const QString folder = w.root() + "/Apps/Both/";
        QCOMPARE(shownMessages(), Shown({{PhysicalDeleteQuestion, QMessageBox::Question},
                                         {folderQuestion(folder), QMessageBox::Question},
                                         {folderQuestion(folder), QMessageBox::Question},
                                         {folderFailure(folder), QMessageBox::Critical}}));
        QVERIFY(storedDisplayNames(w.world.store, "G").isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        // Only the shared folder is removed; its parent folder Apps remains.
        QVERIFY(QFileInfo::exists(w.root() + "/Apps"));
    }

    void physicalDeleteOfABareFileNameDeletesNothing() {
        CommandWorld w;
        w.world.addGroup("G");
        w.world.addShortCut("G", "bare", "tool.bat");
        w.showGroup("G");
        w.select({0});
        queueAnswers({QMessageBox::Yes, QMessageBox::Yes});
        mainWindow->deleteWithFolder();
        // A bare file name gives an empty folder. The question and the failure name nothing, and
        // nothing is deleted.
        QCOMPARE(shownMessages(), Shown({{PhysicalDeleteQuestion, QMessageBox::Question},
                                         {"确定删除目录?", QMessageBox::Question},
                                         {"删除目录[]失败！", QMessageBox::Critical}}));
        QVERIFY(storedDisplayNames(w.world.store, "G").isEmpty());
        QVERIFY(QFileInfo::exists(w.world.sandbox.exeDir()));
    }

    void physicalDeleteWorksOnTheDriveTheVariableNames() {
        CommandWorld w;
        const QString drive = w.root() + "/drive";
        w.world.sandbox.writeFile("drive/Apps/Tool/tool.sh");
        w.world.sandbox.writeFile("drive/keep.txt");
        qputenv("removedrive", drive.toLocal8Bit());
        w.world.addGroup("G");
        // The stored path begins with an environment variable that the command expands to the
        // sandbox drive.
        w.world.addShortCut("G", "tool", "%removedrive%/Apps/Tool/tool.sh");
        w.showGroup("G");
        QCOMPARE(w.imageOf(0), int(PictureOther));
        w.select({0});
        queueAnswers({QMessageBox::Yes, QMessageBox::Yes});
        mainWindow->deleteWithFolder();
        // The question names the expanded folder, and only that folder is removed; keep.txt beside
        // it survives.
        QCOMPARE(shownMessages(),
                 Shown({{PhysicalDeleteQuestion, QMessageBox::Question},
                        {folderQuestion(drive + "/Apps/Tool/"), QMessageBox::Question}}));
        QVERIFY(!QFileInfo::exists(drive + "/Apps/Tool"));
        QVERIFY(QFileInfo::exists(drive + "/keep.txt"));
    }

    void openFolderOpensAnExistingFolderOnly_data() {
        QTest::addColumn<QString>("stored");
        // The "ROOT" in a stored path is replaced with the sandbox root before the shortcut is
        // added.
        QTest::addColumn<QString>("opened"); // relative to the sandbox; empty: nothing opened
        QTest::newRow("existing") << "ROOT/Apps/Tool/tool.sh"
                                  << "/Apps/Tool/";
        QTest::newRow("drive variable") << "%removedrive%/Apps/Tool/tool.sh"
                                        << "/Apps/Tool/";
        QTest::newRow("folder missing") << "ROOT/Gone/tool.sh"
                                        << "";
        QTest::newRow("bare file name") << "tool.sh"
                                        << "";
    }
    void openFolderOpensAnExistingFolderOnly() {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        CommandWorld w;
        w.world.sandbox.writeFile("Apps/Tool/tool.sh");
        qputenv("removedrive", w.root().toLocal8Bit());
        w.world.addGroup("G");
        w.world.addShortCut("G", "tool", stored.replace("ROOT", w.root()));
        w.showGroup("G");
        w.select({0});
        mainWindow->openProgramFolder();
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
        // If the folder is missing or cannot be derived, nothing is opened and no message is
        // shown.
        if (opened.isEmpty()) {
            QVERIFY(w.recorder.calls.empty());
            return;
        }
        QCOMPARE(int(w.recorder.calls.size()), 1);
        const RecordingPlatform::ShellCall& call = w.recorder.calls.front();
        // Exactly one shell call opens the folder, with no parameters, no working folder and
        // normal show state. The store is left unchanged.
        QCOMPARE(QString::fromStdString(call.file), w.root() + opened);
        QVERIFY(call.parameters.empty());
        QVERIFY(call.workingFolder.empty());
        QCOMPARE(call.show, ShowNormal);
        QCOMPARE(storedDisplayNames(w.world.store, "G"), QStringList({"tool"}));
    }

    void openFolderOpensTheFirstSelectedOnesFolder() {
        CommandWorld w;
        w.world.addGroup("G");
        w.addProgram("G", "a", "A/a.sh");
        w.addProgram("G", "b", "B/b.sh");
        w.addProgram("G", "c", "C/c.sh");
        w.showGroup("G");
        // Row 2 is selected before row 1, yet B's folder opens, so the first selected item is the
        // lowest selected row.
        w.select({2, 1});
        mainWindow->openProgramFolder();
        QCOMPARE(int(w.recorder.calls.size()), 1);
        QCOMPARE(QString::fromStdString(w.recorder.calls.front().file), w.root() + "/B/");
    }

    void refreshWithoutTabLeavesTheListUnchanged() {
        CommandWorld w;
        w.world.addGroup("G");
        const QString vanishing = w.addProgram("G", "a", "p/a.bat");
        w.showGroup("G");
        queueAnswers({QMessageBox::Yes});
        // After the category is deleted no tab is selected. The refresh below then leaves the list
        // as it was, even though a's file is gone and b has been added.
        mainWindow->removeCategory();
        QFile::remove(vanishing);
        w.addProgram("G", "b", "p/b.bat");
        mainWindow->refreshList();
        QCOMPARE(w.world.listCaptions(), QStringList({"a"}));
        QCOMPARE(w.imageOf(0), int(PictureBat));

        w.world.addGroup("G");
        w.showGroup("G");
        w.addProgram("G", "c", "p/c.bat");
        // With the tab back, refresh rebuilds the list: it shows a, b and c, and a's picture is
        // now PictureMissing.
        mainWindow->refreshList();
        QCOMPARE(w.world.listCaptions(), QStringList({"a", "b", "c"}));
        QCOMPARE(w.imageOf(0), int(PictureMissing));
    }
};

QTEST_MAIN(CommandsTest)
#include "test_commands.moc"
