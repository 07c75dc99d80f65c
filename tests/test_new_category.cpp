/*
 * Tests the new-category dialog, both built directly and as opened by the main window's
 * newCategory command. Each test queues a handler with UiTestHooks::queueDialog before calling
 * newCategory. The handler works on the open dialog and returns the result that stands for how it
 * closed. The test then checks the store's groups, the tab names and any shown messages.
 * Data-driven rows supply the texts typed into the name field and the picture row selected.
 */
#include "AppWorld.h"
#include "CategoryDialog.h"
#include "UiKit.h"

#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

namespace {

// Both lookups go by object name, so the tests reach the dialog's fields without depending on its
// layout.
QLineEdit* nameEdit(QDialog& dialog) {
    return widget<QLineEdit>(dialog, "nameEdit");
}
QListWidget* iconList(QDialog& dialog) {
    return widget<QListWidget>(dialog, "pictureList");
}

} // namespace

class TestNewCategory : public AppWorldTest {
    Q_OBJECT

private slots:
    // The base setup runs first so that m_world exists before its window is opened.
    void init() {
        AppWorldTest::init();
        m_world->openWindow();
    }

    // For example, row 17 must read "17" and carry a non-null icon. Nothing may be preselected,
    // and only one picture can be chosen at a time.
    void iconListOffersEveryCategoryPicture() {
        CategoryDialog dialog;
        dialog.setPictures(m_world->store.categoryPictures.icons());
        QCOMPARE(dialog.windowTitle(), QString("快速启动分类"));
        QCOMPARE(nameEdit(dialog)->text(), QString("请输入"));
        QListWidget* icons = iconList(dialog);
        // The count of 45 is pinned because storesChosenPicture picks rows up to 44.
        QCOMPARE(m_world->store.categoryPictures.count(), 45);
        QCOMPARE(icons->count(), m_world->store.categoryPictures.count());
        for (int row = 0; row < icons->count(); ++row) {
            QCOMPARE(icons->item(row)->text(), QString::number(row));
            QVERIFY(!icons->item(row)->icon().isNull());
        }
        QVERIFY(icons->selectedItems().isEmpty());
        QCOMPARE(icons->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(icons->viewMode(), QListView::IconMode);
    }

    void opensCentredOverTheMainWindow() {
        mainWindow->move(0, 0);
        QPoint dialogCentre, windowCentre;
        int frame = 0;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            dialog.show();
            // Frame geometry includes the window decoration, so the thickness of both frames
            // widens the allowed offset between the centres.
            frame = frameThickness(dialog) + frameThickness(*mainWindow);
            dialogCentre = dialog.frameGeometry().center();
            windowCentre = mainWindow->frameGeometry().center();
            // Cancelling closes the dialog so that newCategory returns.
            return pressCancel(dialog);
        });
        mainWindow->newCategory();

