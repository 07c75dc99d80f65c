/*
 * Tests the batch search command, from the search dialog's checks and fields to the main window's
 * walk, the classify question and the editor it opens for each find. Each test queues its answers
 * through UiTestHooks before it runs the command: first the search dialog, then the reply to the
 * question, then one editor per find in the order the walk reports them. The queued callbacks run
 * as each dialog opens. Shown messages are recorded and checked afterwards. Every test starts from
 * init, which makes the sandbox drive folder and a window with the Tools and Games tabs.
 */
#include "AppWorld.h"
#include "Backups.h"
#include "SearchDialog.h"
#include "UiKit.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>

namespace {

QLineEdit* edit(QDialog& dialog, const char* name) {
    return widget<QLineEdit>(dialog, name);
}
QCheckBox* checkBox(QDialog& dialog, const char* name) {
    return widget<QCheckBox>(dialog, name);
}
QComboBox* editorCategories(QDialog& editor) {
    return widget<QComboBox>(editor, "categoryBox");
}

// The search dialog answered with `folder`: only the folder, nothing below it.
void queueSearchOf(const QString& folder, bool allSubDirs = false) {
    // The lambda runs later, when searchFolders opens its dialog, so it captures the folder by
    // value rather than the caller's reference.
    UiTestHooks::queueDialog([folder, allSubDirs](QDialog& dialog) {
        edit(dialog, "folderEdit")->setText(folder);
        // Both boxes are set explicitly, since the dialog's defaults would tick depthLimitBox and
        // limit the search by depth.
        checkBox(dialog, "depthLimitBox")->setChecked(false);
        checkBox(dialog, "allLevelsBox")->setChecked(allSubDirs);
        // The value returned here becomes the dialog's result, as if the user had pressed the
        // button.
        return pressOk(dialog);
    });
}

// What one editor of the batch showed when it opened.
struct Offer {
    QString category;
    QString name;
    QString file;
    QString status;
};

// Queues a shortcut editor that records its offer and then runs `close`.
void queueEditor(QList<Offer>& offers, const std::function<int(QDialog&)>& close) {
    // The offers list is captured by reference, so it must outlive the searchFolders call that
    // runs the editors. The offer is recorded before close runs, so it holds what the editor
    // showed on opening, and statusText gives the batch progress at that moment.
    UiTestHooks::queueDialog([&offers, close](QDialog& editor) {
        offers.append({editorCategories(editor)->currentText(), edit(editor, "nameEdit")->text(),
                       edit(editor, "programEdit")->text(), statusText()});
        return close(editor);
    });
}

QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

// Returns nullptr until the progress dialog is both created and visible, which lets the polling
// timer wait for it.
QWidget* shownProgressDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "SearchProgressDialog" && window->isVisible())
            return window;
    return nullptr;
}

// What the progress dialog showed while the walk was held.
struct ProgressView {
    QString folder;
    QString count;
    QString cancelCaption;
    bool busyCursor = false;
};

} // namespace

// Each slot drives the real dialogs and main window against the sandbox world that AppWorldTest
// sets up again before every test.
class TestBatchSearch : public AppWorldTest {
    Q_OBJECT

private:
    // Paths as the system spells them, as the search reports its finds.
    QString folder() const { return QDir::toNativeSeparators(m_world->sandbox.root() + "/drive"); }
    // Writes the file under the sandbox drive and returns its native path, so it compares equal to
    // the paths the search reports.
    QString makeFile(const QString& relative) const {
        return QDir::toNativeSeparators(m_world->sandbox.writeFile("drive/" + relative));
    }

    // The shortcut is named after the base name, so known.exe is stored as "known".
    void storeProgram(const QString& group, const QString& file) {
        m_world->addShortCut(group, QFileInfo(file).baseName(), file);
    }

private slots:
    // The base init must run first, because it creates m_world, which every later step uses.
    void init() {
        AppWorldTest::init();
        QDir().mkpath(folder());
        m_world->openWindow();
        m_world->addGroupTabs({"Tools", "Games"});
    }

