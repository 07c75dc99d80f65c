#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "DriveBar.h"
#include "DriveMove.h"
#include "DriveVariable.h"
#include "FileTools.h"
#include "HotKeySetting.h"
#include "KeldaError.h"
#include "PathText.h"
#include "Pictures.h"
#include "Platform.h"
#include "PortableSettings.h"
#include "ProgramPictures.h"
#include "ShortcutStore.h"
#include "TextRoomStyle.h"
#include "TrayMenu.h"
#include "UiKit.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

MainWindow* mainWindow = nullptr;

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

int fileTypePictureOf(const QString& path) {
    const QString extension = lowerCaseExtension(path);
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
bool isCaptionCut(const QListWidget* list, const QListWidgetItem* item) {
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
int widthBeside(const QToolButton* button) {
    const int margin = 4;
    return button->iconSize().width() + button->fontMetrics().horizontalAdvance(button->text()) +
           3 * margin;
}

QIcon iconOf(const QImage& image) {
    return QIcon(QPixmap::fromImage(image));
}

// Menus would take "&" as an access key; captions are shown exactly as written.
QString menuCaption(const QString& text) {
    QString caption = text;
    return caption.replace('&', QStringLiteral("&&"));
}

QIcon categoryIcon(const PictureList& pictures, int imageIndex) {
    if (imageIndex < 0 || imageIndex >= pictures.count())
        return {};
    return pictures.icon(imageIndex);
}

QIcon actionIcon(int index) {
    return pictureIcon(
        {QStringLiteral("action32/%1").arg(index), QStringLiteral("action16/%1").arg(index)});
}

QIcon applicationIcon() {
    QStringList sizes;
    for (int size : {16, 22, 24, 32, 48})
        sizes.append(QStringLiteral("app/%1").arg(size));
    return pictureIcon(sizes);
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
QListWidget#categoryTabs { border: none; background: palette(window); outline: none; }
QListWidget#categoryTabs::item {
    border: 1px solid palette(mid); border-right: none;
    border-top-left-radius: 4px; border-bottom-left-radius: 4px;
    margin: 1px 0px 1px 2px; padding: 4px 6px; background: palette(button); color: palette(button-text);
}
QListWidget#categoryTabs::item:selected { background: palette(base); color: palette(text); }
)";

} // namespace

MainWindow::MainWindow(ShortcutStore& store, QWidget* parent)
    : QMainWindow(parent), m_store(store), m_ui(new Ui::MainWindow) {
    m_ui->setupUi(this);
    createActions();
    createListCommands();
    createToolbar();
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    // Room above and below the text, and for underscores that hang below the font's descent.
    const QFontMetrics status(m_statusLabel->font());
    m_statusLabel->setMinimumHeight(status.height() + underscoreOverhang(status) + 4);
    m_ui->mainStatusBar->addWidget(m_statusLabel, 1);
    m_ui->categoryTabs->setStyleSheet(TabStripStyle);
    // Narrow from the start, also when the store cannot be read and no tab is ever loaded.
    fitTabStripWidth();
    // Icon view would let the user drag icons around; their order is the store's.
    m_ui->shortcutList->setMovement(QListView::Static);
    m_ui->shortcutList->viewport()->setMouseTracking(true);
    m_ui->shortcutList->viewport()->installEventFilter(this);
    createTray();
    createDriveBar();
    decideTrayStart(m_showMainForm);
    connectEvents();
    createCategoryCommands();
    createFindPanel();
    assignKeys();
    centreOnScreen();
    answerStoreFailures();
    guarded([this] { setUpWindow(); });
}

MainWindow::~MainWindow() {
    tearDownWindow();
    delete m_ui;
}

bool MainWindow::showMainFormAtStart() const {
    // Without a notification area the icon cannot bring the window back: show it anyway.
    return m_showMainForm || !systemTrayAvailable();
}

