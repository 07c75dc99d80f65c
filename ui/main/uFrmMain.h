#pragma once

#include "Platform.h"
#include "uFind.h"
#include "uShortCut.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPair>
#include <QSystemTrayIcon>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QHelpEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TImageList;
class TTrayMenu;
class QToolButton;
class TDriveBar;
class TfrmCrShortCutG;
class TfrmShortCut;

namespace Ui {
class TfrmMain;
}

// The main window: categories as tabs down the left, the current category's shortcuts
// as large icons, the toolbar of commands, the tray icon and its menu.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Roles of the shortcut list's items: the index of the item's record in the last fill,
    // and the index of its picture in dm->ImageList2; of the tabs: the category's whole name
    // (a tab shows no more than ShownName of it).
    enum ItemRole {
        RecordRole = Qt::UserRole,
        ImageIndexRole = Qt::UserRole + 1,
        GroupNameRole = Qt::UserRole + 2
    };

    // False when the tray start-up question decided to start with the icon alone.
    bool ShowMainFormAtStart() const;

    QString MainTitle() const;
    QString CurrentGroupName() const;
    void ShowStatus(const QString& text);
    void RefreshCurrentGroup();
    void LoadGroupShortCuts(const QString& groupName);
    void LoadGroupTabs();
    void RebuildTrayMenu();
    // Shows the drive bar when the program runs from another drive than the recorded one.
    void OfferDriveMove();
    // The list, the tray icon's tip and the title after the drive behind %removedrive% changed.
    void FollowRemoveDrive();

    // The records of the selected list items, in list order.
    QList<TQShortCut*> SelectedShortCuts();
    TQShortCut* FirstSelectedShortCut();

    // Commands (one per action of ActionList1). The window's own ones are defined in
    // uFrmMain.cpp, the category and shortcut commands in uFrmMainShortCutCommands.cpp, the
    // search, options and About in uFrmMainToolCommands.cpp, the drive bar's answers in
    // uFrmMainDriveCommands.cpp.
    void ActionNewGroupExecute();
    void ActionDelGroupExecute();
    void ActionAddScExecute();
    void ActionUpdateScExecute();
    void ActionDelScExecute();
    void ActionSearchScExecute();
    void ActionRefreshExecute();
    void ActionOptionExecute();
    void ActionAboutExecute();
    void ActionShowMainExecute();
    void ActionDeltreeExecute();
    void ActionOpenFolderExecute();
    // The tab menu's category commands, in uFrmMainCategoryCommands.cpp.
    void ActionRenameGroupExecute();
    void ActionGroupPictureExecute();
    // The File menu's commands that keep the list safe (uFrmMainListCommands.cpp).
    void ActionRestoreExecute();
    void ActionExportExecute();
    void ActionImportExecute();

    // The rolling backup: a moment after the window is up, then every hour; a failure is
    // shown once in the status bar.
    void StartIdleBackups();

    // Event handlers.
    void RzTabControl1TabClick();
    void RzTabControl1TabOrderChange();
    void RzListView1DblClick();
    void RzListView1MouseMove(const QPoint& position);
    void Exit1Click();
    void CoolTrayIcon1Startup(bool& showMainForm);
    void CoolTrayIcon1Click();
    void PopupMenu1Popup();
    void N2Click();
    void DriveBarUseClick();
    void DriveBarKeepClick();
    // Files dropped on the list or on a tab, and the tab menu, in uFrmMainCategoryCommands.cpp.
    void RzListView1DragDrop(const QStringList& files);
    void RzTabControl1DragDrop(const QStringList& files, const QString& tabName);
    void RzTabControl1ContextPopup(const QPoint& position);

    // The find box and the keyboard (uFrmMainFind.cpp). While the find box holds text, the
    // list shows the matching shortcuts of every category and no tab is selected.
    bool FindActive() const;
    void EditFindChange();
    // Shows the window, raised, with the focus in the find box: for a later start of the
    // program and for the global hotkey.
    void ShowForFind();
    // The find's index is ready for a first keystroke that only matches.
    bool FindPrepared() const { return m_finder.Loaded(); }
    // Takes the stored global hotkey for ShowForFind; says in the status bar when another
    // program holds it.
    HotKeyOutcome ApplyGlobalHotKey();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void LoadGroupTabsAtStart();
    void CreateActions();
    void CreateToolbar();
    void FitToolButtons(const QList<QPair<QToolButton*, int>>& buttons);
    void CreateTray();
    void CreateDriveBar();
    void ConnectEvents();
    void CentreOnScreen();
    void ClearShortCutItems();
    int ChooseItemImage(const TQShortCut& record);
    QFont BoldFont() const;
    void MarkSelectedTab();
    void FitTabStripWidth();
    void ShowCutCaption(const QHelpEvent* event);
    // Command helpers.
    void PrepareShortCutEditor(TfrmShortCut& editor, int mode);
    void PrepareGroupEditor(TfrmCrShortCutG& editor);
    void AddUnlessStored(TQShortCut record);
    QString OfferFind(const QString& find, const QString& category);
    void DeleteProgramFolder(const TQShortCut& record);
    void RemoveRebuiltTrayItems();
    void ResizeRebuiltTrayItems(int count);
    QAction* NewRebuiltTrayItem(int position);
    void FillCategoryItem(QAction* item, const TQShortCutGroup& group,
                          const TQShortCutList& records);
    QMenu* FilledTraySubmenu(const TQShortCutList& records);
    void ShowFrequentlyUsed(const QList<TQShortCutList>& byCategory);
    void RemoveFrequentlyUsed();
    QIcon TrayIcon(const TQShortCut& record);
    QIcon SharedTrayIcon(const TImageList& pictures, int index);
    QString TrayToolTip() const;
    void CreateCategoryCommands();
    void AddDroppedFiles(const QStringList& files, const QString& groupName);
    void EditCurrentGroup(bool choosePicture);
    void CreateListCommands();
    // The answers to a table file found damaged or held by another program while the window
    // runs: an offer to restore, an offer to try again.
    void AnswerStoreFailures();
    // After the store's content was replaced or merged: the tabs, the current category (when
    // it still exists) and the tray menu.
    void ReloadWholeList(const QString& select);
    QListWidgetItem* TabOf(const QString& groupName) const;
    void FillShortCutItems();
    // The find box and the keyboard.
    void CreateFindBox();
    void AssignKeys();
    void ShowFindResults();
    void LeaveFind();
    void DropFindForSelectedTab();
    void StartSearchWith(const QString& text);
    void EndFindAtTabs();
    QString FindStatusText(const TQShortCut& record) const;
    QString ProgramStatusText(const TQShortCut& record) const;
    void RzListView1CurrentChange();
    bool FindBoxKeyPress(QKeyEvent* event);
    bool ListKeyPress(QKeyEvent* event);
    bool TabStripKeyPress(QKeyEvent* event);
    bool KeyPress(QObject* watched, QKeyEvent* event);

    Ui::TfrmMain* ui;
    QActionGroup* ActionList1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    TTrayMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    TDriveBar* DriveBar = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QStyle* m_trayMenuStyle = nullptr;
    TQShortCutList m_records; // the records of the last fill, one per list item
    // The icons of the tray menu's last rebuild that many items share.
    QHash<QPair<const TImageList*, int>, QIcon> m_trayIcons;
    // What the rebuilds of the tray menu fill, kept from one opening to the next: the items in
    // front of the fixed ones (show-main, separator, one per category), and the categories'
    // submenus. The submenus have no parent widget: as children of the menu, thousands of them
    // would cost many times more.
    QList<QAction*> m_trayItems;
    std::vector<std::unique_ptr<QMenu>> m_traySubmenus;
    std::size_t m_traySubmenusInUse = 0;
    // "常用", the most started programs, under the show-main item while any was started.
    QAction* m_frequentItem = nullptr;
    QLineEdit* EditFind = nullptr;
    QLabel* LabelFindCount = nullptr; // how many shortcuts the find found
    // The find's index, built ahead on a thread of its own a moment after the window is up and
    // after each change, so that the first keystroke only matches.
    TShortCutFinder m_finder;
    QTimer* m_findPreparation = nullptr;
    void ScheduleFindPreparation();
    bool m_showMainForm = true;
};

extern TfrmMain* frmMain;
