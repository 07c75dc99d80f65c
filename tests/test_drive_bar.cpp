#include "AppWorld.h"
#include "DriveVariable.h"
#include "ShortcutStore.h"
#include "TrayMenu.h"
#include "UiKit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

// A list made on a stick, and the same stick mounted elsewhere: the bar above the list says
// so, and nothing changes until one of its buttons is pressed. The stick is a real tmpfs,
// moved between real mount points.
class TestDriveBar : public AppWorldTest {
    Q_OBJECT

    std::unique_ptr<TestMount> m_stick;

    QString mountPoint(const QString& name) const {
        return m_world->sandbox.root() + "/media/" + name;
    }
    QString output() const { return m_world->sandbox.root() + "/launched.txt"; }
    QString environmentFile() const {
        return m_world->sandbox.configHome() + "/environment.d/kelda.conf";
    }

    // The program runs from the stick at its present mount point.
    void runFromStick() {
        m_world->sandbox.platform.exePath = (m_stick->folder() + "/KELDA/kelda").toStdString();
    }

    // A new start: the process takes removedrive from the stored environment, as a login
    // session would hand it on.
    void restart() {
        m_world->closeWindow();
        qunsetenv("removedrive");
        m_world->sandbox.platform.importPersistentEnvironment();
        m_world->openWindow();
    }

    void moveStickTo(const QString& name) {
        QVERIFY(m_stick->moveTo(mountPoint(name)));
        runFromStick();
    }

    // A list made on the stick at media/a: one program stored the Linux way, one written on
    // Windows. Both resolve there.
    void makeListOnStick() {
        QDir().mkpath(m_stick->folder() + "/Apps/Tool");
        QDir().mkpath(m_stick->folder() + "/KELDA");
        writeRecorderScript(m_stick->folder() + "/Apps/Tool/tool.sh", output());
        writeRecorderScript(m_stick->folder() + "/Apps/Tool/tool.exe", output());
        runFromStick();
        m_world->openWindow(); // the first start records the stick's mount point
        QCOMPARE(driveVariable->removeDrive(), mountPoint("a"));
        m_world->addGroup("工具");
        m_world->addShortCut("工具", "tool", "%removedrive%/Apps/Tool/tool.sh");
        m_world->addShortCut("工具", "windows tool", "%removedrive%\\Apps\\Tool\\tool.exe");
    }

    bool barShown() const { return mainWindow->findChild<QWidget*>("driveBar")->isVisible(); }
    QString barText() const { return mainWindow->findChild<QLabel*>("driveBarText")->text(); }
    void press(const char* button) { mainWindow->findChild<QPushButton*>(button)->click(); }

    void openCategory() { m_world->clickTab("工具"); }

    // Whether each item of the list shows its program as found (not the missing picture).
    QList<bool> itemsFound() const {
        QList<bool> found;
        for (int row = 0; row < m_world->list()->count(); ++row)
            found.append(m_world->list()->item(row)->data(MainWindow::PictureIndexRole).toInt() !=
                         PictureMissing);
        return found;
    }

    QString trayShowItem() {
        QMenu* menu = mainWindow->findChild<QMenu*>("trayMenu");
        emit menu->aboutToShow();
        return menu->actions().first()->text();
    }

    static QString titleFor(const QString& drive) { return "kelda portable drive:" + drive; }

private slots:
    // Every test starts with the list on the stick; a skip here skips the test, where mounting
    // is refused.
    void init() {
        AppWorldTest::init();
        m_stick = std::make_unique<TestMount>(TestMount::tmpfs(mountPoint("a"), "16m"));
        if (!m_stick->isMounted())
            QSKIP("mounting a tmpfs was refused (needs root)");
        makeListOnStick();
    }

    // The stick is unmounted before the sandbox that holds its mount points goes.
    void cleanup() {
        m_stick.reset();
        AppWorldTest::cleanup();
    }

    void sameDriveShowsNoBar() {
        restart();
        openCategory();
        QVERIFY(!barShown());
        QCOMPARE(mainWindow->windowTitle(), titleFor(mountPoint("a")));
        QCOMPARE(itemsFound(), QList<bool>({true, true}));
    }

    void useCurrentDriveMakesEveryItemResolve() {
        moveStickTo("b");
        const QByteArray storedBefore = fileBytes(environmentFile());
        restart();
        openCategory();

        // translatedError, and nothing changed without a click.
        QVERIFY(barShown());
        QVERIFY2(barText().contains(mountPoint("a")) && barText().contains(mountPoint("b")),
                 qPrintable(barText()));
        QCOMPARE(itemsFound(), QList<bool>({false, false}));
        QCOMPARE(mainWindow->windowTitle(), titleFor(mountPoint("a")));
        QCOMPARE(fileBytes(environmentFile()), storedBefore);

        press("useDriveButton");

        QVERIFY(!barShown());
        QCOMPARE(itemsFound(), QList<bool>({true, true}));
        QCOMPARE(mainWindow->windowTitle(), titleFor(mountPoint("b")));
        QCOMPARE(trayShowItem(), titleFor(mountPoint("b")));
        QCOMPARE(mainWindow->findChild<QSystemTrayIcon*>("trayIcon")->toolTip(),
                 "KELDA " + mountPoint("b"));
        QVERIFY(fileBytes(environmentFile()).contains("removedrive=" + mountPoint("b").toUtf8()));

        // The Windows-written item starts, in its own folder on the stick.
        m_world->list()->item(1)->setSelected(true);
        mainWindow->launchSelected();
        QTRY_VERIFY_WITH_TIMEOUT(!recordedLines(output()).isEmpty(), 10000);
        QCOMPARE(recordedLines(output()).first(), mountPoint("b") + "/Apps/Tool");

        restart();
        QVERIFY(!barShown());
    }

    void keepIsRememberedForThatPairOnly() {
        moveStickTo("b");
        restart();
        QVERIFY(barShown());

        press("keepDriveButton");

        QVERIFY(!barShown());
        QCOMPARE(driveVariable->removeDrive(), mountPoint("a"));
        QCOMPARE(mainWindow->windowTitle(), titleFor(mountPoint("a")));
        restart();
        QVERIFY(!barShown());

        moveStickTo("c");
        restart();
        QVERIFY(barShown());
        QVERIFY2(barText().contains(mountPoint("c")), qPrintable(barText()));
    }

    // The window comes back from the tray after the stick moved: the bar is there.
    void showFromTrayChecksAgain() {
        mainWindow->hide();
        moveStickTo("b");
        QVERIFY(!barShown());

        mainWindow->onTrayIconClicked();

        QVERIFY(mainWindow->isVisible());
        QVERIFY(barShown());
    }

    // Choosing the stick's new place in the options follows at once, as the bar's button does.
    void optionsOkFollowsTheNewDrive() {
        moveStickTo("b");
        restart();
        openCategory();
        QCOMPARE(itemsFound(), QList<bool>({false, false}));

        UiTestHooks::queueDialog([&](QDialog& dialog) {
            auto* drives = widget<QComboBox>(dialog, "driveBox");
            drives->setCurrentIndex(drives->findText(mountPoint("b")));
            return pressOk(dialog);
        });
        mainWindow->findChild<QAction*>("optionsAction")->trigger();

        QCOMPARE(driveVariable->removeDrive(), mountPoint("b"));
        QCOMPARE(itemsFound(), QList<bool>({true, true}));
        QCOMPARE(mainWindow->windowTitle(), titleFor(mountPoint("b")));
        QVERIFY(!barShown());
    }
};

QTEST_MAIN(TestDriveBar)
#include "test_drive_bar.moc"
