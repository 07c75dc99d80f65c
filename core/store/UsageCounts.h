#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <future>

// How often a shortcut was started, and when last (seconds since 1970, UTC).
struct Usage {
    int count = 0;
    qint64 lastStart = 0;
};

// More starts first; of equal counts, the one started last.
bool moreUsed(const Usage& a, const Usage& b);

// The starts of each shortcut, by its stored program path, kept in a file of their own beside
// the tables (data/usage.dat), so the table files and their readers never see them. A missing
// or damaged file costs the ranking only: the counts start empty, and a damaged file is kept
// beside as usage.dat.damaged-<date-time>.
class UsageCounts {
public:
    UsageCounts() = default;
    ~UsageCounts();
    UsageCounts(const UsageCounts&) = delete;
    UsageCounts& operator=(const UsageCounts&) = delete;

    // Reads `path`; nothing is written until the first start is counted.
    void load(const QString& path);
    QString filePath() const { return m_path; }
    // Where a damaged file was put when it was loaded; empty when none was.
    QString damagedCopy() const { return m_damagedCopy; }

    Usage usageOf(const QString& fileName) const { return m_counts.value(fileName); }
    const QHash<QString, Usage>& all() const { return m_counts; }
    // Moves whenever the counts change, so a ranking made from them knows it is out of date.
    int revision() const { return m_revision; }
    // Counts one start now and saves. The file is written on a thread of its own, so the
    // start waits for no disk. A file that cannot be written loses the ranking only, never the
    // start: nothing is reported.
    void countStart(const QString& fileName);
    // Waits until the last save has reached the file.
    void finishSaving();
    // Forgets the shortcut's starts (it was deleted).
    void forget(const QString& fileName);
    // Takes counts from elsewhere (an import) for the programs that have none yet.
    void addMissing(const QHash<QString, Usage>& counts);
    // Of `fileNames`, the at most `limit` started at all, most used first.
    QStringList mostUsed(const QStringList& fileNames, int limit) const;

private:
    void save();
    void keepDamagedAside();

    QString m_path;
    QString m_damagedCopy;
    QHash<QString, Usage> m_counts;
    int m_revision = 0;
    std::future<void> m_saving; // the write in progress; one at a time
};

// The counts' form in the file and in an export: an array of {"program", "count", "last"}.
QJsonArray usageToJson(const QHash<QString, Usage>& counts);
// Entries that are not counts of this form are passed over.
QHash<QString, Usage> usageFromJson(const QJsonArray& starts);
