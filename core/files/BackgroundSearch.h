#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;

// How often a window showing a running search reads its progress.
constexpr int SearchProgressIntervalMs = 100;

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

// The batch search's folder walk on a thread of its own, so the window stays responsive and
// can offer to cancel. The finds are the synchronous walk's, in the same order; Finished is
// emitted on the thread that owns this object once the walk has ended, cancelled or not.
class BackgroundSearch : public QObject {
    Q_OBJECT

public:
    // `depth` as searchFolderTree takes it.
    BackgroundSearch(const QString& path, const QString& mask, int depth,
                     QObject* parent = nullptr);
    // Stops a walk still running and waits for its thread.
    ~BackgroundSearch() override;
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    void start();
    void cancel() { m_progress.cancel(); }
    bool isRunning() const;
    bool wasCancelled() const { return m_progress.cancelled(); }
    const SearchProgress& progress() const { return m_progress; }
    // Complete once Finished has been emitted; empty after a cancel.
    QStringList finds() const;
    // The text of an error that ended the walk early; empty when there was none (yet).
    QString failure() const { return m_done ? m_failure : QString(); }

signals:
    void Finished();

private:
    void walk();

    const QString m_path;
    const QString m_mask;
    const int m_depth;
    SearchProgress m_progress;
    QStringList m_finds;
    QString m_failure;
    // Set by the walk once its finds are complete; the thread itself ends a little later.
    std::atomic<bool> m_done{false};
    QThread* m_thread = nullptr;
};
