/*
 * Tests the context menu of the category tabs from end to end. Each test right-clicks a tab
 * through a real context-menu event and queues a scripted handler for the category dialog. It then
 * triggers a menu item and checks the tabs, the shortcut list, the stored groups and shortcuts,
 * and the tray menu. init gives groups A, B and C the picture indexes 1, 2 and 3, and adds two
 * shortcuts to B and one to A, so every test starts from the same store. A dialog handler must be
 * queued before its item is triggered, and its return value is the dialog's result.
 */
#include "AppWorld.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

// Every message box the hooks recorded, in order; tests that expect no box check it is empty.
QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

// Looked up by object name on each call, so every test sees whatever menu the window holds at that
// moment.
QMenu* tabMenu() {
    return widget<QMenu>(*mainWindow, "categoryMenu");
}

// Renders an icon to a fixed 32x32 ARGB32 image, so two icons are compared by their pixels and not
// by object identity.
QImage shown(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Passes picture `index` from the store through the same rendering as shown, so a tab or tray icon
// made from that picture compares equal to it.
QImage categoryPicture(const ShortcutStore& store, int index) {
    return shown(QIcon(QPixmap::fromImage(store.categoryPictures.image(index))));
}

// What the dialog showed when it opened.
struct EditorView {
    QString title;
    QString name;
    int picture = -1;
    QString okCaption;
    QString focused;
};

// The handler calls this before it edits anything, so the view holds what the dialog opened with.
EditorView viewOf(QDialog& dialog) {
    EditorView view;
    view.title = dialog.windowTitle();
    view.name = widget<QLineEdit>(dialog, "nameEdit")->text();
    const QList<QListWidgetItem*> chosen =
        widget<QListWidget>(dialog, "pictureList")->selectedItems();
    // The picture is the UserRole value of the first selected item, or -1 when nothing is
    // selected. For tab B, which init gave picture 2, the value is 2.
    view.picture = chosen.isEmpty() ? -1 : chosen.first()->data(Qt::UserRole).toInt();
    view.okCaption =
        widget<QDialogButtonBox>(dialog, "buttonBar")->button(QDialogButtonBox::Ok)->text();
    // Focus is read only after the dialog is shown and made active, so it names the widget the
    // dialog focuses when it opens. An empty name means no widget had focus.
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    view.focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    return view;
}

} // namespace

class TestCategoryMenu : public AppWorldTest {
    Q_OBJECT

private:
    // A right click on the tab, through the tab strip's own event.
    void rightClickTab(const QString& caption) {
        QListWidget* tabs = m_world->tabs();
        // The click point is the centre of the tab's cell, in viewport coordinates.
        const QPoint at =
            tabs->visualItemRect(tabs->findItems(caption, Qt::MatchExactly).value(0)).center();
        // The event carries the local point and its global mapping, as a mouse right-click would.
        // It is sent to the viewport, which is where an item view receives mouse input.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tabs->viewport(), &event);
    }

    // Matches the caption exactly. If no item matches, qFatal ends the run, so a missing item
    // cannot lead to a trigger through a null pointer.
    QAction* menuItem(const QString& caption) {
        for (QAction* item : tabMenu()->actions())
            if (item->text() == caption)
                return item;
        qFatal("no item %s", qPrintable(caption));
    }

private slots:
    void init() {
        AppWorldTest::init();
        m_world->openWindow();
        m_world->addGroup("A", 1);
        m_world->addGroup("B", 2);
        m_world->addGroup("C", 3);
        // The tabs are loaded from the three groups. Later tests rely on these picture indexes: 2
        // for B, 3 for C and 1 for A.
        mainWindow->loadCategoryTabs();
        m_world->addShortCut("B", "b one", "/nowhere/b1.sh");
        m_world->addShortCut("B", "b two", "/nowhere/b2.sh");
        m_world->addShortCut("A", "a one", "/nowhere/a1.sh");
    }

    void rightClickSelectsTheTabAndOffersItsCommands() {
        rightClickTab("B");

        QVERIFY(tabMenu()->isVisible());
        QStringList captions;
        for (const QAction* item : tabMenu()->actions())
            captions << (item->isSeparator() ? "-" : item->text());
        QCOMPARE(captions, QStringList({"重命名...", "更换图标...", "-", "删除"}));
        QCOMPARE(mainWindow->currentCategoryName(), QString("B"));
        QCOMPARE(m_world->listCaptions(), QStringList({"b one", "b two"}));
        // The menu is hidden so it does not stay open into the next test.
        tabMenu()->hide();
    }

