#pragma once

#include "Shortcut.h"
#include "ShortcutFinder.h"

#include <QObject>

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QWidget;
class ShortcutStore;

// The find box and the keys of the list and the tabs: find as you type over every category,
// Enter to start the selected shortcut, the arrows through the results, Esc back to the tabs.
// While the find box holds text, the list shows the matching shortcuts of every category and no
// tab is selected.
class FindPanel : public QObject {
    Q_OBJECT

public:
    // Puts the find row at the top of `panelLayout`; finds into `records`, the records behind
    // the items of `shortcutList`. The window connected to the signals fills the list.
    FindPanel(ShortcutStore& store, QWidget* listPanel, QBoxLayout* panelLayout,
              QListWidget* categoryTabs, QListWidget* shortcutList, ShortcutList& records,
              QObject* parent = nullptr);

    QLineEdit* findBox() const { return m_findBox; }
    bool active() const;
    // The find's index is ready for a first keystroke that only matches.
    bool prepared() const { return m_finder.loaded(); }
    // Builds the find's index a moment from now, after a start or a change to the store.
    void schedulePreparation();
    // The results found afresh from the store as it is now.
    void refreshResults();
    void focusFindBox();
    // A tab was chosen while the find box holds text: the find ends; the tab's own handler
    // fills the list.
    void dropForSelectedTab();

signals:
    // The list and its records are to be emptied; filled with one item per record, in order.
    void clearListRequested();
    void fillListRequested();
    void statusChanged(const QString& text);
    // Enter on the find box or the list: the selected shortcut is to start.
    void launchRequested();
    // A tab chosen by key, which does what a click on it does.
    void categoryChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFindTextChanged();
    void showFindResults();
    void leaveFind();
    void startSearchWith(const QString& text);
    void endFindAtTabs();
    bool findBoxKeyPress(QKeyEvent* event);
    bool listKeyPress(QKeyEvent* event);
    bool tabStripKeyPress(QKeyEvent* event);
    bool keyPress(QObject* watched, QKeyEvent* event);

    QListWidget* m_categoryTabs;
    QListWidget* m_shortcutList;
    ShortcutList& m_records;
    QLineEdit* m_findBox;
    QLabel* m_findCountLabel; // how many shortcuts the find found
    // The find's index, built ahead on a thread of its own a moment after the window is up and
    // after each change, so that the first keystroke only matches.
    ShortcutFinder m_finder;
    QTimer* m_findPreparation;
};