    // Every row is text the dialog must refuse. The last row names an existing folder only if
    // %removedrive% were expanded.
    void okRefusesWhatIsNotAFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("missing folder") << "drive/missing";
        QTest::newRow("a file") << "drive/a.exe";
        QTest::newRow("variable not expanded") << "%removedrive%/drive";
    }

    void okRefusesWhatIsNotAFolder() {
        QFETCH(QString, typed);
        makeFile("a.exe");
        // Pointing removedrive at the sandbox root means a refusal of the last row can only come
        // from the variable not being expanded.
        qputenv("removedrive", m_world->sandbox.root().toLocal8Bit());
        const QString text =
            typed.startsWith("drive") ? m_world->sandbox.root() + "/" + typed : typed;
        SearchDialog dialog;
        edit(dialog, "folderEdit")->setText(text);

        // A refusal leaves the dialog open with its text kept, shows one critical message and
        // leaves searchInfo.path empty.
        QCOMPARE(pressOk(dialog), QDialog::Rejected);
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, QString("请输入要查找的目录"));
        QCOMPARE(messages().first().type, int(QMessageBox::Critical));
        QCOMPARE(edit(dialog, "folderEdit")->text(), text);
        QVERIFY(dialog.searchInfo.path.isEmpty());
    }

    // The boxes may both be off but never both on, and unticking depthLimitBox does not tick
    // allLevelsBox again.
    void checkBoxesExcludeEachOther() {
        SearchDialog dialog;
        QCheckBox* allLevels = checkBox(dialog, "allLevelsBox");
        QCheckBox* limited = checkBox(dialog, "depthLimitBox");
        QVERIFY(!allLevels->isChecked());
        QVERIFY(limited->isChecked());

        allLevels->click();
        QVERIFY(allLevels->isChecked());
        QVERIFY(!limited->isChecked());

        limited->click();
        QVERIFY(!allLevels->isChecked());
        QVERIFY(limited->isChecked());

        limited->click();
        QVERIFY(!allLevels->isChecked());
        QVERIFY(!limited->isChecked());
    }

    // Whatever ticks a box, the other loses its tick: the keyboard, a program, a screen
    // reader's toggle.
    void checkBoxesExcludeEachOtherEveryWay_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("screen reader's toggle") << "accessible toggle";
        QTest::newRow("space bar") << "space";
        QTest::newRow("setChecked") << "setChecked";
    }

    void checkBoxesExcludeEachOtherEveryWay() {
        QFETCH(QString, way);
        SearchDialog dialog;
        // The dialog is shown because focus and key clicks only reach a visible widget.
        dialog.show();
        QCheckBox* allLevels = checkBox(dialog, "allLevelsBox");
        QCheckBox* limited = checkBox(dialog, "depthLimitBox");
        const auto tick = [&way](QCheckBox* box) {
            if (way == "accessible toggle") {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                // This goes through the accessibility action interface instead of a mouse click,
                // so the exclusion must hold outside the click handler too.
                accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else if (way == "space") {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                box->setChecked(!box->isChecked());
            }
        };
        tick(allLevels);
        QVERIFY(allLevels->isChecked());
        QVERIFY(!limited->isChecked());
        tick(limited);
        QVERIFY(limited->isChecked());
        QVERIFY(!allLevels->isChecked());
        tick(limited);
        QVERIFY(!limited->isChecked());
        QVERIFY(!allLevels->isChecked());
    }

    void okFillsSearchInfo() {
        SearchDialog dialog;
        QCOMPARE(edit(dialog, "maskEdit")->text(), QString("*.exe"));
        QSpinBox* depth = widget<QSpinBox>(dialog, "depthBox");
        // The defaults are mask *.exe and depth 1, with depthLimitBox ticked.
        QCOMPARE(depth->value(), 1);
        // The queued folder answers the picker that the browse action opens.
        UiTestHooks::queueFolder(folder());
        widget<QAction>(dialog, "browseFolderButton")->trigger();
        edit(dialog, "maskEdit")->setText("*portable*.exe");
        // setValue clamps to the spin box's range, so reading back -3 shows that the range reaches
        // that far.
        depth->setValue(-3);

        QCOMPARE(pressOk(dialog), QDialog::Accepted);
        QCOMPARE(dialog.searchInfo.path, folder());
        QCOMPARE(dialog.searchInfo.mask, QString("*portable*.exe"));
        QVERIFY(dialog.searchInfo.depthLimited);
        QVERIFY(!dialog.searchInfo.allSubDirs);
        QCOMPARE(dialog.searchInfo.depth, -3);
        QVERIFY(messages().isEmpty());
    }

    // The folder picker answers with "/" on every system; the search starts from the system's
    // own spelling, so a drive root E:/ is searched as E:\ and its finds read E:\Run.exe, the
    // way a typed path reads.
    void pickedFolderTakesTheSystemsSeparators() {
        WindowsSpellingPlatform windows;
        setPlatform(&windows);
        // QCOMPARE returns early on failure, so the guard is what restores the sandbox platform
        // for the tests that follow.
        const auto restore = qScopeGuard([this] { setPlatform(&m_world->sandbox.platform); });
        SearchDialog dialog;
        UiTestHooks::queueFolder("E:/");
        widget<QAction>(dialog, "browseFolderButton")->trigger();
        QCOMPARE(edit(dialog, "folderEdit")->text(), QString("E:\\"));
    }

    void cancelledFolderPickerKeepsTheText() {
        SearchDialog dialog;
        edit(dialog, "folderEdit")->setText("typed");
        // An empty answer stands for a cancelled picker, which must leave the typed text alone.
        UiTestHooks::queueFolder("");
        dialog.browseFolder();
        QCOMPARE(edit(dialog, "folderEdit")->text(), QString("typed"));
    }

    void noFindsIsReportedAndNothingElse() {
        // The file does not match the default *.exe mask, so the walk finds nothing and only the
        // information message appears.
        makeFile("readme.txt");
        queueSearchOf(folder());
        mainWindow->searchFolders();

        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, QString("没有搜索到可执行文件"));
        QCOMPARE(messages().first().type, int(QMessageBox::Information));
        QCOMPARE(statusText(), QString());
    }

    void answeringNoStoresNothing() {
        makeFile("a.exe");
        makeFile("b.exe");
        queueSearchOf(folder());
        // The reply No goes to the question, which counts both finds.
        UiTestHooks::queueAnswer(QMessageBox::No);
        mainWindow->searchFolders();

        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages().first().text, QString("找到2个可执行文件，要进行分类么？"));
        QCOMPARE(messages().first().type, int(QMessageBox::Question));
        QVERIFY(storedShortCuts(m_world->store, "Tools").isEmpty());
        QCOMPARE(statusText(), QString());
    }

    // A file's own finds come before its subfolders', so the order below is fixed.
    void cancelledEditorCarriesItsCategory() {
        const QString first = makeFile("first.exe");
        // The find in sub is reached only because allSubDirs is passed as true.
        const QString second = makeFile("sub/second.exe");
        m_world->clickTab("Tools");
        QList<Offer> offers;
        queueSearchOf(folder(), true);
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        // The first editor switches to Games and cancels, and the second editor must open on
        // Games. The category carries over even though the first find was not stored.
        queueEditor(offers, [](QDialog& editor) {
            editorCategories(editor)->setCurrentText("Games");
            return pressCancel(editor);
        });
        // pressOk can be passed straight in, since it already takes a dialog and returns its
        // result.
        queueEditor(offers, pressOk);
        mainWindow->searchFolders();

        QCOMPARE(offers.size(), 2);
        QCOMPARE(offers[0].category, QString("Tools"));
        QCOMPARE(offers[0].name, QString("first"));
        QCOMPARE(offers[0].file, first);
        QCOMPARE(offers[1].category, QString("Games"));
        QCOMPARE(offers[1].file, second);
        QVERIFY(!m_world->store.shortcutExists(first));
        const ShortcutList games = storedShortCuts(m_world->store, "Games");
        QCOMPARE(games.size(), 1);
        QCOMPARE(games.first().fileName, second);
        QCOMPARE(games.first().displayName, QString("second"));
    }

    void duplicateIsWarnedAndTheBatchGoesOn() {
        const QString known = makeFile("known.exe");
        const QString fresh = makeFile("sub/fresh.exe");
        // Storing known.exe beforehand makes its find a duplicate when its editor is accepted.
        storeProgram("Tools", known);
        m_world->clickTab("Tools");
        QList<Offer> offers;
        queueSearchOf(folder(), true);
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        queueEditor(offers, pressOk);
        queueEditor(offers, pressOk);
        mainWindow->searchFolders();

        QCOMPARE(offers.size(), 2);
        // Read when the second editor opens, after the first find has been handled.
        QCOMPARE(offers[1].status, QString("正在处理1/2个文件"));
        QCOMPARE(messages().size(), 2);
        // Message 0 is the question. Message 1 is the duplicate warning, and the batch goes on to
        // the next find after it.
        QCOMPARE(messages()[1].text, QString("已经存在的应用程序！"));
        QCOMPARE(messages()[1].type, int(QMessageBox::Warning));
        QVERIFY(m_world->store.shortcutExists(fresh));
        QCOMPARE(storedShortCuts(m_world->store, "Tools").size(), 2);
        QCOMPARE(statusText(), QString("批量处理文件结束。"));
        // The selected category shows what the batch added to it.
        QCOMPARE(m_world->listCaptions(), (QStringList{"known", "fresh"}));
    }

    // Damage that the start could not see is found before the batch writes its first row: the
    // offer to restore that any damage found while running gets (declined here), no editor,
    // and the table file as it was, refused from then on.
    void damagedTableIsToldBeforeTheBatchAdds() {
        const QString find = makeFile("a.exe");
        const QString dataDir = m_world->sandbox.exeDir() + "/data";
        // A backup is made first, so the damage found later can come with an offer to restore.
        QVERIFY(Backups(dataDir).backUpIfDue());
        // The store is closed before the damage is written and reopened afterwards, so the damaged
        // page is not read on opening and only surfaces when the batch writes.
        m_world->store.close();
        const QByteArray damaged = writeWithDamagedPage(dataDir, "t_sc.dat");
        QVERIFY(!damaged.isEmpty());
        m_world->store.reopen();
        queueSearchOf(folder());
        // Yes answers the classify question, and No then declines the restore offer.
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        UiTestHooks::queueAnswer(QMessageBox::No);

        guarded([] { mainWindow->searchFolders(); });

        QCOMPARE(messages().size(), 3);
        const QString offer = messages()[1].text;
        QCOMPARE(messages()[1].type, int(QMessageBox::Critical));
        QVERIFY2(offer.contains(dataDir + "/t_sc.dat") && offer.contains("已损坏") &&
                     offer.contains("没有写入") && offer.contains("恢复t_sc.dat"),
                 qPrintable(offer));
        QCOMPARE(messages()[2].type, -2);
        // The table file's bytes match the damaged copy exactly, so the declined restore wrote
        // nothing.
        QCOMPARE(fileBytes(dataDir + "/t_sc.dat"), damaged);
        QVERIFY(!m_world->store.isOpen());
        // After the damage is found the store stays closed, and any further lookup fails with the
        // damage error.
        QVERIFY(errorOf([this, &find] { m_world->store.shortcutExists(find); }).contains("已损坏"));
    }

    // Without a current category the editor falls back to the first one, so nothing is
    // stored under a category that no tab shows.
    void cancelInTheProgressDialogEndsTheCommand();
    void maskDropDownOffersTheChoices();
    void severalPatternsFindEachKind();

    void withoutCurrentCategoryTheFirstIsProposed() {
        // No tab is clicked here, unlike the other batch tests, so there is no current category
        // when the editor opens.
        const QString find = makeFile("tool.exe");
        QList<Offer> offers;
        queueSearchOf(folder());
        UiTestHooks::queueAnswer(QMessageBox::Yes);
        queueEditor(offers, pressOk);
        mainWindow->searchFolders();

        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers[0].category, QString("Tools"));
        QCOMPARE(storedShortCuts(m_world->store, "Tools").value(0).fileName, find);
        // An empty category name must have nothing stored under it.
        QVERIFY(storedShortCuts(m_world->store, "").isEmpty());
    }
};

