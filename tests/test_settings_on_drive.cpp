#include "AppWorld.h"
#include "DriveMove.h"
#include "DriveVariable.h"
#include "HotKeySetting.h"
#include "InterfaceLanguage.h"
#include "PortableSettings.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

// The settings kept on the drive, in data/kelda.ini, so that KELDA leaves nothing on the
// computers it visits: what goes there, what the computer keeps, and the switch between them.
class TestSettingsOnDrive : public AppWorldTest {
    Q_OBJECT

    std::unique_ptr<TestMount> m_stick;

    QString driveFile() const { return driveSettingsFile(); }
    QString configHome() const { return m_world->sandbox.configHome(); }
    QString hostSettingsFile() const { return configHome() + "/kelda/kelda.ini"; }
    QString environmentFile() const { return configHome() + "/environment.d/kelda.conf"; }
    // What stays of run at start once its entry is gone: the desktop's autostart folder, where
    // there is one.
    static QStringList emptiedAutostart() {
#ifdef _WIN32
        return {};
#else
        return {"/autostart/"};
#endif
    }

    // Every entry under the configuration home with its bytes: equal listings, equal folders.
    // Windows keeps the settings in the registry: its values of KELDA's keys.
    QStringList configListing() const {
#ifdef _WIN32
        return m_world->sandbox.hostRecord();
#endif
        QStringList listing;
        QDirIterator entries(configHome(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QString name = path.mid(configHome().size());
            listing.append(entries.fileInfo().isDir() ? name + "/"
                                                      : name + " " + fileBytes(path).toHex());
        }
        listing.sort();
        return listing;
    }

    QString driveValue(const QString& name) const {
        const QSettings file(driveFile(), QSettings::IniFormat);
        return file.value("SOFTWARE/kelda/" + name).toString();
    }

    void writeDriveFile(const QByteArray& content) {
        m_world->sandbox.writeFile("app/data/kelda.ini", content);
    }

    // An earlier session on this computer left its values here.
    void leaveComputerValues() {
        qputenv("removedrive", "/media/a"); // as the login session hands it on
        platform().writeSetting("min", "1");
        platform().writeSetting("language", "en");
        platform().writeSetting("hotkey", "Ctrl+Alt+J");
        platform().writeSetting("keepdrive", "/media/a\n/media/b");
        platform().writePersistentVariable("removedrive", "/media/a", true);
    }

    QCheckBox* keepOnDriveBox(QDialog& dialog) {
        return widget<QCheckBox>(dialog, "keepOnDriveBox");
    }
    QCheckBox* runBox(QDialog& dialog) {
        return widget<QCheckBox>(dialog, "runAtStartBox");
    }
    QCheckBox* trayBox(QDialog& dialog) {
        return widget<QCheckBox>(dialog, "startInTrayBox");
    }

    void runOptions(const std::function<int(QDialog&)>& fill) {
        UiTestHooks::queueDialog(fill);
        mainWindow->findChild<QAction*>("optionsAction")->trigger();
    }

    // The options with the box for the drive ticked (or cleared), answered with `answer`.
    void switchSettings(bool onDrive, int answer = QMessageBox::Yes) {
        if (onDrive)
            UiTestHooks::queueAnswer(answer);
        runOptions([&](QDialog& dialog) {
            keepOnDriveBox(dialog)->setChecked(onDrive);
            return pressOk(dialog);
        });
    }

    // A new start of the program, as main() makes it.
    void restart() {
        m_world->closeWindow();
        qunsetenv("removedrive");
        prepareSettingsAtStart();
        m_world->openWindow();
    }

    QString mountPoint(const QString& name) const {
        return m_world->sandbox.root() + "/media/" + name;
    }
    void runFromStick() {
        m_world->sandbox.platform.exePath = (m_stick->folder() + "/KELDA/kelda").toStdString();
    }

private slots:
    void cleanup() {
        m_stick.reset();
        AppWorldTest::cleanup();
    }

    // With no file on the drive everything goes to the computer, as always.
    void withoutTheFileTheComputerKeepsAll() {
        ::writeSetting("min", "1");
        QVERIFY(!settingsOnDrive());
        QCOMPARE(platform().readSetting("min"), std::string("1"));
        QCOMPARE(::readSetting("min"), std::string("1"));
        QVERIFY(recordVariable("removedrive", "/media/x", true));
        QCOMPARE(platform().readPersistentVariable("removedrive").value_or(""),
                 std::string("/media/x"));
        QVERIFY(!QFileInfo::exists(driveFile()));
    }

    // portable=0, or any other text, is not the mode.
    void onlyPortableOneMeansTheDrive_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("onDrive");
        QTest::newRow("1") << QByteArray("[SOFTWARE]\nkelda\\portable=1\n") << true;
        QTest::newRow("quoted 1") << QByteArray("[SOFTWARE]\nkelda\\portable=\"1\"\n") << true;
        QTest::newRow("0") << QByteArray("[SOFTWARE]\nkelda\\portable=0\n") << false;
        QTest::newRow("other group") << QByteArray("[General]\nkelda\\portable=1\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("garbage") << QByteArray("\x01\xff[[=\n=1") << false;
    }

    void onlyPortableOneMeansTheDrive() {
        QFETCH(QByteArray, content);
        QFETCH(bool, onDrive);
        platform().writeSetting("min", "1");
        writeDriveFile(content + "[SOFTWARE]\nkelda\\min=0\n");
        QCOMPARE(settingsOnDrive(), onDrive);
        QCOMPARE(::readSetting("min"), std::string(onDrive ? "0" : "1"));
        QVERIFY(driveSettingsProblem().isEmpty());
    }

    // What the file holds comes back as written, and Qt's own INI reader reads the same.
    void valuesKeepEveryCharacter_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("pair of mount points") << "/media/a b\n/media/c,d";
        QTest::newRow("quotes and backslashes") << "E:\\ \"x\" ;y=z";
        QTest::newRow("blank around") << " Alt+Shift+K ";
        QTest::newRow("chinese") << "/media/我的U盘";
        QTest::newRow("empty") << "";
    }

    void valuesKeepEveryCharacter() {
        QFETCH(QString, value);
        writeDriveFile("[SOFTWARE]\nkelda\\portable=1\n");
        ::writeSetting("keepdrive", value.toStdString());
        QCOMPARE(QString::fromStdString(::readSetting("keepdrive")), value);
        QCOMPARE(driveValue("keepdrive"), value);
        QCOMPARE(driveValue("portable"), QString("1"));
        QVERIFY(configListing().isEmpty());
    }

    // Turned on, the computer's values move into the file and leave the computer; turned off,
    // they come back.
    void switchingMovesTheValues() {
        const QStringList fresh = configListing();
        leaveComputerValues();
        QVERIFY(configListing() != fresh);

        keepSettingsOnDrive();
        QCOMPARE(configListing(), fresh);
        QVERIFY(settingsOnDrive());
        QCOMPARE(driveValue("portable"), QString("1"));
        QCOMPARE(driveValue("min"), QString("1"));
        QCOMPARE(driveValue("language"), QString("en"));
        QCOMPARE(driveValue("hotkey"), QString("Ctrl+Alt+J"));
        QCOMPARE(driveValue("keepdrive"), QString("/media/a\n/media/b"));
        QCOMPARE(driveValue("removedrive"), QString("/media/a"));
        QCOMPARE(storedInterfaceLanguage(), InterfaceLanguage::English);
        QCOMPARE(storedHotKey(), QString("Ctrl+Alt+J"));

        keepSettingsOnComputer();
        QVERIFY(!QFileInfo::exists(driveFile()));
        QVERIFY(!settingsOnDrive());
        QCOMPARE(platform().readSetting("min"), std::string("1"));
        QCOMPARE(platform().readSetting("keepdrive"), std::string("/media/a\n/media/b"));
        QCOMPARE(platform().readPersistentVariable("removedrive").value_or(""),
                 std::string("/media/a"));
    }

    // The computer's other variables and folders are not the program's: they stay.
    void switchingOnKeepsWhatIsNotOurs() {
        m_world->sandbox.writeFile("config/environment.d/other.conf", "PATH=/x\n");
        m_world->sandbox.writeFile("config/environment.d/kelda.conf", "EDITOR=vi\n");
        platform().writePersistentVariable("removedrive", "/media/a", true);
        keepSettingsOnDrive();
        QCOMPARE(fileBytes(environmentFile()), QByteArray("EDITOR=vi\n"));
        QVERIFY(QFileInfo::exists(configHome() + "/environment.d/other.conf"));
    }

    // A file that cannot be read is named; the program runs on its defaults and the computer
    // gets nothing either.
    void unreadableFileIsNamedAndNothingGoesToTheComputer_data() {
        QTest::addColumn<QString>("kind");
#ifndef _WIN32 // a link or a FIFO as a stick written on Linux carries them
        QTest::newRow("link") << "link";
        QTest::newRow("fifo") << "fifo";
#endif
        QTest::newRow("folder") << "folder";
        QTest::newRow("too large") << "large";
    }

    void unreadableFileIsNamedAndNothingGoesToTheComputer() {
        QFETCH(QString, kind);
        const QString sound =
            m_world->sandbox.writeFile("elsewhere.ini", "[SOFTWARE]\nkelda\\portable=1\n");
        QDir().mkpath(m_world->sandbox.exeDir() + "/data");
        if (kind == "link")
            QVERIFY(QFile::link(sound, driveFile()));
        else if (kind == "fifo")
            QVERIFY(makeFifo(driveFile()));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(driveFile()));
        else
            writeDriveFile("[SOFTWARE]\nkelda\\portable=1\n" + QByteArray(70000, ';'));
        const QStringList before = configListing();

        const QString shownFile = QDir::toNativeSeparators(driveFile());
        QVERIFY2(driveSettingsProblem().contains(shownFile), qPrintable(driveSettingsProblem()));
        QVERIFY(settingsOnDrive());
        QCOMPARE(::readSetting("min"), std::string());
        const QString error = errorOf([] { ::writeSetting("min", "1"); });
        QVERIFY2(error.contains(shownFile), qPrintable(error));
        QVERIFY(!recordVariable("removedrive", "/media/x", true));
        QVERIFY(!qEnvironmentVariableIsSet("removedrive"));
        QVERIFY(!errorOf([] { keepSettingsOnComputer(); }).isEmpty());
        QCOMPARE(configListing(), before);
        QCOMPARE(fileBytes(sound), QByteArray("[SOFTWARE]\nkelda\\portable=1\n"));
    }

    // Where the file cannot be written, the switch fails whole: the computer keeps its values.
    void unwritableDriveKeepsTheComputerValues() {
        leaveComputerValues();
        const QStringList before = configListing();
        // The program runs from a folder whose "data" is a file.
        m_world->sandbox.writeFile("blocked/data", "a file where the folder should be");
        m_world->sandbox.platform.exePath =
            (m_world->sandbox.root() + "/blocked/kelda").toStdString();
        const QString error = errorOf([] { keepSettingsOnDrive(); });
        QVERIFY2(error.contains("kelda.ini"), qPrintable(error));
        QCOMPARE(configListing(), before);
        QVERIFY(!settingsOnDrive());
    }

    // While the box is ticked, run at start is off and disabled and says why; clearing it
    // again gives back the state it had.
    void runAtStartIsDisabledOnTheDrive() {
        platform().writeRunAtStart("/elsewhere/kelda");
        m_world->openWindow();
        bool shownOn = false, enabledOn = true, backOn = false, backEnabled = false;
        QString tip;
        runOptions([&](QDialog& dialog) {
            keepOnDriveBox(dialog)->setChecked(true);
            shownOn = runBox(dialog)->isChecked();
            enabledOn = runBox(dialog)->isEnabled();
            tip = runBox(dialog)->toolTip();
            keepOnDriveBox(dialog)->setChecked(false);
            backOn = runBox(dialog)->isChecked();
            backEnabled = runBox(dialog)->isEnabled();
            return pressCancel(dialog);
        });
        QVERIFY(!shownOn);
        QVERIFY(!enabledOn);
        QVERIFY(tip.contains("驱动器"));
        QVERIFY(backOn);
        QVERIFY(backEnabled);
        QVERIFY(platform().runAtStartPresent());
    }

    // Turning it on asks once, naming the file and the run entry that goes.
    void optionsTurnItOnAfterAsking() {
        leaveComputerValues();
        platform().writeRunAtStart("/elsewhere/kelda");
        m_world->openWindow();
        switchSettings(true);

        const QList<UiTestHooks::ShownMessage> shown = UiTestHooks::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().type, int(QMessageBox::Question));
        QVERIFY2(shown.first().text.contains(QDir::toNativeSeparators(driveFile())),
                 qPrintable(shown.first().text));
        QVERIFY(shown.first().text.contains("随系统启动"));
        // The desktop's autostart folder stays; the program's entry in it is gone.
        QCOMPARE(configListing(), emptiedAutostart());
        QCOMPARE(driveValue("portable"), QString("1"));
        QCOMPARE(driveValue("min"), QString("1"));
        QCOMPARE(driveValue("removedrive"), QString("/media/a"));

        runOptions([&](QDialog& dialog) {
            const bool shownOnDrive = keepOnDriveBox(dialog)->isChecked();
            const bool runEnabled = runBox(dialog)->isEnabled();
            trayBox(dialog)->setChecked(false);
            [&] {
                QVERIFY(shownOnDrive);
                QVERIFY(!runEnabled);
            }();
            return pressOk(dialog);
        });
        QCOMPARE(driveValue("min"), QString("0"));
        QCOMPARE(configListing(), emptiedAutostart());
    }

