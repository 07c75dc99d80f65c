#pragma once

#include "SearchProgress.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;

// How often a window showing a running search reads its progress.
constexpr int SearchProgressIntervalMs = 100;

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
