#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QFrame;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QWidget;

// Takes files dragged from the desktop onto a list widget: a drag that carries local files
// is accepted (other drags, such as the list's own moves, pass on to the list), the row under
// the cursor is marked while the drag hovers it, and once dropped the files and the name of
// the row under them (its `nameRole` data; empty when none) go to `dropped`, after the drop
// has ended.
class FileDropArea : public QObject {
    Q_OBJECT

public:
    using DropHandler = std::function<void(const QStringList& files, const QString& rowName)>;
    FileDropArea(QListWidget* view, bool marksRows, DropHandler dropped,
                 int nameRole = Qt::DisplayRole);

    // The local files a drag carries; empty when it carries none.
    static QStringList localFiles(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mark(const QListWidgetItem* row);

    QListWidget* m_view;
    QWidget* m_viewport;
    bool m_marksRows;
    int m_nameRole;
    DropHandler m_dropped;
    QFrame* m_mark = nullptr;
};