    void declinedQuestionChangesNothing() {
        leaveComputerValues();
        platform().writeRunAtStart("/elsewhere/kelda");
        m_world->openWindow();
        const QStringList before = configListing();
        switchSettings(true, QMessageBox::No);
        QCOMPARE(configListing(), before);
        QVERIFY(!QFileInfo::exists(driveFile()));
    }

    void optionsTurnItOffWithoutAsking() {
        leaveComputerValues();
        keepSettingsOnDrive();
        m_world->openWindow();
        switchSettings(false);
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
        QVERIFY(!QFileInfo::exists(driveFile()));
        QCOMPARE(platform().readSetting("hotkey"), std::string("Ctrl+Alt+J"));
    }

    // A whole session in the mode, from a fresh start and after values moved from an earlier
    // session: the configuration home ends as it began, and the next start finds it all on
    // the drive.
    void wholeSessionLeavesNoTrace_data() {
        QTest::addColumn<bool>("earlierSession");
        QTest::newRow("fresh start") << false;
        QTest::newRow("values moved from an earlier session") << true;
    }

    void wholeSessionLeavesNoTrace() {
        QFETCH(bool, earlierSession);
        const QStringList fresh = configListing();
        if (earlierSession) {
            leaveComputerValues();
            m_world->openWindow();
            switchSettings(true);
        } else {
            writeDriveFile("[SOFTWARE]\nkelda\\portable=1\n");
            restart();
        }
        QCOMPARE(configListing(), fresh);

        const QString output = m_world->sandbox.root() + "/launched.txt";
        const QString tool = writeRecorderScript(m_world->sandbox.exeDir() + "/tool.sh", output);
        m_world->addGroupTabs({"工具"});
        m_world->addShortCut("工具", "tool", tool);
        m_world->clickTab("工具");
        m_world->list()->setCurrentRow(0);
        mainWindow->launchSelected();
        QTRY_VERIFY(!recordedLines(output).isEmpty());
        runOptions([&](QDialog& dialog) {
            trayBox(dialog)->setChecked(true);
            widget<QComboBox>(dialog, "languageBox")->setCurrentIndex(1);
            widget<QKeySequenceEdit>(dialog, "hotKeyEdit")
                ->setKeySequence(QKeySequence("Ctrl+Alt+M"));
            return pressOk(dialog);
        });
        keepRecordedDrive({"/media/old", "/media/new"});
        openTrayMenu();
        m_world->closeWindow();
        QCOMPARE(configListing(), fresh);

        restart();
        QCOMPARE(::readSetting("min"), std::string("1"));
        QCOMPARE(storedInterfaceLanguage(), InterfaceLanguage::English);
        QCOMPARE(storedHotKey(), QString("Ctrl+Alt+M"));
        QCOMPARE(driveVariable->removeDrive(), driveValue("removedrive"));
        QVERIFY(!driveValue("removedrive").isEmpty());
        QCOMPARE(configListing(), fresh);
    }