    // The category row and its shortcuts move together; the tab keeps its place and stays
    // selected; the tray menu shows the new name when it opens next.
    void renameMovesTheShortCutsAndKeepsThePlace() {
        rightClickTab("B");
        EditorView view;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            view = viewOf(dialog);
            widget<QLineEdit>(dialog, "nameEdit")->setText("B'new");
            return pressOk(dialog);
        });
        menuItem("重命名...")->trigger();

        // Rename opens the dialog with B's name, with picture 2 selected and with the focus in the
        // name field.
        QCOMPARE(view.title, QString("快速启动分类"));
        QCOMPARE(view.name, QString("B"));
        QCOMPARE(view.picture, 2);
        QCOMPARE(view.okCaption, QString("确定"));
        QCOMPARE(view.focused, QString("nameEdit"));
        QCOMPARE(m_world->tabNames(), QStringList({"A", "B'new", "C"}));
        QCOMPARE(mainWindow->currentCategoryName(), QString("B'new"));
        QCOMPARE(m_world->listCaptions(), QStringList({"b one", "b two"}));
        // The store moves both of B's shortcuts to the new name. None remain under B, and A keeps
        // its one shortcut.
        QCOMPARE(storedShortCuts(m_world->store, "B'new").size(), 2);
        QVERIFY(storedShortCuts(m_world->store, "B").isEmpty());
        QCOMPARE(storedShortCuts(m_world->store, "A").size(), 1);
        QStringList trayItems;
        for (const QAction* item : trayMenu()->actions())
            trayItems << item->text();
        QVERIFY2(trayItems.contains("B'new") && !trayItems.contains("B"),
                 qPrintable(trayItems.join('|')));
        QVERIFY(messages().isEmpty());
    }

    // A new name too long for its tab is drawn cut short; its tab is still found and stays
    // selected.
    void renameToALongNameKeepsTheTabSelected() {
        const QString longName = QString("长").repeated(300);
        rightClickTab("B");
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            widget<QLineEdit>(dialog, "nameEdit")->setText(longName);
            return pressOk(dialog);
        });
        menuItem("重命名...")->trigger();

        // The current category is matched by its full 300-character name, although the tab draws a
        // shortened caption.
        QCOMPARE(mainWindow->currentCategoryName(), longName);
        QCOMPARE(m_world->listCaptions(), QStringList({"b one", "b two"}));
        QCOMPARE(storedShortCuts(m_world->store, longName).size(), 2);
    }

    // Another category's name is refused and the dialog stays open with the name; the
    // category's own name is no conflict.
    void nameInUseIsRefusedAndTheDialogStaysOpen() {
        rightClickTab("B");
        // Starts at -1 so that an unset value cannot pass as QDialog::Rejected, which is 0.
        int refused = -1;
        QString keptName;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            widget<QLineEdit>(dialog, "nameEdit")->setText("C");
            refused = pressOk(dialog);
            keptName = widget<QLineEdit>(dialog, "nameEdit")->text();
            // The second press uses B's own name with picture 7. It must be accepted and must save
            // the picture.
            widget<QLineEdit>(dialog, "nameEdit")->setText("B");
            widget<QListWidget>(dialog, "pictureList")->item(7)->setSelected(true);
            return pressOk(dialog);
        });
        menuItem("重命名...")->trigger();

        QCOMPARE(refused, int(QDialog::Rejected));
        QCOMPARE(keptName, QString("C"));
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages()[0].text, QString("已经存在的分类！"));
        QCOMPARE(messages()[0].type, int(QMessageBox::Critical));
        QCOMPARE(m_world->tabNames(), QStringList({"A", "B", "C"}));
        // Row 1 of the stored groups is B, which now has picture 7 instead of 2.
        QCOMPARE(storedGroups(m_world->store)[1].pictureIndex, 7);
        QCOMPARE(storedShortCuts(m_world->store, "B").size(), 2);
        QCOMPARE(storedShortCuts(m_world->store, "C").size(), 0);
    }

    void newPictureShowsOnTheTabAndInTheTray() {
        rightClickTab("C");
        EditorView view;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            view = viewOf(dialog);
            // The change-icon item focuses the picture list rather than the name field. Picture 9
            // replaces C's picture 3.
            widget<QListWidget>(dialog, "pictureList")->item(9)->setSelected(true);
            return pressOk(dialog);
        });
        menuItem("更换图标...")->trigger();

        QCOMPARE(view.name, QString("C"));
        QCOMPARE(view.picture, 3);
        QCOMPARE(view.focused, QString("pictureList"));
        QCOMPARE(m_world->tabNames(), QStringList({"A", "B", "C"}));
        // Tab 2 is C, and its icon must render exactly like picture 9.
        QCOMPARE(shown(m_world->tabs()->item(2)->icon()), categoryPicture(m_world->store, 9));
        QCOMPARE(storedGroups(m_world->store)[2].pictureIndex, 9);
        // The tray menu is opened so that its actions are built from the current store.
        openTrayMenu();
        QAction* trayCategory = nullptr;
        for (QAction* item : trayMenu()->actions())
            if (item->text() == "C")
                trayCategory = item;
        QVERIFY(trayCategory);
        QCOMPARE(shown(trayCategory->icon()), categoryPicture(m_world->store, 9));
    }

    void cancelChangesNothing() {
        rightClickTab("A");
        UiTestHooks::queueDialog([](QDialog& dialog) {
            widget<QLineEdit>(dialog, "nameEdit")->setText("Z");
            return pressCancel(dialog);
        });
        menuItem("重命名...")->trigger();

        QCOMPARE(storedGroupNames(m_world->store), QStringList({"A", "B", "C"}));
        // A still has the picture 1 that init gave it.
        QCOMPARE(storedGroups(m_world->store)[0].pictureIndex, 1);
        QCOMPARE(storedShortCuts(m_world->store, "A").size(), 1);
    }

    void deleteInTheMenuIsTheDeleteCommand() {
        rightClickTab("C");
        // The confirmation box of the delete item is answered Yes. The hooks record it as a
        // message, which the next line checks.
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        menuItem("删除")->trigger();
        QCOMPARE(messages().value(0).text, QString("确定要删除分类[C]"));
        QCOMPARE(storedGroupNames(m_world->store), QStringList({"A", "B"}));
    }
};

QTEST_MAIN(TestCategoryMenu)
#include "test_category_menu.moc"
