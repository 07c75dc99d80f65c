// MainWindow's find box and keyboard: find as you type over every category, Enter to start the
// selected shortcut, keys on the commands, and the ways back to the window from outside (a
// later start of the program, the global hotkey).

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "DriveVariable.h"
#include "FileTools.h"
#include "HotKeySetting.h"
#include "PathText.h"
#include "UiKit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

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

void MainWindow::createFindBox() {
    m_findBox = new QLineEdit(m_ui->listPanel);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(tr("查找 (拼音或名称)"));
    m_findBox->setClearButtonEnabled(true);
    m_findCountLabel = new QLabel(m_ui->listPanel);
    m_findCountLabel->setObjectName(QStringLiteral("findCountLabel"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_findBox, 1);
    findRow->addWidget(m_findCountLabel);
    m_ui->panelLayout->insertLayout(0, findRow);
    m_findBox->setFocus();
    for (QWidget* watched :
         {static_cast<QWidget*>(m_findBox), static_cast<QWidget*>(m_ui->shortcutList),
          static_cast<QWidget*>(m_ui->categoryTabs)})
        watched->installEventFilter(this);
    connect(m_findBox, &QLineEdit::textChanged, this,
            guardedSlot(this, &MainWindow::onFindTextChanged));
    m_findPreparation = new QTimer(this);
    m_findPreparation->setSingleShot(true);
    m_findPreparation->setInterval(FindPreparationDelayMs);
    connect(m_findPreparation, &QTimer::timeout, this, [this] {
        if (!findActive())
            m_finder.prepare();
    });
    connect(m_ui->categoryTabs, &QListWidget::itemSelectionChanged, this,
            &MainWindow::dropFindForSelectedTab);
    connect(m_ui->shortcutList, &QListWidget::currentItemChanged, this,
            guardedSlot(this, &MainWindow::onCurrentShortcutChanged));
}

void MainWindow::assignKeys() {
    const struct {
        QAction* action;
        QKeySequence keys;
    } keyed[] = {
        {m_ui->newShortcutAction, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {m_ui->editShortcutAction, QKeySequence(Qt::Key_F2)},
        {m_ui->deleteShortcutAction, QKeySequence(Qt::Key_Delete)},
        {m_ui->refreshAction, QKeySequence(Qt::Key_F5)},
        {m_ui->exitAction, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& [action, keys] : keyed) {
        action->setShortcut(keys);
        action->setToolTip(action->toolTip() + QStringLiteral(" (") +
                           keys.toString(QKeySequence::NativeText) + ')');
    }
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_findBox->setFocus(Qt::ShortcutFocusReason);
        m_findBox->selectAll();
    });
    // Tab goes round the find box, the tabs and the list; the toolbar has its keys.
    m_ui->categoryTabs->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* button : m_ui->toolBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_findBox, m_ui->categoryTabs);
    setTabOrder(m_ui->categoryTabs, m_ui->shortcutList);
}

bool MainWindow::findActive() const {
    return m_findBox && !m_findBox->text().isEmpty();
}

void MainWindow::onFindTextChanged() {
    if (findActive())
        showFindResults();
    else
        leaveFind();
}

void MainWindow::scheduleFindPreparation() {
    if (m_findPreparation)
        m_findPreparation->start();
}

// The records and their index are usually ready when the find begins (scheduleFindPreparation);
// every keystroke then only matches, and reads the pictures of the records it shows.
void MainWindow::showFindResults() {
    if (!m_finder.loaded()) {
        const BusyCursor busy;
        m_finder.load();
    }
    m_ui->categoryTabs->clearSelection();
    clearShortcutItems();
    const int found = m_finder.find(m_findBox->text(), MaxFindResults, m_records);
    m_findCountLabel->setText(found > MaxFindResults
                                  ? tr("找到%1项，显示最佳的%2项").arg(found).arg(MaxFindResults)
                                  : tr("找到%1项").arg(found));
    fillShortcutItems();
    for (int row = 0; row < m_ui->shortcutList->count(); ++row) {
        const Shortcut& record = m_records[row];
        m_ui->shortcutList->item(row)->setToolTip(
            plainToolTip(tr("%1\n分类：%2\n%3")
                             .arg(shownName(record.displayName), shownName(record.categoryName),
                                  shownPath(driveVariable->expandPath(record.fileName)))));
    }
    if (m_ui->shortcutList->count() > 0)
        m_ui->shortcutList->setCurrentRow(0);
    else
        showStatus(QString());
}

