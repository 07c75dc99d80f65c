// The find box and the keyboard of the main window, driven by real key events: find over every
// category, Enter to start, Esc back to the tabs, keys on the commands, Tab order, and the
// window coming back for a later start or the global hotkey.
#include "AppWorld.h"
#include "UiKit.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

// Looked up by object name on every call rather than kept.
QLineEdit* findBox() {
    return widget<QLineEdit>(*mainWindow, "findBox");
}

// Walks every row, so it reports all selected items, not only the current one.
QStringList selectedCaptions(const QListWidget* list) {
    QStringList captions;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            captions.append(list->item(row)->text());
    return captions;
}

QString findCount() {
    return widget<QLabel>(*mainWindow, "findCountLabel")->text();
}

QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

} // namespace

class TestFindBox : public AppWorldTest {
    Q_OBJECT

private:
    QString m_output;  // what the recorder script wrote
    QString m_program; // the recorder script behind 微信

    // Two categories; 微信 is a real program that records how it was started.
    void openStockedWindow() {
        m_world->addGroup("聊天");
        m_world->addGroup("工具");
        // The recorder gets its own folder, so the working folder it records shows it was started
        // in the program's folder.
        QDir().mkpath(m_world->sandbox.root() + "/wechat");
        m_output = m_world->sandbox.root() + "/ran.txt";
        m_program = writeRecorderScript(m_world->sandbox.root() + "/wechat/WeChat.sh", m_output);
        // -min is the stored parameter the recorder should receive.
        m_world->addShortCut("聊天", "微信", m_program, "-min");
        m_world->addShortCut("聊天", "QQ音乐", m_world->sandbox.writeFile("qq/QQMusic.exe"));
        m_world->addShortCut("工具", "Visual Studio Code",
                             m_world->sandbox.writeFile("vsc/Code.exe"));
        m_world->addShortCut("工具", "无线助手", m_world->sandbox.writeFile("wx/WiFi.exe"));
        m_world->openWindow();
        // Waiting for activation ensures the key events reach the focused widget.
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    }

