#include "BackgroundSearch.h"

#include "FileTools.h"

#include <QMutexLocker>
#include <QThread>

#include <exception>

BackgroundSearch::BackgroundSearch(const QString& path, const QString& mask, int depth,
                                   QObject* parent)
    : QObject(parent), m_path(path), m_mask(mask), m_depth(depth) {}

BackgroundSearch::~BackgroundSearch() {
    if (!m_thread)
        return;
    cancel();
    m_thread->wait();
    delete m_thread;
}

void BackgroundSearch::start() {
    if (m_thread)
        return;
    m_thread = QThread::create([this] { walk(); });
    // Queued to this object's thread: the finds are read there, after the walk has ended.
    connect(m_thread, &QThread::finished, this, &BackgroundSearch::Finished, Qt::QueuedConnection);
    m_thread->start();
}

bool BackgroundSearch::isRunning() const {
    return m_thread && !m_done;
}

QStringList BackgroundSearch::finds() const {
    if (!m_done || wasCancelled())
        return {};
    return m_finds;
}

// Nothing may leave the thread: an error is kept for the window to report.
void BackgroundSearch::walk() {
    try {
        searchFolderTree(m_path, m_mask, m_depth, m_finds, &m_progress);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(error.what());
        m_finds.clear();
    }
    m_done = true;
}
