/*
 * Gives tests an isolated host and tools to damage it. TestSandbox clears the host-side records
 * (registry values on Windows, files under its own XDG config folder elsewhere), points the
 * platform layer at the sandbox executable path, and can list those records for comparison.
 * Recorder programs capture the working folder and arguments of a launched program, and TestMount
 * wraps mount and umount for tests that need real file systems. The SQL helpers open the store's
 * table files directly to fill, lock or corrupt them; the host-setting helpers read, write or
 * block the program's settings where the platform keeps them.
 */
#include "TestSupport.h"

#include "KeldaError.h"
#include "StoreFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>

#include <QWidget>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
const wchar_t* const SettingsKey = L"SOFTWARE\\kelda";
const wchar_t* const RunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const UserEnvironmentKey = L"Environment";

// "root\\key\\name=value" for each value of the key that KELDA writes, or that names it.
void appendValues(QStringList& lines, HKEY root, const wchar_t* path, const QString& only = {}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    const QString prefix =
        QStringLiteral("%1\\%2\\")
            .arg(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM", QString::fromWCharArray(path));
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t data[1024] = {};
        DWORD nameLength = 256;
        DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr,
                          reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS)
            break;
        const QString valueName = QString::fromWCharArray(name, nameLength);
        // An empty `only` keeps every value of the key; otherwise only the value of that name is
        // kept, compared case-insensitively.
        if (only.isEmpty() || valueName.compare(only, Qt::CaseInsensitive) == 0)
            lines.append(prefix + valueName + '=' + QString::fromWCharArray(data));
    }
    RegCloseKey(key);
}

// The return codes are ignored, so keys and values that are already absent cost nothing. Both HKCU
// and HKLM are cleared, and so is the user environment value.
void removeHostRecord() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegDeleteTreeW(root, SettingsKey);
        RegDeleteKeyW(root, SettingsKey);
        RegDeleteKeyValueW(root, RunKey, L"kelda");
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, UserEnvironmentKey, L"removedrive");
}
#else
void removeHostRecord() {}
#endif

} // namespace

// Records left by an earlier run are removed before anything reads them. XDG_CONFIG_HOME is set
// before the program code looks up its config. The platform keeps a pointer to the member
// `platform` until the destructor resets it.
TestSandbox::TestSandbox() {
    removeHostRecord();
    QDir().mkpath(exeDir());
    QDir().mkpath(configHome());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qunsetenv("removedrive");
    platform.exePath = exePath().toStdString();
    setPlatform(&platform);
}

// Undoes the constructor in reverse order, so the next sandbox starts from a host with no records.
TestSandbox::~TestSandbox() {
    setPlatform(nullptr);
    qunsetenv("removedrive");
    removeHostRecord();
}

// The lines are sorted, so two listings match whatever order the registry or the file system gives
// them in. Outside Windows, each line is a path relative to configHome followed by the file's
// text, with whitespace simplified.
QStringList TestSandbox::hostRecord() const {
    QStringList lines;
#ifdef _WIN32
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        appendValues(lines, root, SettingsKey);
        appendValues(lines, root, RunKey, QStringLiteral("kelda"));
    }
    appendValues(lines, HKEY_CURRENT_USER, UserEnvironmentKey, QStringLiteral("removedrive"));
#else
    QDirIterator files(configHome(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        lines.append(QDir(configHome()).relativeFilePath(path) + ": " +
                     QString::fromUtf8(fileBytes(path)).simplified());
    }
#endif
    lines.sort();
    return lines;
}

StoreSandbox::StoreSandbox() {
    store.open();
}

