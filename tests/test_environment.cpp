/*
 * Tests DriveVariable, the platform's persistent environment and driveDisplayName, each case in a
 * fresh TestSandbox with removedrive set through qputenv. Path expansion replaces only a leading
 * %removedrive% and, where the drive is a mount point, turns that path's backslashes into slashes;
 * general expansion replaces any set reference. Recording goes through setVariable into the user's
 * environment.d file or, on Windows, the registry, and a restart reads it back through the
 * platform's import. The helpers in the anonymous namespace read that file and the sandbox's host
 * record.
 */
#include "DriveVariable.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>

namespace {

// The per-user file the session reads, under the sandbox's config home.
QString environmentFile(const TestSandbox& sandbox) {
    return sandbox.configHome() + "/environment.d/kelda.conf";
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so cases can compare it without a
    // separate existence check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether this computer keeps removedrive=`value` for the user.
bool recordedOnComputer(const TestSandbox& sandbox, const QString& value) {
    // A substring match, so an empty value matches any removedrive line whatever its drive.
    return !sandbox.hostRecord().filter("removedrive=" + value).isEmpty();
}

} // namespace

class TestEnvironment : public QObject {
    Q_OBJECT

private slots:
    void expandPath_data();
    void expandPath();
    void getVariableKeepsUnsetReferences();
    void getRemoveDriveRecordsExecutableDrive_data();
    void getRemoveDriveRecordsExecutableDrive();
    void getRemoveDriveKeepsSetValue();
    void setVariableRefusedLeavesProcessUnchanged_data();
    void setVariableRefusedLeavesProcessUnchanged();
    void persistentValueSurvivesRestart_data();
    void persistentValueSurvivesRestart();
    void setVariableKeepsOtherLinesAndReplacesItsOwn();
    void importTakesOnlyTheDriveVariable();
    void recordRemoveDrive_data();
    void recordRemoveDrive();
    void driveDisplayName_data();
    void driveDisplayName();
};

void TestEnvironment::expandPath_data() {
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "E:"
                           << ""
                           << "";
    QTest::newRow("reference alone") << "E:"
                                     << "%removedrive%"
                                     << "E:";
    QTest::newRow("windows path") << "E:"
                                  << "%removedrive%\\Tools\\Edit\\edit.exe"
                                  << "E:\\Tools\\Edit\\edit.exe";
    QTest::newRow("posix path") << "/media/usb"
                                << "%removedrive%/Apps/run.sh"
                                << "/media/usb/Apps/run.sh";
    // A percent sign that does not open a reference is left alone, and a letter drive keeps
    // backslashes.
    QTest::newRow("percent not first") << "E:"
                                       << "C:\\Data\\100%\\a.exe"
                                       << "C:\\Data\\100%\\a.exe";
    QTest::newRow("no closing percent") << "E:"
                                        << "%removedrive"
                                        << "%removedrive";
    // Only the leading reference expands; the rest of the path stays as written.
    QTest::newRow("only the leading reference") << "E:"
                                                << "%removedrive%\\a\\%removedrive%\\b"
                                                << "E:\\a\\%removedrive%\\b";
    // An unset variable leaves its reference in place, as does an empty name in the next row.
    QTest::newRow("unset variable") << "E:"
                                    << "%kelda_no_such_variable%\\a.exe"
                                    << "%kelda_no_such_variable%\\a.exe";
    QTest::newRow("empty name") << "E:"
                                << "%%\\a.exe"
                                << "%%\\a.exe";
    // A list written on Windows, read where the drive is a mount point.
    QTest::newRow("windows path on a mount point") << "/media/usb"
                                                   << "%removedrive%\\Apps\\Tool\\tool.exe"
                                                   << "/media/usb/Apps/Tool/tool.exe";
    // Forward and back slashes may mix, and blanks pass through unchanged.
    QTest::newRow("mixed separators") << "/media/my usb"
                                      << "%removedrive%\\Apps/Tool\\a b.sh"
                                      << "/media/my usb/Apps/Tool/a b.sh";
    // With / as the drive no slash is doubled: / joined with \Apps\x.sh gives /Apps/x.sh.
    QTest::newRow("root mount point, backslash") << "/"
                                                 << "%removedrive%\\Apps\\x.sh"
                                                 << "/Apps/x.sh";
    QTest::newRow("root mount point, slash") << "/"
                                             << "%removedrive%/Apps/x.sh"
                                             << "/Apps/x.sh";
    // Separators change along the whole path, even past a reference that stays unexpanded.
    QTest::newRow("later reference stays, separators follow")
        << "/media/usb"
        << "%removedrive%\\a\\%removedrive%\\b"
        << "/media/usb/a/%removedrive%/b";
    // Without a leading reference the path is kept exactly, backslash included, even on a
    // mount-point drive.
    QTest::newRow("not led by the variable") << "/media/usb"
                                             << "/media/usb/a\\b.sh"
                                             << "/media/usb/a\\b.sh";
    QTest::newRow("other variable") << "/media/usb"
                                    << "%kelda_no_such_variable%\\a.exe"
                                    << "%kelda_no_such_variable%\\a.exe";
}

void TestEnvironment::expandPath() {
    QFETCH(QString, drive);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestSandbox sandbox;
    // expandPath takes the drive from the process environment, so setting it here is all the setup
    // needed.
    qputenv("removedrive", drive.toUtf8());

    QCOMPARE(DriveVariable().expandPath(path), expected);
}

void TestEnvironment::getVariableKeepsUnsetReferences() {
    TestSandbox sandbox;
    qputenv("removedrive", "E:");

    // Unlike expandPath, expandVariables replaces a set reference anywhere in the text; unset
    // references and a lone percent stay.
    QCOMPARE(DriveVariable().expandVariables("%kelda_no_such_variable%;%removedrive%;100%"),
             QString("%kelda_no_such_variable%;E:;100%"));
}

void TestEnvironment::getRemoveDriveRecordsExecutableDrive_data() {
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("drive");

    QTest::newRow("drive letter") << "E:\\Apps\\kelda.exe"
                                  << "E:";
    QTest::newRow("network share") << "\\\\server\\share\\Apps\\kelda.exe"
                                   << "\\\\server\\share";
    // An empty path stands for the sandbox's own executable: its drive is its mount point.
    QTest::newRow("posix mount point") << ""
                                       << "";
}

void TestEnvironment::getRemoveDriveRecordsExecutableDrive() {
    QFETCH(QString, exePath);
    QFETCH(QString, drive);
    TestSandbox sandbox;
    // The empty row is filled in here, since the sandbox's paths exist only once the sandbox does.
    if (exePath.isEmpty()) {
        exePath = sandbox.exePath();
        drive = driveOfFolder(sandbox.exeDir());
    }
    sandbox.platform.exePath = exePath.toStdString();

    // The first call finds removedrive unset, takes the executable's drive and sets it both in the
    // process and on the computer.
    QCOMPARE(DriveVariable().removeDrive(), drive);
    QCOMPARE(qEnvironmentVariable("removedrive"), drive);
    // An empty value matches any removedrive line, whichever drive it holds.
    QVERIFY(recordedOnComputer(sandbox, ""));

    // Recorded once: the second call finds the variable and writes nothing.
    sandbox.platform.deletePersistentVariable("removedrive");
    QVERIFY(sandbox.hostRecord().isEmpty());
    QCOMPARE(DriveVariable().removeDrive(), drive);
    // Still empty: with the variable already set, nothing is written again.
    QCOMPARE(sandbox.hostRecord(), QStringList());
}

void TestEnvironment::getRemoveDriveKeepsSetValue() {
    TestSandbox sandbox;
    sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
    qputenv("removedrive", "F:");

    // A value already in the process wins over the executable's drive E:, and nothing is recorded.
    QCOMPARE(DriveVariable().removeDrive(), QString("F:"));
    QCOMPARE(sandbox.hostRecord(), QStringList());
}

void TestEnvironment::setVariableRefusedLeavesProcessUnchanged_data() {
    QTest::addColumn<bool>("userScope");
    QTest::addColumn<bool>("configBlocked");
    // userScope true, with the config home put below a regular file.
    QTest::newRow("the user's store cannot be created") << true << true;
    // No machine-wide store exists that a portable program may write, even where the
    // user's could be written.
    QTest::newRow("the machine's") << false << false;
}

void TestEnvironment::setVariableRefusedLeavesProcessUnchanged() {
    QFETCH(bool, userScope);
    QFETCH(bool, configBlocked);
    TestSandbox sandbox;
    sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
    if (configBlocked)
        qputenv("XDG_CONFIG_HOME", (sandbox.writeFile("blocker") + "/config").toUtf8());
    const DriveVariable environment;

    QVERIFY(!environment.setVariable("removedrive", "E:", userScope));
    QVERIFY(!qEnvironmentVariableIsSet("removedrive"));
    QVERIFY(!QFile::exists(environmentFile(sandbox)));

    if (configBlocked) {
        // Recording failed, so every call takes the executable's drive again.
        QCOMPARE(environment.removeDrive(), QString("E:"));
        QVERIFY(!qEnvironmentVariableIsSet("removedrive"));
    }
}

// The line itself is checked too: the session's own reader of environment.d expands "$" and
// takes quotes and backslashes as the shell does, not as KELDA's reader might. The registry
// keeps the value as it is.
void TestEnvironment::persistentValueSurvivesRestart_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");