// The walk runs on while the window handles events: the progress dialog shows the folder and
// the finds; its Cancel ends the command as answering No would, with nothing stored.
void TestBatchSearch::cancelInTheProgressDialogEndsTheCommand() {
    PausingPlatform pausing;
    // The exePath is copied from the sandbox platform, so the pausing platform resolves the
    // program's own paths as the sandbox does.
    pausing.exePath = m_world->sandbox.platform.exePath;
    setPlatform(&pausing);
    makeFile("one.exe");
    makeFile("two.exe");
    makeFile("sub/three.exe");
    m_world->clickTab("Tools");
    queueSearchOf(folder(), true);
    ProgressView view;
    bool pressed = false;
    QTimer watcher;
    // The timer fires while searchFolders runs its event loop. The callback acts once, only after
    // the dialog is shown and the walk has signalled reached; tryAcquire does not block, so the
    // GUI thread is never held up.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* dialog = shownProgressDialog();
        if (pressed || dialog == nullptr || !pausing.reached.tryAcquire())
            return;
        // With one.exe and two.exe found first, the label should settle on two finds before sub is
        // walked. QTRY_VERIFY waits for the label to catch up.
        QTRY_VERIFY(widget<QLabel>(*dialog, "countLabel")->text() == "已找到2个文件");
        view.folder = widget<QLabel>(*dialog, "folderLabel")->toolTip();
        view.count = widget<QLabel>(*dialog, "countLabel")->text();
        QPushButton* cancel =
            widget<QDialogButtonBox>(*dialog, "buttonBar")->button(QDialogButtonBox::Cancel);
        view.cancelCaption = cancel->text();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        view.busyCursor = cursor && cursor->shape() == Qt::WaitCursor;
        // pressed is set before the click, so a timeout that fires during the click's own event
        // handling returns at once.
        pressed = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The walk is released only after Cancel is pressed, so when it resumes it meets the
        // cancel and ends without asking the question.
        pausing.release.release();
    });
    watcher.start(20);
    mainWindow->searchFolders();
    watcher.stop();
    // The platform is restored before the checks, because a failing QCOMPARE would return early.
    setPlatform(&m_world->sandbox.platform);

    QVERIFY(pressed);
    // The folder label's tooltip holds the folder with a trailing separator.
    QCOMPARE(view.folder, folder() + QDir::separator());
    QCOMPARE(view.count, QString("已找到2个文件"));
    QCOMPARE(view.cancelCaption, QString("取消"));
    QVERIFY(view.busyCursor);
    // After the command ends, the busy cursor is gone and the progress dialog is hidden.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(shownProgressDialog() == nullptr);
    QVERIFY(messages().isEmpty());
    QVERIFY(storedShortCuts(m_world->store, "Tools").isEmpty());
    QCOMPARE(statusText(), QString());
}

