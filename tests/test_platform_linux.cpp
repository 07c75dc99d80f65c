/*
 * Tests the Linux platform layer: drive and mount-point parsing, settings and autostart files
 * under the config home, folder protection, hidden entries, and the single-instance lock and
 * signal socket. Each test builds a TestSandbox and redirects HOME, XDG_CONFIG_HOME or
 * XDG_RUNTIME_DIR into it, so no real user files are touched. Some lock tests need a live instance
 * in another process. For those, main re-runs this same binary with KELDA_TEST_LOCK_HOLDER set,
 * and that copy takes the lock instead of running the tests. Environment changes are process-wide,
 * so tests that set XDG_RUNTIME_DIR unset it before returning.
 */
#include "FileTools.h"
#include "InstanceLockLinux.h"
#include "KeldaError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStorageInfo>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Set only in the environment LockHolder gives the child process; main checks it to choose holder
// mode over the test run.
const char* const LockHolderVariable = "KELDA_TEST_LOCK_HOLDER";

// Returns an empty array both for an empty file and for one that cannot be opened, so callers
// cannot tell the two apart.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What another local program could send to the socket of the running instance.
bool sendDatagram(const QString& path, const QByteArray& bytes) {
    // Zero-initialised, so the name copied below keeps a terminating zero: the size check leaves
    // at least one byte of sun_path unused.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // A name that fills sun_path, 108 bytes on Linux, is refused rather than cut short.
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // Counts as sent only when every byte went out in one datagram; a failed socket gives -1 here
    // and therefore false.
    const bool sent =
        ::sendto(fd, bytes.constData(), bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address) == bytes.size();
    ::close(fd);
    return sent;
}

// A private runtime folder, so the lock never meets the real program's.
QString useRuntimeFolder(const TestSandbox& sandbox) {
    // Kept under the sandbox root so it disappears with the sandbox.
    const QString runtime = sandbox.root() + "/run";
    QDir().mkpath(runtime);
    // Owner-only access (0700), as a session runtime folder has.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    return runtime;
}

