/*
 * Tests the tray icon's menu: its fixed entries, one entry per category rebuilt on every opening,
 * the picture each program item takes from its file on disk, the show-main entry and its caption,
 * launching with the drive variable expanded at the moment of choosing, and the rules for starting
 * hidden or minimising only when a tray exists. Each test builds its own AppWorld, opens the main
 * window, then drives the menu through the included helpers (openTrayMenu, trayMenu, trayItem,
 * menuShape), where "-" stands for a separator and " >" marks a submenu. cleanup fails any test
 * that leaves a shown message or a nonzero pending count in UiTestHooks, so a test that expects an
 * error must reset the hooks after checking it.
 */
#include "AppWorld.h"
#include "TrayMenu.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// The three entries every tray menu ends with, whatever categories exist: a separator, then the
// settings and quit items.
QStringList fixedEnd() {
    return {"-", "设置", "退出"};
}

// Found by object name under the main window; null if no child has that name.
QSystemTrayIcon* trayIcon() {
    return mainWindow->findChild<QSystemTrayIcon*>("trayIcon");
}

// qobject_cast gives null for an action that is not a TrayShortcutItem, so the list keeps every
// position and callers check for null.
QList<TrayShortcutItem*> programItems(const QString& category) {
    QList<TrayShortcutItem*> items;
    for (QAction* item : trayItem(category)->menu()->actions())
        items.append(qobject_cast<TrayShortcutItem*>(item));
    return items;
}

// A picture as a 32x32 menu icon made from it yields it.
QImage asMenuPicture(const QIcon& icon) {
    // Converting to one format makes QImage's == compare pixels only, whatever format the source
    // picture had.
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}
// Wraps the image in an icon so that stored pictures and item icons go through the same 32x32
// scaling before they are compared.
QImage asMenuPicture(const QImage& image) {
    return asMenuPicture(QIcon(QPixmap::fromImage(image)));
}

// The colour of a program's own icon in these tests, so "own" can be told apart from the store's
// stock pictures.
const QRgb ProgramIconColour = qRgb(200, 0, 0);