void MainWindow::createActions() {
    struct ActionSetup {
        QAction* action;
        int imageIndex;
        void (MainWindow::*execute)();
    };
    const ActionSetup setups[] = {
        {m_ui->newCategoryAction, 0, &MainWindow::newCategory},
        {m_ui->deleteCategoryAction, 1, &MainWindow::removeCategory},
        {m_ui->newShortcutAction, 3, &MainWindow::newShortcut},
        {m_ui->editShortcutAction, 4, &MainWindow::editShortcut},
        {m_ui->deleteShortcutAction, 5, &MainWindow::removeShortcut},
        {m_ui->searchAction, 7, &MainWindow::searchFolders},
        {m_ui->refreshAction, 6, &MainWindow::refreshList},
        {m_ui->optionsAction, 2, &MainWindow::showOptions},
        {m_ui->aboutAction, 9, &MainWindow::showAbout},
        {m_ui->showMainAction, -1, &MainWindow::showMainWindow},
        {m_ui->deleteFolderAction, 8, &MainWindow::deleteWithFolder},
        {m_ui->openFolderAction, 10, &MainWindow::openProgramFolder},
    };
    m_commands = new QActionGroup(this);
    m_commands->setObjectName(QStringLiteral("commands"));
    m_commands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const ActionSetup& setup : setups) {
        m_commands->addAction(setup.action);
        if (setup.imageIndex >= 0)
            setup.action->setIcon(actionIcon(setup.imageIndex));
        connect(setup.action, &QAction::triggered, this, guardedSlot(this, setup.execute));
    }
    connect(m_ui->exitAction, &QAction::triggered, this,
            guardedSlot(this, &MainWindow::exitProgram));

    m_shortcutMenu = new QMenu(this);
    m_shortcutMenu->setObjectName(QStringLiteral("shortcutMenu"));
    m_shortcutMenu->addAction(m_ui->openFolderAction);
    m_shortcutMenu->addSeparator()->setObjectName(QStringLiteral("shortcutMenuSeparator"));
    m_shortcutMenu->addAction(m_ui->newShortcutAction);
    m_shortcutMenu->addAction(m_ui->editShortcutAction);
    m_shortcutMenu->addAction(m_ui->deleteShortcutAction);
}

