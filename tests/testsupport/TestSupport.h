#pragma once

#include "DriveVariable.h"
#include "ShortcutStore.h"
#include "SystemPlatform.h"

#include <QMap>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The real platform with the executable's path and the drive list replaceable.
class TestPlatform : public SystemPlatform {
public:
    std::string exePath;
    std::optional<std::vector<std::string>> drives;

    std::string executablePath() const override {
        return exePath.empty() ? SystemPlatform::executablePath() : exePath;
    }
    std::vector<std::string> logicalDrives() const override {
        return drives ? *drives : SystemPlatform::logicalDrives();
    }
};

// The real platform, except that the shell's "open" is only recorded: the tests must not
// bring up a file manager.
class RecordingPlatform : public TestPlatform {
public:
    struct ShellCall {
        std::string file;
        std::string parameters;
        std::string workingFolder;
        ShowCommand show;
    };
    std::vector<ShellCall> calls;

    void shellOpen(const std::string& file, const std::string& parameters,
                   const std::string& workingFolder, ShowCommand show) override {
        calls.push_back({file, parameters, workingFolder, show});
    }
    // The files handed to the shell, in order.
    QStringList openedFiles() const {
        QStringList files;
        for (const ShellCall& call : calls)
            files.append(QString::fromStdString(call.file));
        return files;
    }
};

// Holds the walk at its first look at a subfolder until the test lets it go on.
class PausingPlatform : public TestPlatform {
public:
    QSemaphore reached;
    QSemaphore release;
    bool isHiddenEntry(const std::string& path) const override {
        if (!m_paused.exchange(true)) {
            const_cast<QSemaphore&>(reached).release();
            const_cast<QSemaphore&>(release).acquire();
        }
        return TestPlatform::isHiddenEntry(path);
    }

private:
    mutable std::atomic<bool> m_paused{false};
};

// The real platform, except that paths are spelled with "\\" as on Windows (where Qt's
// pickers still answer with "/").
class WindowsSpellingPlatform : public TestPlatform {
public:
    std::string nativeSeparators(const std::string& path) const override {
        std::string native = path;
        std::replace(native.begin(), native.end(), '/', '\\');
        return native;
    }
};

// One test's world: a temporary folder that holds the "executable" (exeDir()/kelda) and
// the configuration home (XDG_CONFIG_HOME), with TestPlatform installed. Nothing is
// written to the real home folder. removedrive is unset in the process on entry. On Windows,
// where the settings live in the registry of the test's own wine prefix, KELDA's values
// there are removed on entry and at the end, so each world starts as a fresh computer.
class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    QString root() const { return m_dir.path(); }
    QString exeDir() const { return m_dir.path() + "/app"; }
    QString exePath() const { return exeDir() + "/kelda"; }
    QString configHome() const { return m_dir.path() + "/config"; }
    // Writes a file (creating its folders) and returns its path.
    QString writeFile(const QString& relativePath, const QByteArray& content = "x") const;
    // Everything KELDA keeps on this computer, one sorted line each: on Linux each file under
    // the configuration home with its content, on Windows each registry value of its settings
    // keys, the Run value and the drive variable. Empty when nothing is left.
    QStringList hostRecord() const;

    TestPlatform platform;

private:
    QTemporaryDir m_dir;
};

// Installs a fresh DriveVariable as driveVariable for its lifetime.
class EnvScope {
public:
    EnvScope() { driveVariable = &m_environment; }
    ~EnvScope() { driveVariable = nullptr; }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    DriveVariable m_environment;
};

// A sandbox with an environment and a store of its own opened beside its executable.
class StoreSandbox {
public:
    StoreSandbox();
    StoreSandbox(const StoreSandbox&) = delete;
    StoreSandbox& operator=(const StoreSandbox&) = delete;

    TestSandbox sandbox;
    EnvScope environment;
    ShortcutStore store;
};

// Writes an executable shell script that records its working folder (links resolved) and
// its arguments into `outputPath`; the record appears whole, once the script has run. On
// Windows the program is "<path without its extension>.exe" instead. Returns the program's path.
QString writeRecorderScript(const QString& path, const QString& outputPath);
// What the script recorded: its working folder, then one entry per argument; empty until it
// has run.
QStringList recordedLines(const QString& outputPath);

