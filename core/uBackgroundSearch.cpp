#include "uBackgroundSearch.h"

#include "uCommon.h"

#include <QMutexLocker>
#include <QThread>

#include <exception>

QString TSearchProgress::CurrentFolder() const {
    const QMutexLocker lock(&m_mutex);
    return m_folder;
}

void TSearchProgress::EnterFolder(const QString& folder) {
    const QMutexLocker lock(&m_mutex);
    m_folder = folder;
}

TBackgroundSearch::TBackgroundSearch(const QString& path, const QString& mask, int depth,
                                     QObject* parent)
    : QObject(parent), m_path(path), m_mask(mask), m_depth(depth) {}

TBackgroundSearch::~TBackgroundSearch() {
    if (!m_thread)
        return;
    Cancel();
    m_thread->wait();
    delete m_thread;
}

void TBackgroundSearch::Start() {
    if (m_thread)
        return;
    m_thread = QThread::create([this] { Walk(); });
    // Queued to this object's thread: the finds are read there, after the walk has ended.
    connect(m_thread, &QThread::finished, this, &TBackgroundSearch::Finished, Qt::QueuedConnection);
    m_thread->start();
}

bool TBackgroundSearch::IsRunning() const {
    return m_thread && !m_done;
}

QStringList TBackgroundSearch::Finds() const {
    if (!m_done || WasCancelled())
        return {};
    return m_finds;
}

// Nothing may leave the thread: an error is kept for the window to report.
void TBackgroundSearch::Walk() {
    try {
        SearchFolderTree(m_path, m_mask, m_depth, m_finds, &m_progress);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(error.what());
        m_finds.clear();
    }
    m_done = true;
}
