#pragma once

#include "FindPanel.h"
#include "Platform.h"
#include "Shortcut.h"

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
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class PictureList;
class ShortcutStore;
class TrayMenu;
class QToolButton;
class DriveBar;
class CategoryDialog;
class ShortcutDialog;

namespace Ui {
class MainWindow;
}

// The main window: categories as tabs down the left, the current category's shortcuts
// as large icons, the toolbar of commands, the tray icon and its menu.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Reads and writes the list through `store`, which outlives the window.
    explicit MainWindow(ShortcutStore& store, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Roles of the shortcut list's items: the index of the item's record in the last fill,
    // and the index of its picture in the store's fileTypePictures; of the tabs: the category's
    // whole name (a tab shows no more than shownName of it).
    enum ItemRole {
        RecordRole = Qt::UserRole,
        PictureIndexRole = Qt::UserRole + 1,
        CategoryNameRole = Qt::UserRole + 2
    };

    // False when the tray start-up question decided to start with the icon alone.
    bool showMainFormAtStart() const;

    QString mainTitle() const;
    QString currentCategoryName() const;
    void showStatus(const QString& text);
    void refreshCurrentCategory();
    void loadCategoryShortcuts(const QString& groupName);
    void loadCategoryTabs();
    void rebuildTrayMenu();
    // Shows the drive bar when the program runs from another drive than the recorded one.
    void offerDriveMove();
    // The list, the tray icon's tip and the title after the drive behind %removedrive% changed.
    void followRemoveDrive();

    // The records of the selected list items, in list order.
    QList<Shortcut*> selectedShortcuts();
    Shortcut* firstSelectedShortcut();

    // Commands (one per action of m_commands). The window's own ones are defined in
    // MainWindow.cpp, the category and shortcut commands in MainWindowShortcutCommands.cpp, the
    // search, options and About in MainWindowToolCommands.cpp.
    void newCategory();
    void removeCategory();
    void newShortcut();
    void editShortcut();
    void removeShortcut();
    void searchFolders();
    void refreshList();
    void showOptions();
    void showAbout();
    void showMainWindow();
    void deleteWithFolder();
    void openProgramFolder();
    // The tab menu's category commands, in MainWindowCategoryCommands.cpp.
    void renameCategory();
    void changeCategoryPicture();
    // The File menu's commands that keep the list safe (MainWindowListCommands.cpp).
    void restoreFromBackup();
    void exportToFile();
    void importFromFile();

    // The rolling backup: a moment after the window is up, then every hour; a failure is
    // shown once in the status bar.
    void startIdleBackups();

    // Event handlers.
    void onCategoryTabClicked();
    void onCategoryTabsReordered();
    void launchSelected();
    void onShortcutListHovered(const QPoint& position);
    void exitProgram();
    void decideTrayStart(bool& showMainForm);
    void onTrayIconClicked();
    void onTrayMenuAboutToShow();
    void onTrayExitClicked();
    // Files dropped on the list or on a tab, and the tab menu, in MainWindowCategoryCommands.cpp.
    void onFilesDroppedOnList(const QStringList& files);
    void onFilesDroppedOnTab(const QStringList& files, const QString& tabName);
    void showCategoryMenu(const QPoint& position);

    // While the find box holds text, the list shows the matching shortcuts of every category
    // and no tab is selected.
    bool findActive() const;
    // Shows the window, raised, with the focus in the find box: for a later start of the
    // program and for the global hotkey.
    void showForFind();
    // The find's index is ready for a first keystroke that only matches.
    bool findPrepared() const { return m_find->prepared(); }
    // Takes the stored global hotkey for showForFind; says in the status bar when another
    // program holds it.
    HotKeyOutcome applyGlobalHotKey();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpWindow();
    void tearDownWindow();
    void loadCategoryTabsAtStart();
    void createActions();
    void createToolbar();
    void fitToolButtons(const QList<QPair<QToolButton*, int>>& buttons);
    void createTray();
    void createDriveBar();
    void createFindPanel();
    void assignKeys();
    void connectEvents();
    void centreOnScreen();
    void clearShortcutItems();
    int chooseItemImage(const Shortcut& record);
    QFont boldFont() const;
    void markSelectedTab();
    void fitTabStripWidth();
    void showCutCaption(const QHelpEvent* event);
    // Command helpers.
    void prepareShortcutEditor(ShortcutDialog& editor, int mode);
    void prepareCategoryEditor(CategoryDialog& editor);
    void addUnlessStored(Shortcut record);
    QString offerFind(const QString& find, const QString& category);
    void deleteFolderOf(const Shortcut& record);
    void removeRebuiltTrayItems();
    void resizeRebuiltTrayItems(int count);
    QAction* newRebuiltTrayItem(int position);
    void fillCategoryItem(QAction* item, const Category& group, const ShortcutList& records);
    QMenu* filledTraySubmenu(const ShortcutList& records);
    void showFrequentlyUsed(const QList<ShortcutList>& byCategory);
    void removeFrequentlyUsed();
    QIcon trayIcon(const Shortcut& record);
    QIcon sharedTrayIcon(const PictureList& pictures, int index);
    QString trayToolTip() const;
    void createCategoryCommands();
    void addDroppedFiles(const QStringList& files, const QString& groupName);
    void editCurrentCategory(bool choosePicture);
    void createListCommands();
    // The answers to a table file found damaged or held by another program while the window
    // runs: an offer to restore, an offer to try again.
    void answerStoreFailures();
    // After the store's content was replaced or merged: the tabs, the current category (when
    // it still exists) and the tray menu.
    void reloadWholeList(const QString& select);
    QListWidgetItem* tabOf(const QString& groupName) const;
    void fillShortcutItems();
    QString findStatusText(const Shortcut& record) const;
    QString programStatusText(const Shortcut& record) const;
    void onCurrentShortcutChanged();
    void scheduleFindPreparation();

    ShortcutStore& m_store;
    Ui::MainWindow* m_ui;
    QActionGroup* m_commands = nullptr;
    QLabel* m_statusLabel = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    TrayMenu* m_trayMenu = nullptr;
    QMenu* m_shortcutMenu = nullptr;
    DriveBar* m_driveBar = nullptr;
    QMenu* m_categoryMenu = nullptr;
    QStyle* m_trayMenuStyle = nullptr;
    ShortcutList m_records; // the records of the last fill, one per list item
    // The icons of the tray menu's last rebuild that many items share.
    QHash<QPair<const PictureList*, int>, QIcon> m_trayIcons;
    // What the rebuilds of the tray menu fill, kept from one opening to the next: the items in
    // front of the fixed ones (show-main, separator, one per category), and the categories'
    // submenus. The submenus have no parent widget: as children of the menu, thousands of them
    // would cost many times more.
    QList<QAction*> m_trayItems;
    std::vector<std::unique_ptr<QMenu>> m_traySubmenus;
    std::size_t m_traySubmenusInUse = 0;
    // "常用", the most started programs, under the show-main item while any was started.
    QAction* m_frequentItem = nullptr;
    // Destroyed with the members, before the widgets it watches: its finder awaits a build
    // under way.
    std::unique_ptr<FindPanel> m_find;
    bool m_showMainForm = true;
};

extern MainWindow* mainWindow;