    QTest::newRow("drive letter") << "E:"
                                  << "removedrive=E:";
    // Blanks need the value in double quotes.
    QTest::newRow("mount point with blanks") << "/media/user/MY USB"
                                             << R"(removedrive="/media/user/MY USB")";
    // Inside the quotes, double quote, dollar, backquote and backslash each get a backslash; a
    // single quote needs none.
    QTest::newRow("shell characters") << R"(/media/a"b$c`d\e'f)"
                                      << R"(removedrive="/media/a\"b\$c\`d\\e'f")";
    // The dollar is escaped so that $USER stays text rather than being expanded by the session.
    QTest::newRow("a variable's name") << "/media/$USER/usb"
                                       << R"(removedrive="/media/\$USER/usb")";
    // A value starting with # is quoted too.
    QTest::newRow("leading hash") << "#drive"
                                  << R"(removedrive="#drive")";
    // Non-ASCII letters alone need no quotes; the file is read back as UTF-8.
    QTest::newRow("chinese") << "/media/移动盘"
                             << "removedrive=/media/移动盘";
}

void TestEnvironment::persistentValueSurvivesRestart() {
    QFETCH(QString, value);
    QFETCH(QString, line);
    TestSandbox sandbox;
    // true asks for the user's store; the process gets the value at once.
    QVERIFY(DriveVariable().setVariable("removedrive", value, true));
    QCOMPARE(qEnvironmentVariable("removedrive"), value);
#ifdef _WIN32
    // On Windows the host record holds the registry value, unquoted.
    QCOMPARE(sandbox.hostRecord(), QStringList("HKCU\\Environment\\removedrive=" + value));
#else
    // The file holds exactly one line, newline included.
    QCOMPARE(QString::fromUtf8(readAll(environmentFile(sandbox))), line + "\n");
#endif

    // Reads the stored value back into a fresh process environment.
    restartProcessEnvironment(sandbox.platform);

    QCOMPARE(qEnvironmentVariable("removedrive"), value);
}

void TestEnvironment::setVariableKeepsOtherLinesAndReplacesItsOwn() {
    TestSandbox sandbox;
    // A comment, another variable and an old removedrive line that is to be replaced.
    sandbox.writeFile("config/environment.d/kelda.conf", "# kept\nOTHER=1\nremovedrive=C:\n");
    const DriveVariable environment;

    QVERIFY(environment.setVariable("removedrive", "E:", true));
    QVERIFY(environment.setVariable("removedrive", "F:", true));

    // Two writes leave one removedrive line, in its old place with the last value, and the other
    // lines untouched.
    QCOMPARE(readAll(environmentFile(sandbox)), QByteArray("# kept\nOTHER=1\nremovedrive=F:\n"));
}

// The file is KELDA's own: only removedrive comes from it, and a value the process already
// has wins; nothing else reaches the programs KELDA starts.
void TestEnvironment::importTakesOnlyTheDriveVariable() {
    TestSandbox sandbox;
    sandbox.writeFile("config/environment.d/kelda.conf",
                      "removedrive=E:\n# KELDA_TEST_COMMENTED=1\nKELDA_TEST_QUOTED=\"a b\"\n"
                      "LD_PRELOAD=/tmp/x.so\n");
    // Cleared first so that a value inherited from the test's own environment cannot pass for an
    // imported one.
    qunsetenv("KELDA_TEST_QUOTED");
    qunsetenv("LD_PRELOAD");

    sandbox.platform.importPersistentEnvironment();
    QCOMPARE(qEnvironmentVariable("removedrive"), QString("E:"));
    QVERIFY(!qEnvironmentVariableIsSet("KELDA_TEST_QUOTED"));
    QVERIFY(!qEnvironmentVariableIsSet("LD_PRELOAD"));
    QVERIFY(!qEnvironmentVariableIsSet("KELDA_TEST_COMMENTED"));

    qputenv("removedrive", "F:");
    sandbox.platform.importPersistentEnvironment();
    QCOMPARE(qEnvironmentVariable("removedrive"), QString("F:"));
}

void TestEnvironment::recordRemoveDrive_data() {
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("written");

    // Columns: the value already in the process, the drive handed over, the value afterwards and
    // whether it reached the computer.
    QTest::newRow("another drive") << "F:"
                                   << "E:"
                                   << "E:" << true;
    QTest::newRow("same drive") << "E:"
                                << "E:"
                                << "E:" << false;
    // The comparison here is exact: e: and E: differ, so E: is written.
    QTest::newRow("other letter case") << "e:"
                                       << "E:"
                                       << "E:" << true;
    // An empty drive is ignored: F: stays and nothing is written.
    QTest::newRow("empty keeps the value") << "F:"
                                           << ""
                                           << "F:" << false;
    QTest::newRow("mount point") << "/"
                                 << "/media/usb"
                                 << "/media/usb" << true;
}

void TestEnvironment::recordRemoveDrive() {
    QFETCH(QString, recorded);
    QFETCH(QString, drive);
    QFETCH(QString, after);
    QFETCH(bool, written);
    TestSandbox sandbox;
    qputenv("removedrive", recorded.toUtf8());

    DriveVariable().recordRemoveDrive(drive);

    QCOMPARE(qEnvironmentVariable("removedrive"), after);
    // Checked against the value afterwards, so an unwritten row must leave no matching removedrive
    // line.
    QCOMPARE(recordedOnComputer(sandbox, after), written);
}

void TestEnvironment::driveDisplayName_data() {
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("name");

    // A letter drive shows without its colon; a mount point shows whole, root included.
    QTest::newRow("letter") << "E:"
                            << "E";
    // A share shows as a single backslash.
    QTest::newRow("share") << "\\\\server\\share"
                           << "\\";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("mount point") << "/media/user/MY USB"
                                 << "/media/user/MY USB";
    QTest::newRow("root") << "/"
                          << "/";
}

void TestEnvironment::driveDisplayName() {
    QFETCH(QString, drive);
    QFETCH(QString, name);
    // The :: reaches the free function rather than the test slot of the same name.
    QCOMPARE(::driveDisplayName(drive), name);
}

QTEST_GUILESS_MAIN(TestEnvironment)
#include "test_environment.moc"
