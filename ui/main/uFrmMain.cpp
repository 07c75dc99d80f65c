#include "uFrmMain.h"
#include "ui_uFrmMain.h"

#include "KeldaError.h"
#include "Platform.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uEnvironment.h"
#include "uPictures.h"
#include "uProgramPictures.h"
#include "uSettings.h"
#include "uTextRoomStyle.h"
#include "uUiKit.h"
#include "udMenuItem.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

TfrmMain* frmMain = nullptr;

namespace {

const int FileTypePictureCount = 4;
const int ToolButtonWidth = 68;
const int WideToolButtonWidth = 92;
const int ToolButtonHeight = 32;
// The show-main item and the separator.
const int TrayItemsBeforeCategories = 2;
// The programs the tray's "常用" submenu offers.
const int FrequentlyUsedCount = 10;

// ".exe" programs show their own icon; other programs the picture of their file type.
const int OwnIcon = -1;

int FileTypePictureOf(const QString& path) {
    const QString extension = LowerCaseExtension(path);
    if (extension == QLatin1String(".exe"))
        return OwnIcon;
    if (extension == QLatin1String(".bat"))
        return PictureBat;
    if (extension == QLatin1String(".com"))
        return PictureCom;
    return PictureOther;
}

// Whether the item's caption, laid out as the list draws it (wrapped under the icon), needs
// more room than its place in the grid gives it.
bool IsCaptionCut(const QListWidget* list, const QListWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                      QStyleOptionViewItem::WrapText;
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.decorationSize = list->iconSize();
    option.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    option.text = item->text();
    const QRect room = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    const QRect needed =
        option.fontMetrics.boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                        Qt::AlignHCenter | Qt::TextWordWrap, item->text());
    return needed.height() > room.height() || needed.width() > room.width();
}

// A tool button's width with its caption beside its picture: the picture, the caption and a
// few pixels of margin on each side and between them.
int WidthBeside(const QToolButton* button) {
    const int margin = 4;
    return button->iconSize().width() + button->fontMetrics().horizontalAdvance(button->text()) +
           3 * margin;
}

QIcon IconOf(const QImage& image) {
    return QIcon(QPixmap::fromImage(image));
}

// Menus would take "&" as an access key; captions are shown exactly as written.
QString menuCaption(const QString& text) {
    QString caption = text;
    return caption.replace('&', QStringLiteral("&&"));
}

QIcon categoryIcon(int imageIndex) {
    if (imageIndex < 0 || imageIndex >= dm->ImageList1.Count())
        return {};
    return dm->ImageList1.Icon(imageIndex);
}

QIcon actionIcon(int index) {
    return PictureIcon(
        {QStringLiteral("action32/%1").arg(index), QStringLiteral("action16/%1").arg(index)});
}

QIcon applicationIcon() {
    QStringList sizes;
    for (int size : {16, 22, 24, 32, 48})
        sizes.append(QStringLiteral("app/%1").arg(size));
    return PictureIcon(sizes);
}

// The tray menu and its submenus show their pictures at 32 x 32, the size of the pictures
// themselves.
class TrayMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SmallIconSize)
            return 32;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