void MainWindow::createToolbar() {
    struct ButtonSetup {
        const char* name;
        QAction* action;
        int width;
    };
    const ButtonSetup buttons[] = {
        {"newCategoryButton", m_ui->newCategoryAction, ToolButtonWidth},
        {"deleteCategoryButton", m_ui->deleteCategoryAction, ToolButtonWidth},
        {"categoryToolsEnd", nullptr, 0},
        {"newShortcutButton", m_ui->newShortcutAction, ToolButtonWidth},
        {"editShortcutButton", m_ui->editShortcutAction, ToolButtonWidth},
        {"deleteShortcutButton", m_ui->deleteShortcutAction, ToolButtonWidth},
        {"deleteFolderButton", m_ui->deleteFolderAction, WideToolButtonWidth},
        {"searchButton", m_ui->searchAction, ToolButtonWidth},
        {"shortcutToolsEnd", nullptr, 0},
        {"refreshButton", m_ui->refreshAction, ToolButtonWidth},
        {"optionsButton", m_ui->optionsAction, ToolButtonWidth},
        {"aboutButton", m_ui->aboutAction, ToolButtonWidth},
    };
    QList<QPair<QToolButton*, int>> created;
    for (const ButtonSetup& setup : buttons) {
        if (!setup.action) {
            auto* spacer = new QFrame(m_ui->toolBar);
            spacer->setObjectName(QLatin1String(setup.name));
            spacer->setFrameShape(QFrame::VLine);
            spacer->setFrameShadow(QFrame::Sunken);
            spacer->setFixedSize(10, ToolButtonHeight);
            m_ui->toolBar->addWidget(spacer);
            continue;
        }
        auto* button = new QToolButton(m_ui->toolBar);
        button->setObjectName(QLatin1String(setup.name));
        button->setDefaultAction(setup.action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        m_ui->toolBar->addWidget(button);
        created.append({button, setup.width});
    }
    fitToolButtons(created);
}

// The buttons keep their widths with the caption beside the picture, as the two-character
// Chinese captions do. Longer captions (English) go under the pictures instead, so that the
// whole toolbar still fits the window.
void MainWindow::fitToolButtons(const QList<QPair<QToolButton*, int>>& buttons) {
    const bool besideFits = std::all_of(buttons.begin(), buttons.end(), [](const auto& button) {
        return widthBeside(button.first) <= button.second;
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

void MainWindow::createTray() {
    m_trayMenuStyle = new TrayMenuStyle;
    m_trayMenuStyle->setParent(this);
    m_trayMenu = new TrayMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    m_trayMenu->setStyle(m_trayMenuStyle);
    // The menu's two separators stand next to each other while no category exists.
    m_trayMenu->setSeparatorsCollapsible(false);
    m_trayMenu->addSeparator()->setObjectName(QStringLiteral("trayMenuSeparator"));
    m_trayMenu->addAction(m_ui->optionsAction);
    auto* exitItem = m_trayMenu->addAction(tr("退出"));
    exitItem->setObjectName(QStringLiteral("trayExitAction"));
    connect(exitItem, &QAction::triggered, this, guardedSlot(this, &MainWindow::onTrayExitClicked));
    connect(m_trayMenu, &QMenu::aboutToShow, this,
            guardedSlot(this, &MainWindow::onTrayMenuAboutToShow));

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setObjectName(QStringLiteral("trayIcon"));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    guarded([this] { onTrayIconClicked(); });
            });
}

void MainWindow::connectEvents() {
    connect(m_ui->categoryTabs, &QListWidget::pressed, this,
            guardedSlot(this, &MainWindow::onCategoryTabClicked));
    connect(m_ui->categoryTabs, &QListWidget::itemSelectionChanged, this,
            &MainWindow::markSelectedTab);
    connect(m_ui->categoryTabs->model(), &QAbstractItemModel::rowsMoved, this,
            guardedSlot(this, &MainWindow::onCategoryTabsReordered));
    connect(m_ui->shortcutList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                m_shortcutMenu->popup(m_ui->shortcutList->viewport()->mapToGlobal(at));
            });
}

void MainWindow::createDriveBar() {
    m_driveBar = new DriveBar(m_ui->listPanel);
    m_ui->panelLayout->insertWidget(0, m_driveBar);
    connect(m_driveBar, &DriveBar::driveChanged, this, &MainWindow::followRemoveDrive);
}

void MainWindow::createFindPanel() {
    m_find = std::make_unique<FindPanel>(m_store, m_ui->listPanel, m_ui->panelLayout,
                                         m_ui->categoryTabs, m_ui->shortcutList, m_records);
    connect(m_find.get(), &FindPanel::clearListRequested, this, &MainWindow::clearShortcutItems);
    connect(m_find.get(), &FindPanel::fillListRequested, this, &MainWindow::fillShortcutItems);
    connect(m_find.get(), &FindPanel::statusChanged, this, &MainWindow::showStatus);
    connect(m_find.get(), &FindPanel::launchRequested, this, &MainWindow::launchSelected);
    connect(m_find.get(), &FindPanel::categoryChosen, this, &MainWindow::onCategoryTabClicked);
    connect(m_ui->categoryTabs, &QListWidget::itemSelectionChanged, this, [this] {
        if (!currentCategoryName().isEmpty())
            m_find->dropForSelectedTab();
    });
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
    connect(findKey, &QShortcut::activated, m_find.get(), &FindPanel::focusFindBox);
    // Tab goes round the find box, the tabs and the list; the toolbar has its keys.
    m_ui->categoryTabs->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* button : m_ui->toolBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_find->findBox(), m_ui->categoryTabs);
    setTabOrder(m_ui->categoryTabs, m_ui->shortcutList);
}

