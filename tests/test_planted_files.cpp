#include "AppWorld.h"
#include "BackgroundSearch.h"
#include "Backups.h"
#include "DriveVariable.h"
#include "FileShortcuts.h"
#include "FileTools.h"
#include "KeldaError.h"
#include "ListExchange.h"
#include "PathText.h"
#include "ProgramPictures.h"
#include "SearchProgressDialog.h"
#include "SingleInstance.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Files someone else put on the stick: links to folders outside it, FIFOs where KELDA expects
// its own files, names that look like markup. Whatever lies outside KELDA's folder stays
// byte for byte, and KELDA never waits on a file.

namespace {

// Long enough for any sound operation, short enough to end a test that would hang for good.
constexpr int PatienceMs = 5000;

// Every file below `folder` with its bytes, and every folder, by relative path.
QMap<QString, QByteArray> treeSnapshot(const QString& folder) {
    QMap<QString, QByteArray> snapshot;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        snapshot.insert(path.mid(folder.size()),
                        info.isDir() ? QByteArray("<folder>") : fileBytes(path));
    }
    return snapshot;
}

// A folder outside KELDA's own, holding what a user would miss.
QString makeOutsideFolder(const TestSandbox& sandbox) {
    sandbox.writeFile("outside/letter.txt", "precious");
    sandbox.writeFile("outside/photos/one.jpg", "picture");
    return sandbox.root() + "/outside";
}

bool isFifo(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Runs `work` on a thread of its own; true when it ended within the patience. Should it hang
// on a FIFO, the FIFO is opened from the other side so the thread can end before the test.
bool endsWithoutWaiting(const std::function<void()>& work, const QString& fifo) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < PatienceMs)
        QThread::msleep(10);
    const bool inTime = done;
    while (!done) {
        const int other = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        QThread::msleep(50);
        if (other >= 0)
            ::close(other);
    }
    worker.join();
    return inTime;
}

// Opens the FIFO for reading once `patience` has passed and keeps it open, so that a writer
// stuck on it goes on (into the pipe, never receiving SIGPIPE) and the test can tell.
class FifoRescuer {
public:
    explicit FifoRescuer(const QString& fifo) : m_fifo(QFile::encodeName(fifo)) {
        m_thread = std::thread([this] {
            QElapsedTimer waited;
            waited.start();
            while (!m_stop && waited.elapsed() < PatienceMs)
                QThread::msleep(10);
            if (!m_stop)
                m_reader = ::open(m_fifo.constData(), O_RDONLY | O_NONBLOCK);
        });
    }
    ~FifoRescuer() {
        m_stop = true;
        m_thread.join();
        if (m_reader >= 0)
            ::close(m_reader);
    }
    FifoRescuer(const FifoRescuer&) = delete;
    FifoRescuer& operator=(const FifoRescuer&) = delete;

private:
    QByteArray m_fifo;
    std::atomic<bool> m_stop{false};
    int m_reader = -1;
    std::thread m_thread;
};

// The sandbox's runtime folder, private as the system makes it, for the lock and the socket.
QString useRuntimeFolder(const TestSandbox& sandbox) {
    const QString runtime = sandbox.root() + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    return runtime;
}

// The main window on a real store; the sandbox puts the platform back on destruction.
struct WindowWorld {
    RecordingPlatform recorder;
    AppWorld world;

    WindowWorld() {
        recorder.exePath = world.sandbox.exePath().toStdString();
        setPlatform(&recorder);
        world.openWindow();
    }
    QString root() const { return world.sandbox.root(); }
    void showOnly(const QString& group, const QString& display, const QString& program) {
        world.addGroup(group);
        world.addShortCut(group, display, program);
        mainWindow->loadCategoryTabs();
        world.clickTab(group);
        world.list()->item(0)->setSelected(true);
    }
};

QString driveBarText() {
    return mainWindow->findChild<QLabel*>("driveBarText")->text();
}

QString trayToolTip() {
    return mainWindow->findChild<QSystemTrayIcon*>("trayIcon")->toolTip();
}

// Every caption of the tray menu and its submenus, as the user reads them.
QStringList trayCaptions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* item : menu->actions()) {
        captions << shownCaption(item);
        if (item->menu())
            captions << trayCaptions(item->menu());
    }
    return captions;
}