// A lock file as QLockFile writes it: process id, application, host.
void writeLockOf(const QString& lockPath, qint64 pid, const QByteArray& program,
                 const QByteArray& host = QByteArray()) {
    QFile file(lockPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // For example, pid 1234, program "kelda" and no host give "1234\nkelda\n\n".
    file.write(QByteArray::number(pid) + "\n" + program + "\n" + host + "\n");
}

// The process id of a program that has ended.
qint64 endedProcessId() {
    QProcess ended;
    ended.start("true");
    ended.waitForFinished();
    // When the finished process no longer reports an id, the fixed fallback number is returned
    // instead.
    return ended.processId() ? ended.processId() : 999999;
}

// A real instance in a process of its own: the test binary started again in holder mode.
// It takes the lock, starts a long-running program of its own (which must not inherit the
// lock), reports that program's id and "held", and waits to be killed.
int runLockHolder() {
    LinuxPlatform platform;
    // Exit code 2 tells the parent the lock was already taken, but the parent only reads stdout.
    if (!platform.acquireSingleInstance("KELDA"))
        return 2;
    qint64 launched = 0;
    // The detached sleep's id is reported so that LockHolder can kill it. Otherwise it would
    // outlive the test.
    QProcess::startDetached("sleep", {"60"}, QString(), &launched);
    // waitUntilHeld parses this line: the first word is the id, and "held" marks that the lock is
    // taken.
    std::printf("%lld held\n", static_cast<long long>(launched));
    // Stdout is a pipe here, so it is fully buffered; without the flush the parent would wait for
    // nothing.
    std::fflush(stdout);
    ::pause();
    return 0;
}

// Owns the child process that holds the lock, and the program that child started. The destructor
// ends both.
class LockHolder {
public:
    // Starts this test binary again with the holder variable set, and with the same runtime folder
    // so both sides use one lock path.
    explicit LockHolder(const QString& runtime) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(LockHolderVariable, "1");
        environment.insert("XDG_RUNTIME_DIR", runtime);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    // Kills the holder first, then the detached sleep it launched. That sleep was started outside
    // m_process, so killing the holder does not end it.
    ~LockHolder() {
        kill();
        if (m_launched > 0)
            ::kill(pid_t(m_launched), SIGKILL);
    }
    // Copying is deleted because two owners would kill the same processes twice.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Reads output until "held" appears or 20 seconds pass with no new output. For "4321 held\n",
    // m_launched becomes 4321. With no output, toLongLong gives 0 and the destructor skips the
    // extra kill.
    bool waitUntilHeld() {
        while (!m_output.contains("held") && m_process.waitForReadyRead(20000))
            m_output += m_process.readAllStandardOutput();
        m_launched = m_output.split(' ').first().toLongLong();
        return m_output.contains("held");
    }
    // Ends the instance the hard way: it leaves its lock file behind.
    void kill() {
        // SIGKILL gives the holder no chance to run its cleanup, so the lock file stays on disk;
        // only the kernel drops its lock.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_output;
    qint64 m_launched = 0;
};

// Whether a lock on the file now at `path` is held by an open file other than a fresh one.
bool fileAtPathIsLocked(const QString& path) {
    // A fresh descriptor is a new open file description. flock locks belong to descriptions, so
    // this conflicts even with a lock held in this same process.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A missing path counts as not locked.
    if (descriptor < 0)
        return false;
    // Only EWOULDBLOCK means another holder; other flock errors also give false. If the probe
    // itself gets the lock, closing the descriptor releases it.
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return locked;
}

QString pathInSandbox(const TestSandbox& sandbox, QString path) {
    // Placeholder rows in the data tables become real paths under the sandbox root.
    return path.replace("<sandbox>", sandbox.root());
}

} // namespace

// Each private slot is a Qt test case; a slot ending in _data supplies the rows its namesake runs
// once per row.
class TestPlatformLinux : public QObject {
    Q_OBJECT

private slots:
    void drivePart_data();
    void drivePart();
    void drivePartOfMountedVolume();
    void pathBeginsWithDrive_data();
    void pathBeginsWithDrive();
    void logicalDrivesListsMountPoints();
    void settingsRoundTrip();
    void nonTextSettingReadsEmpty();
    void unwritableConfigHomeRefusesWrites();
    void runAtStartEntry_data();
    void runAtStartEntry();
    void runAtStartEntryNamesTheFolderIcon();
    void runAtStartPresenceFollowsFile();
    void singleInstanceHeldForTheRun();
    void lockFileReplacedMeanwhileIsLeftAtExit();
    void lockFileSwappedWhileTakingIsNeverTheOneHeld_data();
    void lockFileSwappedWhileTakingIsNeverTheOneHeld();
    void singleInstanceTakesOverWhatNoLiveInstanceHolds_data();
    void singleInstanceTakesOverWhatNoLiveInstanceHolds();
    void singleInstanceRespectsLiveInstanceAndTakesOverKilledOne();
    void secondStartSignalsTheRunningInstance();
    void signalListenerReplacesLeftoverSocket();
    void hiddenAndReadOnlyEntries();
    void folderProtection_data();
    void folderProtection();
};

// Windows-style paths give their drive letter or \\server\share part, as written. Relative and
// single-backslash paths give nothing. POSIX paths give the mount root that holds them.
void TestPlatformLinux::drivePart_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("drive letter") << "E:\\Apps\\kelda.exe"
                                  << "E:";
    QTest::newRow("drive without folder") << "C:edit.exe"
                                          << "C:";
    QTest::newRow("drive alone") << "e:"
                                 << "e:";
    QTest::newRow("network path") << "\\\\server\\share\\Apps\\kelda.exe"
                                  << "\\\\server\\share";
    QTest::newRow("network share alone") << "\\\\server\\share"
                                         << "\\\\server\\share";
    QTest::newRow("network server alone") << "\\\\server"
                                          << "\\\\server";
    QTest::newRow("relative") << "Apps/kelda"
                              << "";
    QTest::newRow("single backslash") << "\\Apps\\kelda.exe"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("existing posix path") << "<sandbox>/app/kelda"
                                         << "<mount>";
    // The path does not exist, but the expected answer is still the sandbox's mount root, found
    // from the nearest existing parent.
    QTest::newRow("missing posix path") << "<sandbox>/no/such/folder/kelda"
                                        << "<mount>";
}

void TestPlatformLinux::drivePart() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestSandbox sandbox;
    // <mount> is resolved at run time because the sandbox's mount root depends on the machine, for
    // example "/" or "/tmp".
    expected.replace("<mount>", QStorageInfo(sandbox.root()).rootPath());

    QCOMPARE(QString::fromStdString(
                 sandbox.platform.drivePart(pathInSandbox(sandbox, path).toStdString())),
             expected);
}

