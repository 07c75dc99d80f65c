#include "TestSupport.h"

#include "KeldaError.h"
#include "StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdlib>

TestSandbox::TestSandbox() {
    QDir().mkpath(exeDir());
    QDir().mkpath(configHome());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qunsetenv("removedrive");
    platform.exePath = exePath().toStdString();
    setPlatform(&platform);
}

TestSandbox::~TestSandbox() {
    setPlatform(nullptr);
    qunsetenv("removedrive");
}

StoreSandbox::StoreSandbox() {
    store.open();
}

QString TestSandbox::writeFile(const QString& relativePath, const QByteArray& content) const {
    const QString path = m_dir.path() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Entries end in NUL, so an argument may hold any other character, line breaks included.
QString writeRecorderScript(const QString& path, const QString& outputPath) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray output = outputPath.toUtf8();
    QFile script(path);
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\n{ printf '%s\\0' \"$(pwd -P)\"; for a in \"$@\"; do printf "
                     "'%s\\0' \"$a\"; done; } > '" +
                     output + ".tmp'\nmv '" + output + ".tmp' '" + output + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    return path;
}

QStringList recordedLines(const QString& outputPath) {
    QFile file(outputPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries = QString::fromUtf8(file.readAll()).split(QChar(0));
    entries.removeLast();
    return entries;
}

TestMount::TestMount(const QString& mountPoint, const QStringList& arguments)
    : m_mountPoint(mountPoint) {
    QDir().mkpath(mountPoint);
    QProcess mount;
    mount.start("mount", arguments + QStringList{mountPoint});
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        m_refusal =
            "mounting is refused here: " + QString::fromLocal8Bit(mount.readAllStandardError()) +
            mount.errorString();
}

TestMount::TestMount(TestMount&& other) noexcept
    : m_mountPoint(std::move(other.m_mountPoint)), m_refusal(std::move(other.m_refusal)) {
    other.m_refusal = "moved";
}

TestMount TestMount::tmpfs(const QString& mountPoint, const QString& size) {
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

bool TestMount::moveTo(const QString& folder) {
    QDir().mkpath(folder);
    if (!isMounted() || QProcess::execute("mount", {"--bind", m_mountPoint, folder}) != 0)
        return false;
    if (QProcess::execute("umount", {m_mountPoint}) != 0)
        QProcess::execute("umount", {"-l", m_mountPoint});
    m_mountPoint = folder;
    return true;
}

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

QMap<QString, QByteArray> tableBytes(const ShortcutStore& store) {
    return {{"t_sc.dat", fileBytes(store.dataPath + "/t_sc.dat")},
            {"t_scg.dat", fileBytes(store.dataPath + "/t_scg.dat")}};
}

TableLock::TableLock(const QString& tableFile)
    : m_name(nextConnectionName(QStringLiteral("test_locker_"))) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
    db.setDatabaseName(tableFile);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    db.open();
    // A write in progress: an exclusive lock, which keeps readers out too.
    QSqlQuery(db).exec("BEGIN EXCLUSIVE");
}

TableLock::~TableLock() {
    release();
    QSqlDatabase::removeDatabase(m_name);
}

void TableLock::release() {
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        QSqlQuery(db).exec("ROLLBACK");
        db.close();
    }
}