int longest(const QStringList& texts) {
    int length = 0;
    for (const QString& text : texts)
        length = qMax(length, int(text.size()));
    return length;
}

// "名称" and words of a name, repeated up to `length` characters: every keystroke of a find
// matches it, by pinyin and by words.
QString longName(const QString& word, int length) {
    QString name;
    while (name.size() < length)
        name += word;
    return name.left(length);
}

QList<QPair<QString, int>> shownMessages() {
    QList<QPair<QString, int>> shown;
    for (const UiTestHooks::ShownMessage& message : UiTestHooks::shownMessages())
        shown.append({message.text, message.type});
    return shown;
}

const QString PhysicalDeleteQuestion =
    QStringLiteral(" 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！");

// What a tooltip or label shows when its text is taken as markup, as Qt takes a tooltip.
QString shownAsMarkup(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Moves `link` to point at `target` when the physical delete checks the folder, after the
// folder was resolved and before the user answers: a sync tool or another process at work.
class RepointingPlatform : public RecordingPlatform {
public:
    QString link;
    QString target;
    FolderProtection folderProtection(const std::string& folder) const override {
        QFile::remove(link);
        QFile::link(target, link);
        return RecordingPlatform::folderProtection(folder);
    }
};

} // namespace

class TestPlantedFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiTestHooks::enable(); }
    void init() { UiTestHooks::reset(); }
    void cleanup() { QCOMPARE(UiTestHooks::pendingCount(), 0); }

    // The clean-up after a backup deletes only backup folders KELDA made, and in them only
    // their files: a link in the backup folder, named like a backup or a stopped one, or the
    // backup folder itself being a link, never lets it reach the folder a link points to.
    void backupCleanUpNeverFollowsALink_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link named like a stopped backup") << "partial link";
        QTest::newRow("a link named like an old backup") << "old backup link";
        QTest::newRow("links inside an old backup") << "links inside";
        QTest::newRow("the backup folder a link") << "backup folder link";
    }
    void backupCleanUpNeverFollowsALink() {
        QFETCH(QString, planted);
        StoreSandbox s;
        const QString outside = makeOutsideFolder(s.sandbox);
        const QMap<QString, QByteArray> before = treeSnapshot(outside);
        const QString backups = s.store.dataPath + "/backup";
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
        const QString oldName = QStringLiteral("2019-01-01_00-00-00");
        if (planted != "backup folder link") {
            QVERIFY(QDir().mkpath(backups));
            // Ten newer backups put the old name past the keep rule.
            for (int day = 1; day <= 10; ++day)
                s.sandbox.writeFile(QStringLiteral("app/data/backup/2025-01-%1_00-00-00/state.json")
                                        .arg(day, 2, 10, QChar('0')),
                                    "{}");
        }
        if (planted == "partial link")
            QVERIFY(QFile::link(outside, backups + "/2026-05-01_00-00-00.partial"));
        else if (planted == "old backup link")
            QVERIFY(QFile::link(outside, backups + "/" + oldName));
        else if (planted == "links inside") {
            QVERIFY(QDir().mkpath(backups + "/" + oldName));
            QVERIFY(QFile::link(outside, backups + "/" + oldName + "/photos"));
            QVERIFY(QFile::link(outside + "/letter.txt", backups + "/" + oldName + "/t_sc.dat"));
        } else
            QVERIFY(QFile::link(outside, backups));

        const QString failure = errorOf([&] { Backups(s.store.dataPath).backUpIfDue(now); });

        QCOMPARE(treeSnapshot(outside), before);
        if (planted == "backup folder link") {
            QVERIFY2(failure.contains(QDir::toNativeSeparators(backups)), qPrintable(failure));
            return;
        }
        QCOMPARE(failure, QString());
        QVERIFY(!QFileInfo::exists(backups + "/2025-01-01_00-00-00"));
        if (planted == "links inside")
            QVERIFY(!QFileInfo::exists(backups + "/" + oldName));
    }

    // A FIFO where a backup keeps its state or its copies is never opened for reading: the
    // backup counts as damaged, and the check for a due backup comes back at once.
    void fifoInABackupNeverBlocks() {
        StoreSandbox s;
        const QString newest = s.store.dataPath + "/backup/2099-01-01_00-00-00";
        QVERIFY(makeFifo(newest + "/state.json"));
        QVERIFY(makeFifo(newest + "/t_sc.dat"));
        s.sandbox.writeFile("app/data/backup/2099-01-01_00-00-00/t_scg.dat", "not a database");
        bool due = false;
        QList<Backup> listed;
        QVERIFY(endsWithoutWaiting(
            [&] {
                const Backups backups(s.store.dataPath);
                due = backups.isDue();
                listed = backups.list();
            },
            newest + "/state.json"));
        QVERIFY(due);
        QCOMPARE(listed.size(), 1);
        QVERIFY(!listed.first().isReadable());
        QVERIFY(isFifo(newest + "/state.json"));
    }

    // A backup's copy that is a link to a database elsewhere is no copy KELDA made.
    void backupCopyThatIsALinkCountsAsDamaged() {
        StoreSandbox s;
        Backups(s.store.dataPath).backUpIfDue(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        const QString folder = s.store.dataPath + "/backup/2026-06-01_12-00-00";
        QVERIFY(Backups(s.store.dataPath).list().first().isReadable());
        QVERIFY(QFile::rename(folder + "/t_sc.dat", s.sandbox.root() + "/elsewhere.dat"));
        QVERIFY(QFile::link(s.sandbox.root() + "/elsewhere.dat", folder + "/t_sc.dat"));
        QVERIFY(!Backups(s.store.dataPath).list().first().isReadable());
    }

    // autorun.inf is written beside and renamed into place: a link there is replaced, never
    // written through; a FIFO or folder there is refused with a box, at once, and left alone.
    void autorunNeverWritesThroughWhatIsPlanted_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to a file outside") << "link";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
    }
    void autorunNeverWritesThroughWhatIsPlanted() {
        QFETCH(QString, planted);
        AppWorld world;
        // On Linux "E:\autorun.inf" is a file name in the current folder: the drive's root.
        world.sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
        qputenv("removedrive", "E:");
        world.openWindow();
        const QString outside = makeOutsideFolder(world.sandbox);
        const QString autorun = world.sandbox.root() + "/E:\\autorun.inf";
        if (planted == "link")
            QVERIFY(QFile::link(outside + "/letter.txt", autorun));
        else if (planted == "fifo")
            QVERIFY(makeFifo(autorun));
        else
            world.sandbox.writeFile("E:\\autorun.inf/inside.txt", "kept");
        const QMap<QString, QByteArray> before = treeSnapshot(outside);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(world.sandbox.root());
        QElapsedTimer took;
        took.start();
        {
            const FifoRescuer rescuer(autorun);
            UiTestHooks::queueDialog([](QDialog& dialog) {
                dialog.findChild<QPushButton*>("writeAutorunButton")->click();
                return int(QDialog::Rejected);
            });
            mainWindow->findChild<QAction*>("optionsAction")->trigger();
        }
        QDir::setCurrent(previous);

        QVERIFY(took.elapsed() < PatienceMs);
        QCOMPARE(treeSnapshot(outside), before);
        const UiTestHooks::ShownMessage shown = UiTestHooks::shownMessages().value(0);
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        if (planted == "link") {
            QVERIFY(!QFileInfo(autorun).isSymLink());
            QVERIFY(fileBytes(autorun).startsWith("[autorun]\r\nOPEN=Apps\\kelda.exe\r\n"));
            QCOMPARE(shown.text, QString("文件autorun.inf在根目录创建"));
            return;
        }
        QCOMPARE(shown.type, -2);
        QVERIFY2(shown.text.contains(autorun.mid(world.sandbox.root().size() + 1)),
                 qPrintable(shown.text));
        QVERIFY2(shown.text.contains("不是普通文件"), qPrintable(shown.text));
        if (planted == "fifo")
            QVERIFY(isFifo(autorun));
        else
            QCOMPARE(fileBytes(autorun + "/inside.txt"), QByteArray("kept"));
        QVERIFY(QDir(world.sandbox.root()).entryList({"*.kelda-new"}).isEmpty());
    }

    // A picture named by a desktop entry, and a dropped desktop entry, are read only when they
    // are regular files: a FIFO in their place gives nothing, at once.
    void fifoAsPictureOrDesktopEntryNeverBlocks_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("Icon= names a FIFO") << "icon";
        QTest::newRow("a FIFO named like a desktop entry") << "entry";
    }
    void fifoAsPictureOrDesktopEntryNeverBlocks() {
        QFETCH(QString, planted);
        TestSandbox sandbox;
        const QString fifo = sandbox.root() + (planted == "icon" ? "/tool.png" : "/tool.desktop");
        QVERIFY(makeFifo(fifo));
        QImage picture(1, 1, QImage::Format_ARGB32);
        std::optional<ShortcutTarget> target;
        QVERIFY(endsWithoutWaiting(
            [&] {
                if (planted == "icon")
                    picture = namedIconPicture(fifo);
                else
                    target = platform().resolveShortcutFile(fifo.toStdString());
            },
            fifo));
        QVERIFY(picture.isNull() == (planted == "icon"));
        if (planted == "entry")
            QVERIFY(!target || target->program.empty());
    }

    // The folder is resolved once: the user is asked about its real path, and exactly that
    // folder goes, even when a link on the way is moved to KELDA's own data while the question
    // is open.
    void physicalDeleteDeletesTheFolderAskedAbout() {
        RepointingPlatform repointing;
        AppWorld world;
        repointing.exePath = world.sandbox.exePath().toStdString();
        setPlatform(&repointing);
        world.openWindow();
        const QString root = world.sandbox.root();
        world.sandbox.writeFile("stick/Tools/A/tool.sh", "tool");
        const QString data = world.sandbox.exeDir() + "/data";
        world.sandbox.writeFile("app/data/backup/2026-01-01_00-00-00/t_sc.dat", "backup");
        QVERIFY(QFile::link(root + "/stick/Tools/A", root + "/stick/current"));
        repointing.link = root + "/stick/current";
        repointing.target = data;
        world.addGroup("G");
        world.addShortCut("G", "tool", root + "/stick/current/tool.sh");
        mainWindow->loadCategoryTabs();
        world.clickTab("G");
        world.list()->item(0)->setSelected(true);
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        mainWindow->deleteWithFolder();

        const QString real = root + "/stick/Tools/A/";
        QCOMPARE(shownMessages(), (QList<QPair<QString, int>>{
                                      {PhysicalDeleteQuestion, QMessageBox::Question},
                                      {"确定删除目录" + real + "?", QMessageBox::Question}}));
        QVERIFY(!QFileInfo::exists(real));
        QVERIFY(QFileInfo(data + "/t_sc.dat").isFile());
        QVERIFY(QFileInfo(data + "/t_scg.dat").isFile());
        QCOMPARE(fileBytes(data + "/backup/2026-01-01_00-00-00/t_sc.dat"), QByteArray("backup"));
    }

    // A path through a link and "..": asked about and deleted is the folder the system finds
    // there, and its deletion is reported as it happened.
    void physicalDeleteThroughLinkAndDotDot() {
        WindowWorld w;
        w.world.sandbox.writeFile("stick/deep/inner/x/keep.txt", "x");
        w.world.sandbox.writeFile("stick/deep/tool.sh", "tool");
        w.world.sandbox.writeFile("stick/beside.txt", "beside");
        QVERIFY(QFile::link(w.root() + "/stick/deep/inner/x", w.root() + "/stick/link"));
        w.showOnly("G", "tool", w.root() + "/stick/link/../../tool.sh");
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        mainWindow->deleteWithFolder();

        const QString real = w.root() + "/stick/deep/";
        QCOMPARE(shownMessages(), (QList<QPair<QString, int>>{
                                      {PhysicalDeleteQuestion, QMessageBox::Question},
                                      {"确定删除目录" + real + "?", QMessageBox::Question}}));
        QVERIFY(!QFileInfo::exists(real));
        QCOMPARE(fileBytes(w.root() + "/stick/beside.txt"), QByteArray("beside"));
    }

    // A relative program path would be resolved against whatever folder KELDA was started
    // from: the folder is kept, and a box says why.
    void physicalDeleteRefusesARelativeFolder() {
        WindowWorld w;
        w.world.sandbox.writeFile("cwd/Apps/tool.sh", "tool");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(w.root() + "/cwd");
        w.showOnly("G", "tool", "Apps/tool.sh");
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        mainWindow->deleteWithFolder();
        QDir::setCurrent(previous);

        QCOMPARE(UiTestHooks::shownMessages().size(), 2);
        const UiTestHooks::ShownMessage refusal = UiTestHooks::shownMessages().at(1);
        QCOMPARE(refusal.type, int(QMessageBox::Warning));
        QVERIFY2(refusal.text.startsWith("目录[Apps/]不是完整的路径"), qPrintable(refusal.text));
        QCOMPARE(fileBytes(w.root() + "/cwd/Apps/tool.sh"), QByteArray("tool"));
        QVERIFY(storedShortCuts(w.world.store, "G").isEmpty());
    }

    // Names and paths reach boxes, tooltips and labels as they are: markup in them is shown,
    // never obeyed (an <img> would make KELDA read a file of anyone's choosing).
    void boxesShowNamesAsPlainText() {
        const QString name = QStringLiteral("<img src=\"/tmp/planted\">tool & <b>co</b>");
        const auto question = questionBox(name, QMessageBox::Question, QMessageBox::No);
        QCOMPARE(question->textFormat(), Qt::PlainText);
        QCOMPARE(question->text(), name);
        const auto box = messageBox(QMessageBox::Critical, "KELDA", name, QMessageBox::Ok);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(shownAsMarkup(plainToolTip(name)), name);
    }

    void findTooltipShowsNamesAsPlainText() {
        WindowWorld w;
        const QString name = QStringLiteral("<img src=\"%1/planted\">tool").arg(w.root());
        w.world.addGroup("<b>G</b>");
        w.world.addShortCut("<b>G</b>", name, w.root() + "/<i>x</i>/tool.sh");
        mainWindow->loadCategoryTabs();
        auto* find = mainWindow->findChild<QLineEdit*>("findBox");
        QVERIFY(find);
        QTest::keyClicks(find, "tool");
        QTRY_COMPARE(w.world.list()->count(), 1);
        const QString tip = w.world.list()->item(0)->toolTip();
        QCOMPARE(shownAsMarkup(tip),
                 QString("%1\n分类：<b>G</b>\n%2/<i>x</i>/tool.sh").arg(name, w.root()));
        auto* status = mainWindow->findChild<QLabel*>("statusLabel");
        QCOMPARE(status->textFormat(), Qt::PlainText);
    }

    void searchProgressShowsFoldersAsPlainText() {
        TestSandbox sandbox;
        const QString folder = sandbox.root() + "/<img src=\"x\">";
        QVERIFY(QDir().mkpath(folder));
        BackgroundSearch search(folder, "*.exe", SearchAllLevels);
        SearchProgressDialog progress(search);
        auto* label = progress.findChild<QLabel*>("folderLabel");
        QCOMPARE(label->textFormat(), Qt::PlainText);
        search.start();
        QTRY_VERIFY(!search.isRunning());
        progress.showProgress();
        QCOMPARE(shownAsMarkup(label->toolTip()), QDir::toNativeSeparators(folder) + "/");
    }

    // Something in the lock's place that cannot be cleared away (a folder with files in it)
    // keeps the guard from being taken: this start explains and does not run, and every later
    // start does the same, so two copies never write one list.
    void lockThatCannotBeTakenStopsTheStart() {
        TestSandbox sandbox;
        const QString runtime = useRuntimeFolder(sandbox);
        sandbox.writeFile("run/KELDA.lock/planted.txt", "planted");
        QVERIFY(!takeSingleInstance(std::chrono::milliseconds(200)));
        QVERIFY(!takeSingleInstance(std::chrono::milliseconds(200)));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(UiTestHooks::shownMessages().size(), 2);
        QCOMPARE(UiTestHooks::shownMessages().first().type, int(QMessageBox::Critical));
        QVERIFY(UiTestHooks::shownMessages().first().text.contains(runtime + "/KELDA.lock"));
        QCOMPARE(fileBytes(runtime + "/KELDA.lock/planted.txt"), QByteArray("planted"));
    }

    // With a folder where the request socket belongs, a later start still reaches the running
    // instance; with no instance answering, it says so instead of ending without a word.
    void secondStartIsAlwaysAnswered() {
        TestSandbox sandbox;
        useRuntimeFolder(sandbox);
        sandbox.writeFile("run/KELDA.socket/planted.txt", "planted");
        int shown = 0;
        {
            LinuxPlatform running;
            QVERIFY(running.acquireSingleInstance("KELDA"));
            QVERIFY(running.listenForSignals("KELDA", [&shown] { ++shown; }));
            QVERIFY(!takeSingleInstance(std::chrono::milliseconds(200)));
            QTRY_COMPARE(shown, 1);
            QVERIFY(UiTestHooks::shownMessages().isEmpty());
        }
        {
            LinuxPlatform silent;
            QVERIFY(silent.acquireSingleInstance("KELDA"));
            QVERIFY(!takeSingleInstance(std::chrono::milliseconds(200)));
        }
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(UiTestHooks::shownMessages().first().type, int(QMessageBox::Information));
        QCOMPARE(fileBytes(sandbox.root() + "/run/KELDA.socket/planted.txt"),
                 QByteArray("planted"));
    }

    // A desktop entry brings in a name no longer than an import would take, so whatever KELDA
    // holds exports and imports back.
    void droppedEntryKeepsTheImportsBound_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("4096 characters") << 4096 << true;
        QTest::newRow("4097 characters") << 4097 << false;
    }
    void droppedEntryKeepsTheImportsBound() {
        QFETCH(int, length);
        QFETCH(bool, taken);
        StoreSandbox s;
        const QString program = s.sandbox.writeFile("tool.sh", "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString entry = s.sandbox.writeFile(
            "long.desktop", "[Desktop Entry]\nType=Application\nName=" + QByteArray(length, 'n') +
                                "\nExec=" + program.toUtf8() + "\n");
        Shortcut record;
        QString reason;
        QCOMPARE(shortcutForFile(entry, "G", record, reason), taken);
        QCOMPARE(reason, taken ? QString() : QString("名称、程序或参数超过4096个字符"));
        if (taken)
            QCOMPARE(record.displayName.size(), length);
    }

    // A recorded drive longer than any path is passed over: the start is quick, the drive is
    // recorded anew and the status bar says so.
    void driveLongerThanAnyPathCountsAsUnset_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("1 MB") << (1 << 20);
        QTest::newRow("10 MB") << (10 << 20);
    }
    void driveLongerThanAnyPathCountsAsUnset() {
        QFETCH(int, length);
        AppWorld world;
        qputenv("removedrive", "/" + QByteArray(length, 'a'));
        QElapsedTimer took;
        took.start();
        world.openWindow();
        QVERIFY(took.elapsed() < PatienceMs);
        QVERIFY(mainWindow->windowTitle().size() <= MaxShownPathLength + 30);
        QVERIFY(trayToolTip().size() <= MaxShownPathLength + 30);
        const QString drive =
            QString::fromStdString(platform().drivePart(world.sandbox.exePath().toStdString()));
        QCOMPARE(driveVariable->removeDrive(), drive);
        QVERIFY2(statusText().contains(drive), qPrintable(statusText()));
        QVERIFY(statusText().startsWith("记录的驱动器（%removedrive%）比任何路径都长"));
        QCOMPARE(driveVariable->expandPath("%removedrive%/x"),
                 drive + (drive.endsWith('/') ? "x" : "/x"));
    }

    // A recorded drive as long as a path may be is kept, and shown cut in its middle: in the
    // bar that offers the current drive, the title, the tray's tip and the menu's first item.
    void longRecordedDriveIsShownCut() {
        AppWorld world;
        const QString drive = "/media/" + QString(PATH_MAX - 100, 'd') + "/end";
        qputenv("removedrive", drive.toUtf8());
        world.openWindow();
        QCOMPARE(driveVariable->removeDrive(), drive);
        QVERIFY(!mainWindow->findChild<QWidget*>("driveBar")->isHidden());
        const QString bar = driveBarText();
        QVERIFY2(bar.size() < 2 * MaxShownPathLength + 100, qPrintable(bar.left(400)));
        QVERIFY2(bar.startsWith("快捷方式中的%removedrive%仍指向驱动器/media/dd") &&
                     bar.contains(QChar(0x2026)) && bar.contains("ddd/end，"),
                 qPrintable(bar.left(400)));
        QCOMPARE(mainWindow->windowTitle(),
                 "kelda portable drive:" + drive.left(MaxShownPathLength / 2) + QChar(0x2026) +
                     drive.right(MaxShownPathLength / 2));
        QCOMPARE(trayToolTip(), "KELDA " + shownPath(drive));
        openTrayMenu();
        QVERIFY(longest(trayCaptions(trayMenu())) <= MaxShownPathLength + 30);
    }

    // A mount point's name that looks like markup is shown as it is in the tray's tip.
    void trayTipShowsTheDriveAsPlainText() {
        AppWorld world;
        const QString drive = QStringLiteral("/media/<img src=\"/tmp/planted\"><b>stick</b>");
        qputenv("removedrive", drive.toUtf8());
        world.openWindow();
        QCOMPARE(shownAsMarkup(trayToolTip()), "KELDA " + drive);
    }

    // Names, a category and parameters as long as an entry may be, or far longer in a list
    // written by other hands, and a program path as long as the system takes: every keystroke
    // of the find, the tabs, the status bar and the tray menu show them cut, and nothing waits
    // on their whole length.
    void longNamesAreShownCut_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("as long as an entry may be") << MaxShortCutTextLength;
        QTest::newRow("a megabyte, in a planted list") << (1 << 20);
    }
    void longNamesAreShownCut() {
        QFETCH(int, length);
        WindowWorld w;
        const QString group = longName(QStringLiteral("<b>分类</b>"), length);
        const QString folder = "/" + QString(PATH_MAX - 100, 'p');
        const QString parameters = longName(QStringLiteral("--flag "), length);
        w.world.addGroup(group);
        for (const char* word : {"名称 name ", "NameTool", "name-of-it "})
            w.world.addShortCut(group, longName(word, length), folder + "/" + word + ".sh",
                                parameters);
        mainWindow->loadCategoryTabs();
        auto* find = mainWindow->findChild<QLineEdit*>("findBox");
        QElapsedTimer took;
        took.start();
        for (const char* typed : {"n", "na", "nam", "name", "mc", "mingcheng"}) {
            find->setText(typed);
            QVERIFY(w.world.list()->count() >= 1);
            for (int row = 0; row < w.world.list()->count(); ++row) {
                const QListWidgetItem* item = w.world.list()->item(row);
                QVERIFY(item->text().size() <= MaxShownNameLength + 1);
                QVERIFY(shownAsMarkup(item->toolTip()).size() <=
                        2 * (MaxShownNameLength + 1) + MaxShownPathLength + 30);
            }
            QVERIFY(statusText().size() <= MaxShownStatusLength + 1);
            QVERIFY2(took.elapsed() < 10 * PatienceMs, "the find hangs on long names");
        }
        find->clear();
        w.world.clickTab(group);
        QCOMPARE(w.world.list()->count(), 3);
        mainWindow->onShortcutListHovered(
            w.world.list()->visualItemRect(w.world.list()->item(0)).center());
        QVERIFY(statusText().endsWith(QChar(0x2026)));
        QVERIFY(longest(w.world.tabNames()) <= MaxShownNameLength + 1);
        QVERIFY(statusText().size() <= MaxShownStatusLength + 1);
        openTrayMenu();
        QVERIFY(longest(trayCaptions(trayMenu())) <= MaxShownNameLength + 1);
    }

    // The list to import is the file the user chose: a link to a list is followed, but a FIFO
    // is refused at once and nothing changes.
    void importReadsOnlyARegularFile() {
        StoreSandbox s;
        s.store.addRecords({{"工具", 1}}, {});
        const QString list = s.sandbox.root() + "/list.json";
        exportList(s.store, list);
        s.store.deleteCategory("工具");
        const QString link = s.sandbox.root() + "/link.json";
        QVERIFY(QFile::link(list, link));
        importList(s.store, link);
        QVERIFY(s.store.categoryExists("工具"));

        const QString fifo = s.sandbox.root() + "/fifo.json";
        QVERIFY(makeFifo(fifo));
        QString error;
        QVERIFY(
            endsWithoutWaiting([&] { error = errorOf([&] { importList(s.store, fifo); }); }, fifo));
        QVERIFY2(error.contains("不是普通文件"), qPrintable(error));
        QVERIFY(isFifo(fifo));
    }
};

QTEST_MAIN(TestPlantedFiles)
#include "test_planted_files.moc"