const char* const TabStripStyle = R"(
QListWidget#RzTabControl1 { border: none; background: palette(window); outline: none; }
QListWidget#RzTabControl1::item {
    border: 1px solid palette(mid); border-right: none;
    border-top-left-radius: 4px; border-bottom-left-radius: 4px;
    margin: 1px 0px 1px 2px; padding: 4px 6px; background: palette(button); color: palette(button-text);
}
QListWidget#RzTabControl1::item:selected { background: palette(base); color: palette(text); }
)";

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::TfrmMain) {
    ui->setupUi(this);
    CreateActions();
    CreateListCommands();
    CreateToolbar();
    RzStatusPane1 = new QLabel(this);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane1->setTextFormat(Qt::PlainText);
    // Room above and below the text, and for underscores that hang below the font's descent.
    const QFontMetrics status(RzStatusPane1->font());
    RzStatusPane1->setMinimumHeight(status.height() + UnderscoreOverhang(status) + 4);
    ui->RzStatusBar1->addWidget(RzStatusPane1, 1);
    ui->RzTabControl1->setStyleSheet(TabStripStyle);
    // Narrow from the start, also when the store cannot be read and no tab is ever loaded.
    FitTabStripWidth();
    // Icon view would let the user drag icons around; their order is the store's.
    ui->RzListView1->setMovement(QListView::Static);
    ui->RzListView1->viewport()->setMouseTracking(true);
    ui->RzListView1->viewport()->installEventFilter(this);
    CreateTray();
    CreateDriveBar();
    CoolTrayIcon1Startup(m_showMainForm);
    ConnectEvents();
    CreateCategoryCommands();
    CreateFindBox();
    AssignKeys();
    CentreOnScreen();
    AnswerStoreFailures();
    Guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    FormDestroy();
    delete ui;
}

bool TfrmMain::ShowMainFormAtStart() const {
    // Without a notification area the icon cannot bring the window back: show it anyway.
    return m_showMainForm || !SystemTrayAvailable();
}

void TfrmMain::CreateActions() {
    struct ActionSetup {
        QAction* action;
        int imageIndex;
        void (TfrmMain::*execute)();
    };
    const ActionSetup setups[] = {
        {ui->ActionNewGroup, 0, &TfrmMain::ActionNewGroupExecute},
        {ui->ActionDelGroup, 1, &TfrmMain::ActionDelGroupExecute},
        {ui->ActionAddSc, 3, &TfrmMain::ActionAddScExecute},
        {ui->ActionUpdateSc, 4, &TfrmMain::ActionUpdateScExecute},
        {ui->ActionDelSc, 5, &TfrmMain::ActionDelScExecute},
        {ui->ActionSearchSc, 7, &TfrmMain::ActionSearchScExecute},
        {ui->ActionRefresh, 6, &TfrmMain::ActionRefreshExecute},
        {ui->ActionOption, 2, &TfrmMain::ActionOptionExecute},
        {ui->ActionAbout, 9, &TfrmMain::ActionAboutExecute},
        {ui->ActionShowMain, -1, &TfrmMain::ActionShowMainExecute},
        {ui->ActionDeltree, 8, &TfrmMain::ActionDeltreeExecute},
        {ui->ActionOpenFolder, 10, &TfrmMain::ActionOpenFolderExecute},
    };
    ActionList1 = new QActionGroup(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActionList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const ActionSetup& setup : setups) {
        ActionList1->addAction(setup.action);
        if (setup.imageIndex >= 0)
            setup.action->setIcon(actionIcon(setup.imageIndex));
        connect(setup.action, &QAction::triggered, this, GuardedSlot(this, setup.execute));
    }
    connect(ui->Exit1, &QAction::triggered, this, GuardedSlot(this, &TfrmMain::Exit1Click));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(ui->ActionOpenFolder);
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N9"));
    PopupMenu2->addAction(ui->ActionAddSc);
    PopupMenu2->addAction(ui->ActionUpdateSc);
    PopupMenu2->addAction(ui->ActionDelSc);
}

