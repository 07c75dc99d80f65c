#include "FindPanel.h"

#include "DriveVariable.h"
#include "FileTools.h"
#include "PathText.h"
#include "UiKit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {

// More results than a window can show only slow every keystroke down; the best come first,
// and a few more letters narrow the rest.
const int MaxFindResults = 200;

// Long enough after a start or a change for the window to have painted and settled; short
// enough to be done before a user has typed.
const int FindPreparationDelayMs = 300;

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A key that types text without Ctrl, Alt or Meta; a blank alone starts no search.
bool typesSearchText(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.trimmed().isEmpty() && text.front().isPrint();
}

// Up and Down in the find box step through the results one by one, whatever the rows of
// the icon view; 0 for other keys.
int resultStep(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Down)
        return 1;
    if (event->key() == Qt::Key_Up)
        return -1;
    return 0;
}

} // namespace

FindPanel::FindPanel(ShortcutStore& store, QWidget* listPanel, QBoxLayout* panelLayout,
                     QListWidget* categoryTabs, QListWidget* shortcutList, ShortcutList& records,
                     QObject* parent)
    : QObject(parent), m_categoryTabs(categoryTabs), m_shortcutList(shortcutList),
      m_records(records), m_findBox(new QLineEdit(listPanel)),
      m_findCountLabel(new QLabel(listPanel)), m_finder(store),
      m_findPreparation(new QTimer(this)) {
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(tr("查找 (拼音或名称)"));
    m_findBox->setClearButtonEnabled(true);
    m_findCountLabel->setObjectName(QStringLiteral("findCountLabel"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_findBox, 1);
    findRow->addWidget(m_findCountLabel);
    panelLayout->insertLayout(0, findRow);
    m_findBox->setFocus();
    for (QWidget* watched : {static_cast<QWidget*>(m_findBox), static_cast<QWidget*>(shortcutList),
                             static_cast<QWidget*>(categoryTabs)})
        watched->installEventFilter(this);
    connect(m_findBox, &QLineEdit::textChanged, this,
            guardedSlot(this, &FindPanel::onFindTextChanged));
    m_findPreparation->setSingleShot(true);
    m_findPreparation->setInterval(FindPreparationDelayMs);
    connect(m_findPreparation, &QTimer::timeout, this, [this] {
        if (!active())
            m_finder.prepare();
    });
}

bool FindPanel::active() const {
    return !m_findBox->text().isEmpty();
}

void FindPanel::onFindTextChanged() {
    if (active())
        showFindResults();
    else
        leaveFind();
}

void FindPanel::schedulePreparation() {
    m_findPreparation->start();
}

void FindPanel::refreshResults() {
    m_finder.clear();
    showFindResults();
}

void FindPanel::focusFindBox() {
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    m_findBox->selectAll();
}

// The records and their index are usually ready when the find begins (schedulePreparation);
// every keystroke then only matches, and reads the pictures of the records it shows.
void FindPanel::showFindResults() {
    if (!m_finder.loaded()) {
        const BusyCursor busy;
        m_finder.load();
    }
    m_categoryTabs->clearSelection();
    emit clearListRequested();
    const int found = m_finder.find(m_findBox->text(), MaxFindResults, m_records);
    m_findCountLabel->setText(found > MaxFindResults
                                  ? tr("找到%1项，显示最佳的%2项").arg(found).arg(MaxFindResults)
                                  : tr("找到%1项").arg(found));
    emit fillListRequested();
    for (int row = 0; row < m_shortcutList->count(); ++row) {
        const Shortcut& record = m_records[row];
        m_shortcutList->item(row)->setToolTip(
            plainToolTip(tr("%1\n分类：%2\n%3")
                             .arg(shownName(record.displayName), shownName(record.categoryName),
                                  shownPath(driveVariable->expandPath(record.fileName)))));
    }
    if (m_shortcutList->count() > 0)
        m_shortcutList->setCurrentRow(0);
    else
        emit statusChanged(QString());
}

// Back to the tabs as after start: none selected, the list and the status pane empty.
void FindPanel::leaveFind() {
    m_finder.releasePictures();
    schedulePreparation();
    m_findCountLabel->clear();
    emit clearListRequested();
    emit statusChanged(QString());
}

void FindPanel::dropForSelectedTab() {
    if (!active())
        return;
    const QSignalBlocker blocker(m_findBox);
    m_findBox->clear();
    m_findCountLabel->clear();
    m_finder.releasePictures();
}

void FindPanel::startSearchWith(const QString& text) {
    m_findBox->setFocus(Qt::OtherFocusReason);
    m_findBox->end(false);
    m_findBox->insert(text);
}

// Esc in the find box or its results: the find ends and the keys go on in the tabs.
void FindPanel::endFindAtTabs() {
    m_findBox->clear();
    m_categoryTabs->setFocus(Qt::OtherFocusReason);
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyPress(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool FindPanel::keyPress(QObject* watched, QKeyEvent* event) {
    if (watched == m_findBox)
        return findBoxKeyPress(event);
    if (watched == m_shortcutList)
        return listKeyPress(event);
    if (watched == m_categoryTabs)
        return tabStripKeyPress(event);
    return false;
}

bool FindPanel::findBoxKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        endFindAtTabs();
        return true;
    }
    if (isEnter(event)) {
        guarded([this] { emit launchRequested(); });
        return true;
    }
    // The arrows move through the results while the typing goes on.
    if (const int step = resultStep(event)) {
        QListWidget* list = m_shortcutList;
        if (list->count() > 0)
            list->setCurrentRow(qBound(0, list->currentRow() + step, list->count() - 1));
        return true;
    }
    return false;
}

bool FindPanel::listKeyPress(QKeyEvent* event) {
    if (isEnter(event)) {
        guarded([this] { emit launchRequested(); });
        return true;
    }
    if (event->key() == Qt::Key_Escape && active()) {
        endFindAtTabs();
        return true;
    }
    if (typesSearchText(event)) {
        startSearchWith(event->text());
        return true;
    }
    return false;
}

bool FindPanel::tabStripKeyPress(QKeyEvent* event) {
    if (typesSearchText(event)) {
        startSearchWith(event->text());
        return true;
    }
    if (event->key() == Qt::Key_Escape && active()) {
        m_findBox->clear();
        return true;
    }
    QListWidget* tabs = m_categoryTabs;
    const QList<QListWidgetItem*> selected = tabs->selectedItems();
    const int from = selected.isEmpty() ? -1 : tabs->row(selected.first());
    const int last = tabs->count() - 1;
    int to;
    switch (event->key()) {
    case Qt::Key_Up:
        to = qMax(from - 1, 0);
        break;
    case Qt::Key_Down:
        to = qMin(from + 1, last);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        return false;
    }
    // Choosing a tab by key does what a click on it does.
    if (to >= 0 && to != from) {
        tabs->setCurrentRow(to);
        guarded([this] { emit categoryChosen(); });
    }
    return true;
}