void TestBatchSearch::maskDropDownOffersTheChoices() {
    SearchDialog dialog;
    auto* menu = widget<QMenu>(dialog, "maskMenu");
    QStringList choices;
    for (const QAction* choice : menu->actions())
        choices << choice->text().replace("&&", "&");
    // Where files carry execute bits, programs need not end in ".exe".
    QStringList expected{"*.exe", "*.exe;*.com;*.bat"};
    if (platform().filesCarryExecuteBits())
        expected << "*.AppImage"
                 << "可执行文件";
    QCOMPARE(choices, expected);
    // The button opens the menu, and triggering the second entry copies its text into the mask
    // field.
    widget<QAction>(dialog, "maskChoicesButton")->trigger();
    QVERIFY(menu->isVisible());
    menu->actions().at(1)->trigger();
    menu->hide();
    // A valid folder is needed, or pressOk would be refused and searchInfo left unfilled.
    edit(dialog, "folderEdit")->setText(folder());
    QCOMPARE(pressOk(dialog), QDialog::Accepted);
    QCOMPARE(dialog.searchInfo.mask, QString("*.exe;*.com;*.bat"));
}

void TestBatchSearch::severalPatternsFindEachKind() {
    makeFile("a.exe");
    makeFile("b.BAT");
    makeFile("c.txt");
    UiTestHooks::queueDialog([this](QDialog& dialog) {
        edit(dialog, "folderEdit")->setText(folder());
        // The space after ";" and the upper-case b.BAT must not keep that file from matching, so
        // the count is 2 while c.txt is left out.
        edit(dialog, "maskEdit")->setText("*.exe; *.bat");
        return pressOk(dialog);
    });
    UiTestHooks::queueAnswer(QMessageBox::No);
    mainWindow->searchFolders();
    QCOMPARE(messages().value(0).text, QString("找到2个可执行文件，要进行分类么？"));
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_MAIN(TestBatchSearch)
#include "test_batch_search.moc"