void TestPlatformLinux::drivePartOfMountedVolume() {
    TestSandbox sandbox;
    const QString mountPoint = sandbox.root() + "/usb";
    // Declared outside the block so the results survive after the tmpfs is unmounted at the end of
    // the block.
    std::string drive, missingDrive;
    {
        const TestMount usb = TestMount::tmpfs(mountPoint);
        // Mounting may need privileges the test run lacks, so the test is skipped rather than
        // failed.
        if (!usb.isMounted())
            QSKIP(qPrintable(usb.refusal()));
        sandbox.writeFile("usb/Apps/kelda");
        drive = sandbox.platform.drivePart((mountPoint + "/Apps/kelda").toStdString());
        // A path below the mount that does not exist still resolves to the mount point, not to the
        // mount holding the sandbox.
        missingDrive = sandbox.platform.drivePart((mountPoint + "/Apps/none/x").toStdString());
    }

    QCOMPARE(QString::fromStdString(drive), mountPoint);
    QCOMPARE(QString::fromStdString(missingDrive), mountPoint);
}

// Drive letters and shares compare without regard to case. Mount-point paths compare
// case-sensitively and must match whole components, so /media/usb does not hold /media/usb2.
void TestPlatformLinux::pathBeginsWithDrive_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<bool>("begins");

    QTest::newRow("letter, other case") << "e:\\Tools\\Run.exe"
                                        << "E:" << true;
    QTest::newRow("letter, path is the drive") << "E:"
                                               << "e:" << true;
    QTest::newRow("other letter") << "F:\\Tools\\Run.exe"
                                  << "E:" << false;
    QTest::newRow("shorter than drive") << "E"
                                        << "E:" << false;
    QTest::newRow("empty drive") << "/media/usb/a"
                                 << "" << false;
    QTest::newRow("mount point") << "/media/usb/Apps/a"
                                 << "/media/usb" << true;
    QTest::newRow("mount point itself") << "/media/usb"
                                        << "/media/usb" << true;
    QTest::newRow("sibling with same start") << "/media/usb2/a"
                                             << "/media/usb" << false;
    QTest::newRow("mount point case matters") << "/Media/usb/a"
                                              << "/media/usb" << false;
    QTest::newRow("root holds every absolute path") << "/media/usb/a"
                                                    << "/" << true;
    QTest::newRow("root does not hold relative") << "media/usb"
                                                 << "/" << false;
    QTest::newRow("share, other case") << "\\\\SERVER\\share\\a.exe"
                                       << "\\\\server\\share" << true;
    QTest::newRow("longer share name") << "\\\\server\\shares\\a.exe"
                                       << "\\\\server\\share" << false;
}

void TestPlatformLinux::pathBeginsWithDrive() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(bool, begins);
    // A default LinuxPlatform is enough, since no sandbox files are read.
    QCOMPARE(LinuxPlatform().pathBeginsWithDrive(path.toStdString(), drive.toStdString()), begins);
}

void TestPlatformLinux::logicalDrivesListsMountPoints() {
    const std::vector<std::string> drives = LinuxPlatform().logicalDrives();
    // "/" must be among the drives, and every entry must be a folder that exists.
    QVERIFY(std::find(drives.begin(), drives.end(), "/") != drives.end());
    for (const std::string& drive : drives)
        QVERIFY2(QDir(QString::fromStdString(drive)).exists(), drive.c_str());
}

void TestPlatformLinux::settingsRoundTrip() {
    TestSandbox sandbox;
    // A key never written reads as an empty string, not as an error.
    QCOMPARE(sandbox.platform.readSetting("min"), std::string());

    sandbox.platform.writeSetting("min", "1");
    // The second write must replace the first, not add to it.
    sandbox.platform.writeSetting("min", "0");

    QCOMPARE(sandbox.platform.readSetting("min"), std::string("0"));
    // Settings live in kelda/kelda.ini under the sandbox config home.
    QVERIFY(QFile::exists(sandbox.configHome() + "/kelda/kelda.ini"));
}

void TestPlatformLinux::nonTextSettingReadsEmpty() {
    TestSandbox sandbox;
    {
        // The inner block ends QSettings' life, which writes the file to disk before the platform
        // reads it.
        QSettings settings(sandbox.configHome() + "/kelda/kelda.ini", QSettings::IniFormat);
        // The key path shows the group the platform stores settings under; a list value must read
        // back as empty.
        settings.setValue("SOFTWARE/kelda/min", QStringList{"1", "2"});
    }
    QCOMPARE(sandbox.platform.readSetting("min"), std::string());
}