// Back to the tabs as after start: none selected, the list and the status pane empty.
void MainWindow::leaveFind() {
    m_finder.releasePictures();
    scheduleFindPreparation();
    m_findCountLabel->clear();
    clearShortcutItems();
    showStatus(QString());
}

// A tab chosen while the find box holds text ends the find; the tab's own handler fills
// the list.
void MainWindow::dropFindForSelectedTab() {
    if (!findActive() || currentCategoryName().isEmpty())
        return;
    const QSignalBlocker blocker(m_findBox);
    m_findBox->clear();
    m_findCountLabel->clear();
    m_finder.releasePictures();
}

QString MainWindow::findStatusText(const Shortcut& record) const {
    return tr("分类：%1  %2").arg(record.categoryName, programStatusText(record));
}

void MainWindow::onCurrentShortcutChanged() {
    if (!findActive())
        return;
    const QListWidgetItem* item = m_ui->shortcutList->currentItem();
    showStatus(item ? findStatusText(m_records[item->data(RecordRole).toInt()]) : QString());
}

void MainWindow::startSearchWith(const QString& text) {
    m_findBox->setFocus(Qt::OtherFocusReason);
    m_findBox->end(false);
    m_findBox->insert(text);
}

// Esc in the find box or its results: the find ends and the keys go on in the tabs.
void MainWindow::endFindAtTabs() {
    m_findBox->clear();
    m_ui->categoryTabs->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::keyPress(QObject* watched, QKeyEvent* event) {
    if (watched == m_findBox)
        return findBoxKeyPress(event);
    if (watched == m_ui->shortcutList)
        return listKeyPress(event);
    if (watched == m_ui->categoryTabs)
        return tabStripKeyPress(event);
    return false;
}

bool MainWindow::findBoxKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        endFindAtTabs();
        return true;
    }
    if (isEnter(event)) {
        guarded([this] { launchSelected(); });
        return true;
    }
    // The arrows move through the results while the typing goes on.
    if (const int step = resultStep(event)) {
        QListWidget* list = m_ui->shortcutList;
        if (list->count() > 0)
            list->setCurrentRow(qBound(0, list->currentRow() + step, list->count() - 1));
        return true;
    }
    return false;
}

bool MainWindow::listKeyPress(QKeyEvent* event) {
    if (isEnter(event)) {
        guarded([this] { launchSelected(); });
        return true;
    }
    if (event->key() == Qt::Key_Escape && findActive()) {
        endFindAtTabs();
        return true;
    }
    if (typesSearchText(event)) {
        startSearchWith(event->text());
        return true;
    }
    return false;
}

bool MainWindow::tabStripKeyPress(QKeyEvent* event) {
    if (typesSearchText(event)) {
        startSearchWith(event->text());
        return true;
    }
    if (event->key() == Qt::Key_Escape && findActive()) {
        m_findBox->clear();
        return true;
    }
    QListWidget* tabs = m_ui->categoryTabs;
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
        guarded([this] { onCategoryTabClicked(); });
    }
    return true;
}

void MainWindow::showForFind() {
    showMainWindow();
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    m_findBox->selectAll();
}

HotKeyOutcome MainWindow::applyGlobalHotKey() {
    const QString keys = storedHotKey();
    const HotKeyOutcome outcome = platform().setGlobalHotKey(keys.toStdString(), [] {
        if (mainWindow)
            guarded([] { mainWindow->showForFind(); });
    });
    if (outcome == HotKeyOutcome::Busy)
        showStatus(tr("全局热键%1已被其他程序占用").arg(shownHotKey(keys)));
    return outcome;
}
