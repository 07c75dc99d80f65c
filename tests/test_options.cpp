/*
 * Tests the options dialog opened from the main window. It covers the removable drive, kept in the
 * removedrive environment variable and recorded on the computer, the run-at-start entry, the "min"
 * start-in-tray setting, the autorun.inf writer and the global hotkey. openWorld sets removedrive
 * and then opens the window. A queued handler drives the dialog, and the test checks the
 * environment, the host record, the settings and the shown messages. For hotkey tests,
 * HotKeyDesktop stands in as the platform through a DesktopInUse guard, which puts the sandbox's
 * platform back when the guard goes out of scope.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "HotKeySetting.h"
#include "OptionsDialog.h"
#include "UiKit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

QComboBox* driveList(QDialog& dialog) {
    return widget<QComboBox>(dialog, "driveBox");
}
QCheckBox* runBox(QDialog& dialog) {
    return widget<QCheckBox>(dialog, "runAtStartBox");
}
QCheckBox* trayBox(QDialog& dialog) {
    return widget<QCheckBox>(dialog, "startInTrayBox");
}
QPushButton* autorunButton(QDialog& dialog) {
    return widget<QPushButton>(dialog, "writeAutorunButton");
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tests compare this with "1", "0", or empty when nothing was written.
QString minSetting() {
    return QString::fromStdString(platform().readSetting("min"));
}

QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

// How the run-at-start entry names the program: the autostart file's Exec= line, or the Run
// value.
#ifdef _WIN32
const QString RunEntryPrefix = QStringLiteral("\\Run\\kelda=");
#else
const QString RunEntryPrefix = QStringLiteral("Exec=");
#endif

QKeySequenceEdit* hotKeyField(QDialog& dialog) {
    return widget<QKeySequenceEdit>(dialog, "hotKeyEdit");
}

// The sandbox's platform on a desktop that grants global hotkeys or not, answering every
// request with `outcome` and keeping what was asked.
class HotKeyDesktop : public TestPlatform {
public:
    // Answered by globalHotKeysSupported; false makes the dialog disable its hotkey field.
    bool supported = true;
    // Returned for every non-empty key request.
    HotKeyOutcome outcome = HotKeyOutcome::Taken;
    // Every requested key string, in order. A release appears as an empty string.
    QStringList asked;

    bool globalHotKeysSupported() const override { return supported; }
    HotKeyOutcome setGlobalHotKey(const std::string& keys, std::function<void()>) override {
        asked.append(QString::fromStdString(keys));
        // Clearing always succeeds as Released, even when outcome is Busy.
        return keys.empty() ? HotKeyOutcome::Released : outcome;
    }
};

// Puts the desktop in place of the sandbox's platform for one test.
class DesktopInUse {
public:
    // Copies the sandbox platform's exe path and drives so that the dialog sees the same
    // executable and drive list as the other tests. The platform is then swapped for the whole
    // program.
    DesktopInUse(HotKeyDesktop& desktop, TestSandbox& sandbox) : m_sandbox(sandbox) {
        desktop.exePath = sandbox.platform.exePath;
        desktop.drives = sandbox.platform.drives;
        setPlatform(&desktop);
    }
    // The destructor also runs when a failing QCOMPARE returns early from the test, so the next
    // test gets the sandbox platform back.
    ~DesktopInUse() { setPlatform(&m_sandbox.platform); }
    // Copying is disabled so that each swap has exactly one guard restoring it.
    DesktopInUse(const DesktopInUse&) = delete;
    DesktopInUse& operator=(const DesktopInUse&) = delete;

private:
    // The sandbox must outlive the guard; only a reference is held.
    TestSandbox& m_sandbox;
};

} // namespace

class TestOptions : public AppWorldTest {
    Q_OBJECT

private:
    // The lines of what KELDA keeps on this computer that hold `text`.
    QStringList recordedOnComputer(const QString& text) const {
        // Matches lines by substring, not by whole line.
        return m_world->sandbox.hostRecord().filter(text);
    }

    // The main window as the program builds it, with removedrive already set.
    void openWorld(const QByteArray& removeDrive) {
        // Overwrites any value left in the process environment by an earlier test.
        qputenv("removedrive", removeDrive);
        m_world->openWindow();
    }

    // Runs the options command as its toolbar button does; `fill` handles the dialog.
    void runOptions(const std::function<int(QDialog&)>& fill) {
        UiTestHooks::queueDialog(fill);
        // Fires the toolbar action, so the path from the action to the dialog is covered too.
        // Other tests call showOptions directly.
        mainWindow->findChild<QAction*>("optionsAction")->trigger();
    }

private slots:
    void init() {
        AppWorldTest::init();
        // Every test starts with these three drives, which the drive list must show in this order.
        m_world->sandbox.platform.drives = std::vector<std::string>{"C:", "D:", "E:"};
    }

    // Each row pairs an exe path with its drive. The file goes in the drive's root, and the
    // relative path drops the drive and its separator. Example: "/opt/kelda/kelda" on "/" gives
    // "/autorun.inf" and "opt/kelda/kelda", with no doubled slash.
    void autorunTarget_data() {
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("relative");
        QTest::newRow("letter drive") << "E:\\Apps\\kelda.exe"
                                      << "E:"
                                      << "E:\\autorun.inf"
                                      << "Apps\\kelda.exe";
        QTest::newRow("letter drive root") << "E:\\kelda.exe"
                                           << "E:"
                                           << "E:\\autorun.inf"
                                           << "kelda.exe";
        QTest::newRow("mount point") << "/media/usb/Apps/kelda"
                                     << "/media/usb"
                                     << "/media/usb/autorun.inf"
                                     << "Apps/kelda";
        QTest::newRow("root file system") << "/opt/kelda/kelda"
                                          << "/"
                                          << "/autorun.inf"
                                          << "opt/kelda/kelda";
    }

    void autorunTarget() {
        QFETCH(QString, exePath);
        QFETCH(QString, drive);
        const AutorunTarget target = autorunTargetFor(exePath, drive);
        QTEST(target.fileName, "file");
        QTEST(target.relativePath, "relative");
    }

    // Every line ends in CRLF, and OPEN and ICON both name the same relative path.
    void autorunTextHasFourCrLfLines() {
        QCOMPARE(autorunText("Apps\\kelda.exe"),
                 QString("[autorun]\r\nOPEN=Apps\\kelda.exe\r\nICON=Apps\\kelda.exe\r\n"
                         "ACTION = Usb-Menu\r\n"));
    }

    void drivesAndRemoveDrive_data() {
        QTest::addColumn<QByteArray>("removeDrive");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("afterOk");
        // "e:" matches "E:" regardless of case, so E: is selected and Ok rewrites removedrive as
        // "E:" and records it. "D:" already matches, so nothing is written. "F:" is not listed, so
        // nothing is selected and the variable is kept.
        QTest::newRow("other case selects and is rewritten")
            << QByteArray("e:") << "E:" << QByteArray("E:");
        QTest::newRow("same text writes nothing") << QByteArray("D:") << "D:" << QByteArray();
        QTest::newRow("absent drive stays") << QByteArray("F:") << "" << QByteArray();
    }

    void drivesAndRemoveDrive() {
        QFETCH(QByteArray, removeDrive);
        QFETCH(QString, selected);
        QFETCH(QByteArray, afterOk);
        openWorld(removeDrive);
        QStringList drives;
        QString shownDrive;
        // NoButton is only a starting value, so a handler that never ran fails the Accepted check.
        int result = QMessageBox::NoButton;
        runOptions([&](QDialog& dialog) {
            for (int row = 0; row < driveList(dialog)->count(); ++row)
                drives.append(driveList(dialog)->itemText(row));
            shownDrive = driveList(dialog)->currentText();
            return result = pressOk(dialog);
        });

        QCOMPARE(drives, QStringList({"C:", "D:", "E:"}));
        QCOMPARE(shownDrive, selected);
        QCOMPARE(result, int(QDialog::Accepted));
        // An empty afterOk means the variable must still hold what openWorld set.
        QCOMPARE(qgetenv("removedrive"), afterOk.isEmpty() ? removeDrive : afterOk);
        if (afterOk.isEmpty())
            QCOMPARE(recordedOnComputer("removedrive="), QStringList());
        else
            QVERIFY(!recordedOnComputer("removedrive=" + afterOk).isEmpty());
    }

    void runAtStart_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("tick");
        // An entry that points at another path still shows as ticked. Keeping it on must rewrite
        // it to the sandbox's exe path.
        QTest::newRow("present elsewhere, kept on") << true << true;
        QTest::newRow("present, switched off") << true << false;
        QTest::newRow("absent, switched on") << false << true;
    }

    void runAtStart() {
        QFETCH(bool, present);
        QFETCH(bool, tick);
        if (present)
            platform().writeRunAtStart("/elsewhere/kelda");
        openWorld("E:");
        // Starts opposite to the expected value, so a handler that never ran fails the check.
        bool shownTicked = !present;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            shownTicked = runBox(dialog)->isChecked();
            runBox(dialog)->setChecked(tick);
            return pressOk(dialog);
        });
        mainWindow->showOptions();

        QCOMPARE(shownTicked, present);
        const QString entry = recordedOnComputer(RunEntryPrefix).join('\n');
        // The entry must exist exactly when the box was left ticked.
        QCOMPARE(!entry.isEmpty(), tick);
        if (tick) {
            QVERIFY2(entry.contains(RunEntryPrefix + m_world->sandbox.exePath()),
                     qPrintable(entry));
            QVERIFY(!entry.contains("/elsewhere/"));
        }
    }

    void startInTray_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        // Only "1" shows as ticked. After Ok, "1" or "0" is written, even over other text or a
        // missing value.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("other text") << "yes" << false;
        QTest::newRow("missing") << "" << false;
    }

    void startInTray() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        // An empty row means the setting is never written, so it is missing.
        if (!stored.isEmpty())
            platform().writeSetting("min", stored.toStdString());
        openWorld("E:");
        bool shownTicked = !shown;
        int result = QMessageBox::NoButton;
        runOptions([&](QDialog& dialog) {
            shownTicked = trayBox(dialog)->isChecked();
            return result = pressOk(dialog);
        });
        QCOMPARE(shownTicked, shown);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(minSetting(), QString(shown ? "1" : "0"));
    }

    void cancelWritesNothing() {
        platform().writeSetting("min", "1");
        openWorld("D:");
        // Taken after openWorld, so only the dialog's own writes would change the record.
        const QStringList recordBefore = m_world->sandbox.hostRecord();
        UiTestHooks::queueDialog([](QDialog& dialog) {
            // All three controls are changed before Cancel, so any write of them would show in the
            // checks below.
            driveList(dialog)->setCurrentText("E:");
            runBox(dialog)->setChecked(true);
            trayBox(dialog)->setChecked(false);
            return pressCancel(dialog);
        });
        mainWindow->showOptions();

        QCOMPARE(qgetenv("removedrive"), QByteArray("D:"));
        QCOMPARE(m_world->sandbox.hostRecord(), recordBefore);
        QCOMPARE(minSetting(), QString("1"));
        QVERIFY(messages().isEmpty());
    }

    // A blocker file where the settings need a folder makes that write fail.
    void failedWriteIsShownAndStopsTheRest_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("tickRun");
        QTest::addColumn<QString>("error");
        // "autostart" blocks the run-at-start entry and "kelda" blocks "min". In both rows min
        // stays unwritten, while removedrive has already become E:, so the drive is applied before
        // the failing write.
        QTest::newRow("run at start") << "autostart" << true << "Failed to set data for 'kelda'";
        QTest::newRow("start in tray") << "kelda" << false << "Failed to set data for 'min'";
    }

    void failedWriteIsShownAndStopsTheRest() {
        QFETCH(QString, blocker);
        QFETCH(bool, tickRun);
        QFETCH(QString, error);
        m_world->sandbox.writeFile("config/" + blocker);
        openWorld("D:");
        int result = QMessageBox::NoButton;
        runOptions([&](QDialog& dialog) {
            driveList(dialog)->setCurrentText("E:");
            runBox(dialog)->setChecked(tickRun);
            trayBox(dialog)->setChecked(true);
            return result = pressOk(dialog);
        });

        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, error);
        QCOMPARE(messages().first().type, -2);
        QCOMPARE(qgetenv("removedrive"), QByteArray("E:"));
        QCOMPARE(minSetting(), QString());
    }

    // On Linux "E:\autorun.inf" is a file name in the current folder.
    void autorunForLetterDrive_data() {
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("in a folder")
            << "E:\\Apps\\kelda.exe"
            << QByteArray("[autorun]\r\nOPEN=Apps\\kelda.exe\r\nICON=Apps\\"
                          "kelda.exe\r\nACTION = Usb-Menu\r\n");
        QTest::newRow("in the root")
            << "E:\\kelda.exe"
            << QByteArray("[autorun]\r\nOPEN=kelda.exe\r\nICON=kelda.exe\r\n"
                          "ACTION = Usb-Menu\r\n");
    }

    void autorunForLetterDrive() {
        QFETCH(QString, exePath);
        QFETCH(QByteArray, content);
        // The list shows F:, but the exe sits on E:. The caption and file must follow the exe's
        // drive, not the list.
        openWorld("F:");
        m_world->sandbox.platform.exePath = exePath.toStdString();
        m_world->sandbox.platform.drives = std::vector<std::string>{"E:", "F:"};
        const QString previous = QDir::currentPath();
        // Makes the relative file name land inside the sandbox; the previous folder is restored
        // after the dialog closes.
        QDir::setCurrent(m_world->sandbox.root());
        QString caption, shownDrive;
        runOptions([&](QDialog& dialog) {
            caption = autorunButton(dialog)->text();
            shownDrive = driveList(dialog)->currentText();
            autorunButton(dialog)->click();
            // The button writes the file at once, so Cancel afterwards still leaves it. Cancel
            // also proves that neither run-at-start nor min was written.
            return pressCancel(dialog);
        });
        QDir::setCurrent(previous);

        QCOMPARE(caption, QString("在驱动器E:生成autorun.inf文件"));
        QCOMPARE(shownDrive, QString("F:"));
        QCOMPARE(fileContent(m_world->sandbox.root() + "/E:\\autorun.inf"), content);
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, QString("文件autorun.inf在根目录创建"));
        QCOMPARE(messages().first().type, int(QMessageBox::Information));
        QCOMPARE(recordedOnComputer(RunEntryPrefix), QStringList());
        QCOMPARE(minSetting(), QString());
    }

    void autorunOnOwnDrive_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("in a folder")
            << "Apps/kelda"
            << QByteArray(
                   "[autorun]\r\nOPEN=Apps/kelda\r\nICON=Apps/kelda\r\nACTION = Usb-Menu\r\n");
        QTest::newRow("in the root")
            << "kelda"
            << QByteArray("[autorun]\r\nOPEN=kelda\r\nICON=kelda\r\nACTION = Usb-Menu\r\n");
    }

    // The drive part of a POSIX path is its mount point: autorun.inf goes to its root.
    void autorunOnOwnDrive() {
        QFETCH(QString, relative);
        QFETCH(QByteArray, content);
        const QString drive = m_world->sandbox.root() + "/usb";
        // The mount exists only as long as tmpfs lives, so it is released when the test ends.
        const TestMount tmpfs = TestMount::tmpfs(drive);
        if (!tmpfs.isMounted())
            QSKIP("mounting a tmpfs was refused (needs root)");
        const QString exePath = drive + "/" + relative;
        QDir().mkpath(QFileInfo(exePath).absolutePath());
        // Creates an empty exe file so that the path really exists on the mount.
        QFile(exePath).open(QIODevice::WriteOnly);
        QFile old(drive + "/autorun.inf");
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The 200 bytes are longer than the new content, so a leftover tail would fail the
        // comparison unless the file is truncated.
        old.write(QByteArray(200, 'x'));
        old.close();
        openWorld("E:");
        m_world->sandbox.platform.exePath = exePath.toStdString();
        QString caption;
        runOptions([&](QDialog& dialog) {
            caption = autorunButton(dialog)->text();
            autorunButton(dialog)->click();
            return pressCancel(dialog);
        });

        // On POSIX the caption names the mount point's full path.
        QCOMPARE(caption, "在驱动器" + drive + "生成autorun.inf文件");
        QCOMPARE(fileContent(drive + "/autorun.inf"), content);
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, int(QMessageBox::Information));
    }

    void autorunOnWriteProtectedDrive() {
        const QString drive = m_world->sandbox.root() + "/usb";
        const TestMount tmpfs = TestMount::tmpfs(drive);
        // Both the mount and the switch to read-only must succeed; otherwise the test is skipped.
        if (!tmpfs.isMounted() || !tmpfs.makeReadOnly())
            QSKIP("mounting a read-only tmpfs was refused (needs root)");
        openWorld("E:");
        m_world->sandbox.platform.exePath = (drive + "/kelda").toStdString();
        runOptions([](QDialog& dialog) {
            autorunButton(dialog)->click();
            return pressCancel(dialog);
        });

        // The write must fail without creating the file, and the single message must name the full
        // path.
        QVERIFY(!QFile::exists(drive + "/autorun.inf"));
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().type, -2);
        QVERIFY2(messages().first().text.contains(drive + "/autorun.inf"),
                 qPrintable(messages().first().text));
    }

    void typedHotKeyIsStoredAndTaken() {
        HotKeyDesktop desktop;
        const DesktopInUse inUse(desktop, m_world->sandbox);
        openWorld("E:");
        QString shown;
        runOptions([&](QDialog& dialog) {
            shown = hotKeyField(dialog)->keySequence().toString(QKeySequence::PortableText);
            QTest::keyClick(hotKeyField(dialog), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
            return pressOk(dialog);
        });
        // The field must open showing the default hotkey.
        QCOMPARE(shown, defaultHotKey());
        QCOMPARE(storedHotKey(), QString("Ctrl+Alt+J"));
        // Ok must both store the typed keys and ask the desktop to take them.
        QCOMPARE(desktop.asked.last(), QString("Ctrl+Alt+J"));
        QVERIFY(messages().isEmpty());
    }

    void clearedHotKeyIsOff() {
        HotKeyDesktop desktop;
        const DesktopInUse inUse(desktop, m_world->sandbox);
        storeHotKey("Ctrl+Alt+J");
        openWorld("E:");
        runOptions([&](QDialog& dialog) {
            hotKeyField(dialog)->clear();
            return pressOk(dialog);
        });
        QCOMPARE(storedHotKey(), QString());
        // The raw setting holds "none" while storedHotKey reports empty, and the desktop was last
        // asked to release with an empty string.
        QCOMPARE(QString::fromStdString(platform().readSetting("hotkey")), QString("none"));
        QCOMPARE(desktop.asked.last(), QString());
    }

    void hotKeyHeldElsewhereIsReported() {
        HotKeyDesktop desktop;
        // Ok keeps the default hotkey, and taking it reports Busy, which must produce one warning.
        desktop.outcome = HotKeyOutcome::Busy;
        const DesktopInUse inUse(desktop, m_world->sandbox);
        openWorld("E:");
        runOptions([](QDialog& dialog) { return pressOk(dialog); });
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, QString("全局热键已被其他程序占用，请另选一个。"));
        QCOMPARE(messages().first().type, int(QMessageBox::Warning));
    }

    // A letter alone would take that letter from every program's typing.
    void hotKeyWithoutModifierIsRefused() {
        HotKeyDesktop desktop;
        const DesktopInUse inUse(desktop, m_world->sandbox);
        openWorld("E:");
        int firstOk = QMessageBox::NoButton;
        runOptions([&](QDialog& dialog) {
            hotKeyField(dialog)->clear();
            // K with no modifier makes Ok return Rejected and leave the dialog open, so the
            // handler then cancels. The stored hotkey stays the default.
            QTest::keyClick(hotKeyField(dialog), Qt::Key_K);
            firstOk = pressOk(dialog);
            return pressCancel(dialog);
        });
        QCOMPARE(firstOk, int(QDialog::Rejected));
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().text.startsWith("K不能用作全局热键"),
                 qPrintable(messages().first().text));
        QCOMPARE(storedHotKey(), defaultHotKey());
    }

    void desktopWithoutHotKeysSaysSo() {
        HotKeyDesktop desktop;
        desktop.supported = false;
        const DesktopInUse inUse(desktop, m_world->sandbox);
        storeHotKey("Ctrl+Alt+J");
        openWorld("E:");
        bool fieldEnabled = true;
        bool noteShown = false;
        runOptions([&](QDialog& dialog) {
            fieldEnabled = hotKeyField(dialog)->isEnabled();
            // The note is checked with isHidden because the dialog is not necessarily shown on
            // screen, where isVisible would be false.
            noteShown = !widget<QLabel>(dialog, "hotKeyNote")->isHidden();
            return pressOk(dialog);
        });
        QVERIFY(!fieldEnabled);
        QVERIFY(noteShown);
        // Ok on a desktop without hotkeys must leave the stored hotkey untouched.
        QCOMPARE(storedHotKey(), QString("Ctrl+Alt+J"));
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