void TestPlatformLinux::unwritableConfigHomeRefusesWrites() {
    TestSandbox sandbox;
    // A regular file used as a parent folder, so nothing below it can be created.
    const QString blocker = sandbox.writeFile("blocker");
    qputenv("XDG_CONFIG_HOME", (blocker + "/config").toUtf8());

    try {
        sandbox.platform.writeSetting("min", "1");
        QFAIL("writing the setting did not fail");
    } catch (const KeldaError& error) {
        // The message names the key that failed.
        QCOMPARE(QString::fromUtf8(error.what()), QString("Failed to set data for 'min'"));
    }
    try {
        sandbox.platform.writeRunAtStart(sandbox.exePath().toStdString());
        QFAIL("writing the autostart entry did not fail");
    } catch (const KeldaError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString("Failed to set data for 'kelda'"));
    }
    // Unlike the two writes above, this call reports failure through its return value rather than
    // by throwing.
    QVERIFY(!sandbox.platform.writePersistentVariable("removedrive", "E:", true));
    QCOMPARE(sandbox.platform.readSetting("min"), std::string());
    QVERIFY(!sandbox.platform.runAtStartPresent());
    // Deleting an autostart entry that cannot exist must not throw.
    sandbox.platform.deleteRunAtStart();
}

// Exec follows the desktop-entry quoting rules. Paths with blanks or special characters are put in
// double quotes, % is doubled, and $ and " get a backslash; every backslash is then doubled again
// as string escaping. TryExec gets only that second doubling. For a\b the file holds four
// backslashes in Exec and two in TryExec.
void TestPlatformLinux::runAtStartEntry_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("tryExec");

    QTest::newRow("plain") << "/opt/kelda/kelda"
                           << "/opt/kelda/kelda"
                           << "/opt/kelda/kelda";
    QTest::newRow("blank") << "/media/my usb/kelda"
                           << "\"/media/my usb/kelda\""
                           << "/media/my usb/kelda";
    QTest::newRow("percent") << "/media/100%/kelda"
                             << "/media/100%%/kelda"
                             << "/media/100%/kelda";
    QTest::newRow("dollar and quote") << "/media/a$b\"c/kelda"
                                      << "\"/media/a\\\\$b\\\\\"c/kelda\""
                                      << "/media/a$b\"c/kelda";
    QTest::newRow("backslash") << "/media/a\\b/kelda"
                               << "\"/media/a\\\\\\\\b/kelda\""
                               << "/media/a\\\\b/kelda";
}

void TestPlatformLinux::runAtStartEntry() {
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QFETCH(QString, tryExec);
    TestSandbox sandbox;

    sandbox.platform.writeRunAtStart(executable.toStdString());

    const QString entry =
        QString::fromUtf8(readAll(sandbox.configHome() + "/autostart/kelda.desktop"));
    // The whole file is compared, so key order and the trailing newline matter. With no icon
    // beside the program, Icon is the generic applications-other.
    QCOMPARE(entry, "[Desktop Entry]\nType=Application\nName=KELDA\nComment=便携快速启动管理器\n"
                    "Exec=" +
                        exec + "\nTryExec=" + tryExec + "\nIcon=applications-other\n");
}

// The portable folder's icon beside the program names itself; the entry stays valid when
// the drive is away, since TryExec makes the session skip it.
void TestPlatformLinux::runAtStartEntryNamesTheFolderIcon() {
    TestSandbox sandbox;
    // The icon must sit in the same folder as the program that exePath names.
    const QString icon = sandbox.writeFile("app/kelda.svg");

    sandbox.platform.writeRunAtStart(sandbox.exePath().toStdString());

    const QByteArray entry = readAll(sandbox.configHome() + "/autostart/kelda.desktop");
    QVERIFY2(entry.contains("\nIcon=" + icon.toUtf8() + "\n"), entry);
    QVERIFY2(entry.contains("\nTryExec=" + sandbox.exePath().toUtf8() + "\n"), entry);
}

void TestPlatformLinux::runAtStartPresenceFollowsFile() {
    TestSandbox sandbox;
    QVERIFY(!sandbox.platform.runAtStartPresent());
    // Deleting an entry that does not exist must not throw.
    sandbox.platform.deleteRunAtStart();

    sandbox.platform.writeRunAtStart("/old/place/kelda");
    // Rewriting replaces the file, so only the new path remains in Exec.
    sandbox.platform.writeRunAtStart("/new/place/kelda");
    QVERIFY(sandbox.platform.runAtStartPresent());
    QVERIFY(readAll(sandbox.configHome() + "/autostart/kelda.desktop")
                .contains("\nExec=/new/place/kelda\n"));

    sandbox.platform.deleteRunAtStart();
    QVERIFY(!sandbox.platform.runAtStartPresent());
}

