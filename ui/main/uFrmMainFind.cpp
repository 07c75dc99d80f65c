// TfrmMain's find box and keyboard: find as you type over every category, Enter to start the
// selected shortcut, keys on the commands, and the ways back to the window from outside (a
// later start of the program, the global hotkey).

#include "uFrmMain.h"
#include "ui_uFrmMain.h"

#include "uCommon.h"
#include "uEnvironment.h"
#include "uHotKey.h"
#include "uUiKit.h"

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

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A key that types text without Ctrl, Alt or Meta; a blank alone starts no search.
bool TypesSearchText(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.trimmed().isEmpty() && text.front().isPrint();
}

// Up and Down in the find box step through the results one by one, whatever the rows of
// the icon view; 0 for other keys.
int ResultStep(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Down)
        return 1;
    if (event->key() == Qt::Key_Up)
        return -1;
    return 0;
}

} // namespace

void TfrmMain::CreateFindBox() {
    EditFind = new QLineEdit(ui->RzPanel1);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    EditFind->setPlaceholderText(tr("查找 (拼音或名称)"));
    EditFind->setClearButtonEnabled(true);
    LabelFindCount = new QLabel(ui->RzPanel1);
    LabelFindCount->setObjectName(QStringLiteral("LabelFindCount"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(EditFind, 1);
    findRow->addWidget(LabelFindCount);
    ui->panelLayout->insertLayout(0, findRow);
    EditFind->setFocus();
    for (QWidget* watched :
         {static_cast<QWidget*>(EditFind), static_cast<QWidget*>(ui->RzListView1),
          static_cast<QWidget*>(ui->RzTabControl1)})
        watched->installEventFilter(this);
    connect(EditFind, &QLineEdit::textChanged, this, GuardedSlot(this, &TfrmMain::EditFindChange));
    m_findPreparation = new QTimer(this);
    m_findPreparation->setSingleShot(true);
    m_findPreparation->setInterval(FindPreparationDelayMs);
    connect(m_findPreparation, &QTimer::timeout, this, [this] {
        if (!FindActive())
            m_finder.Prepare();
    });
    connect(ui->RzTabControl1, &QListWidget::itemSelectionChanged, this,
            &TfrmMain::DropFindForSelectedTab);
    connect(ui->RzListView1, &QListWidget::currentItemChanged, this,
            GuardedSlot(this, &TfrmMain::RzListView1CurrentChange));
}

void TfrmMain::AssignKeys() {
    const struct {
        QAction* action;
        QKeySequence keys;
    } keyed[] = {
        {ui->ActionAddSc, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ui->ActionUpdateSc, QKeySequence(Qt::Key_F2)},
        {ui->ActionDelSc, QKeySequence(Qt::Key_Delete)},
        {ui->ActionRefresh, QKeySequence(Qt::Key_F5)},
        {ui->Exit1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& [action, keys] : keyed) {
        action->setShortcut(keys);
        action->setToolTip(action->toolTip() + QStringLiteral(" (") +
                           keys.toString(QKeySequence::NativeText) + ')');
    }
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, [this] {
        EditFind->setFocus(Qt::ShortcutFocusReason);
        EditFind->selectAll();
    });
    // Tab goes round the find box, the tabs and the list; the toolbar has its keys.
    ui->RzTabControl1->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* button : ui->RzToolbar4->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    setTabOrder(EditFind, ui->RzTabControl1);
    setTabOrder(ui->RzTabControl1, ui->RzListView1);
}

bool TfrmMain::FindActive() const {
    return EditFind && !EditFind->text().isEmpty();
}

void TfrmMain::EditFindChange() {
    if (FindActive())
        ShowFindResults();
    else
        LeaveFind();
}

void TfrmMain::ScheduleFindPreparation() {
    if (m_findPreparation)
        m_findPreparation->start();
}

// The records and their index are usually ready when the find begins (ScheduleFindPreparation);
// every keystroke then only matches, and reads the pictures of the records it shows.
void TfrmMain::ShowFindResults() {
    if (!m_finder.Loaded()) {
        const TBusyCursor busy;
        m_finder.Load();
    }
    ui->RzTabControl1->clearSelection();
    ClearShortCutItems();
    const int found = m_finder.Find(EditFind->text(), MaxFindResults, m_records);
    LabelFindCount->setText(found > MaxFindResults
                                ? tr("找到%1项，显示最佳的%2项").arg(found).arg(MaxFindResults)
                                : tr("找到%1项").arg(found));
    FillShortCutItems();
    for (int row = 0; row < ui->RzListView1->count(); ++row) {
        const TQShortCut& record = m_records[row];
        ui->RzListView1->item(row)->setToolTip(
            PlainToolTip(tr("%1\n分类：%2\n%3")
                             .arg(ShownName(record.DisplayName), ShownName(record.GroupName),
                                  ShownPath(Env->ExpandPath(record.FileName)))));
    }
    if (ui->RzListView1->count() > 0)
        ui->RzListView1->setCurrentRow(0);
    else
        ShowStatus(QString());
}

// Back to the tabs as after start: none selected, the list and the status pane empty.
void TfrmMain::LeaveFind() {
    m_finder.ReleasePictures();
    ScheduleFindPreparation();
    LabelFindCount->clear();
    ClearShortCutItems();
    ShowStatus(QString());
}

// A tab chosen while the find box holds text ends the find; the tab's own handler fills
// the list.
void TfrmMain::DropFindForSelectedTab() {
    if (!FindActive() || CurrentGroupName().isEmpty())
        return;
    const QSignalBlocker blocker(EditFind);
    EditFind->clear();
    LabelFindCount->clear();
    m_finder.ReleasePictures();
}

QString TfrmMain::FindStatusText(const TQShortCut& record) const {
    return tr("分类：%1  %2").arg(record.GroupName, ProgramStatusText(record));
}

void TfrmMain::RzListView1CurrentChange() {
    if (!FindActive())
        return;
    const QListWidgetItem* item = ui->RzListView1->currentItem();
    ShowStatus(item ? FindStatusText(m_records[item->data(RecordRole).toInt()]) : QString());
}

void TfrmMain::StartSearchWith(const QString& text) {
    EditFind->setFocus(Qt::OtherFocusReason);
    EditFind->end(false);
    EditFind->insert(text);
}

// Esc in the find box or its results: the find ends and the keys go on in the tabs.
void TfrmMain::EndFindAtTabs() {
    EditFind->clear();
    ui->RzTabControl1->setFocus(Qt::OtherFocusReason);
}

bool TfrmMain::KeyPress(QObject* watched, QKeyEvent* event) {
    if (watched == EditFind)
        return FindBoxKeyPress(event);
    if (watched == ui->RzListView1)
        return ListKeyPress(event);
    if (watched == ui->RzTabControl1)
        return TabStripKeyPress(event);
    return false;
}

bool TfrmMain::FindBoxKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        EndFindAtTabs();
        return true;
    }
    if (IsEnter(event)) {
        Guarded([this] { RzListView1DblClick(); });
        return true;
    }
    // The arrows move through the results while the typing goes on.
    if (const int step = ResultStep(event)) {
        QListWidget* list = ui->RzListView1;
        if (list->count() > 0)
            list->setCurrentRow(qBound(0, list->currentRow() + step, list->count() - 1));
        return true;
    }
    return false;
}