void TfrmMain::CreateToolbar() {
    struct ButtonSetup {
        const char* name;
        QAction* action;
        int width;
    };
    const ButtonSetup buttons[] = {
        {"RzToolButton7", ui->ActionNewGroup, ToolButtonWidth},
        {"RzToolButtonDelShortCutGroup", ui->ActionDelGroup, ToolButtonWidth},
        {"RzSpacer1", nullptr, 0},
        {"RzToolButtonNew", ui->ActionAddSc, ToolButtonWidth},
        {"RzToolButtonEdit", ui->ActionUpdateSc, ToolButtonWidth},
        {"RzToolButtonDel", ui->ActionDelSc, ToolButtonWidth},
        {"RzToolButton5", ui->ActionDeltree, WideToolButtonWidth},
        {"RzToolButton3", ui->ActionSearchSc, ToolButtonWidth},
        {"RzSpacer2", nullptr, 0},
        {"RzToolButton2", ui->ActionRefresh, ToolButtonWidth},
        {"RzToolButton1", ui->ActionOption, ToolButtonWidth},
        {"RzToolButton4", ui->ActionAbout, ToolButtonWidth},
    };
    QList<QPair<QToolButton*, int>> created;
    for (const ButtonSetup& setup : buttons) {
        if (!setup.action) {
            auto* spacer = new QFrame(ui->RzToolbar4);
            spacer->setObjectName(QLatin1String(setup.name));
            spacer->setFrameShape(QFrame::VLine);
            spacer->setFrameShadow(QFrame::Sunken);
            spacer->setFixedSize(10, ToolButtonHeight);
            ui->RzToolbar4->addWidget(spacer);
            continue;
        }
        auto* button = new QToolButton(ui->RzToolbar4);
        button->setObjectName(QLatin1String(setup.name));
        button->setDefaultAction(setup.action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        ui->RzToolbar4->addWidget(button);
        created.append({button, setup.width});
    }
    FitToolButtons(created);
}

// The buttons keep their widths with the caption beside the picture, as the two-character
// Chinese captions do. Longer captions (English) go under the pictures instead, so that the
// whole toolbar still fits the window.
void TfrmMain::FitToolButtons(const QList<QPair<QToolButton*, int>>& buttons) {
    const bool besideFits = std::all_of(buttons.begin(), buttons.end(), [](const auto& button) {
        return WidthBeside(button.first) <= button.second;
    });
    for (const auto& [button, width] : buttons) {
        if (besideFits) {
            button->setFixedSize(width, ToolButtonHeight + 4);
            continue;
        }
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        const QSize needed = button->sizeHint();
        button->setFixedSize(qMax(width, needed.width()), needed.height());
    }
}

void TfrmMain::CreateTray() {
    m_trayMenuStyle = new TrayMenuStyle;
    m_trayMenuStyle->setParent(this);
    PopupMenu1 = new TTrayMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setStyle(m_trayMenuStyle);
    // The menu's two separators stand next to each other while no category exists.
    PopupMenu1->setSeparatorsCollapsible(false);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N6"));
    PopupMenu1->addAction(ui->ActionOption);
    auto* exitItem = PopupMenu1->addAction(tr("退出"));
    exitItem->setObjectName(QStringLiteral("N2"));
    connect(exitItem, &QAction::triggered, this, GuardedSlot(this, &TfrmMain::N2Click));
    connect(PopupMenu1, &QMenu::aboutToShow, this, GuardedSlot(this, &TfrmMain::PopupMenu1Popup));

    CoolTrayIcon1 = new QSystemTrayIcon(this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setContextMenu(PopupMenu1);
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Guarded([this] { CoolTrayIcon1Click(); });
            });
}

void TfrmMain::ConnectEvents() {
    connect(ui->RzTabControl1, &QListWidget::pressed, this,
            GuardedSlot(this, &TfrmMain::RzTabControl1TabClick));
    connect(ui->RzTabControl1, &QListWidget::itemSelectionChanged, this,
            &TfrmMain::MarkSelectedTab);
    connect(ui->RzTabControl1->model(), &QAbstractItemModel::rowsMoved, this,
            GuardedSlot(this, &TfrmMain::RzTabControl1TabOrderChange));
    connect(ui->RzListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu2->popup(ui->RzListView1->viewport()->mapToGlobal(at));
    });
}

