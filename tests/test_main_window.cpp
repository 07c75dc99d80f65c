/*
 * Widget tests of the main window: tab order and selection, toolbar layout and commands, the
 * title, the picture chosen for each shortcut, list order, files being checked again on every tab
 * click, hover status text, double-click launching, very long names, error display, and whether
 * closing the window ends the program. Each test builds an AppWorld, a sandboxed store whose
 * openWindow() creates the window reached through the global mainWindow; clickTab, tabs() and
 * list() drive it as a user would. initTestCase enables UiTestHooks once, so the messages the
 * window shows are recorded and can be checked. The closing test must come last because it runs
 * the application's event loop to its end.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "PathText.h"
#include "UiKit.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The picture index is read from the item's data under PictureIndexRole, not from its
    // displayed icon.
    static int imageOf(const QListWidgetItem* item) {
        return item->data(MainWindow::PictureIndexRole).toInt();
    }

private slots:
    void initTestCase() { UiTestHooks::enable(); }

    // On opening, tabs appear in stored order, no tab is selected, the list is empty and the
    // status bar is blank.
    void startsWithTabsInOrderAndNothingSelected() {
        AppWorld world;
        world.addGroup("Tools", 3);
        world.addGroup("工具", 7);
        world.openWindow();
        QCOMPARE(world.tabNames(), QStringList({"Tools", "工具"}));
        QVERIFY(world.tabs()->selectedItems().isEmpty());
        QCOMPARE(mainWindow->currentCategoryName(), QString());
        QCOMPARE(world.list()->count(), 0);
        QCOMPARE(statusText(), QString());
    }

    void windowLayout() {
        AppWorld world;
        world.openWindow();
        QCOMPARE(mainWindow->size(), QSize(800, 600));
        // The toolbar widgets from left to right; each must be found and sit strictly to the right
        // of the one before it.
        const QStringList toolbar = {
            "newCategoryButton",  "deleteCategoryButton", "categoryToolsEnd",   "newShortcutButton",
            "editShortcutButton", "deleteShortcutButton", "deleteFolderButton", "searchButton",
            "shortcutToolsEnd",   "refreshButton",        "optionsButton",      "aboutButton"};
        int previousX = -1;
        for (const QString& name : toolbar) {
            QWidget* widget = mainWindow->findChild<QWidget*>(name);
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(widget->x() > previousX, qPrintable(name + " out of order"));
            previousX = widget->x();
        }
        QCOMPARE(mainWindow->findChild<QToolButton*>("deleteFolderButton")->width(), 92);
        QCOMPARE(mainWindow->findChild<QToolButton*>("newShortcutButton")->width(), 68);
        const QList<QAction*> actions = mainWindow->findChild<QActionGroup*>("commands")->actions();
        // The commands group holds 12 actions, and each one is enabled and visible on opening.
        QCOMPARE(actions.size(), 12);
        for (const QAction* action : actions)
            QVERIFY(action->isEnabled() && action->isVisible());
    }

    // The title is "kelda portable drive:" followed by the value of removedrive unchanged, whether
    // that is a drive letter or a mount point with spaces.
    void titleShowsTheDriveLetter_data() {
        QTest::addColumn<QByteArray>("drive");
        QTest::addColumn<QString>("title");
        QTest::newRow("E:") << QByteArray("E:") << "kelda portable drive:E";
#ifndef _WIN32
        // Windows keeps no empty environment variable: setting one removes it.
        QTest::newRow("empty") << QByteArray("") << "kelda portable drive:";
#endif
        QTest::newRow("mount point")
            << QByteArray("/media/user/MY USB") << "kelda portable drive:/media/user/MY USB";
    }
    void titleShowsTheDriveLetter() {
        QFETCH(QByteArray, drive);
        QFETCH(QString, title);
        AppWorld world;
        // Set before the window opens, because the title is read then.
        qputenv("removedrive", drive);
        world.openWindow();
        QCOMPARE(mainWindow->windowTitle(), title);
    }

    // The extension is matched regardless of case: B.BAT gets PictureBat. .cmd and files without
    // an extension get PictureOther, and any missing file gets PictureMissing whatever its
    // extension. An existing .exe with a stored icon gets PictureOther + 1, a picture added after
    // the fixed ones.
    void picturesFollowExtensionAndExistence() {
        AppWorld world;
        world.addGroup("G");
        const QString dir = world.sandbox.root() + "/progs/";
        const struct {
            const char* name;
            bool exists;
            int image;
        } cases[] = {
            {"a.bat", true, PictureBat},       {"B.BAT", true, PictureBat},
            {"c.com", true, PictureCom},       {"d.cmd", true, PictureOther},
            {"e", true, PictureOther},         {"f.exe", false, PictureMissing},
            {"g.txt", false, PictureMissing},  {"h.exe", true, PictureOther},
            {"I.EXE", true, PictureOther + 1},
        };
        for (const auto& c : cases) {
            if (c.exists)
                world.sandbox.writeFile(QString("progs/") + c.name);
            const bool withIcon = QString(c.name) == "I.EXE";
            world.addShortCut("G", c.name, dir + c.name, QString(),
                              withIcon ? solidIcon(qRgb(200, 0, 0)) : QImage());
        }
        // A folder named like a program counts as missing: folder.exe is not in cases, so the loop
        // expects PictureMissing for it.
        QDir().mkpath(dir + "folder.exe");
        world.addShortCut("G", "folder.exe", dir + "folder.exe");
        world.openWindow();
        world.clickTab("G");
        QCOMPARE(world.list()->count(), int(std::size(cases)) + 1);
        for (int row = 0; row < world.list()->count(); ++row) {
            const QListWidgetItem* item = world.list()->item(row);
            const auto expected = std::find_if(std::begin(cases), std::end(cases),
                                               [&](auto& c) { return item->text() == c.name; });
            const int image = expected == std::end(cases) ? PictureMissing : expected->image;
            QVERIFY2(imageOf(item) == image, qPrintable(item->text()));
        }
    }

    // The rows follow the program paths /p/a, /p/b, /p/c, giving mid, zeta, alpha rather than
    // alphabetical captions.
    void listComesInFileNameOrder() {
        AppWorld world;
        world.addGroup("G");
        world.addShortCut("G", "zeta", "/p/b");
        world.addShortCut("G", "alpha", "/p/c");
        world.addShortCut("G", "mid", "/p/a");
        world.openWindow();
        world.clickTab("G");
        QCOMPARE(world.listCaptions(), QStringList({"mid", "zeta", "alpha"}));
    }

    // Sorted by path, gone.com is row 0 and later.bat is row 1. Between the two clicks one file
    // appears and the other is removed, and the second click must notice both.
    void secondClickRetestsTheFiles() {
        AppWorld world;
        world.addGroup("G");
        const QString appeared = world.sandbox.root() + "/later.bat";
        const QString vanishing = world.sandbox.writeFile("gone.com");
        world.addShortCut("G", "later", appeared);
        world.addShortCut("G", "gone", vanishing);
        world.openWindow();
        world.clickTab("G");
        QCOMPARE(imageOf(world.list()->item(1)), int(PictureMissing));
        QCOMPARE(imageOf(world.list()->item(0)), int(PictureCom));
        world.sandbox.writeFile("later.bat");
        QFile::remove(vanishing);
        world.clickTab("G");
        QCOMPARE(imageOf(world.list()->item(1)), int(PictureBat));
        QCOMPARE(imageOf(world.list()->item(0)), int(PictureMissing));
    }

    // Three existing .exe files with icons. After two clicks there are still 7 pictures, so the
    // icons added by one fill are removed before the next. The third row's picture 6 is the last
    // of the 7.
    void exeIconsAreCutBackBeforeEveryFill() {
        AppWorld world;
        world.addGroup("G");
        for (const char* name : {"a.exe", "b.exe", "c.exe"})
            world.addShortCut("G", name, world.sandbox.writeFile(name), QString(),
                              solidIcon(qRgb(0, 0, 255)));
        world.openWindow();
        world.clickTab("G");
        QCOMPARE(world.store.fileTypePictures.count(), 7);
        world.clickTab("G");
        QCOMPARE(world.store.fileTypePictures.count(), 7);
        QCOMPARE(imageOf(world.list()->item(2)), 6);
    }

    void refreshWithoutSelectedTabKeepsTheList() {
        AppWorld world;
        world.addGroup("G");
        world.addShortCut("G", "one", "/nowhere/one.exe");
        world.openWindow();
        world.clickTab("G");
        // Reloading the tabs leaves none selected; the refresh that follows must keep the current
        // list instead of emptying it.
        mainWindow->loadCategoryTabs();
        QVERIFY(world.tabs()->selectedItems().isEmpty());
        mainWindow->refreshCurrentCategory();
        QCOMPARE(world.listCaptions(), QStringList({"one"}));
    }

    void draggedTabOrderIsStoredAndKept() {
        AppWorld world;
        for (const char* name : {"A", "B", "C"})
            world.addGroup(name);
        world.openWindow();
        // moveRow on the model stands in for dragging tab C to the front; reopening the window
        // shows the order was stored.
        world.tabs()->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0);
        QCOMPARE(world.tabNames(), QStringList({"C", "A", "B"}));
        world.openWindow();
        QCOMPARE(world.tabNames(), QStringList({"C", "A", "B"}));
    }

    void statusDescribesTheItemUnderTheMouse() {
        AppWorld world;
        world.addGroup("G");
        const QString withParameters = world.sandbox.writeFile("x.exe");
        const QString plain = world.sandbox.writeFile("y.exe");
        const QString missing = world.sandbox.root() + "/z.exe";
        world.addShortCut("G", "x", withParameters, "-portable");
        world.addShortCut("G", "y", plain);
        world.addShortCut("G", "z", missing);
        world.openWindow();
        world.clickTab("G");
        QWidget* viewport = world.list()->viewport();
        // Through the window, as the system delivers a move: moving the real cursor reaches
        // the window only when the system gets round to it.
        const auto hover = [&](const QPoint& position) {
            QTest::mouseMove(mainWindow->windowHandle(), viewport->mapTo(mainWindow, position));
            return statusText();
        };
        const auto centreOf = [&](int row) {
            return world.list()->visualItemRect(world.list()->item(row)).center();
        };
        // The status shows the path, a space and the parameters. Without parameters the space
        // remains, and a missing file gets 不存在! added.
        QCOMPARE(hover(centreOf(0)), withParameters + " -portable");
        QCOMPARE(hover(centreOf(1)), plain + " ");
        QCOMPARE(hover(centreOf(2)), missing + "不存在!");
        // A point near the bottom-right corner, below the three items, so no item is under it and
        // the status is cleared.
        QCOMPARE(hover(QPoint(viewport->width() - 2, viewport->height() - 2)), QString());
    }

    void doubleClickStartsOnlyAnExistingProgram_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("starts");
        QTest::newRow("missing program") << "gone" << false;
        QTest::newRow("existing program") << "run" << true;
    }
    void doubleClickStartsOnlyAnExistingProgram() {
        QFETCH(QString, caption);
        QFETCH(bool, starts);
        AppWorld world;
        world.addGroup("G");
        const QString output = world.sandbox.root() + "/ran.txt";
        // The recorder script writes its working folder and then its argument, so a start must
        // happen in the program's own folder with its parameters.
        const QString script = writeRecorderScript(world.sandbox.root() + "/tools/run.sh", output);
        world.addShortCut("G", "gone", world.sandbox.root() + "/tools/gone.sh");
        world.addShortCut("G", "run", script, "-x");
        world.openWindow();
        world.clickTab("G");
        const QList<QListWidgetItem*> items = world.list()->findItems(caption, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        const QPoint centre = world.list()->visualItemRect(items.first()).center();

        // As a user double-clicks: the first click selects the item.
        QTest::mouseClick(world.list()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(world.list()->viewport(), Qt::LeftButton, {}, centre);

        if (starts) {
            QTRY_COMPARE(
                recordedLines(output),
                QStringList({QDir(world.sandbox.root() + "/tools").canonicalPath(), "-x"}));
        } else {
            // A start would happen asynchronously, so the test waits before checking that nothing
            // was recorded.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(output));
        }
    }

    // A program is handed to the shell only when its file exists: neither a missing program
    // nor a folder of its name is started or opened.
    void doubleClickChecksThatTheProgramExists_data() {
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<bool>("started");
        QTest::newRow("a missing program") << "nothing" << false;
        QTest::newRow("a folder with the program's name") << "folder" << false;
        QTest::newRow("an existing program") << "file" << true;
    }
    void doubleClickChecksThatTheProgramExists() {
        QFETCH(QString, onDisk);
        QFETCH(bool, started);
        // Declared first: the world's sandbox puts the platform back when it goes.
        RecordingPlatform recorder;
        AppWorld world;
        recorder.exePath = world.sandbox.exePath().toStdString();
        // With the recording platform in place, handing a file to the shell is recorded instead of
        // carried out.
        setPlatform(&recorder);
        const QString program = world.sandbox.root() + "/tools/run.exe";
        if (onDisk == "folder")
            QDir().mkpath(program);
        else if (onDisk == "file")
            world.sandbox.writeFile("tools/run.exe");
        world.addGroup("G");
        world.addShortCut("G", "run", program, "-x");
        world.openWindow();
        world.clickTab("G");
        // Selects the item and calls launchSelected directly, leaving out the mouse.
        world.list()->item(0)->setSelected(true);
        mainWindow->launchSelected();
        // Only an existing file is handed to the shell; a missing path and a folder both give an
        // empty record.
        QCOMPARE(recorder.openedFiles(), started ? QStringList{program} : QStringList());
    }

    // Names of megabytes are stored and used whole, but drawn cut short, so measuring them
    // cannot hold up the start.
    void hugeNamesAreDrawnShortAndKeptWhole() {
        AppWorld world;
        // 分类 repeated 2^20 times is 2,097,152 characters, and "name " repeated 2^19 times is
        // 2,621,440. Tabs, rows and tray entries show shownName, while the current name, the
        // stored order and the stored shortcut keep the full text.
        const QString category = QString("分类").repeated(1 << 20);
        const QString display = QString("name ").repeated(1 << 19);
        world.addGroup(category);
        world.addGroup("B");
        world.addShortCut(category, display, "/p/tool.bat");
        world.openWindow();
        QCOMPARE(world.tabNames(), QStringList({shownName(category), "B"}));
        world.clickTab(category);
        QCOMPARE(mainWindow->currentCategoryName(), category);
        QCOMPARE(world.listCaptions(), QStringList{shownName(display)});

        world.tabs()->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0);
        QCOMPARE(storedGroupNames(world.store), QStringList({"B", category}));

        QMenu* tray = mainWindow->findChild<QMenu*>("trayMenu");
        // Emitting aboutToShow builds the tray menu's entries without opening the menu.
        emit tray->aboutToShow();
        const QAction* item = tray->actions().at(3);
        QCOMPARE(item->text(), shownName(category));
        QCOMPARE(item->menu()->actions().first()->text(), shownName(display));
        QCOMPARE(storedShortCuts(world.store, category).first().displayName, display);
    }

    // A full stop is added unless the text already ends in "." or "!". A trailing slash (code 47)
    // still gets one, Chinese text gets an ASCII full stop, and empty text stays empty.
    void errorDisplayAppendsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Update failed"
                                << "Update failed.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Oops!"
                                     << "Oops!";
        QTest::newRow("slash, code 47") << "Cannot create E:/"
                                        << "Cannot create E:/.";
        QTest::newRow("chinese") << "删除失败"
                                 << "删除失败.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorDisplayAppendsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorDisplayText(message), shown);
    }

    void anExceptionInAHandlerIsShownAndTheProgramGoesOn() {
        UiTestHooks::reset();
        bool after = false;
        // guarded catches both KeldaError and standard exceptions, records each text with a full
        // stop and type -2, and returns, so the third call still runs.
        guarded([] { throw KeldaError("Update failed"); });
        guarded([] { throw std::out_of_range("index out of range"); });
        guarded([&] { after = true; });
        QVERIFY(after);
        const QList<UiTestHooks::ShownMessage>& shown = UiTestHooks::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text, QString("Update failed."));
        QCOMPARE(shown.at(1).text, QString("index out of range."));
        QCOMPARE(shown.at(0).type, -2);
        QCOMPARE(shown.at(1).type, -2);
    }

    void aFailingStoreStillBringsTheWindowUp() {
        TestSandbox sandbox;
        // A file stands at app/data, so open() cannot create the data folder and fails inside
        // guarded.
        sandbox.writeFile("app/data", "a file where the data folder belongs");
        UiTestHooks::reset();
        ShortcutStore store;
        guarded([&store] { store.open(); });
        // Built on the store whose open failed; the window still comes up, and its own reading of
        // that store adds no second message.
        mainWindow = new MainWindow(store);
        // One box for one cause: the window's own reading of the store says nothing more.
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(UiTestHooks::shownMessages().first().text,
                 "Cannot create " + sandbox.exeDir() + "/data.");
        QVERIFY(mainWindow->windowTitle().startsWith("kelda portable drive:"));
        // This window was not created through AppWorld, so the test deletes it and clears the
        // global itself.
        delete mainWindow;
        mainWindow = nullptr;
    }

    // Last in this file: it runs the application's own event loop to its end.
    void closingTheWindowEndsTheProgram_data() {
        QTest::addColumn<QString>("closer"); // the object name of a 退出 item, or the close box
        QTest::addColumn<bool>("inTray");
        QTest::newRow("close box") << "" << false;
        QTest::newRow("close box while in the tray") << "" << true;
        QTest::newRow("main menu 退出") << "exitAction" << false;
        QTest::newRow("tray menu 退出 while in the tray") << "trayExitAction" << true;
    }
    void closingTheWindowEndsTheProgram() {
        QFETCH(QString, closer);
        QFETCH(bool, inTray);
        AppWorld world;
        // The tray is reported as available, so minimizing hides the window in the tray, which the
        // inTray rows rely on.
        UiTestHooks::setSystemTrayAvailable(true);
        world.openWindow();
        if (inTray) {
            mainWindow->showMinimized();
            QTRY_VERIFY(!mainWindow->isVisible());
        }
        // Queued with a zero delay so the close runs only after exec() below has started the loop.
        QTimer::singleShot(0, mainWindow, [&] {
            if (closer.isEmpty())
                mainWindow->close();
            else
                mainWindow->findChild<QAction*>(closer)->trigger();
        });
        // A close that does not end the loop fails the test instead of hanging it.
        QTimer stillRunning;
        // After 5 seconds the loop is ended with code 1, so the comparison below fails instead of
        // waiting forever.
        stillRunning.setSingleShot(true);
        connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stillRunning.start(5000);

        // Every way of closing, whether from the window or from the tray, must end the loop with
        // code 0.
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

// Creates a full application, because these tests show widgets.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
