#pragma once

#include "DialogDriver.h"
#include "MainWindow.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QImage>
#include <QListWidget>
#include <QObject>
#include <memory>

// The running program for a GUI test: a sandbox, a real store of its own beside the sandbox's
// executable, and (after openWindow) the real main window on that store, offscreen.
class AppWorld {
public:
    AppWorld();
    ~AppWorld();
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    void openWindow();
    void closeWindow();

    void addGroup(const QString& name, int imageIndex = 0);
    // Stores the categories and rebuilds the open window's tabs from the store.
    void addGroupTabs(const QStringList& names);
    // Stores a shortcut; `icon` stands in for a captured program icon.
    void addShortCut(const QString& group, const QString& display, const QString& fileName,
                     const QString& parameters = QString(), const QImage& icon = QImage());

    QListWidget* tabs() const;
    QListWidget* list() const;
    // Clicks the tab of `group` with the mouse; fails the test unless exactly one tab has
    // that name.
    void clickTab(const QString& group);
    QStringList tabNames() const;
    QStringList listCaptions() const;

    TestSandbox sandbox;
    ShortcutStore store;
};

// A GUI test class whose every test function gets a fresh world (the window not yet open).
// A test class that needs more set-up declares its own init() that calls this one first.
class AppWorldTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<AppWorld> m_world;

protected slots:
    void initTestCase();
    void init();
    // Fails the test if a queued answer, dialog or pick went unused.
    void cleanup();
};

// The text of the main window's status pane.
QString statusText();

// What `store` holds now.
CategoryList storedGroups(const ShortcutStore& store);
QStringList storedGroupNames(const ShortcutStore& store);
ShortcutList storedShortCuts(const ShortcutStore& store, const QString& group);
// Everything `store` holds, one line per category (in tab order) and per shortcut (those of
// deleted categories too), icons by their pixels: two lists compare equal exactly when
// the stores hold the same.
QStringList listContents(const ShortcutStore& store);

// A 32x32 picture of one colour, for icons in tests.
QImage solidIcon(QRgb colour);
