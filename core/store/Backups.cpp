#include "Backups.h"

#include "KeldaError.h"
#include "Platform.h"
#include "ShortcutStore.h"
#include "StoreFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

constexpr int NewestKept = 10;
constexpr int DailyKeptDays = 7;
const char* const TimeFormat = "yyyy-MM-dd_HH-mm-ss";
const char* const BackupFolderName = "backup";
const char* const StateFileName = "state.json";
const char* const PartialSuffix = ".partial";

const StoreTableFile TableFiles[] = {ShortcutTableFile, CategoryTableFile};

void checkTableFileNames(const QStringList& names) {
    for (const QString& name : names) {
        if (!tableFileNames().contains(name))
            throw KeldaError("not a table file: " + name);
    }
}

// A connection of its own to one database file, closed and removed when it goes.
class FileConnection {
public:
    enum Mode { ReadOnly, ReadWrite };

    FileConnection(const QString& path, Mode mode)
        : m_name(nextConnectionName(QStringLiteral("kelda_backup_"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        if (mode == ReadOnly)
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!db.open())
            throw EngineError(db.lastError());
    }
    ~FileConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;

    // The first value of the statement's first row; throws when the statement fails.
    QVariant value(const QString& statement, const QVariantList& values = {}) const {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            throw EngineError(query.lastError());
        for (const QVariant& bound : values)
            query.addBindValue(bound);
        if (!query.exec())
            throw EngineError(query.lastError());
        return query.next() ? query.value(0) : QVariant();
    }

private:
    QString m_name;
};

// The number of rows of the table in a copy or table file; throws when the file is not a
// database holding the table with the store's columns, or (`thorough`) fails the engine's
// check of its pages.
int checkedRowCount(const FileConnection& connection, const StoreTableFile& file, bool thorough) {
    if (thorough) {
        const QString verdict = connection.value("PRAGMA quick_check").toString();
        if (verdict != QLatin1String("ok"))
            throw KeldaError(verdict);
    }
    connection.value(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(file.columns, file.table));
    return connection.value(QStringLiteral("SELECT count(*) FROM %1").arg(file.table)).toInt();
}

// A file of a backup folder as KELDA wrote it: a regular file, not a link to one.
bool isOwnRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

int rowCountOfCopy(const QString& path, const StoreTableFile& file, bool thorough) {
    if (!isOwnRegularFile(path))
        throw KeldaError(Backups::tr("缺少文件 %1").arg(QDir::toNativeSeparators(path)));
    return checkedRowCount(FileConnection(path, FileConnection::ReadOnly), file, thorough);
}

// What changes whenever a table file is written: the engine's change counter in the file
// header, the size and the modification time. Reading it costs one stat and 28 bytes.
QString tableFileState(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(28);
    const quint32 changeCounter =
        header.size() == 28
            ? qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + 24)
            : 0;
    const QFileInfo info(path);
    return QStringLiteral("%1/%2/%3")
        .arg(changeCounter)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

// The store as it was before a failed restore; its own refusal is told at its next use.
void reopenAfterFailure(ShortcutStore& store) {
    try {
        store.reopen();
    } catch (const KeldaError&) {
    }
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw KeldaError(Backups::tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(path)));
}

// A folder made now: whatever else has the name (a link, a file) makes it fail.
void makeNewFolder(const QString& path) {
    if (!QDir().mkdir(path))
        throw KeldaError(Backups::tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(path)));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw KeldaError(
            Backups::tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Writes the bytes through a temporary file that is flushed to the disk and then renamed
// over `path`, so `path` holds either its old content or all of the new.
void writeDurably(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw KeldaError(
            Backups::tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// A copy that has reached the disk before it is given its name. Only for files that no
// connection has open: the copies inside a backup.
void copyDurably(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw KeldaError(Backups::tr("无法读取 %1：%2")
                             .arg(QDir::toNativeSeparators(from), source.errorString()));
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw KeldaError(
            Backups::tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(to), target.errorString()));
    constexpr qint64 ChunkSize = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(ChunkSize);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            break;
    }
    if (!source.atEnd() || !target.commit())
        throw KeldaError(
            Backups::tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(to), target.errorString()));
}