// At exit the lock file is removed only while it is still the one locked: a file that took its
// place meanwhile (another start's, after ours was removed) stays.
void TestPlatformLinux::lockFileReplacedMeanwhileIsLeftAtExit() {
    TestSandbox sandbox;
    const QString path = sandbox.root() + "/KELDA.lock";
    std::unique_ptr<InstanceLock> lock;
    // InstanceLock::acquire reports through its Outcome, and on success fills the unique_ptr;
    // resetting that pointer releases the lock.
    QCOMPARE(InstanceLock::acquire(path.toStdString(), lock), InstanceLock::Outcome::Acquired);
    // Removing the locked file leaves our lock on an inode that no longer has this path.
    QVERIFY(QFile::remove(path));
    sandbox.writeFile("KELDA.lock", "another start's");
    // Releasing must not delete the stranger's file, which took the path while ours was gone.
    lock.reset();
    QCOMPARE(readAll(path), QByteArray("another start's"));

    // That replacement file is not locked by anyone, so it is taken over, and a normal release
    // then removes it.
    QCOMPARE(InstanceLock::acquire(path.toStdString(), lock), InstanceLock::Outcome::Acquired);
    lock.reset();
    QVERIFY(!QFile::exists(path));
}

void TestPlatformLinux::lockFileSwappedWhileTakingIsNeverTheOneHeld_data() {
    QTest::addColumn<QString>("swap");
    QTest::addColumn<int>("swaps");
    QTest::addColumn<bool>("acquired");
    // swaps caps how many times the hook changes the file. With 1000, it changes the file on every
    // call acquire makes, and the test expects refusal.
    QTest::newRow("removed once") << "remove" << 1 << true;
    QTest::newRow("re-created once") << "re-create" << 1 << true;
    QTest::newRow("re-created five times") << "re-create" << 5 << true;
    QTest::newRow("re-created every time") << "re-create" << 1000 << false;
}

// Another start may remove or re-create the lock file between our lock and our look at the
// path: the lock taken is then on a file no one finds any more. It is given up and the file
// now at the path is tried; a path that never holds still is refused, never reported held.
void TestPlatformLinux::lockFileSwappedWhileTakingIsNeverTheOneHeld() {
    QFETCH(QString, swap);
    QFETCH(int, swaps);
    QFETCH(bool, acquired);
    TestSandbox sandbox;
    const QString path = sandbox.root() + "/KELDA.lock";
    int swapped = 0;
    // Passed to acquire as its hook. It removes the path, then writes a stranger's file unless the
    // row only removes, and stops acting once swaps is reached.
    const auto swapLockFile = [&] {
        if (swapped == swaps)
            return;
        ++swapped;
        QVERIFY(QFile::remove(path));
        if (swap == "re-create")
            sandbox.writeFile("KELDA.lock", "another start's");
    };
    std::unique_ptr<InstanceLock> lock;

    const InstanceLock::Outcome outcome =
        InstanceLock::acquire(path.toStdString(), lock, swapLockFile);

    // Proves the hook was called, so every row exercised the swap.
    QVERIFY(swapped > 0);
    QCOMPARE(outcome,
             acquired ? InstanceLock::Outcome::Acquired : InstanceLock::Outcome::Unavailable);
    QCOMPARE(bool(lock), acquired);
    // On success the file now at the path is the one locked. On refusal the stranger's file is
    // left unlocked and untouched.
    QCOMPARE(fileAtPathIsLocked(path), acquired);
    if (acquired) {
        // A taken lock writes "<pid>\nKELDA\n" first, the QLockFile layout.
        QVERIFY(readAll(path).startsWith(QByteArray::number(::getpid()) + "\nKELDA\n"));
        lock.reset();
        QVERIFY(!QFile::exists(path));
    } else {
        QCOMPARE(readAll(path), QByteArray("another start's"));
    }
}