bool TfrmMain::ListKeyPress(QKeyEvent* event) {
    if (IsEnter(event)) {
        Guarded([this] { RzListView1DblClick(); });
        return true;
    }
    if (event->key() == Qt::Key_Escape && FindActive()) {
        EndFindAtTabs();
        return true;
    }
    if (TypesSearchText(event)) {
        StartSearchWith(event->text());
        return true;
    }
    return false;
}

bool TfrmMain::TabStripKeyPress(QKeyEvent* event) {
    if (TypesSearchText(event)) {
        StartSearchWith(event->text());
        return true;
    }
    if (event->key() == Qt::Key_Escape && FindActive()) {
        EditFind->clear();
        return true;
    }
    QListWidget* tabs = ui->RzTabControl1;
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
        Guarded([this] { RzTabControl1TabClick(); });
    }
    return true;
}

void TfrmMain::ShowForFind() {
    ActionShowMainExecute();
    EditFind->setFocus(Qt::ShortcutFocusReason);
    EditFind->selectAll();
}

HotKeyOutcome TfrmMain::ApplyGlobalHotKey() {
    const QString keys = StoredHotKey();
    const HotKeyOutcome outcome = platform().setGlobalHotKey(keys.toStdString(), [] {
        if (frmMain)
            Guarded([] { frmMain->ShowForFind(); });
    });
    if (outcome == HotKeyOutcome::Busy)
        ShowStatus(tr("全局热键%1已被其他程序占用").arg(ShownHotKey(keys)));
    return outcome;
}