// The engine's consistent copy of a live file; the source is opened read-only. A failure is
// told in the store's words, naming the copy when it could not be written, else the source.
void engineCopy(const QString& source, const QString& target) {
    try {
        FileConnection(source, FileConnection::ReadOnly).value("VACUUM INTO ?", {target});
    } catch (const EngineError& error) {
        const QString from = QDir::toNativeSeparators(source);
        const QString to = QDir::toNativeSeparators(target);
        switch (error.fault()) {
        case EngineFault::ReadOnly:
        case EngineFault::Full:
            throw KeldaError(ShortcutStore::engineFaultText(error, to));
        case EngineFault::Damaged:
        case EngineFault::Busy:
            throw KeldaError(ShortcutStore::engineFaultText(error, from));
        case EngineFault::Other:
            break;
        }
        throw KeldaError(
            Backups::tr("无法把 %1 复制为 %2：%3").arg(from, to, QString::fromUtf8(error.what())));
    }
}

bool isRealFolder(const QString& path) {
    return platform().isRealFolder(path.toStdString());
}

// The folders KELDA made in `folder` whose names pass `wanted`: real folders, never a link or
// junction to one, in a backup folder that is not one either.
QStringList ownFolders(const QString& folder, const std::function<bool(const QString&)>& wanted) {
    QStringList folders;
    if (!isRealFolder(folder))
        return folders;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (wanted(name) && isRealFolder(folder + "/" + name))
            folders << folder + "/" + name;
    }
    return folders;
}

// Removes a folder KELDA made, its files and nothing else; a link in it is removed, never
// followed.
void removeOwnFolder(const QString& path) {
    platform().removeOwnFolder(path.toStdString());
}

// The backup folders by time, newest first.
std::map<QDateTime, QString, std::greater<>> backupFolders(const QString& folder) {
    std::map<QDateTime, QString, std::greater<>> folders;
    const auto isBackupName = [](const QString& name) {
        const QDateTime time = QDateTime::fromString(name, TimeFormat);
        return time.isValid() && time.toString(TimeFormat) == name;
    };
    for (const QString& path : ownFolders(folder, isBackupName))
        folders.emplace(QDateTime::fromString(QFileInfo(path).fileName(), TimeFormat), path);
    return folders;
}

// The state of both table files as one text, the form a backup keeps of its source.
QString tablesState(const QString& dataPath) {
    QJsonObject state;
    for (const QString& name : tableFileNames())
        state.insert(name, tableFileState(dataPath + "/" + name));
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

void checkSound(const Backup& backup) {
    try {
        for (const StoreTableFile& file : TableFiles)
            rowCountOfCopy(backup.folder + "/" + file.fileName, file, true);
    } catch (const KeldaError& error) {
        throw KeldaError(
            Backups::tr("备份 %1 已损坏，无法恢复：%2")
                .arg(QDir::toNativeSeparators(backup.folder), QString::fromUtf8(error.what())));
    }
}

} // namespace

QList<QDateTime> backupsToDelete(QList<QDateTime> times, const QDateTime& now) {
    std::sort(times.begin(), times.end(), std::greater<>());
    const QDate firstDailyDay = now.date().addDays(1 - DailyKeptDays);
    QList<QDate> daysKept;
    QList<QDateTime> deleted;
    for (int i = 0; i < times.size(); ++i) {
        const QDate day = times.at(i).date();
        const bool newestOfRecentDay =
            day >= firstDailyDay && day <= now.date() && !daysKept.contains(day);
        if (newestOfRecentDay)
            daysKept.append(day);
        if (i >= NewestKept && !newestOfRecentDay)
            deleted.append(times.at(i));
    }
    return deleted;
}

Backups::Backups(const QString& dataPath) : m_dataPath(dataPath) {}

QString Backups::folder() const {
    return m_dataPath + "/" + BackupFolderName;
}

QString Backups::tablePath(const QString& fileName) const {
    return m_dataPath + "/" + fileName;
}