void MainWindow::centreOnScreen() {
    resize(800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->shortcutList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            guarded([&] { onShortcutListHovered(position); });
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            guarded([this] { launchSelected(); });
        } else if (event->type() == QEvent::ToolTip && !findActive()) {
            showCutCaption(static_cast<QHelpEvent*>(event));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A caption too long for its place in the grid is cut short; the whole name then shows as
// the item's tool-tip.
void MainWindow::showCutCaption(const QHelpEvent* event) {
    QListWidget* list = m_ui->shortcutList;
    const QListWidgetItem* item = list->itemAt(event->pos());
    if (!item || !isCaptionCut(list, item)) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(item->text()), list->viewport(),
                       list->visualItemRect(item));
}

void MainWindow::setUpWindow() {
    const QIcon appIcon = applicationIcon();
    setWindowIcon(appIcon);
    m_trayIcon->setIcon(appIcon);
    m_trayIcon->show();
    driveVariable = new DriveVariable;
    setWindowTitle(mainTitle());
    m_trayIcon->setToolTip(trayToolTip());
    loadCategoryTabsAtStart();
    offerDriveMove();
    if (driveVariable->passedOverLongDrive())
        showStatus(tr("记录的驱动器（%removedrive%）比任何路径都长，已当作未设置，"
                      "现在记录为%1。")
                       .arg(driveVariable->removeDrive()));
}

// A store that did not open has said why at start already: one box per cause.
void MainWindow::loadCategoryTabsAtStart() {
    try {
        loadCategoryTabs();
    } catch (const KeldaError&) {
        if (m_store.isOpen())
            throw;
    }
}

void MainWindow::offerDriveMove() {
    m_driveBar->offer(driveMoveToOffer());
}

void MainWindow::followRemoveDrive() {
    setWindowTitle(mainTitle());
    // The tray menu's items follow at its next opening, which rebuilds them.
    m_trayIcon->setToolTip(trayToolTip());
    offerDriveMove();
    refreshCurrentCategory();
}

void MainWindow::tearDownWindow() {
    setStoreDamageHandler({});
    clearShortcutItems();
    delete driveVariable;
    driveVariable = nullptr;
}

QString MainWindow::mainTitle() const {
    return QStringLiteral("kelda portable drive:") +
           shownPath(driveDisplayName(driveVariable->removeDrive()));
}

// The product and the drive the shortcuts' %removedrive% stands for; a mount point's name may
// look like markup, which a tooltip would obey.
QString MainWindow::trayToolTip() const {
    return plainToolTip(
        QStringLiteral("KELDA %1").arg(shownPath(driveVariable->removeDrive())).trimmed());
}

QString MainWindow::currentCategoryName() const {
    const QList<QListWidgetItem*> selected = m_ui->categoryTabs->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(CategoryNameRole).toString();
}

// A line of the status bar is bounded: names, paths and parameters come from the list.
void MainWindow::showStatus(const QString& text) {
    m_statusLabel->setText(shownText(text, MaxShownStatusLength));
}

void MainWindow::loadCategoryTabs() {
    QListWidget* tabs = m_ui->categoryTabs;
    {
        const QSignalBlocker blocker(tabs);
        tabs->clear();
    }
    CategoryList groups;
    m_store.loadCategories(groups);
    for (const Category& group : groups) {
        auto* tab = new QListWidgetItem(categoryIcon(m_store.categoryPictures, group.pictureIndex),
                                        shownName(group.categoryName));
        tab->setData(CategoryNameRole, group.categoryName);
        tabs->addItem(tab);
    }
    tabs->clearSelection();
    fitTabStripWidth();
    scheduleFindPreparation();
}

// Wide enough for every name, the selected one in bold; bold glyphs are only measured once
// a tab is selected, which keeps them out of the start.
void MainWindow::fitTabStripWidth() {
    QListWidget* tabs = m_ui->categoryTabs;
    const QFontMetrics plain(tabs->font());
    int widest = 0;
    for (int row = 0; row < tabs->count(); ++row) {
        const QListWidgetItem* tab = tabs->item(row);
        const int width = tab->isSelected()
                              ? QFontMetrics(boldFont()).horizontalAdvance(tab->text())
                              : plain.horizontalAdvance(tab->text());
        widest = qMax(widest, width);
    }
    tabs->setFixedWidth(qBound(100, widest + 70, 240));
}

void MainWindow::refreshCurrentCategory() {
    const BusyCursor busy;
    if (findActive()) {
        // The find's records are read afresh, as a category's are.
        m_find->refreshResults();
        return;
    }
    loadCategoryShortcuts(currentCategoryName());
}

void MainWindow::loadCategoryShortcuts(const QString& groupName) {
    if (groupName.isEmpty())
        return;
    clearShortcutItems();
    m_store.loadShortcuts(groupName, m_records);
    fillShortcutItems();
    // A change to the store ends with this fill; the find's index follows it.
    scheduleFindPreparation();
}

// One item per record of m_records, in order, the picture list first cut back to the four
// file-type pictures.
void MainWindow::fillShortcutItems() {
    m_store.fileTypePictures.truncateTo(FileTypePictureCount);
    QIcon fileTypeIcons[FileTypePictureCount];
    for (int i = 0; i < FileTypePictureCount; ++i)
        fileTypeIcons[i] = m_store.fileTypePictures.icon(i);
    for (int row = 0; row < m_records.size(); ++row) {
        const int image = chooseItemImage(m_records[row]);
        const QIcon icon = image < FileTypePictureCount ? fileTypeIcons[image]
                                                        : m_store.fileTypePictures.icon(image);
        auto* item = new QListWidgetItem(icon, shownName(m_records[row].displayName));
        item->setData(RecordRole, row);
        item->setData(PictureIndexRole, image);
        m_ui->shortcutList->addItem(item);
    }
}

int MainWindow::chooseItemImage(const Shortcut& record) {
    if (!record.programExists())
        return PictureMissing;
    const int picture = fileTypePictureOf(record.fileName);
    if (picture == PictureOther) {
        const QImage own = ownPictureOfProgram(record);
        return own.isNull() ? PictureOther : m_store.fileTypePictures.add(own);
    }
    if (picture != OwnIcon)
        return picture;
    // An icon that could not be captured shows as an ordinary file, not as a blank.
    if (record.icon.isNull())
        return PictureOther;
    return m_store.fileTypePictures.add(
        record.icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MainWindow::clearShortcutItems() {
    m_ui->shortcutList->clear();
    m_records.clear();
}

QList<Shortcut*> MainWindow::selectedShortcuts() {
    QList<Shortcut*> selected;
    for (int row = 0; row < m_ui->shortcutList->count(); ++row) {
        const QListWidgetItem* item = m_ui->shortcutList->item(row);
        if (item->isSelected())
            selected.append(&m_records[item->data(RecordRole).toInt()]);
    }
    return selected;
}

Shortcut* MainWindow::firstSelectedShortcut() {
    const QList<Shortcut*> selected = selectedShortcuts();
    return selected.isEmpty() ? nullptr : selected.first();
}

QFont MainWindow::boldFont() const {
    QFont bold = m_ui->categoryTabs->font();
    bold.setBold(true);
    return bold;
}

void MainWindow::markSelectedTab() {
    QListWidget* tabs = m_ui->categoryTabs;
    for (int row = 0; row < tabs->count(); ++row) {
        QListWidgetItem* tab = tabs->item(row);
        tab->setFont(tab->isSelected() ? boldFont() : tabs->font());
    }
    fitTabStripWidth();
}

void MainWindow::onCategoryTabClicked() {
    refreshCurrentCategory();
}

void MainWindow::onCategoryTabsReordered() {
    QStringList names;
    for (int row = 0; row < m_ui->categoryTabs->count(); ++row)
        names.append(m_ui->categoryTabs->item(row)->data(CategoryNameRole).toString());
    m_store.setCategoryOrder(names);
}

void MainWindow::launchSelected() {
    const Shortcut* record = firstSelectedShortcut();
    if (record && record->programExists()) {
        launchProgram(driveVariable->expandPath(record->fileName), record->parameters);
        m_store.usage.countStart(record->fileName);
    }
}

void MainWindow::onShortcutListHovered(const QPoint& position) {
    const QListWidgetItem* item = m_ui->shortcutList->itemAt(position);
    if (!item) {
        showStatus(QString());
        return;
    }
    const Shortcut& record = m_records[item->data(RecordRole).toInt()];
    showStatus(findActive() ? findStatusText(record) : programStatusText(record));
}

bool MainWindow::findActive() const {
    return m_find && m_find->active();
}

void MainWindow::scheduleFindPreparation() {
    if (m_find)
        m_find->schedulePreparation();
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

// The expanded path and parameters, or the path and "不存在!" when the program is missing.
QString MainWindow::programStatusText(const Shortcut& record) const {
    const QString path = driveVariable->expandPath(record.fileName);
    if (record.programExists())
        return path + ' ' + driveVariable->expandPath(record.parameters);
    return path + tr("不存在!");
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while it is hidden in the tray.
    event->accept();
    QCoreApplication::quit();
}

// Tray icon and tray menu.

void MainWindow::decideTrayStart(bool& showMainForm) {
    showMainForm = readSetting("min") != "1";
}

void MainWindow::onTrayIconClicked() {
    showMainWindow();
}

void MainWindow::showMainWindow() {
    offerDriveMove();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::showForFind() {
    showMainWindow();
    m_find->focusFindBox();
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

// A rebuild that fails stops there: the menu drops what it had built and does not open this
// time; the next opening builds it afresh.
void MainWindow::onTrayMenuAboutToShow() {
    m_trayMenu->setShowRefused(false);
    try {
        rebuildTrayMenu();
    } catch (...) {
        removeRebuiltTrayItems();
        m_trayMenu->setShowRefused(true);
        throw;
    }
}

// The menu's items are kept from one opening to the next and filled afresh from the store: its
// list of items then changes only by the categories added or gone, and no menu is made or
// released for a category that stays. The cost follows the rows, whatever the number of
// categories.
void MainWindow::rebuildTrayMenu() {
    CategoryList groups;
    m_store.loadCategories(groups);
    QList<ShortcutList> byCategory;
    ShortcutList withoutCategory;
    m_store.loadShortcutsByCategory(groups, byCategory, withoutCategory);

    m_trayIcon->setToolTip(trayToolTip());
    m_trayIcons.clear();
    m_traySubmenusInUse = 0;
    removeFrequentlyUsed();
    resizeRebuiltTrayItems(TrayItemsBeforeCategories + groups.size());
    m_trayItems.at(0)->setText(menuCaption(mainTitle()));
    for (int i = 0; i < groups.size(); ++i)
        fillCategoryItem(m_trayItems.at(TrayItemsBeforeCategories + i), groups.at(i),
                         byCategory.at(i));
    showFrequentlyUsed(byCategory);
    m_traySubmenus.resize(m_traySubmenusInUse);
}

// The show-main item and a disabled separator come first, then one item per category, all in
// front of the fixed items.
void MainWindow::resizeRebuiltTrayItems(int count) {
    QList<QAction*> added;
    for (int position = m_trayItems.size(); position < count; ++position)
        added.append(newRebuiltTrayItem(position));
    while (m_trayItems.size() > count) {
        QAction* item = m_trayItems.takeLast();
        m_trayMenu->removeAction(item);
        delete item;
    }
    if (added.isEmpty())
        return;
    // Appended, with the fixed items taken off and put back after them: inserting each item
    // before the fixed ones would search the menu's list twice per item.
    QList<QAction*> fixedItems = m_trayMenu->actions().mid(m_trayItems.size());
    for (QAction* fixed : fixedItems)
        m_trayMenu->removeAction(fixed);
    m_trayMenu->addActions(added);
    m_trayMenu->addActions(fixedItems);
    m_trayItems.append(added);
}

QAction* MainWindow::newRebuiltTrayItem(int position) {
    auto* item = new QAction(m_trayMenu);
    if (position == 0) {
        item->setStatusTip(tr("启动KELDA主界面"));
        item->setToolTip(tr("启动KELDA主界面"));
        connect(item, &QAction::triggered, m_ui->showMainAction, &QAction::trigger);
    } else if (position == 1) {
        item->setSeparator(true);
        item->setEnabled(false);
    }
    return item;
}

void MainWindow::removeRebuiltTrayItems() {
    removeFrequentlyUsed();
    resizeRebuiltTrayItems(0);
    m_traySubmenus.clear();
    m_traySubmenusInUse = 0;
}

// A category item: its caption and picture, and a submenu with its programs when it has any.
void MainWindow::fillCategoryItem(QAction* item, const Category& group,
                                  const ShortcutList& records) {
    const bool hasPicture =
        group.pictureIndex >= 0 && group.pictureIndex < m_store.categoryPictures.count();
    item->setText(menuCaption(shownName(group.categoryName)));
    item->setIcon(hasPicture ? sharedTrayIcon(m_store.categoryPictures, group.pictureIndex)
                             : QIcon());
    item->setMenu(records.isEmpty() ? nullptr : filledTraySubmenu(records));
}

// The next submenu of the last rebuild, or a new one, with one item per program.
QMenu* MainWindow::filledTraySubmenu(const ShortcutList& records) {
    if (m_traySubmenusInUse == m_traySubmenus.size()) {
        m_traySubmenus.push_back(std::make_unique<QMenu>());
        m_traySubmenus.back()->setStyle(m_trayMenuStyle);
    }
    QMenu* submenu = m_traySubmenus[m_traySubmenusInUse++].get();
    submenu->clear();
    for (const Shortcut& record : records) {
        auto* item = new TrayShortcutItem(menuCaption(shownName(record.displayName)), m_store.usage,
                                          submenu);
        item->fileName = record.fileName;
        item->parameters = record.parameters;
        item->setIcon(trayIcon(record));
        submenu->addAction(item);
    }
    return submenu;
}

// Taken out of the menu before its items are counted and resized, which expects the rebuilt
// items first.
void MainWindow::removeFrequentlyUsed() {
    if (!m_frequentItem)
        return;
    m_trayMenu->removeAction(m_frequentItem);
    m_frequentItem->setMenu(static_cast<QMenu*>(nullptr));
}

// The most started programs of the categories' lists, right under the show-main item; nothing
// while none was started.
void MainWindow::showFrequentlyUsed(const QList<ShortcutList>& byCategory) {
    QHash<QString, const Shortcut*> records;
    QStringList fileNames;
    for (const ShortcutList& list : byCategory) {
        for (const Shortcut& record : list) {
            records.insert(record.fileName, &record);
            fileNames.append(record.fileName);
        }
    }
    const QStringList mostUsed = m_store.usage.mostUsed(fileNames, FrequentlyUsedCount);
    if (mostUsed.isEmpty())
        return;
    ShortcutList frequent;
    for (const QString& fileName : mostUsed)
        frequent.append(*records.value(fileName));
    if (!m_frequentItem)
        m_frequentItem = new QAction(m_trayMenu);
    m_frequentItem->setText(tr("常用"));
    m_frequentItem->setMenu(filledTraySubmenu(frequent));
    m_trayMenu->insertAction(m_trayItems.at(1), m_frequentItem);
}

// The file-type pictures come with their twins for screens scaled by 2.
QIcon MainWindow::trayIcon(const Shortcut& record) {
    if (!record.programExists())
        return sharedTrayIcon(m_store.fileTypePictures, PictureMissing);
    const int picture = fileTypePictureOf(driveVariable->expandPath(record.fileName));
    if (picture == OwnIcon)
        return iconOf(record.icon);
    if (picture == PictureOther) {
        const QImage own = ownPictureOfProgram(record);
        if (!own.isNull())
            return iconOf(own);
    }
    return sharedTrayIcon(m_store.fileTypePictures, picture);
}

// A picture that many items of one rebuild show (a category's, a file type's) becomes an icon
// once.
QIcon MainWindow::sharedTrayIcon(const PictureList& pictures, int index) {
    const auto key = qMakePair(&pictures, index);
    auto found = m_trayIcons.constFind(key);
    if (found == m_trayIcons.cend())
        found = m_trayIcons.insert(key, pictures.icon(index));
    return *found;
}

void MainWindow::onTrayExitClicked() {
    close();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window lives on as the tray icon alone, as long as there is a tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && systemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}
