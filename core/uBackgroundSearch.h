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
class TSearchProgress {
public:
    QString CurrentFolder() const;
    int FindCount() const { return m_findCount; }
    // Folders and matching files passed over because their path is beyond the system's limit.
    int SkippedCount() const { return m_skippedCount; }
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }

    // Called by the walk.
    void EnterFolder(const QString& folder);
    void SetFindCount(int count) { m_findCount = count; }
    void AddSkipped(int count) { m_skippedCount += count; }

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
class TBackgroundSearch : public QObject {
    Q_OBJECT

public:
    // `depth` as SearchFolderTree takes it.
    TBackgroundSearch(const QString& path, const QString& mask, int depth,
                      QObject* parent = nullptr);
    // Stops a walk still running and waits for its thread.
    ~TBackgroundSearch() override;
    TBackgroundSearch(const TBackgroundSearch&) = delete;
    TBackgroundSearch& operator=(const TBackgroundSearch&) = delete;

    void Start();
    void Cancel() { m_progress.Cancel(); }
    bool IsRunning() const;
    bool WasCancelled() const { return m_progress.Cancelled(); }
    const TSearchProgress& Progress() const { return m_progress; }
    // Complete once Finished has been emitted; empty after a cancel.
    QStringList Finds() const;
    // The text of an error that ended the walk early; empty when there was none (yet).
    QString Failure() const { return m_done ? m_failure : QString(); }

signals:
    void Finished();

private:
    void Walk();

    const QString m_path;
    const QString m_mask;
    const int m_depth;
    TSearchProgress m_progress;
    QStringList m_finds;
    QString m_failure;
    // Set by the walk once its finds are complete; the thread itself ends a little later.
    std::atomic<bool> m_done{false};
    QThread* m_thread = nullptr;
};