// Parent folders are made first. If the open fails the file is left unwritten, but the path is
// still returned.
QString TestSandbox::writeFile(const QString& relativePath, const QByteArray& content) const {
    const QString path = m_dir.path() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Entries end in NUL, so an argument may hold any other character, line breaks included.
#ifdef _WIN32
// Windows runs no shell script: the recorder program built beside the tests takes its place,
// as "<name>.exe", with the output's path in "<name>.exe.record".
QString writeRecorderScript(const QString& path, const QString& outputPath) {
    const QFileInfo requested(path);
    QDir().mkpath(requested.absolutePath());
    // The removal comes first because QFile::copy does not overwrite a file that already exists.
    const QString program = requested.absolutePath() + '/' + requested.completeBaseName() + ".exe";
    QFile::remove(program);
    QFile::copy(QCoreApplication::applicationDirPath() + "/kelda_test_recorder.exe", program);
    QFile record(program + ".record");
    if (record.open(QIODevice::WriteOnly))
        record.write(QDir::toNativeSeparators(outputPath).toUtf8());
    return program;
}
#else
QString writeRecorderScript(const QString& path, const QString& outputPath) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray output = outputPath.toUtf8();
    QFile script(path);
    if (script.open(QIODevice::WriteOnly)) {
        // The record is written to a .tmp file and then renamed, so a reader never sees half a
        // record. Run in /w with the arguments "a b" and "c", the record holds "/w\0a b\0c\0".
        script.write("#!/bin/sh\n{ printf '%s\\0' \"$(pwd -P)\"; for a in \"$@\"; do printf "
                     "'%s\\0' \"$a\"; done; } > '" +
                     output + ".tmp'\nmv '" + output + ".tmp' '" + output + "'\n");
        script.close();
        // Without the owner's execute bit the script could not be started as a program.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    return path;
}
#endif

QStringList recordedLines(const QString& outputPath) {
    QFile file(outputPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries = QString::fromUtf8(file.readAll()).split(QChar(0));
    // Splitting on NUL leaves an empty string after the last terminator, and this drops it:
    // "x\0y\0" becomes ["x", "y"]. An empty file gives an empty list.
    entries.removeLast();
    return entries;
}

TestMount::TestMount(const QString& mountPoint, const QStringList& arguments)
    : m_mountPoint(mountPoint) {
#ifdef _WIN32
    // Under wine, "mount" would reach the Linux host with a Windows path.
    m_refusal = QStringLiteral("Windows mounts no file systems on folders");
    return;
#endif
    QDir().mkpath(mountPoint);
    QProcess mount;
    mount.start("mount", arguments + QStringList{mountPoint});
    // A timeout, a crash or a non-zero exit all count as refusal. The message joins mount's
    // standard error with QProcess's error string.
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        m_refusal =
            "mounting is refused here: " + QString::fromLocal8Bit(mount.readAllStandardError()) +
            mount.errorString();
}

TestMount::TestMount(TestMount&& other) noexcept
    : m_mountPoint(std::move(other.m_mountPoint)), m_refusal(std::move(other.m_refusal)) {
    // The moved-from object is given a refusal text, as a failed mount would have.
    other.m_refusal = "moved";
}

TestMount TestMount::tmpfs(const QString& mountPoint, const QString& size) {
    // For example, size "1M" runs: mount -t tmpfs -o size=1M none <mountPoint>.
    return TestMount(mountPoint, {"-t", "tmpfs", "-o", "size=" + size, "none"});
}

TestMount TestMount::bind(const QString& source, const QString& mountPoint) {
    return TestMount(mountPoint, {"--bind", source});
}

// A program a test started may still have its working folder there: detach lazily then.
TestMount::~TestMount() {
    if (isMounted() && QProcess::execute("umount", {m_mountPoint}) != 0)
        QProcess::execute("umount", {"-l", m_mountPoint});
}

bool TestMount::makeReadOnly() const {
    return isMounted() && QProcess::execute("mount", {"-o", "remount,ro", m_mountPoint}) == 0;
}

// The current mount is bind-mounted onto `folder` and the old mount point is then unmounted,
// lazily if it is busy. The member is updated so the destructor unmounts the new place. If the
// bind fails, it returns false and changes nothing.
bool TestMount::moveTo(const QString& folder) {
    QDir().mkpath(folder);
    if (!isMounted() || QProcess::execute("mount", {"--bind", m_mountPoint, folder}) != 0)
        return false;
    if (QProcess::execute("umount", {m_mountPoint}) != 0)
        QProcess::execute("umount", {"-l", m_mountPoint});
    m_mountPoint = folder;
    return true;
}

// Only KeldaError is caught; other exceptions pass through. An empty result means the operation
// threw nothing.
QString errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const KeldaError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // The marker keeps a missing file distinct from an empty one when contents are compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList relativeSorted(const QStringList& paths, const QString& root) {
    QStringList relative;
    for (const QString& path : paths)
        relative.append(path.startsWith(root) ? path.mid(root.size()) : "<outside> " + path);
    relative.sort();
    return relative;
}

namespace {

QVariant firstValue(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        return "<failed>";
    // "<failed>" marks a statement that failed, and a null QVariant marks one that ran but
    // returned no rows.
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

// The connection is removed on every path, so the next call can add it again.
QVariant rawSql(const QString& tableFile, const QString& statement) {
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(tableFile);
        result = db.open() ? firstValue(db, statement) : QVariant("<cannot open>");
    }
    QSqlDatabase::removeDatabase("raw");
    return result;
}

QString markedName(int row) {
    // Row 7 gives "<row007>" repeated 400 times, which is 3200 characters.
    return QString("<row%1>").arg(row, 3, 10, QChar('0')).repeated(400);
}

QByteArray writeWithDamagedPage(const QString& dataDir, const QString& tableFile) {
    const int rows = 300;
    const QString path = dataDir + "/" + tableFile;
    const QString shortCutFile = dataDir + "/t_sc.dat";
    const QString groupFile = dataDir + "/t_scg.dat";
    ShortcutStore().open();
    // One row per page, each page marked with its row's number; the categories get an index
    // on their order, so that they too are read row by row.
    const QString marked = "replace(hex(zeroblob(400)), '00', printf('<row%03d>', i))";
    const QString numbers = QString("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM "
                                    "n WHERE i < %1) ")
                                .arg(rows - 1);
    rawSql(shortCutFile, numbers +
                             "INSERT INTO t_sc SELECT 'g', 'name', "
                             "printf('%03d.bat', i), '', CAST(" +
                             marked + " AS BLOB) FROM n");
    // Every category also holds the marker text, and the one-page-per-row rule applies to this
    // table too.
    rawSql(groupFile, numbers + "INSERT INTO t_scg SELECT i, " + marked + ", 0 FROM n");
    rawSql(groupFile, "CREATE INDEX byOrder ON t_scg (groupindex)");
    QByteArray bytes = fileBytes(path);
    const int pageSize = 4096;
    // The table's leaf page (type 13) that holds row 150; the key's index has a copy of it.
    int damagedPage = 0;
    // Each hit is checked at the first byte of its page, and 0x0D marks a table leaf page. This
    // skips the copies in index pages and stops at the first match. Page 0 cannot be chosen, and a
    // result of 0 means nothing was found.
    for (qsizetype at = 0; (at = bytes.indexOf("<row150>", at + 1)) > 0 && !damagedPage;)
        if (bytes[at / pageSize * pageSize] == '\x0D')
            damagedPage = int(at / pageSize);
    if (damagedPage == 0)
        return {};
    bytes[damagedPage * pageSize] = '\xA5'; // no page type
    // A new file: a connection that has the old one open keeps reading the old one.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

// Keyed by file name, so a test can compare both table files before and after an operation.
QMap<QString, QByteArray> tableBytes(const ShortcutStore& store) {
    return {{"t_sc.dat", fileBytes(store.dataPath + "/t_sc.dat")},
            {"t_scg.dat", fileBytes(store.dataPath + "/t_scg.dat")}};
}

TableLock::TableLock(const QString& tableFile)
    : m_name(nextConnectionName(QStringLiteral("test_locker_"))) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
    db.setDatabaseName(tableFile);
    // A busy timeout of 0 makes the lock attempt fail at once instead of waiting. The connection
    // name is unique, so several locks can coexist.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    db.open();
    // A write in progress: an exclusive lock, which keeps readers out too.
    QSqlQuery(db).exec("BEGIN EXCLUSIVE");
}

TableLock::~TableLock() {
    release();
    // By this point release has returned and dropped its handle, so the connection can be removed.
    QSqlDatabase::removeDatabase(m_name);
}

void TableLock::release() {
    // Passing false looks the connection up without opening it. A closed connection is skipped, so
    // calling release twice does nothing more.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        QSqlQuery(db).exec("ROLLBACK");
        db.close();
    }
}

bool makeFifo(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
#ifdef _WIN32
    return false;
#else
    // Mode 0600 lets only the owner read and write. On Windows this function always returns false.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

QString driveOfFolder(const QString& folder) {
    QString root = QStorageInfo(folder).rootPath();
#ifdef _WIN32
    // Windows gives a root such as "C:/", and this returns "C:".
    if (root.endsWith('/'))
        root.chop(1);
#endif
    return root;
}

// Acts like a newly started process: the variable is dropped from this process and then loaded
// back from where it is stored persistently.
void restartProcessEnvironment(Platform& system) {
    qunsetenv("removedrive");
#ifdef _WIN32
    if (const std::optional<std::string> stored = system.readPersistentVariable("removedrive"))
        system.setProcessVariable("removedrive", *stored);
#else
    system.importPersistentEnvironment();
#endif
}

#ifdef _WIN32
namespace {

QString settingsKeyIn(const char* root) {
    return QString(root) + '\\' + QString::fromWCharArray(SettingsKey);
}

} // namespace

void setHostSetting(const TestSandbox&, const QString& name, const QVariant& value) {
    // Only HKCU is written. hostSetting reads HKCU first and falls back to HKLM when the value
    // there is invalid.
    QSettings(settingsKeyIn("HKEY_CURRENT_USER"), QSettings::NativeFormat).setValue(name, value);
}

QVariant hostSetting(const TestSandbox&, const QString& name) {
    const QVariant user =
        QSettings(settingsKeyIn("HKEY_CURRENT_USER"), QSettings::NativeFormat).value(name);
    return user.isValid() ? user
                          : QSettings(settingsKeyIn("HKEY_LOCAL_MACHINE"), QSettings::NativeFormat)
                                .value(name);
}

// Everyone, administrators included, is denied setting values and making keys there.
void blockHostSettings(const TestSandbox&) {
    // A root whose key cannot be created or opened is skipped, and nothing reports it.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, SettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            continue;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:(D;;0x6;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
            LocalFree(descriptor);
        }
        RegCloseKey(key);
    }
}
#else
namespace {

QString settingsFile(const TestSandbox& sandbox) {
    return sandbox.configHome() + "/kelda/kelda.ini";
}

} // namespace

void setHostSetting(const TestSandbox& sandbox, const QString& name, const QVariant& value) {
    QSettings(settingsFile(sandbox), QSettings::IniFormat)
        .setValue("SOFTWARE/kelda/" + name, value);
}

QVariant hostSetting(const TestSandbox& sandbox, const QString& name) {
    return QSettings(settingsFile(sandbox), QSettings::IniFormat).value("SOFTWARE/kelda/" + name);
}

void blockHostSettings(const TestSandbox& sandbox) {
    // Writes a plain file at config/kelda inside the sandbox folder, where settings expect a
    // folder.
    sandbox.writeFile("config/kelda", "a file where the folder belongs");
}
#endif

int frameThickness(const QWidget& window) {
    // For a 1016x790 frame around a 1000x760 window, this returns 16 + 30 = 46.
    const QSize frame = window.frameGeometry().size() - window.size();
    return frame.width() + frame.height();
}