    // The stick mounted elsewhere: the recorded drive comes from the file, the bar offers the
    // new one, and using it writes the file only.
    void driveBarWorksWhenTheStickMoves() {
        m_stick = std::make_unique<TestMount>(TestMount::tmpfs(mountPoint("a"), "16m"));
        if (!m_stick->isMounted())
            QSKIP("mounting a tmpfs was refused (needs root)");
        QDir().mkpath(m_stick->folder() + "/KELDA/data");
        runFromStick();
        m_world->sandbox.writeFile("media/a/KELDA/data/kelda.ini",
                                   "[SOFTWARE]\nkelda\\portable=1\n");
        restart();
        QCOMPARE(driveVariable->removeDrive(), mountPoint("a"));
        const QStringList fresh = configListing();

        QVERIFY(m_stick->moveTo(mountPoint("b")));
        runFromStick();
        restart();
        QCOMPARE(driveVariable->removeDrive(), mountPoint("a"));
        QVERIFY(mainWindow->findChild<QWidget*>("driveBar")->isVisible());
        mainWindow->findChild<QPushButton*>("useDriveButton")->click();
        QCOMPARE(driveVariable->removeDrive(), mountPoint("b"));
        QCOMPARE(driveValue("removedrive"), mountPoint("b"));
        QCOMPARE(configListing(), fresh);
        m_world->closeWindow();
    }

    // At start the drive's recorded drive wins over one the session passed on.
    void startTakesTheDriveFromTheFile() {
        writeDriveFile("[SOFTWARE]\nkelda\\portable=1\nkelda\\removedrive=/media/stick\n");
        qputenv("removedrive", "/media/other");
        prepareSettingsAtStart();
        QCOMPARE(qgetenv("removedrive"), QByteArray("/media/stick"));
    }
};

QTEST_MAIN(TestSettingsOnDrive)
#include "test_settings_on_drive.moc"
