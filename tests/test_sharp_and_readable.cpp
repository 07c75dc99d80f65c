// The main window's details that keep it readable: a status bar tall enough for its font,
// whole names of cut captions, the two-line hint, a narrow tab strip whatever the store does,
// the tray's tool-tip and its 32 x 32 pictures, dialogs centred over the window.
#include "AppWorld.h"
#include "DriveVariable.h"
#include "UiKit.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>

namespace {

// The lowest row with a pixel clearly darker than the light background (a glyph); -1 for none.
// A thin font's one-pixel stroke may be smoothed across two rows, each lighter than mid-grey.
int lowestDarkRow(const QImage& image) {
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 192)
                return y;
        }
    }
    return -1;
}

// The tool-tip that hovering over the middle of `item` brings up; empty when none.
QString toolTipOver(QListWidget* list, const QListWidgetItem* item) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return "<a tool-tip stays up>";
    const QPoint at = list->visualItemRect(item).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QPoint centreOf(const QWidget* window) {
    return window->frameGeometry().center();
}

} // namespace

using Command = void (MainWindow::*)();
Q_DECLARE_METATYPE(Command)

class SharpAndReadableTest : public AppWorldTest {
    Q_OBJECT

private slots:
    // The program's own font, whose stand-ins for 宋体 are the fonts these checks are about.
    void initTestCase() {
        AppWorldTest::initTestCase();
        applyApplicationFont();
        applyApplicationStyle();
    }

    // Underscores hang below the font's descent in the fonts that stand in for 宋体: the pane
    // leaves room under them.
    void statusBarShowsUnderscores() {
        m_world->openWindow();
        mainWindow->showStatus("____");
        const QImage pane = widget<QLabel>(*mainWindow, "statusLabel")->grab().toImage();
        const int lowest = lowestDarkRow(pane);
        QVERIFY2(lowest >= 0 && lowest < pane.height() - 1,
                 qPrintable(QString("row %1 of %2").arg(lowest).arg(pane.height())));
    }

    void listCaptionsShowUnderscores() {
        m_world->addGroup("g");
        m_world->addShortCut("g", "____", "/bin/true");
        m_world->openWindow();
        m_world->clickTab("g");
        QListWidget* list = m_world->list();
        list->clearSelection();
        const QRect item = list->visualItemRect(list->item(0));
        const QImage caption = list->viewport()->grab(item).toImage();
        const QImage below = caption.copy(0, list->iconSize().height() + 4, caption.width(),
                                          caption.height() - list->iconSize().height() - 4);
        QVERIFY(lowestDarkRow(below) >= 0);
    }

    void cutCaptionShowsWholeAsToolTip() {
        const QString longName = "A_very_long_program_name_that_does_not_fit_under_its_icon";
        m_world->addGroup("g");
        m_world->addShortCut("g", "tool", "/bin/true");
        m_world->addShortCut("g", longName, "/bin/false");
        m_world->addShortCut("g", "很长很长很长很长很长很长很长很长很长很长很长很长的名字",
                             "/bin/sh");
        m_world->openWindow();
        m_world->clickTab("g");
        QListWidget* list = m_world->list();
        QCOMPARE(toolTipOver(list, list->item(0)), longName);
        QCOMPARE(toolTipOver(list, list->item(1)), list->item(1)->text());
        QCOMPARE(toolTipOver(list, list->item(2)), QString());
    }

    void physicalDeleteHintHasTwoLines() {
        m_world->openWindow();
        const QAction* action = mainWindow->findChild<QAction*>("deleteFolderAction");
        QCOMPARE(action->toolTip(),
                 QString("删除快速方式，并且删除应用程序所在目录下所有文件\n慎用该功能"));
    }

    void tabStripStaysNarrowWhenTheStoreFails() {
        m_world->openWindow();
        const int usual = m_world->tabs()->width();
        m_world->closeWindow();
        m_world->store.close();
        m_world->sandbox.writeFile("app/data", "a file where the data folder belongs");
        guarded([this] { m_world->store.open(); });
        m_world->openWindow();
        QCOMPARE(m_world->tabs()->width(), usual);
        QVERIFY(m_world->tabs()->width() < mainWindow->width() / 4);
        UiTestHooks::reset();
    }

    void trayNamesProductAndDrive() {
        qputenv("removedrive", "E:");
        m_world->openWindow();
        const auto* tray = mainWindow->findChild<QSystemTrayIcon*>("trayIcon");
        QCOMPARE(tray->toolTip(), QString("KELDA E:"));
        // The tool-tip follows a change of the drive at the menu's next opening.
        driveVariable->setVariable("removedrive", "F:", true);
        emit mainWindow->findChild<QMenu*>("trayMenu")->aboutToShow();
        QCOMPARE(tray->toolTip(), QString("KELDA F:"));
    }

    void trayMenuPicturesAre32Pixels() {
        m_world->addGroup("g", 3);
        m_world->addShortCut("g", "tool", "/bin/true");
        m_world->openWindow();
        auto* menu = mainWindow->findChild<QMenu*>("trayMenu");
        emit menu->aboutToShow();
        QAction* category = menu->actions().at(2);
        const QMenu* submenu = category->menu();
        QVERIFY(submenu);
        QVERIFY(menu->actionGeometry(category).height() >= 32);
        QVERIFY(submenu->actionGeometry(submenu->actions().first()).height() >= 32);
        for (const QMenu* shown : {static_cast<const QMenu*>(menu), submenu})
            QCOMPARE(shown->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, shown), 32);
    }

    void dialogsOpenCentredOverTheWindow_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("search") << &MainWindow::searchFolders;
        QTest::newRow("options") << &MainWindow::showOptions;
        QTest::newRow("about") << &MainWindow::showAbout;
    }
    void dialogsOpenCentredOverTheWindow() {
        QFETCH(Command, command);
        m_world->openWindow();
        mainWindow->move(20, 30);
        QPoint dialogCentre;
        int frame = 0;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            dialog.show();
            frame = frameThickness(dialog) + frameThickness(*mainWindow);
            dialogCentre = centreOf(&dialog);
            return int(QDialog::Rejected);
        });
        (mainWindow->*command)();
        const QPoint offset = dialogCentre - centreOf(mainWindow);
        QVERIFY2(offset.manhattanLength() <= 2 + frame,
                 qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }
};

QTEST_MAIN(SharpAndReadableTest)
#include "test_sharp_and_readable.moc"
