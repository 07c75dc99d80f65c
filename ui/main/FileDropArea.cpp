/*
 * Filters the drag events of a list widget's viewport. Drags carrying local files are accepted as
 * copies, and the row under the cursor is outlined when row marking is on. A drop hands the files
 * and that row's name to the handler once the event has returned. Drags without local files are
 * left to the list.
 */
#include "FileDropArea.h"

#include "UiKit.h"

#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

// Parented to the view, so the filter is destroyed with it.
FileDropArea::FileDropArea(QListWidget* view, bool marksRows, DropHandler dropped, int nameRole)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_marksRows(marksRows),
      m_nameRole(nameRole), m_dropped(std::move(dropped)) {
    // A list's drag events arrive at its viewport, so drops are enabled and filtered there.
    m_viewport->setAcceptDrops(true);
    m_viewport->installEventFilter(this);
    if (m_marksRows) {
        m_mark = new QFrame(m_viewport);
        m_mark->setObjectName(QStringLiteral("dropMark"));
        // Mouse events pass through the outline to the rows beneath it.
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_mark->setStyleSheet(QStringLiteral("QFrame#dropMark { border: 2px solid "
                                             "palette(highlight); border-radius: 4px; }"));
        m_mark->hide();
    }
}

QStringList FileDropArea::localFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(QDir::toNativeSeparators(url.toLocalFile()));
    return files;
}

bool FileDropArea::eventFilter(QObject* watched, QEvent* event) {
    // Only the pointer is compared: the view may be half destroyed when its last events pass.
    const QEvent::Type type = event->type();
    if (watched != m_viewport || (type != QEvent::DragEnter && type != QEvent::DragMove &&
                                  type != QEvent::Drop && type != QEvent::DragLeave))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::DragLeave) {
        mark(nullptr);
        return false;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList files = localFiles(drag->mimeData());
    if (files.isEmpty())
        return false;
    // A copy action, so the source keeps the files it gave.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // Null over the empty space below the rows, which hides the mark and gives an empty row name.
    const QListWidgetItem* row = m_view->itemAt(drag->position().toPoint());
    if (type != QEvent::Drop) {
        mark(row);
        return true;
    }
    mark(nullptr);
    // Boxes wait until the drop has ended: the program the files came from is not held.
    const QString name = row ? row->data(m_nameRole).toString() : QString();
    QMetaObject::invokeMethod(
        this, [this, files, name] { guarded([&] { m_dropped(files, name); }); },
        Qt::QueuedConnection);
    return true;
}

void FileDropArea::mark(const QListWidgetItem* row) {
    if (!m_mark)
        return;
    if (row == nullptr) {
        m_mark->hide();
        return;
    }
    // visualItemRect is in viewport coordinates, the same coordinates as the outline's parent.
    m_mark->setGeometry(m_view->visualItemRect(row));
    m_mark->show();
    m_mark->raise();
}