    void typeFind(const QString& text) {
        // Focusing the box first makes typing go through the same path as a user's.
        findBox()->setFocus();
        QTest::keyClicks(findBox(), text);
    }

private slots:
    void typingFindsOverEveryCategoryBestFirst() {
        openStockedWindow();
        m_world->clickTab("工具");
        // wx finds across categories even while 工具 is selected.
        typeFind("wx");
        QCOMPARE(m_world->listCaptions(), QStringList({"微信", "无线助手"}));
        // During a find no tab is selected, but the first result is.
        QVERIFY(m_world->tabs()->selectedItems().isEmpty());
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"微信"}));
        // The tool tip and the status name the result's category, since results may come from any
        // category.
        QCOMPARE(m_world->list()->item(0)->toolTip(), "微信\n分类：聊天\n" + m_program);
        QCOMPARE(statusText(), "分类：聊天  " + m_program + " -min");

        // Backspace leaves w, which still finds the same two results; the label counts them.
        QTest::keyClick(findBox(), Qt::Key_Backspace);
        QCOMPARE(m_world->listCaptions(), QStringList({"微信", "无线助手"}));
        QCOMPARE(findCount(), QString("找到2项"));
        // The text is now wzz, which matches nothing: the list empties, the status is blank and
        // the count is zero.
        QTest::keyClicks(findBox(), "zz");
        QCOMPARE(m_world->list()->count(), 0);
        QCOMPARE(statusText(), QString());
        QCOMPARE(findCount(), QString("找到0项"));
    }

    void manyResultsShowTheBestAndSaySo() {
        openStockedWindow();
        // Adds 205 tools named Tool 000 to Tool 204. The list caps at 200, and the label gives
        // both counts.
        for (int i = 0; i < 205; ++i)
            m_world->addShortCut("工具", QString("Tool %1").arg(i, 3, 10, QChar('0')),
                                 m_world->sandbox.root() + QString("/many/t%1.exe").arg(i));
        typeFind("to");
        QCOMPARE(m_world->list()->count(), 200);
        QCOMPARE(findCount(), QString("找到205项，显示最佳的200项"));
        QCOMPARE(m_world->list()->item(0)->text(), QString("Tool 000"));
        // The text becomes "tool 2", which begins only Tool 200 to Tool 204.
        QTest::keyClicks(findBox(), "ol 2");
        QCOMPARE(m_world->listCaptions(),
                 QStringList({"Tool 200", "Tool 201", "Tool 202", "Tool 203", "Tool 204"}));
        QCOMPARE(findCount(), QString("找到5项"));
        // Esc ends the find and clears the label.
        QTest::keyClick(findBox(), Qt::Key_Escape);
        QCOMPARE(findCount(), QString());
    }

    // Exactly as many as the list shows: all of them are shown, and the label says no more.
    void resultsAtTheLimitAreShownWhole() {
        openStockedWindow();
        for (int i = 0; i < 200; ++i)
            m_world->addShortCut("工具", QString("Tool %1").arg(i, 3, 10, QChar('0')),
                                 m_world->sandbox.root() + QString("/many/t%1.exe").arg(i));
        typeFind("tool");
        QCOMPARE(m_world->list()->count(), 200);
        QCOMPARE(findCount(), QString("找到200项"));
    }

    // Up on the first result and Down on the last keep it selected: Enter still starts it.
    void arrowsStopAtTheEndsOfTheResults() {
        openStockedWindow();
        typeFind("wx");
        // Two Downs with only two results leave the selection on the last one.
        QTest::keyClick(findBox(), Qt::Key_Down);
        QTest::keyClick(findBox(), Qt::Key_Down);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"无线助手"}));
        QTest::keyClick(findBox(), Qt::Key_Up);
        QTest::keyClick(findBox(), Qt::Key_Up);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"微信"}));
        // The recorder writes its working folder and then its arguments. QTRY waits until the
        // started process has written them.
        QTest::keyClick(findBox(), Qt::Key_Return);
        QTRY_COMPARE(recordedLines(m_output),
                     QStringList({m_world->sandbox.root() + "/wechat", "-min"}));
    }

    void enterStartsTheFirstResultInItsFolder() {
        openStockedWindow();
        typeFind("weixin");
        QTest::keyClick(findBox(), Qt::Key_Return);
        QTRY_COMPARE(recordedLines(m_output),
                     QStringList({m_world->sandbox.root() + "/wechat", "-min"}));
    }

    void enterInACategoryStartsLikeADoubleClick() {
        openStockedWindow();
        m_world->clickTab("聊天");
        m_world->list()->setFocus();
        // Row 1 is 微信 because this category lists QQ音乐 first.
        m_world->list()->setCurrentRow(1);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"微信"}));
        QTest::keyClick(m_world->list(), Qt::Key_Enter);
        QTRY_COMPARE(recordedLines(m_output),
                     QStringList({m_world->sandbox.root() + "/wechat", "-min"}));
    }

    void arrowsMoveThroughTheResults() {
        openStockedWindow();
        typeFind("wx");
        // Arrows typed in the box move the selection while focus stays in the box.
        QTest::keyClick(findBox(), Qt::Key_Down);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"无线助手"}));
        QVERIFY(findBox()->hasFocus());
        QTest::keyClick(findBox(), Qt::Key_Up);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"微信"}));
        m_world->list()->setFocus();
        // In the list, Right moves to the next result, and the status then names that result's
        // category, 工具.
        QTest::keyClick(m_world->list(), Qt::Key_Right);
        QCOMPARE(selectedCaptions(m_world->list()), QStringList({"无线助手"}));
        QVERIFY2(statusText().startsWith("分类：工具  "), qPrintable(statusText()));
    }

    void escapeAndClearingReturnToTheTabs_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("text deleted") << false;
    }

    void escapeAndClearingReturnToTheTabs() {
        QFETCH(bool, escape);
        openStockedWindow();
        m_world->clickTab("聊天");
        typeFind("vs");
        QCOMPARE(m_world->listCaptions(), QStringList({"Visual Studio Code"}));
        if (escape) {
            // Esc also moves focus to the tabs.
            QTest::keyClick(findBox(), Qt::Key_Escape);
            QCOMPARE(mainWindow->focusWidget(), m_world->tabs());
        } else {
            // Two Backspaces empty "vs"; deleting to empty ends the find just as Esc does.
            QTest::keyClick(findBox(), Qt::Key_Backspace);
            QTest::keyClick(findBox(), Qt::Key_Backspace);
        }
        QCOMPARE(findBox()->text(), QString());
        // No tab is selected afterwards, even though 聊天 was chosen before the find.
        QVERIFY(m_world->tabs()->selectedItems().isEmpty());
        QCOMPARE(m_world->list()->count(), 0);
        QCOMPARE(statusText(), QString());
        // The tabs work as before.
        m_world->clickTab("工具");
        QCOMPARE(m_world->listCaptions(), QStringList({"Visual Studio Code", "无线助手"}));
    }

    void typingInTheListOrTabsStartsAFind_data() {
        QTest::addColumn<QString>("from");
        // The row values are object names, used by the test to pick the starting widget.
        QTest::newRow("list") << "shortcutList";
        QTest::newRow("tabs") << "categoryTabs";
    }

    void typingInTheListOrTabsStartsAFind() {
        QFETCH(QString, from);
        openStockedWindow();
        m_world->clickTab("工具");
        QWidget* start = widget<QWidget>(*mainWindow, qPrintable(from));
        start->setFocus();
        // Letters typed in the list or the tabs move into the find box, which keeps focus from
        // then on.
        QTest::keyClicks(start, "qqy");
        QCOMPARE(findBox()->text(), QString("qqy"));
        QCOMPARE(mainWindow->focusWidget(), findBox());
        QCOMPARE(m_world->listCaptions(), QStringList({"QQ音乐"}));
    }

    void aTabChosenDuringAFindEndsIt() {
        openStockedWindow();
        typeFind("wx");
        // Choosing a tab clears the find text and shows that tab's items.
        m_world->clickTab("工具");
        QCOMPARE(findBox()->text(), QString());
        QCOMPARE(m_world->listCaptions(), QStringList({"Visual Studio Code", "无线助手"}));
    }

    void tabsChosenByKeyFillTheList() {
        openStockedWindow();
        m_world->tabs()->setFocus();
        // The first Down selects the first tab, 聊天.
        QTest::keyClick(m_world->tabs(), Qt::Key_Down);
        QCOMPARE(mainWindow->currentCategoryName(), QString("聊天"));
        QCOMPARE(m_world->listCaptions(), QStringList({"QQ音乐", "微信"}));
        QTest::keyClick(m_world->tabs(), Qt::Key_Down);
        QCOMPARE(mainWindow->currentCategoryName(), QString("工具"));
        QCOMPARE(m_world->listCaptions(), QStringList({"Visual Studio Code", "无线助手"}));
        QTest::keyClick(m_world->tabs(), Qt::Key_Home);
        QCOMPARE(mainWindow->currentCategoryName(), QString("聊天"));
    }

    void tabGoesRoundFindBoxTabsAndList() {
        openStockedWindow();
        // The find box has focus when the window opens.
        QCOMPARE(mainWindow->focusWidget(), findBox());
        QTest::keyClick(findBox(), Qt::Key_Tab);
        QCOMPARE(mainWindow->focusWidget(), m_world->tabs());
        QTest::keyClick(m_world->tabs(), Qt::Key_Tab);
        QCOMPARE(mainWindow->focusWidget(), m_world->list());
        QTest::keyClick(m_world->list(), Qt::Key_Tab);
        QCOMPARE(mainWindow->focusWidget(), findBox());
        QTest::keyClick(findBox(), Qt::Key_Backtab);
        QCOMPARE(mainWindow->focusWidget(), m_world->list());
    }

    void ctrlFGoesToTheFindBox() {
        openStockedWindow();
        typeFind("vs");
        m_world->list()->setFocus();
        // Ctrl+F also selects the box's whole text.
        QTest::keyClick(m_world->list(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(mainWindow->focusWidget(), findBox());
        QCOMPARE(findBox()->selectedText(), QString("vs"));
    }

    void commandKeysRunTheirCommands() {
        openStockedWindow();
        m_world->clickTab("聊天");
        m_world->list()->setFocus();
        m_world->list()->setCurrentRow(0);

        QStringList shown;
        // Records each dialog's class name and cancels it, so no dialog waits for input.
        const auto cancel = [&shown](QDialog& dialog) {
            shown.append(dialog.metaObject()->className());
            return pressCancel(dialog);
        };
        // Queued before the key press, because the dialog opens during that press.
        UiTestHooks::queueDialog(cancel);
        QTest::keyClick(m_world->list(), Qt::Key_N, Qt::ControlModifier);
        m_world->list()->setCurrentRow(0);
        UiTestHooks::queueDialog(cancel);
        QTest::keyClick(m_world->list(), Qt::Key_F2);
        QCOMPARE(shown, QStringList({"ShortcutDialog", "ShortcutDialog"}));

        m_world->list()->setCurrentRow(0);
        // Yes is queued for the confirmation, which is then the last recorded message.
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        QTest::keyClick(m_world->list(), Qt::Key_Delete);
        QCOMPARE(messages().last().text, QString(" 确定删除选中的快速启动项目？"));
        // QQ音乐 was row 0, so only 微信 remains.
        QCOMPARE(m_world->listCaptions(), QStringList({"微信"}));

        // Added straight to the store, so only F5 brings it into the list.
        m_world->addShortCut("聊天", "Telegram", m_world->sandbox.writeFile("tg/Telegram.exe"));
        QTest::keyClick(m_world->list(), Qt::Key_F5);
        QCOMPARE(m_world->listCaptions(), QStringList({"Telegram", "微信"}));

        QTest::keyClick(m_world->list(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!mainWindow->isVisible());
    }

    // Delete in the find box edits the text; the commands refresh the results, not a tab.
    void commandsDuringAFindRefreshTheResults() {
        openStockedWindow();
        typeFind("wx");
        // After keyClicks the cursor is at the end of the text, so Delete removes nothing and the
        // results stay.
        QTest::keyClick(findBox(), Qt::Key_Delete);
        QCOMPARE(m_world->listCaptions(), QStringList({"微信", "无线助手"}));
        m_world->list()->setFocus();
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        // Delete in the list removes the selected 微信. The find text stays, and the results are
        // found again.
        QTest::keyClick(m_world->list(), Qt::Key_Delete);
        QCOMPARE(findBox()->text(), QString("wx"));
        QCOMPARE(m_world->listCaptions(), QStringList({"无线助手"}));
        QCOMPARE(storedShortCuts(m_world->store, "聊天").size(), 1);
    }

    // The index is built off the window's thread a moment after the window is up, so the
    // first keystroke only matches; it reads the pictures of the records it shows. A write to
    // the store outdates the index: the next keystroke reads the store afresh.
    void theFirstKeystrokeFindsAPreparedIndex() {
        // A solid icon on the record, so the shown picture can be checked.
        QImage icon(32, 32, QImage::Format_RGB32);
        icon.fill(Qt::darkCyan);
        m_world->addGroup("播放");
        m_world->addShortCut("播放", "影音播放器", m_world->sandbox.writeFile("p/Player.exe"),
                             QString(), icon);
        m_world->openWindow();
        // Waits up to ten seconds for the prepared index.
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow->findPrepared(), 10000);
        typeFind("yy");
        QCOMPARE(m_world->listCaptions(), QStringList({"影音播放器"}));
        // The icon's middle pixel shows that the record's picture was read for the result.
        const QImage shown = m_world->list()->item(0)->icon().pixmap(32, 32).toImage();
        QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::darkCyan));

        findBox()->clear();
        // The write to the store marks the prepared index as out of date at once.
        m_world->addShortCut("播放", "音乐盒", m_world->sandbox.writeFile("p/Box.bat"));
        QVERIFY(!mainWindow->findPrepared());
        typeFind("yy");
        // Both names begin with yy; the shorter 音乐盒 comes first.
        QCOMPARE(m_world->listCaptions(), QStringList({"音乐盒", "影音播放器"}));
    }

    // Tabs rebuilt after the store changed (a category added, a list imported) make the
    // next keystroke read the store afresh.
    void rebuiltTabsRenewTheFind() {
        openStockedWindow();
        typeFind("w");
        QCOMPARE(m_world->listCaptions(), QStringList({"微信", "无线助手"}));
        // Deleted straight in the store, outside the window, so only loadCategoryTabs can renew
        // the find.
        m_world->store.deleteShortcut(storedShortCuts(m_world->store, "工具").last());
        mainWindow->loadCategoryTabs();
        // The text becomes wx. 无线助手 no longer appears because the find read the store again.
        QTest::keyClick(findBox(), Qt::Key_X);
        QCOMPARE(m_world->listCaptions(), QStringList({"微信"}));
    }

    void keysAreShownOnMenusAndToolbar() {
        openStockedWindow();
        QStringList menus;
        // The top-level menu titles, including their accelerator marks.
        for (const QAction* menu : mainWindow->findChild<QMenuBar*>("mainMenu")->actions())
            menus.append(menu->text());
        QCOMPARE(menus, QStringList({"文件(&F)", "帮助(&H)"}));
        const QList<std::pair<const char*, QString>> buttons{
            {"newShortcutButton", "新建快速方式 (Ctrl+N)"},
            {"editShortcutButton", "修改快速方式 (F2)"},
            {"deleteShortcutButton", "删除快速方式，可以多选 (Del)"},
            {"refreshButton", "刷新当前选择的分类 (F5)"},
            {"optionsButton", "设置"},
        };
        // Each tool tip names the key of its command, except options, which has none.
        for (const auto& [name, tip] : buttons)
            QCOMPARE(widget<QToolButton>(*mainWindow, name)->toolTip(), tip);
        QCOMPARE(mainWindow->findChild<QAction*>("exitAction")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void showForFindBringsTheWindowBackToTheFindBox() {
        openStockedWindow();
        typeFind("vs");
        m_world->list()->setFocus();
        // Hidden and then brought back through showForFind.
        mainWindow->hide();
        mainWindow->showForFind();
        QVERIFY(mainWindow->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
        // Focus returns to the find box with its text selected, even though the list had focus
        // before the window was hidden.
        QCOMPARE(mainWindow->focusWidget(), findBox());
        QCOMPARE(findBox()->selectedText(), QString("vs"));
    }
};

QTEST_MAIN(TestFindBox)
#include "test_find_box.moc"