void TfrmMain::CentreOnScreen() {
    resize(800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && KeyPress(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == ui->RzListView1->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            Guarded([&] { RzListView1MouseMove(position); });
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Guarded([this] { RzListView1DblClick(); });
        } else if (event->type() == QEvent::ToolTip && !FindActive()) {
            ShowCutCaption(static_cast<QHelpEvent*>(event));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A caption too long for its place in the grid is cut short; the whole name then shows as
// the item's tool-tip.
void TfrmMain::ShowCutCaption(const QHelpEvent* event) {
    QListWidget* list = ui->RzListView1;
    const QListWidgetItem* item = list->itemAt(event->pos());
    if (!item || !IsCaptionCut(list, item)) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPos(), PlainToolTip(item->text()), list->viewport(),
                       list->visualItemRect(item));
}

void TfrmMain::FormCreate() {
    const QIcon appIcon = applicationIcon();
    setWindowIcon(appIcon);
    CoolTrayIcon1->setIcon(appIcon);
    CoolTrayIcon1->show();
    Env = new TEnvironment;
    setWindowTitle(MainTitle());
    CoolTrayIcon1->setToolTip(TrayToolTip());
    LoadGroupTabsAtStart();
    OfferDriveMove();
    if (Env->PassedOverLongDrive())
        ShowStatus(tr("记录的驱动器（%removedrive%）比任何路径都长，已当作未设置，"
                      "现在记录为%1。")
                       .arg(Env->GetRemoveDrive()));
}

// A store that did not open has said why at start already: one box per cause.
void TfrmMain::LoadGroupTabsAtStart() {
    try {
        LoadGroupTabs();
    } catch (const KeldaError&) {
        if (dm->IsOpen())
            throw;
    }
}

void TfrmMain::FormDestroy() {
    SetStoreDamageHandler({});
    ClearShortCutItems();
    delete Env;
    Env = nullptr;
}

QString TfrmMain::MainTitle() const {
    return QStringLiteral("kelda portable drive:") +
           ShownPath(DriveDisplayName(Env->GetRemoveDrive()));
}

// The product and the drive the shortcuts' %removedrive% stands for; a mount point's name may
// look like markup, which a tooltip would obey.
QString TfrmMain::TrayToolTip() const {
    return PlainToolTip(QStringLiteral("KELDA %1").arg(ShownPath(Env->GetRemoveDrive())).trimmed());
}

QString TfrmMain::CurrentGroupName() const {
    const QList<QListWidgetItem*> selected = ui->RzTabControl1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(GroupNameRole).toString();
}

// A line of the status bar is bounded: names, paths and parameters come from the list.
void TfrmMain::ShowStatus(const QString& text) {
    RzStatusPane1->setText(ShownText(text, MaxShownStatusLength));
}

void TfrmMain::LoadGroupTabs() {
    QListWidget* tabs = ui->RzTabControl1;
    {
        const QSignalBlocker blocker(tabs);
        tabs->clear();
    }
    TQShortCutGroupList groups;
    dm->LoadGroups(groups);
    for (const TQShortCutGroup& group : groups) {
        auto* tab = new QListWidgetItem(categoryIcon(group.ImageIndex), ShownName(group.GroupName));
        tab->setData(GroupNameRole, group.GroupName);
        tabs->addItem(tab);
    }
    tabs->clearSelection();
    FitTabStripWidth();
    ScheduleFindPreparation();
}

// Wide enough for every name, the selected one in bold; bold glyphs are only measured once
// a tab is selected, which keeps them out of the start.
void TfrmMain::FitTabStripWidth() {
    QListWidget* tabs = ui->RzTabControl1;
    const QFontMetrics plain(tabs->font());
    int widest = 0;
    for (int row = 0; row < tabs->count(); ++row) {
        const QListWidgetItem* tab = tabs->item(row);
        const int width = tab->isSelected()
                              ? QFontMetrics(BoldFont()).horizontalAdvance(tab->text())
                              : plain.horizontalAdvance(tab->text());
        widest = qMax(widest, width);
    }
    tabs->setFixedWidth(qBound(100, widest + 70, 240));
}

void TfrmMain::RefreshCurrentGroup() {
    const TBusyCursor busy;
    if (FindActive()) {
        // The find's records are read afresh, as a category's are.
        m_finder.Clear();
        ShowFindResults();
        return;
    }
    LoadGroupShortCuts(CurrentGroupName());
}

void TfrmMain::LoadGroupShortCuts(const QString& groupName) {
    if (groupName.isEmpty())
        return;
    ClearShortCutItems();
    dm->LoadShortCuts(groupName, m_records);
    FillShortCutItems();
    // A change to the store ends with this fill; the find's index follows it.
    ScheduleFindPreparation();
}

// One item per record of m_records, in order, the picture list first cut back to the four
// file-type pictures.
void TfrmMain::FillShortCutItems() {
    dm->ImageList2.TruncateTo(FileTypePictureCount);
    QIcon fileTypeIcons[FileTypePictureCount];
    for (int i = 0; i < FileTypePictureCount; ++i)
        fileTypeIcons[i] = dm->ImageList2.Icon(i);
    for (int row = 0; row < m_records.size(); ++row) {
        const int image = ChooseItemImage(m_records[row]);
        const QIcon icon =
            image < FileTypePictureCount ? fileTypeIcons[image] : dm->ImageList2.Icon(image);
        auto* item = new QListWidgetItem(icon, ShownName(m_records[row].DisplayName));
        item->setData(RecordRole, row);
        item->setData(ImageIndexRole, image);
        ui->RzListView1->addItem(item);
    }
}

int TfrmMain::ChooseItemImage(const TQShortCut& record) {
    if (!record.ProgramExists())
        return PictureMissing;
    const int picture = FileTypePictureOf(record.FileName);
    if (picture == PictureOther) {
        const QImage own = OwnPictureOfProgram(record);
        return own.isNull() ? PictureOther : dm->ImageList2.Add(own);
    }
    if (picture != OwnIcon)
        return picture;
    // An icon that could not be captured shows as an ordinary file, not as a blank.
    if (record.IconBitmap.isNull())
        return PictureOther;
    return dm->ImageList2.Add(
        record.IconBitmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmMain::ClearShortCutItems() {
    ui->RzListView1->clear();
    m_records.clear();
}

QList<TQShortCut*> TfrmMain::SelectedShortCuts() {
    QList<TQShortCut*> selected;
    for (int row = 0; row < ui->RzListView1->count(); ++row) {
        const QListWidgetItem* item = ui->RzListView1->item(row);
        if (item->isSelected())
            selected.append(&m_records[item->data(RecordRole).toInt()]);
    }
    return selected;
}

TQShortCut* TfrmMain::FirstSelectedShortCut() {
    const QList<TQShortCut*> selected = SelectedShortCuts();
    return selected.isEmpty() ? nullptr : selected.first();
}

QFont TfrmMain::BoldFont() const {
    QFont bold = ui->RzTabControl1->font();
    bold.setBold(true);
    return bold;
}

void TfrmMain::MarkSelectedTab() {
    QListWidget* tabs = ui->RzTabControl1;
    for (int row = 0; row < tabs->count(); ++row) {
        QListWidgetItem* tab = tabs->item(row);
        tab->setFont(tab->isSelected() ? BoldFont() : tabs->font());
    }
    FitTabStripWidth();
}

void TfrmMain::RzTabControl1TabClick() {
    RefreshCurrentGroup();
}

void TfrmMain::RzTabControl1TabOrderChange() {
    QStringList names;
    for (int row = 0; row < ui->RzTabControl1->count(); ++row)
        names.append(ui->RzTabControl1->item(row)->data(GroupNameRole).toString());
    dm->SetGroupOrder(names);
}

void TfrmMain::RzListView1DblClick() {
    const TQShortCut* record = FirstSelectedShortCut();
    if (record && record->ProgramExists()) {
        LaunchProgram(Env->ExpandPath(record->FileName), record->Parameters);
        dm->Usage.CountStart(record->FileName);
    }
}

void TfrmMain::RzListView1MouseMove(const QPoint& position) {
    const QListWidgetItem* item = ui->RzListView1->itemAt(position);
    if (!item) {
        ShowStatus(QString());
        return;
    }
    const TQShortCut& record = m_records[item->data(RecordRole).toInt()];
    ShowStatus(FindActive() ? FindStatusText(record) : ProgramStatusText(record));
}

// The expanded path and parameters, or the path and "不存在!" when the program is missing.
QString TfrmMain::ProgramStatusText(const TQShortCut& record) const {
    const QString path = Env->ExpandPath(record.FileName);
    if (record.ProgramExists())
        return path + ' ' + Env->ExpandPath(record.Parameters);
    return path + tr("不存在!");
}

void TfrmMain::Exit1Click() {
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while it is hidden in the tray.
    event->accept();
    QCoreApplication::quit();
}

// Tray icon and tray menu.

void TfrmMain::CoolTrayIcon1Startup(bool& showMainForm) {
    showMainForm = ReadSetting("min") != "1";
}

void TfrmMain::CoolTrayIcon1Click() {
    ActionShowMainExecute();
}

void TfrmMain::ActionShowMainExecute() {
    OfferDriveMove();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// A rebuild that fails stops there: the menu drops what it had built and does not open this
// time; the next opening builds it afresh.
void TfrmMain::PopupMenu1Popup() {
    PopupMenu1->SetShowRefused(false);
    try {
        RebuildTrayMenu();
    } catch (...) {
        RemoveRebuiltTrayItems();
        PopupMenu1->SetShowRefused(true);
        throw;
    }
}

// The menu's items are kept from one opening to the next and filled afresh from the store: its
// list of items then changes only by the categories added or gone, and no menu is made or
// released for a category that stays. The cost follows the rows, whatever the number of
// categories.
void TfrmMain::RebuildTrayMenu() {
    TQShortCutGroupList groups;
    dm->LoadGroups(groups);
    QList<TQShortCutList> byCategory;
    TQShortCutList withoutCategory;
    dm->LoadShortCutsByCategory(groups, byCategory, withoutCategory);

    CoolTrayIcon1->setToolTip(TrayToolTip());
    m_trayIcons.clear();
    m_traySubmenusInUse = 0;
    RemoveFrequentlyUsed();
    ResizeRebuiltTrayItems(TrayItemsBeforeCategories + groups.size());
    m_trayItems.at(0)->setText(menuCaption(MainTitle()));
    for (int i = 0; i < groups.size(); ++i)
        FillCategoryItem(m_trayItems.at(TrayItemsBeforeCategories + i), groups.at(i),
                         byCategory.at(i));
    ShowFrequentlyUsed(byCategory);
    m_traySubmenus.resize(m_traySubmenusInUse);
}

// The show-main item and a disabled separator come first, then one item per category, all in
// front of the fixed items.
void TfrmMain::ResizeRebuiltTrayItems(int count) {
    QList<QAction*> added;
    for (int position = m_trayItems.size(); position < count; ++position)
        added.append(NewRebuiltTrayItem(position));
    while (m_trayItems.size() > count) {
        QAction* item = m_trayItems.takeLast();
        PopupMenu1->removeAction(item);
        delete item;
    }
    if (added.isEmpty())
        return;
    // Appended, with the fixed items taken off and put back after them: inserting each item
    // before the fixed ones would search the menu's list twice per item.
    QList<QAction*> fixedItems = PopupMenu1->actions().mid(m_trayItems.size());
    for (QAction* fixed : fixedItems)
        PopupMenu1->removeAction(fixed);
    PopupMenu1->addActions(added);
    PopupMenu1->addActions(fixedItems);
    m_trayItems.append(added);
}

QAction* TfrmMain::NewRebuiltTrayItem(int position) {
    auto* item = new QAction(PopupMenu1);
    if (position == 0) {
        item->setStatusTip(tr("启动KELDA主界面"));
        item->setToolTip(tr("启动KELDA主界面"));
        connect(item, &QAction::triggered, ui->ActionShowMain, &QAction::trigger);
    } else if (position == 1) {
        item->setSeparator(true);
        item->setEnabled(false);
    }
    return item;
}

void TfrmMain::RemoveRebuiltTrayItems() {
    RemoveFrequentlyUsed();
    ResizeRebuiltTrayItems(0);
    m_traySubmenus.clear();
    m_traySubmenusInUse = 0;
}

// A category item: its caption and picture, and a submenu with its programs when it has any.
void TfrmMain::FillCategoryItem(QAction* item, const TQShortCutGroup& group,
                                const TQShortCutList& records) {
    const bool hasPicture = group.ImageIndex >= 0 && group.ImageIndex < dm->ImageList1.Count();
    item->setText(menuCaption(ShownName(group.GroupName)));
    item->setIcon(hasPicture ? SharedTrayIcon(dm->ImageList1, group.ImageIndex) : QIcon());
    item->setMenu(records.isEmpty() ? nullptr : FilledTraySubmenu(records));
}

// The next submenu of the last rebuild, or a new one, with one item per program.
QMenu* TfrmMain::FilledTraySubmenu(const TQShortCutList& records) {
    if (m_traySubmenusInUse == m_traySubmenus.size()) {
        m_traySubmenus.push_back(std::make_unique<QMenu>());
        m_traySubmenus.back()->setStyle(m_trayMenuStyle);
    }
    QMenu* submenu = m_traySubmenus[m_traySubmenusInUse++].get();
    submenu->clear();
    for (const TQShortCut& record : records) {
        auto* item = new TdSubMenuItem(menuCaption(ShownName(record.DisplayName)), submenu);
        item->FileName = record.FileName;
        item->Parameters = record.Parameters;
        item->setIcon(TrayIcon(record));
        submenu->addAction(item);
    }
    return submenu;
}

// Taken out of the menu before its items are counted and resized, which expects the rebuilt
// items first.
void TfrmMain::RemoveFrequentlyUsed() {
    if (!m_frequentItem)
        return;
    PopupMenu1->removeAction(m_frequentItem);
    m_frequentItem->setMenu(static_cast<QMenu*>(nullptr));
}

// The most started programs of the categories' lists, right under the show-main item; nothing
// while none was started.
void TfrmMain::ShowFrequentlyUsed(const QList<TQShortCutList>& byCategory) {
    QHash<QString, const TQShortCut*> records;
    QStringList fileNames;
    for (const TQShortCutList& list : byCategory) {
        for (const TQShortCut& record : list) {
            records.insert(record.FileName, &record);
            fileNames.append(record.FileName);
        }
    }
    const QStringList mostUsed = dm->Usage.MostUsed(fileNames, FrequentlyUsedCount);
    if (mostUsed.isEmpty())
        return;
    TQShortCutList frequent;
    for (const QString& fileName : mostUsed)
        frequent.append(*records.value(fileName));
    if (!m_frequentItem)
        m_frequentItem = new QAction(PopupMenu1);
    m_frequentItem->setText(tr("常用"));
    m_frequentItem->setMenu(FilledTraySubmenu(frequent));
    PopupMenu1->insertAction(m_trayItems.at(1), m_frequentItem);
}

// The file-type pictures come with their twins for screens scaled by 2.
QIcon TfrmMain::TrayIcon(const TQShortCut& record) {
    if (!record.ProgramExists())
        return SharedTrayIcon(dm->ImageList2, PictureMissing);
    const int picture = FileTypePictureOf(Env->ExpandPath(record.FileName));
    if (picture == OwnIcon)
        return IconOf(record.IconBitmap);
    if (picture == PictureOther) {
        const QImage own = OwnPictureOfProgram(record);
        if (!own.isNull())
            return IconOf(own);
    }
    return SharedTrayIcon(dm->ImageList2, picture);
}

// A picture that many items of one rebuild show (a category's, a file type's) becomes an icon
// once.
QIcon TfrmMain::SharedTrayIcon(const TImageList& pictures, int index) {
    const auto key = qMakePair(&pictures, index);
    auto found = m_trayIcons.constFind(key);
    if (found == m_trayIcons.cend())
        found = m_trayIcons.insert(key, pictures.Icon(index));
    return *found;
}

void TfrmMain::N2Click() {
    close();
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window lives on as the tray icon alone, as long as there is a tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && SystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}
