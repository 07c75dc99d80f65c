#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

// What a running folder walk has reached, shared between the walking thread and the window
// that shows it; the window may also ask the walk to stop.
class SearchProgress {
public:
    QString currentFolder() const;
    int findCount() const { return m_findCount; }
    // Folders and matching files passed over because their path is beyond the system's limit.
    int skippedCount() const { return m_skippedCount; }
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

    // Called by the walk.
    void enterFolder(const QString& folder);
    void setFindCount(int count) { m_findCount = count; }
    void addSkipped(int count) { m_skippedCount += count; }

private:
    mutable QMutex m_mutex;
    QString m_folder;
    std::atomic<int> m_findCount{0};
    std::atomic<int> m_skippedCount{0};
    std::atomic<bool> m_cancelled{false};
};
