/*
 * The folder text is locked because the walk and the window read and write it concurrently.
 */
#include "SearchProgress.h"

#include <QMutexLocker>

QString SearchProgress::currentFolder() const {
    const QMutexLocker lock(&m_mutex);
    return m_folder;
}

void SearchProgress::enterFolder(const QString& folder) {
    const QMutexLocker lock(&m_mutex);
    m_folder = folder;
}