        // Example: with frames of 4 and 4 the limit is 10, so centres 6 pixels apart across and 3
        // down (length 9) pass.
        QVERIFY2((dialogCentre - windowCentre).manhattanLength() <= 2 + frame,
                 qPrintable(QString("dialog centre %1,%2, window centre %3,%4")
                                .arg(dialogCentre.x())
                                .arg(dialogCentre.y())
                                .arg(windowCentre.x())
                                .arg(windowCentre.y())));
    }

    // The prompt is selected when the dialog opens: the first keys typed replace it.
    void typingReplacesThePrompt() {
        QString typed;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            dialog.show();
            // If the dialog never becomes active, the keys would go elsewhere. Cancelling leaves
            // typed empty, so the later comparison fails instead of passing on stale text.
            if (!QTest::qWaitForWindowActive(&dialog))
                return pressCancel(dialog);
            QTest::keyClicks(nameEdit(dialog), "Porta");
            typed = nameEdit(dialog)->text();
            return pressOk(dialog);
        });
        mainWindow->newCategory();
        QCOMPARE(typed, QString("Porta"));
        QCOMPARE(storedGroupNames(m_world->store), QStringList{"Porta"});
    }

    // Each step replaces the edit's text, as typing does; no steps leaves the prompt.
    void okChecksTheName_data() {
        // An empty message means Ok is accepted. As these rows show, the prompt text retyped after
        // a change is accepted, and so are blanks; only the untouched prompt, an empty field and a
        // duplicate name are refused.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("message");
        QTest::newRow("prompt untouched") << QStringList() << "请输入分类名称";
        QTest::newRow("prompt typed again") << QStringList({"请输入x", "请输入"}) << "";
        QTest::newRow("emptied") << QStringList({""}) << "请输入分类名称";
        QTest::newRow("blanks only") << QStringList({"   "}) << "";
        QTest::newRow("existing name") << QStringList({"Alpha"}) << "已经存在的分类！";
        QTest::newRow("new name") << QStringList({"Beta"}) << "";
    }

    void okChecksTheName() {
        QFETCH(QStringList, steps);
        QFETCH(QString, message);
        // Alpha exists before the dialog opens, so the "existing name" row collides with it.
        m_world->addGroup("Alpha");
        const bool refused = !message.isEmpty();
        QString textAfterOk;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            for (const QString& text : steps)
                nameEdit(dialog)->setText(text);
            // A refused Ok leaves the dialog open, so the handler cancels to close it and still
            // reports the refusal.
            const int result = pressOk(dialog);
            // The text is read after Ok to check that a refusal keeps what was typed.
            textAfterOk = nameEdit(dialog)->text();
            return result == QDialog::Accepted ? QDialog::Accepted : pressCancel(dialog);
        });
        mainWindow->newCategory();

        // With no steps, the field still holds the prompt it opened with.
        const QString typed = steps.isEmpty() ? QString("请输入") : steps.last();
        QCOMPARE(textAfterOk, typed);
        if (refused) {
            QCOMPARE(UiTestHooks::shownMessages().size(), 1);
            QCOMPARE(UiTestHooks::shownMessages().first().text, message);
            QCOMPARE(UiTestHooks::shownMessages().first().type, int(QMessageBox::Critical));
            QCOMPARE(storedGroupNames(m_world->store), QStringList("Alpha"));
        } else {
            QVERIFY(UiTestHooks::shownMessages().isEmpty());
            QCOMPARE(storedGroupNames(m_world->store), QStringList({"Alpha", typed}));
        }
        // Whether the name is refused or accepted, the tabs must list exactly the stored groups,
        // in the same order.
        QCOMPARE(m_world->tabNames(), storedGroupNames(m_world->store));
    }

    void storesChosenPicture_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("imageIndex");
        // Row -1 selects no picture, and picture index 0 is stored.
        QTest::newRow("none chosen") << -1 << 0;
        QTest::newRow("middle") << 17 << 17;
        QTest::newRow("last") << 44 << 44;
    }

    void storesChosenPicture() {
        QFETCH(int, row);
        QFETCH(int, imageIndex);
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            nameEdit(dialog)->setText("Tools");
            if (row >= 0)
                iconList(dialog)->item(row)->setSelected(true);
            return pressOk(dialog);
        });
        mainWindow->newCategory();

        const CategoryList groups = storedGroups(m_world->store);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().categoryName, QString("Tools"));
        QCOMPARE(groups.first().pictureIndex, imageIndex);
    }

    void cancelStoresNothingButRebuildsTabs() {
        m_world->addGroupTabs({"Alpha"});
        m_world->clickTab("Alpha");
        m_world->addGroup("Added behind the tabs");

        UiTestHooks::queueDialog([](QDialog& dialog) {
            nameEdit(dialog)->setText("Typed");
            return pressCancel(dialog);
        });
        mainWindow->newCategory();

        QVERIFY(!m_world->store.categoryExists("Typed"));
        // Cancel stores nothing, but the tabs are rebuilt from the store, so the group added only
        // to the store now appears. The current category is cleared as well.
        QCOMPARE(m_world->tabNames(), QStringList({"Alpha", "Added behind the tabs"}));
        QCOMPARE(mainWindow->currentCategoryName(), QString());
    }
};

QTEST_MAIN(TestNewCategory)
#include "test_new_category.moc"