QString Backups::newestBackupState() const {
    const auto folders = backupFolders(folder());
    if (folders.empty())
        return QString();
    const QJsonObject state = readSmallJsonObject(folders.begin()->second + "/" + StateFileName);
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

bool Backups::isDueFor(const QString& state) const {
    const QString newest = newestBackupState();
    return newest.isEmpty() || newest != state;
}

bool Backups::isDue() const {
    return isDueFor(tablesState(m_dataPath));
}

bool Backups::backUpIfDue(const QDateTime& now) const {
    // The state is read before the copies are made: a change in between makes the next
    // backup due instead of being missed.
    const QString state = tablesState(m_dataPath);
    if (!isDueFor(state))
        return false;
    writeBackup(state, now);
    deleteOldBackups(now);
    return true;
}

// The copies are made in <name>.partial and renamed once complete, so a stopped run never
// leaves a folder that looks like a backup.
void Backups::writeBackup(const QString& state, const QDateTime& now) const {
    try {
        makeFolder(folder());
        if (!isRealFolder(folder()))
            throw KeldaError(Backups::tr("%1 不是文件夹（可能是指向别处的链接）")
                                 .arg(QDir::toNativeSeparators(folder())));
        QDateTime time = now.addMSecs(-now.time().msec());
        while (QFileInfo::exists(folder() + "/" + time.toString(TimeFormat)))
            time = time.addSecs(1);
        const QString complete = folder() + "/" + time.toString(TimeFormat);
        const QString partial = complete + PartialSuffix;
        removeOwnFolder(partial);
        try {
            makeNewFolder(partial);
            for (const QString& name : tableFileNames())
                engineCopy(tablePath(name), partial + "/" + name);
            // Like the copies, which the engine does not flush to the disk, the state is left
            // to the system's cache: a backup is checked before it is restored from.
            writeFile(partial + "/" + StateFileName, state.toUtf8());
            if (!QDir().rename(partial, complete))
                throw KeldaError(Backups::tr("无法将 %1 改名为 %2")
                                     .arg(QDir::toNativeSeparators(partial),
                                          QDir::toNativeSeparators(complete)));
        } catch (const KeldaError&) {
            removeOwnFolder(partial);
            throw;
        }
    } catch (const KeldaError& error) {
        throw KeldaError(Backups::tr("备份失败：%1").arg(QString::fromUtf8(error.what())));
    }
}

void Backups::deleteOldBackups(const QDateTime& now) const {
    const auto folders = backupFolders(folder());
    QList<QDateTime> times;
    for (const auto& [time, folder] : folders)
        times.append(time);
    for (const QDateTime& time : backupsToDelete(times, now))
        removeOwnFolder(folders.at(time));
    // Partial folders of stopped runs.
    const auto isPartialName = [](const QString& name) { return name.endsWith(PartialSuffix); };
    for (const QString& leftover : ownFolders(folder(), isPartialName))
        removeOwnFolder(leftover);
}

QList<Backup> Backups::list() const {
    QList<Backup> backups;
    for (const auto& [time, folder] : backupFolders(folder())) {
        Backup backup;
        backup.folder = folder;
        backup.time = time;
        try {
            backup.shortcutCount =
                rowCountOfCopy(folder + "/" + TableFiles[0].fileName, TableFiles[0], false);
            backup.categoryCount =
                rowCountOfCopy(folder + "/" + TableFiles[1].fileName, TableFiles[1], false);
        } catch (const KeldaError&) {
            backup.categoryCount = backup.shortcutCount = -1;
        }
        backups.append(backup);
    }
    return backups;
}

std::optional<Backup> Backups::newestSoundBackup() const {
    for (const Backup& backup : list()) {
        try {
            checkSound(backup);
            return backup;
        } catch (const KeldaError&) {
        }
    }
    return std::nullopt;
}

QStringList Backups::damagedTableFiles() const {
    QStringList damaged;
    for (const StoreTableFile& file : TableFiles) {
        const QString path = tablePath(file.fileName);
        if (!QFileInfo::exists(path))
            continue;
        try {
            // Read-write, as the store opens it: a journal left by a stopped run is rolled
            // back instead of making a sound file look damaged.
            checkedRowCount(FileConnection(path, FileConnection::ReadWrite), file, true);
        } catch (const EngineError& error) {
            // A file another program holds is sound as far as anyone knows: never replaced.
            if (error.fault() != EngineFault::Busy)
                damaged << file.fileName;
        } catch (const KeldaError&) {
            damaged << file.fileName;
        }
    }
    return damaged;
}

void Backups::writeRestoreCopies(const QString& backupFolder, const QStringList& fileNames) const {
    try {
        for (const QString& name : fileNames)
            copyDurably(backupFolder + "/" + name, tablePath(name) + RestoreSuffix);
    } catch (const KeldaError&) {
        removeRestoreCopies(m_dataPath);
        throw;
    }
}

// The marker names the files being swapped (see finishInterruptedRestore).
void Backups::swapInRestoreCopies(const QStringList& fileNames, const QString& asideSuffix) const {
    QJsonObject marker;
    marker.insert("files", QJsonArray::fromStringList(fileNames));
    marker.insert("aside", asideSuffix);
    writeDurably(tablePath(RestoreMarkerName), QJsonDocument(marker).toJson());
    finishInterruptedRestore(m_dataPath);
}

void Backups::restore(ShortcutStore& store, const Backup& backup, const QDateTime& now) const {
    // Tables the store refused as damaged cannot be backed up first: they are kept beside
    // instead, and only they are replaced. Damage is looked for first: a damaged file copied
    // into a backup would pass for sound.
    try {
        if (store.isOpen())
            store.checkTables({ShortcutStore::Table::ShortCuts, ShortcutStore::Table::Groups});
    } catch (const StoreDamaged&) {
    }
    const QStringList damaged = store.isOpen() ? QStringList() : damagedTableFiles();
    if (!damaged.isEmpty()) {
        store.close();
        try {
            restoreDamaged(backup, damaged, now);
        } catch (const KeldaError&) {
            reopenAfterFailure(store);
            throw;
        }
        store.reopen();
        return;
    }
    checkSound(backup);
    const QStringList names = tableFileNames();
    writeRestoreCopies(backup.folder, names);
    try {
        backUpIfDue(now);
    } catch (const KeldaError& error) {
        removeRestoreCopies(m_dataPath);
        throw KeldaError(
            Backups::tr("未能先备份当前的列表，没有恢复。%1").arg(QString::fromUtf8(error.what())));
    }
    store.close();
    try {
        swapInRestoreCopies(names, QString());
    } catch (const KeldaError&) {
        store.reopen();
        throw;
    }
    store.reopen();
}

QStringList Backups::restoreDamaged(const Backup& backup, const QStringList& damagedFiles,
                                    const QDateTime& now) const {
    checkSound(backup);
    checkTableFileNames(damagedFiles);
    writeRestoreCopies(backup.folder, damagedFiles);
    // A damaged file kept earlier is never overwritten.
    QDateTime time = now;
    const auto asideOf = [&time] { return ".damaged-" + time.toString(TimeFormat); };
    const auto taken = [&] {
        return std::any_of(damagedFiles.begin(), damagedFiles.end(), [&](const QString& name) {
            return QFileInfo::exists(tablePath(name) + asideOf());
        });
    };
    while (taken())
        time = time.addSecs(1);
    const QString aside = asideOf();
    swapInRestoreCopies(damagedFiles, aside);
    QStringList kept;
    for (const QString& name : damagedFiles)
        kept << tablePath(name) + aside;
    return kept;
}

IdleBackup::IdleBackup(std::function<void(const QString&)> reportFailure)
    : m_reportFailure(std::move(reportFailure)) {}

void IdleBackup::run(const ShortcutStore& store, const QDateTime& now) {
    if (!store.isOpen())
        return;
    try {
        Backups(store.dataPath).backUpIfDue(now);
        m_failureReported = false;
    } catch (const KeldaError& error) {
        if (!m_failureReported)
            m_reportFailure(QString::fromUtf8(error.what()));
        m_failureReported = true;
    }
}