void TestPlatformLinux::singleInstanceHeldForTheRun() {
    TestSandbox sandbox;
    const QString runtime = useRuntimeFolder(sandbox);
    {
        LinuxPlatform first;
        // The first call creates the lock file in the runtime folder.
        QVERIFY(first.acquireSingleInstance("KELDA"));
        QVERIFY(QFile::exists(runtime + "/KELDA.lock"));
        // Asking again on the same object succeeds. A separate LinuxPlatform in this same process
        // is refused, because the lock is per open file and not per process.
        QVERIFY(first.acquireSingleInstance("KELDA"));
        QVERIFY(!LinuxPlatform().acquireSingleInstance("KELDA"));
    }
    // Destroying the holder removes its lock file, so the next start finds a free path.
    QVERIFY(!QFile::exists(runtime + "/KELDA.lock"));
    QVERIFY(LinuxPlatform().acquireSingleInstance("KELDA"));
    // XDG_RUNTIME_DIR is process-wide and would leak into later tests.
    qunsetenv("XDG_RUNTIME_DIR");
}

// Each row leaves a lock path that no live instance holds, and each must be taken over. The rows
// cover stale text, foreign owners, and non-files at the path.
void TestPlatformLinux::singleInstanceTakesOverWhatNoLiveInstanceHolds_data() {
    QTest::addColumn<QString>("leftover");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("unreadable text") << "garbage";
    QTest::newRow("written on another host by a live process") << "other host";
    QTest::newRow("naming a live process that is no KELDA") << "live stranger";
    QTest::newRow("naming a process that has ended") << "ended";
    QTest::newRow("unreadable: a folder in its place") << "folder";
    QTest::newRow("unreadable: a link to nowhere") << "dangling link";
    QTest::newRow("unreadable: a FIFO in its place") << "fifo";
}