// Names every known picture the item shows; exactly one is expected.
QString whichPicture(const ShortcutStore& store, const QAction* item) {
    // All matching names are joined with commas, so a picture that equals two known ones reads
    // "bat,com" and fails the comparison; no match gives an empty string.
    const QList<QPair<QString, QImage>> known = {
        {"missing", store.missingFilePicture}, {"bat", store.batFilePicture},
        {"com", store.comFilePicture},         {"other", store.otherFilePicture},
        {"own", solidIcon(ProgramIconColour)},
    };
    const QImage shown = asMenuPicture(item->icon());
    QStringList matches;
    for (const auto& [name, picture] : known)
        if (asMenuPicture(picture) == shown)
            matches.append(name);
    return matches.join(',');
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiTestHooks::enable(); }
    void init() { UiTestHooks::reset(); }
    // A message or pending item left behind by any test fails it here.
    void cleanup() {
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
        QCOMPARE(UiTestHooks::pendingCount(), 0);
    }

    // With no categories the menu is the title, two separators and the fixed end.
    void withoutCategoriesOnlyTheFixedItemsFollow() {
        AppWorld world;
        world.openWindow();
        openTrayMenu();
        QCOMPARE(menuShape(trayMenu()), QStringList({mainWindow->mainTitle(), "-"}) + fixedEnd());
        QVERIFY(!trayMenu()->actions().at(1)->isEnabled());
        // Both separators are drawn, not collapsed into one.
        QVERIFY(!trayMenu()->actionGeometry(trayMenu()->actions().at(1)).isEmpty());
        QVERIFY(!trayMenu()->actionGeometry(trayMenu()->actions().at(2)).isEmpty());
    }

    // A category with shortcuts becomes a submenu ("A >"); one without stays a plain item ("R&D").
    // The second argument to addGroup picks the category picture, checked below against
    // categoryPictures.image(5) and image(7). The loop opens the menu twice, so a rebuild must
    // replace the entries rather than add to them. The "&" in "R&D" must appear as written in the
    // shape.
    void categoriesBecomeSubmenusOnEveryOpening() {
        AppWorld world;
        world.openWindow();
        world.addGroup("A", 3);
        world.addGroup("R&D", 5);
        world.addGroup("工具", 7);
        // The %removedrive% text is kept unexpanded in the item's fileName and parameters.
        world.addShortCut("A", "drive tool", "%removedrive%/x.sh", "%removedrive%/data");
        world.addShortCut("A", "batch", "/p/y.bat", "-v");
        world.addShortCut("工具", "编辑器", "/q/z.com");
        const QStringList expected =
            QStringList({mainWindow->mainTitle(), "-", "A >", "R&D", "工具 >"}) + fixedEnd();

        for (int opening = 0; opening < 2; ++opening) {
            openTrayMenu();
            QCOMPARE(menuShape(trayMenu()), expected);
            QCOMPARE(menuShape(trayItem("A")->menu()), QStringList({"drive tool", "batch"}));
            QCOMPARE(menuShape(trayItem("工具")->menu()), QStringList({"编辑器"}));
        }
        const QList<TrayShortcutItem*> items = programItems("A");
        QVERIFY(items.at(0) && items.at(1));
        QCOMPARE(items.at(0)->fileName, QString("%removedrive%/x.sh"));
        QCOMPARE(items.at(0)->parameters, QString("%removedrive%/data"));
        QCOMPARE(items.at(1)->fileName, QString("/p/y.bat"));
        QCOMPARE(items.at(1)->parameters, QString("-v"));
        QCOMPARE(asMenuPicture(trayItem("R&D")->icon()),
                 asMenuPicture(world.store.categoryPictures.image(5)));
        QCOMPARE(asMenuPicture(trayItem("工具")->icon()),
                 asMenuPicture(world.store.categoryPictures.image(7)));

        // Triggering a plain category item must show nothing; cleanup checks that no message
        // appeared.
        trayItem("R&D")->trigger(); // a plain item: nothing happens
    }

    // A rebuild that fails shows the error and the menu stays shut, without a part of the
    // list; the next opening builds the whole menu afresh.
    void failedRebuildKeepsTheMenuShut() {
        AppWorld world;
        world.addGroup("A");
        world.addGroup("B");
        world.addShortCut("A", "tool", "/p/tool.bat");
        // The good table bytes are saved first so the store can be put back later in the test.
        const QString tableFile = world.sandbox.exeDir() + "/data/t_sc.dat";
        const QByteArray sound = fileBytes(tableFile);
        // Closes the store, overwrites the shortcut table with the given bytes and reopens the
        // store through guarded.
        const auto reopenStoreWith = [&](const QByteArray& shortCutTable) {
            world.store.close();
            QFile file(tableFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(shortCutTable);
            file.close();
            guarded([&] { world.store.open(); });
        };
        reopenStoreWith("not a table, damaged");
        world.openWindow();
        // The error from opening the damaged store is cleared, so the message counted below comes
        // only from the menu rebuild.
        UiTestHooks::reset();

        // Popping the menu up starts the rebuild; with the damaged table it must show exactly one
        // message of type -2 naming the table file, stay hidden, and hold only the fixed end, with
        // no title or categories.
        trayMenu()->popup(QPoint(20, 20));
        QCoreApplication::processEvents();
        QVERIFY(!trayMenu()->isVisible());
        QCOMPARE(UiTestHooks::shownMessages().size(), 1);
        QCOMPARE(UiTestHooks::shownMessages().first().type, -2);
        QVERIFY(UiTestHooks::shownMessages().first().text.contains(tableFile));
        QCOMPARE(menuShape(trayMenu()), fixedEnd());

        // With the table restored, the next opening builds the whole menu; QTRY waits for it to
        // become visible.
        reopenStoreWith(sound);
        UiTestHooks::reset();
        trayMenu()->popup(QPoint(20, 20));
        QTRY_VERIFY(trayMenu()->isVisible());
        QCOMPARE(menuShape(trayMenu()),
                 QStringList({mainWindow->mainTitle(), "-", "A >", "B"}) + fixedEnd());
        trayMenu()->close();
    }

    // A missing file or a folder gives the "missing" picture before the extension is looked at
    // ("missing bat"). An existing .exe in any case shows the program's own icon, .bat and .com
    // (any case) their stock pictures, and any other extension or none the "other" picture.
    void pictureFollowsTheProgramFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("onDisk"); // "file", "folder" or "none"
        QTest::addColumn<QString>("picture");
        QTest::newRow("missing exe") << "tool.exe"
                                     << "none"
                                     << "missing";
        QTest::newRow("folder named exe") << "tool.exe"
                                          << "folder"
                                          << "missing";
        QTest::newRow("exe in capitals") << "TOOL.EXE"
                                         << "file"
                                         << "own";
        QTest::newRow("bat") << "a.bat"
                             << "file"
                             << "bat";
        QTest::newRow("missing bat") << "a.bat"
                                     << "none"
                                     << "missing";
        QTest::newRow("com in capitals") << "b.COM"
                                         << "file"
                                         << "com";
        QTest::newRow("cmd") << "c.cmd"
                             << "file"
                             << "other";
        QTest::newRow("no extension") << "tool"
                                      << "file"
                                      << "other";
    }
    void pictureFollowsTheProgramFile() {
        QFETCH(QString, name);
        QFETCH(QString, onDisk);
        QFETCH(QString, picture);
        AppWorld world;
        world.openWindow();
        // The path is under the sandbox's p folder; for "none" nothing is created there.
        const QString path = world.sandbox.root() + "/p/" + name;
        if (onDisk == "file")
            world.sandbox.writeFile("p/" + name);
        else if (onDisk == "folder")
            QDir().mkpath(path);
        world.addGroup("G");
        world.addShortCut("G", "program", path, QString(), solidIcon(ProgramIconColour));
        openTrayMenu();
        QCOMPARE(whichPicture(world.store, programItems("G").at(0)), picture);
    }

    // Pictures are worked out again on each opening: a.bat is removed and b.com created between
    // the two openings, so the two items swap between "bat"/"missing" and "missing"/"com".
    void pictureFollowsChangesBetweenOpenings() {
        AppWorld world;
        world.openWindow();
        const QString vanishing = world.sandbox.writeFile("p/a.bat");
        world.addGroup("G");
        world.addShortCut("G", "a", vanishing);
        world.addShortCut("G", "b", world.sandbox.root() + "/p/b.com");
        openTrayMenu();
        QCOMPARE(whichPicture(world.store, programItems("G").at(0)), QString("bat"));
        QCOMPARE(whichPicture(world.store, programItems("G").at(1)), QString("missing"));
        QFile::remove(vanishing);
        world.sandbox.writeFile("p/b.com");
        openTrayMenu();
        QCOMPARE(whichPicture(world.store, programItems("G").at(0)), QString("missing"));
        QCOMPARE(whichPicture(world.store, programItems("G").at(1)), QString("com"));
    }

    // The show-main caption is read from removedrive on each opening, without the colon ("E:"
    // gives "...drive:E"), while the window title keeps the value it had when the window opened.
    void showMainItemFollowsTheDriveVariable() {
        AppWorld world;
        qputenv("removedrive", "E:");
        world.openWindow();
        openTrayMenu();
        const QAction* showMain = trayMenu()->actions().first();
        QCOMPARE(shownCaption(showMain), QString("kelda portable drive:E"));
        QCOMPARE(showMain->statusTip(), QString("启动KELDA主界面"));
        qputenv("removedrive", "F:");
        openTrayMenu();
        QCOMPARE(shownCaption(trayMenu()->actions().first()), QString("kelda portable drive:F"));
        QCOMPARE(mainWindow->windowTitle(), QString("kelda portable drive:E"));
    }

    // The icon's click (Trigger) shows the window; its right click only opens the menu.
    void showMainBringsTheWindowBack_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("iconActivation");
        QTest::addColumn<bool>("shown");
        QTest::newRow("menu item") << true << 0 << true;
        QTest::newRow("icon click") << false << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("icon right click") << false << int(QSystemTrayIcon::Context) << false;
    }
    // The window is first minimised and hidden. A shown window must end visible and no longer
    // minimised; for a right click it must stay minimised.
    void showMainBringsTheWindowBack() {
        QFETCH(bool, fromMenu);
        QFETCH(int, iconActivation);
        QFETCH(bool, shown);
        AppWorld world;
        world.openWindow();
        mainWindow->setWindowState(Qt::WindowMinimized);
        mainWindow->hide();
        if (fromMenu) {
            openTrayMenu();
            trayMenu()->actions().first()->trigger();
        } else {
            // Emitting the icon's signal directly stands in for a real click, since offscreen
            // there is no notification area.
            emit trayIcon()->activated(QSystemTrayIcon::ActivationReason(iconActivation));
        }
        QCOMPARE(mainWindow->isVisible(), shown);
        QCOMPARE(mainWindow->isMinimized(), !shown);
    }

    // The stored path goes to the launch unexpanded, so the drive of the moment counts.
    void choosingAProgramStartsItOnTheDriveOfTheMoment() {
        // Both drives get the same Apps/run.sh recorder, each writing to its own out.txt, so the
        // file name kept from the loop is the same for both.
        AppWorld world;
        const QString first = world.sandbox.root() + "/first";
        const QString second = world.sandbox.root() + "/second";
        QString program;
        for (const QString& drive : {first, second}) {
            QDir().mkpath(drive + "/Apps");
            program = QFileInfo(writeRecorderScript(drive + "/Apps/run.sh", drive + "/out.txt"))
                          .fileName();
        }
        qputenv("removedrive", first.toLocal8Bit());
        world.openWindow();
        world.addGroup("G");
        world.addShortCut("G", "run", "%removedrive%/Apps/" + program, "%removedrive%/data");
        openTrayMenu();
        // The item is taken once, from the menu built while removedrive pointed at the first
        // drive.
        TrayShortcutItem* item = programItems("G").at(0);

        // Triggering that same item with second and then first as the drive must run each drive's
        // own script. The recorder must write that drive's canonical Apps folder and its expanded
        // data parameter. The 10 s limit allows for the script running as a separate process.
        for (const QString& drive : {second, first}) {
            qputenv("removedrive", drive.toLocal8Bit());
            item->trigger();
            const QString output = drive + "/out.txt";
            QTRY_COMPARE_WITH_TIMEOUT(recordedLines(output).size(), 2, 10000);
            QCOMPARE(recordedLines(output),
                     QStringList({QDir(drive + "/Apps").canonicalPath(), drive + "/data"}));
        }
    }

    // Only exactly "1" for min starts hidden; "0", empty, a blank before the 1, another word and a
    // missing setting all show the window.
    void startUpQuestionReadsMin_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("showsWindow");
        QTest::newRow("1") << "1" << true << false;
        QTest::newRow("0") << "0" << true << true;
        QTest::newRow("empty") << "" << true << true;
        QTest::newRow("blank before 1") << " 1" << true << true;
        QTest::newRow("other word") << "yes" << true << true;
        QTest::newRow("missing") << "" << false << true;
    }
    // The window as the program builds it at start, beside a notification area.
    void startUpQuestionReadsMin() {
        QFETCH(QString, value);
        QFETCH(bool, stored);
        QFETCH(bool, showsWindow);
        AppWorld world;
        // A tray is always reported here, so only the setting decides.
        UiTestHooks::setSystemTrayAvailable(true);
        if (stored)
            platform().writeSetting("min", value.toStdString());
        world.openWindow();
        QCOMPARE(mainWindow->showMainFormAtStart(), showsWindow);
    }

    // Without a notification area nothing could bring a hidden window back. The real
    // notification area is exercised by the end-to-end test; offscreen there is none.
    void startsHiddenOnlyWhenATrayExists_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("min");
        QTest::addColumn<bool>("shown");
        QTest::newRow("tray, start hidden") << true << "1" << false;
        QTest::newRow("tray, start shown") << true << "0" << true;
        QTest::newRow("no tray, start hidden") << false << "1" << true;
        QTest::newRow("no tray, start shown") << false << "0" << true;
    }
    // Without a tray, min = "1" still shows the window.
    void startsHiddenOnlyWhenATrayExists() {
        QFETCH(bool, tray);
        QFETCH(QString, min);
        QFETCH(bool, shown);
        AppWorld world;
        UiTestHooks::setSystemTrayAvailable(tray);
        platform().writeSetting("min", min.toStdString());
        world.openWindow();
        QCOMPARE(mainWindow->showMainFormAtStart(), shown);
    }

    void minimisingHidesTheWindowOnlyIntoATray_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    // With a tray the window must hide, and QTRY waits for it. Without one there is nothing to
    // wait for, so a fixed 50 ms pause gives a wrong hide time to happen before the window is
    // checked.
    void minimisingHidesTheWindowOnlyIntoATray() {
        QFETCH(bool, tray);
        AppWorld world;
        UiTestHooks::setSystemTrayAvailable(tray);
        world.openWindow();
        mainWindow->showMinimized();
        if (tray) {
            QTRY_VERIFY(!mainWindow->isVisible());
        } else {
            QTest::qWait(50);
            QVERIFY(mainWindow->isVisible());
        }
    }
};

QTEST_MAIN(TrayTest)
#include "test_tray.moc"
