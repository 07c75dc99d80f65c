#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ShortcutStore;

// One rolling backup: a folder data/backup/<date-time>/ holding a consistent copy of both
// table files.
struct Backup {
    QString folder;
    QDateTime time;
    // -1 when that copy cannot be read.
    int categoryCount = -1;
    int shortcutCount = -1;

    bool isReadable() const { return categoryCount >= 0 && shortcutCount >= 0; }
};

// The backups to delete among those taken at `times` (any order): all but the newest ten
// and the newest of each of the last seven days, today included.
QList<QDateTime> backupsToDelete(QList<QDateTime> times, const QDateTime& now);

// The rolling backups of the table files in one data folder, and restoring from them.
// Backups are made by the engine's own copy of each file, so a live table is never copied
// byte by byte, and the tables are only read.
class Backups {
    Q_DECLARE_TR_FUNCTIONS(Backups)

public:
    explicit Backups(const QString& dataPath);

    // data/backup
    QString folder() const;

    // True when there is no backup yet or the tables changed since the newest one.
    bool isDue() const;
    // Writes a backup when due, then deletes the old ones; true when one was written.
    // Throws KeldaError with a text fit for the status bar when the backup fails.
    bool backUpIfDue(const QDateTime& now = QDateTime::currentDateTime()) const;

    // The backups, newest first, with the number of categories and shortcuts each holds.
    QList<Backup> list() const;

    // Replaces both tables of `store` by the backup's copies: the current tables are backed
    // up first, the copies are written beside them and then renamed into place, and the store
    // opens again. Throws KeldaError, with the tables unchanged, when the backup is damaged or
    // the copies cannot be written. When the store could not open because a table file is
    // damaged, that file is kept beside and replaced alone, as restoreDamaged does.
    void restore(ShortcutStore& store, const Backup& backup,
                 const QDateTime& now = QDateTime::currentDateTime()) const;

    // The names of the table files that are present but damaged: not a database, failing
    // the engine's check, or without their table or its columns.
    QStringList damagedTableFiles() const;
    // The newest backup whose copies pass the engine's check.
    std::optional<Backup> newestSoundBackup() const;
    // Puts the backup's copies of the named (damaged) table files in their place while the
    // store is closed; each damaged file is kept beside as <name>.damaged-<date-time>.
    // Returns the paths of the kept files.
    QStringList restoreDamaged(const Backup& backup, const QStringList& damagedFiles,
                               const QDateTime& now = QDateTime::currentDateTime()) const;

private:
    QString tablePath(const QString& fileName) const;
    void writeBackup(const QString& state, const QDateTime& now) const;
    void deleteOldBackups(const QDateTime& now) const;
    QString newestBackupState() const;
    bool isDueFor(const QString& tablesState) const;
    void writeRestoreCopies(const QString& backupFolder, const QStringList& fileNames) const;
    void swapInRestoreCopies(const QStringList& fileNames, const QString& asideSuffix) const;

    QString m_dataPath;
};

// The backup taken while the program is idle: each run writes one when due. A failure is
// reported once, not again on every run, until a backup succeeds again.
class IdleBackup {
public:
    explicit IdleBackup(std::function<void(const QString&)> reportFailure);
    void run(const ShortcutStore& store, const QDateTime& now = QDateTime::currentDateTime());

private:
    std::function<void(const QString&)> m_reportFailure;
    bool m_failureReported = false;
};