// A file system mounted for one test and unmounted at its end: a small tmpfs, so that a folder
// lies on a drive of its own (the executable's drive, a stick, a drive that fills up), or a
// bind mount of a folder. Mounting needs root; tests skip with refusal() where it is refused.
class TestMount {
public:
    static TestMount tmpfs(const QString& mountPoint, const QString& size = QStringLiteral("1m"));
    static TestMount bind(const QString& source, const QString& mountPoint);
    ~TestMount();
    TestMount(TestMount&& other) noexcept;
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    TestMount& operator=(TestMount&&) = delete;

    bool isMounted() const { return m_refusal.isEmpty(); }
    QString refusal() const { return m_refusal; }
    QString folder() const { return m_mountPoint; }
    bool makeReadOnly() const;
    // The same drive, files and all, mounted at `folder` instead, as a stick that comes back
    // at another place: bound there, then unmounted from the old one.
    bool moveTo(const QString& folder);

private:
    TestMount(const QString& mountPoint, const QStringList& arguments);
    QString m_mountPoint;
    QString m_refusal;
};

// Runs one statement on its own connection to a table file, as another program would: its
// first value, "<failed>" when it fails, "<cannot open>" when the file does not open.
QVariant rawSql(const QString& tableFile, const QString& statement);
// Holds a table file the way another program's write does, until released: no one else may
// read or write it meanwhile.
class TableLock {
public:
    explicit TableLock(const QString& tableFile);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void release();

private:
    QString m_name;
};
// Both table files in `dataDir` (beside the platform's executable, created when missing) with
// 300 rows, one a page; in `tableFile` the leaf page of row 150 is damaged while its header
// stays sound, so that the store opens it and meets the damage only where it reads that page.
// The categories are named markedName(0) to markedName(299); the shortcuts "000.bat" to
// "299.bat" are in category "g". Returns the damaged file's bytes, empty when no page was
// found to damage. A store that has the files open must be opened again to see it.
QByteArray writeWithDamagedPage(const QString& dataDir, const QString& tableFile);
QString markedName(int row);
// The bytes of both table files of `store`, by file name.
QMap<QString, QByteArray> tableBytes(const ShortcutStore& store);

// The message of the KeldaError that `operation` throws; empty when it throws none.
QString errorOf(const std::function<void()>& operation);
// A file's bytes, or "<unreadable>".
QByteArray fileBytes(const QString& path);
// The paths relative to `root` ("<outside> " + path for others), sorted.
QStringList relativeSorted(const QStringList& paths, const QString& root);

// A FIFO at `path` (its folder made first), as a stick written on Linux may carry; false where
// the system has none (Windows).
bool makeFifo(const QString& path);

// The drive that holds a local folder, as KELDA names it: "C:" on Windows, the mount point
// elsewhere.
QString driveOfFolder(const QString& folder);
// As a new process of this user starts: removedrive is unset, then taken back from where the
// user's variables are kept (on Windows the shell hands the registry's on to every program it
// starts; elsewhere the program imports them itself).
void restartProcessEnvironment(Platform& system);

// A setting's value as the computer keeps it (the configuration file on Linux, the registry on
// Windows, the user's value before the machine's), written or read past KELDA, as another
// program or an older version would; an invalid QVariant when there is none.
void setHostSetting(const TestSandbox& sandbox, const QString& name, const QVariant& value);
QVariant hostSetting(const TestSandbox& sandbox, const QString& name);
// Makes the computer's settings store refuse every write: a file where the configuration
// folder belongs on Linux, keys that deny setting a value on Windows (lifted by the sandbox's
// end, which removes them).
void blockHostSettings(const TestSandbox& sandbox);

class QWidget;
// The width and the height that a window's frame adds to it, summed: none offscreen. Qt places
// a dialog from the frames it guesses before the dialog has one, so where windows have real
// frames (Windows) a dialog may stand off its place by up to the two frames' thickness.
int frameThickness(const QWidget& window);