void TestPlatformLinux::singleInstanceTakesOverWhatNoLiveInstanceHolds() {
    QFETCH(QString, leftover);
    TestSandbox sandbox;
    const QString lockPath = useRuntimeFolder(sandbox) + "/KELDA.lock";
    QProcess stranger;
    if (leftover == "empty") {
        sandbox.writeFile("run/KELDA.lock", QByteArray());
    } else if (leftover == "garbage") {
        sandbox.writeFile("run/KELDA.lock", QByteArray("\xff\x00\x13 no lock \n\n\n\n", 16));
    } else if (leftover == "other host") {
        // The parent process is alive but the host differs, so the live-process check must not
        // apply.
        writeLockOf(lockPath, ::getppid(), "kelda", "another-host.example");
    } else if (leftover == "live stranger") {
        stranger.start("sleep", {"30"});
        QVERIFY(stranger.waitForStarted());
        // The named process is alive but is not a kelda program.
        writeLockOf(lockPath, stranger.processId(), "sleep");
    } else if (leftover == "ended") {
        writeLockOf(lockPath, endedProcessId(), "kelda");
    } else if (leftover == "folder") {
        QVERIFY(QDir().mkpath(lockPath));
    } else if (leftover == "dangling link") {
        // A symlink to a target that does not exist.
        QVERIFY(QFile::link(sandbox.root() + "/gone", lockPath));
    } else if (leftover == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
    }

    {
        LinuxPlatform successor;
        QVERIFY(successor.acquireSingleInstance("KELDA"));
        // The takeover must leave a regular file, not a folder, FIFO, or symlink, at the path.
        QVERIFY(QFileInfo(lockPath).isFile() && !QFileInfo(lockPath).isSymLink());
        QVERIFY(readAll(lockPath).startsWith(
            QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
        // The new lock is real: another start in this process is refused.
        QVERIFY(!LinuxPlatform().acquireSingleInstance("KELDA"));
    }
    // The dangling link was replaced, not written through; its target was never created.
    QVERIFY(!QFileInfo::exists(sandbox.root() + "/gone"));
    stranger.kill();
    stranger.waitForFinished();
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPlatformLinux::singleInstanceRespectsLiveInstanceAndTakesOverKilledOne() {
    TestSandbox sandbox;
    const QString runtime = useRuntimeFolder(sandbox);
    LockHolder holder(runtime);
    // The holder runs in its own process, so this checks the lock across processes.
    QVERIFY(holder.waitUntilHeld());

    // A live holder's lock is respected.
    QVERIFY(!LinuxPlatform().acquireSingleInstance("KELDA"));

    // Killed, it leaves its lock file; the program it started lives on.
    holder.kill();
    QVERIFY(QFile::exists(runtime + "/KELDA.lock"));
    LinuxPlatform successor;
    // This succeeds only if the sleep the holder launched did not inherit the locked descriptor;
    // an inherited copy would keep the flock alive.
    QVERIFY(successor.acquireSingleInstance("KELDA"));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPlatformLinux::secondStartSignalsTheRunningInstance() {
    TestSandbox sandbox;
    const QString runtime = useRuntimeFolder(sandbox);
    // With no listener running, signalling fails.
    QVERIFY(!LinuxPlatform().signalRunningInstance("KELDA"));
    int shown = 0;
    {
        LinuxPlatform first;
        QVERIFY(first.acquireSingleInstance("KELDA"));
        // The callback runs from the event loop, which is why the checks below use QTRY_COMPARE;
        // it spins events until the value matches or a timeout passes.
        QVERIFY(first.listenForSignals("KELDA", [&shown] { ++shown; }));
        QVERIFY(QFileInfo(runtime + "/KELDA.socket").exists());

        LinuxPlatform second;
        // A start that loses the lock signals the running instance instead.
        QVERIFY(!second.acquireSingleInstance("KELDA"));
        QVERIFY(second.signalRunningInstance("KELDA"));
        QTRY_COMPARE(shown, 1);
        // Each later start counts; anything else arriving there shows nothing.
        QVERIFY(sendDatagram(runtime + "/KELDA.socket", "hello"));
        // Datagrams with other contents must not trigger the callback.
        QVERIFY(sendDatagram(runtime + "/KELDA.socket", "show me"));
        QVERIFY(LinuxPlatform().signalRunningInstance("KELDA"));
        QTRY_COMPARE(shown, 2);
        // A short wait confirms no late delivery raises the count above 2.
        QTest::qWait(100);
        QCOMPARE(shown, 2);
        // The socket must not be readable or writable by group or others.
        QCOMPARE(QFileInfo(runtime + "/KELDA.socket").permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
    // Destroying the listener removes its socket file, so signalling fails again.
    QVERIFY(!QFileInfo::exists(runtime + "/KELDA.socket"));
    QVERIFY(!LinuxPlatform().signalRunningInstance("KELDA"));
    qunsetenv("XDG_RUNTIME_DIR");
}

// A socket file left by an instance that died is taken over by the next one.
void TestPlatformLinux::signalListenerReplacesLeftoverSocket() {
    TestSandbox sandbox;
    const QString runtime = useRuntimeFolder(sandbox);
    // An empty regular file sits at the socket path, as if left behind.
    QFile leftover(runtime + "/KELDA.socket");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    int shown = 0;
    LinuxPlatform running;
    QVERIFY(running.acquireSingleInstance("KELDA"));
    // Listening must replace that file with a working socket.
    QVERIFY(running.listenForSignals("KELDA", [&shown] { ++shown; }));
    QVERIFY(LinuxPlatform().signalRunningInstance("KELDA"));
    QTRY_COMPARE(shown, 1);
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPlatformLinux::hiddenAndReadOnlyEntries() {
    TestSandbox sandbox;
    const QString tree = sandbox.root() + "/tree";
    const QString locked = sandbox.writeFile("tree/locked.txt");
    // The owner may read but not write; write for group and others does not count.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteGroup | QFile::WriteOther);
    const QString writable = sandbox.writeFile("tree/.hidden");
    sandbox.writeFile("tree/folder/plain.txt");
    // The folder lacks owner write permission, yet it is still expected to be deleted.
    QFile::setPermissions(tree + "/folder", QFile::ReadOwner | QFile::ExeOwner);
    // A link to the locked file; deleting the link must not touch its target.
    QFile::link(locked, tree + "/link");
    LinuxPlatform platform;

    QVERIFY(platform.isHiddenEntry(writable.toStdString()));
    // Hidden is decided by the leading dot, even when the path ends in a separator.
    QVERIFY(platform.isHiddenEntry((sandbox.root() + "/.config/").toStdString()));
    QVERIFY(!platform.isHiddenEntry(locked.toStdString()));
    // Only the file without the owner's write permission resists: not a link to it, not a
    // folder without that permission, not a hidden file.
    QVERIFY(!platform.deleteFolderTree(tree.toStdString()));
    QCOMPARE(
        QDir(tree).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList("locked.txt"));
}

// Lets QTest data columns hold FolderProtection values.
Q_DECLARE_METATYPE(FolderProtection)

void TestPlatformLinux::folderProtection_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<FolderProtection>("expected");
    // Keeps each row to a single line; the <sandbox> and <home> placeholders are resolved in the
    // test itself.
    const auto row = [](const char* name, const char* folder, FolderProtection expected) {
        QTest::newRow(name) << QString::fromUtf8(folder) << expected;
    };
    using P = FolderProtection;
    row("the root", "/", P::DriveRoot);
    // A link to / is resolved, so it counts as the root.
    row("the root through a link", "<sandbox>/to-root/", P::DriveRoot);
    row("a mount point", "<sandbox>/usb/", P::DriveRoot);
    row("/usr", "/usr/", P::SystemFolder);
    row("/bin, a link on merged systems", "/bin/", P::SystemFolder);
    row("/etc without closing separator", "/etc", P::SystemFolder);
    row("inside /usr", "/usr/share/doc/", P::SystemFolder);
    row("/opt", "/opt/", P::SystemFolder);
    row("/tmp", "/tmp/", P::SystemFolder);
    // The folders that hold other people's folders and drives.
    row("/home", "/home/", P::SystemFolder);
    row("/media", "/media", P::SystemFolder);
    row("/mnt", "/mnt/", P::SystemFolder);
    row("/root", "/root/", P::SystemFolder);
    row("/srv", "/srv", P::SystemFolder);
    row("the home folder", "<home>/", P::UserFolder);
    row("desktop", "<home>/Desktop/", P::UserFolder);
    row("documents", "<home>/Documents/", P::UserFolder);
    row("downloads", "<home>/Downloads", P::UserFolder);
    // A folder that holds the home folder is protected as a user folder.
    row("a folder holding the home folder", "<sandbox>/", P::UserFolder);
    row("the executable's folder", "<sandbox>/app/", P::ProgramFolder);
    row("the data folder", "<sandbox>/app/data/", P::ProgramFolder);
    // ".." is resolved, so this path means the executable's own folder.
    row("through \"..\"", "<sandbox>/app/tools/../", P::ProgramFolder);
    row("a program in the executable's folder", "<sandbox>/app/tools/", P::None);
    row("a program in the documents", "<home>/Documents/Tool/", P::None);
    row("a program in the home folder", "<home>/Apps/Tool/", P::None);
    row("a program on a drive", "<sandbox>/usb/Apps/Tool/", P::None);
    // Only the real system paths count; a folder named like /opt does not.
    row("a program under /opt", "<sandbox>/opt-like/Tool/", P::None);
    row("a missing folder", "<sandbox>/missing/", P::None);
    row("no folder", "", P::None);
}

void TestPlatformLinux::folderProtection() {
    QFETCH(QString, folder);
    QFETCH(FolderProtection, expected);
    TestSandbox sandbox;
    const QByteArray savedHome = qgetenv("HOME");
    // The scope guard restores HOME when the test ends, including on failure or skip.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
    const QString home = sandbox.root() + "/home";
    qputenv("HOME", QFile::encodeName(home));
    for (const char* made : {"home/Desktop/", "home/Documents/Tool/", "home/Downloads/",
                             "home/Apps/Tool/", "app/data/", "app/tools/", "opt-like/Tool/"})
        QVERIFY(QDir().mkpath(sandbox.root() + "/" + made));
    QVERIFY(QFile::link("/", sandbox.root() + "/to-root"));
    std::optional<TestMount> usb;
    // A mount is made only for rows that need one, so other rows still run where mounting is
    // refused.
    if (folder.contains("<sandbox>/usb")) {
        usb.emplace(TestMount::tmpfs(sandbox.root() + "/usb"));
        if (!usb->isMounted())
            QSKIP(qPrintable(usb->refusal()));
        QVERIFY(QDir().mkpath(sandbox.root() + "/usb/Apps/Tool"));
    }
    // <sandbox> is replaced first, so <home> is replaced with a path under the same root.
    folder.replace("<sandbox>", sandbox.root()).replace("<home>", home);

    QCOMPARE(sandbox.platform.folderProtection(folder.toStdString()), expected);
    // folderKeptReason gives a message exactly when the folder is protected in some way.
    QCOMPARE(folderKeptReason(folder).isEmpty(), expected == FolderProtection::None);
}

int main(int argc, char** argv) {
    // The application object must exist before holder mode, which uses QProcess and
    // QCoreApplication.
    QCoreApplication application(argc, argv);
    // In holder mode this process only takes the lock and waits to be killed; it runs no tests.
    if (qEnvironmentVariableIsSet(LockHolderVariable))
        return runLockHolder();
    TestPlatformLinux test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_platform_linux.moc"
