/*
 * Drives the shortcut editor both on its own and through the main window's add and edit commands,
 * checking the order of its checks, category preselection, program browsing, drive-variable
 * replacement, mode captions and what the store holds afterwards. Commands that open a modal
 * editor are steered by a handler queued with UiTestHooks::queueDialog: it receives the dialog,
 * fills or inspects it, and returns the result code the command then sees. Messages are read back
 * from UiTestHooks::shownMessages instead of being clicked away. Before each test, init sets
 * removedrive to E: and opens the main window, so the command tests all work against that drive.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "ShortcutDialog.h"
#include "UiKit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// These lookups find the editor's children by object name, so the names used here tie every test
// to the dialog's layout.
QLineEdit* edit(QDialog& dialog, const char* name) {
    return widget<QLineEdit>(dialog, name);
}
QComboBox* categories(QDialog& dialog) {
    return widget<QComboBox>(dialog, "categoryBox");
}
QPushButton* replaceButton(QDialog& dialog) {
    return widget<QPushButton>(dialog, "replaceDriveButton");
}
QString memoText(QDialog& dialog) {
    return widget<QPlainTextEdit>(dialog, "hintText")->toPlainText();
}

// The parameters default to empty, so a call with two arguments also clears any parameters typed
// earlier.
void fill(QDialog& dialog, const QString& name, const QString& file,
          const QString& parameters = {}) {
    edit(dialog, "nameEdit")->setText(name);
    edit(dialog, "programEdit")->setText(file);
    edit(dialog, "parametersEdit")->setText(parameters);
}

// Keeps only the text of each message shown so far, in the order shown, so whole sequences can be
// compared; message types are checked separately where they matter.
QStringList messageTexts() {
    QStringList texts;
    for (const UiTestHooks::ShownMessage& message : UiTestHooks::shownMessages())
        texts.append(message.text);
    return texts;
}

// The stored record with `fileName`, or an empty one.
Shortcut storedShortCut(const ShortcutStore& store, const QString& group, const QString& fileName) {
    // A linear search over the group's stored records: the first exact file-name match wins, and a
    // default-constructed record comes back when nothing matches.
    for (const Shortcut& record : storedShortCuts(store, group))
        if (record.fileName == fileName)
            return record;
    return {};
}

} // namespace

class TestShortcutEditor : public AppWorldTest {
    Q_OBJECT

private slots:
    // The variable is set before the window opens; the command tests below expect the editors that
    // the window creates to know E: as the drive.
    void init() {
        AppWorldTest::init();
        qputenv("removedrive", "E:");
        m_world->openWindow();
    }

    // With no category in the store, OK must refuse twice in a row and leave the editor open; only
    // Cancel ends it, and nothing reaches the store.
    void withoutCategoriesOnlyCancelLeaves() {
        QList<int> okResults;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            fill(dialog, "Tool", "E:\\Apps\\tool.exe");
            // Both presses happen inside the handler while the editor is still up, and each one
            // yields Rejected because the editor stays open.
            okResults << pressOk(dialog) << pressOk(dialog);
            return pressCancel(dialog);
        });
        mainWindow->newShortcut();

        QCOMPARE(okResults, QList<int>({QDialog::Rejected, QDialog::Rejected}));
        QCOMPARE(messageTexts(), QStringList({"请先建立快速启动分类", "请先建立快速启动分类"}));
        // The first message carries type -1, unlike the Warning type that a duplicate program gets
        // further down.
        QCOMPARE(UiTestHooks::shownMessages().first().type, -1);
        QVERIFY(!m_world->store.shortcutExists("E:\\Apps\\tool.exe"));
    }

    // The rows follow the order of the checks: an empty name is reported before an empty program.
    // The last row shows that a single blank counts as text, so the editor closes without a
    // message.
    void okChecksInOrderAndKeepsInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << ""
                                 << ""
                                 << "快速启动名称不能为空";
        QTest::newRow("no program") << "Tool"
                                    << ""
                                    << "程序不能为空";
        QTest::newRow("blanks are text") << " "
                                         << " "
                                         << "";
    }

    void okChecksInOrderAndKeepsInput() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, message);
        ShortcutDialog dialog;
        dialog.setCategories({"Alpha"});
        fill(dialog, name, file);

        // pressOk yields Accepted only when every check passed, and either way both fields must
        // keep exactly what was typed, blanks included.
        const bool closed = pressOk(dialog) == QDialog::Accepted;

        QCOMPARE(closed, message.isEmpty());
        QCOMPARE(messageTexts(), message.isEmpty() ? QStringList() : QStringList(message));
        QCOMPARE(edit(dialog, "nameEdit")->text(), name);
        QCOMPARE(edit(dialog, "programEdit")->text(), file);
    }

    // selectCategory matches names regardless of letter case and falls back to the first entry for
    // an unknown or empty name; for example, bETA selects Beta and Zeta selects Alpha.
    void selectGroup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected");
        QTest::newRow("exact") << "Beta"
                               << "Beta";
        QTest::newRow("letter case ignored") << "bETA"
                                             << "Beta";
        QTest::newRow("unknown falls back to the first") << "Zeta"
                                                         << "Alpha";
        QTest::newRow("empty falls back to the first") << ""
                                                       << "Alpha";
    }

    void selectGroup() {
        QFETCH(QString, name);
        QFETCH(QString, selected);
        ShortcutDialog dialog;
        dialog.setCategories({"Alpha", "Beta"});
        dialog.selectCategory(name);
        QCOMPARE(categories(dialog)->currentText(), selected);
        // The record the dialog hands back follows the combo box, so the visible selection and the
        // returned category cannot disagree.
        QCOMPARE(dialog.shortcut().categoryName, selected);
    }

    // Unlike selectCategory, setShortcut has no fallback. When the record's category is not among
    // those offered, it leaves no selection (index -1), and the record read back has an empty
    // category name.
    void setShortCutHasNoFallback() {
        ShortcutDialog dialog;
        dialog.setCategories({"Alpha", "Beta"});
        Shortcut record;
        record.categoryName = "Gone";
        record.fileName = "E:\\x.exe";
        dialog.setShortcut(record);
        QCOMPARE(categories(dialog)->currentIndex(), -1);
        QCOMPARE(dialog.shortcut().categoryName, QString());
    }

    // The add command preselects the current tab. With no tab clicked, or when the current tab's
    // category was deleted from the store after the click, it falls back to Alpha, the first
    // category.
    void addCommandPreselects_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("deleteTabCategory");
        QTest::addColumn<QString>("preselected");
        QTest::newRow("current category") << "Gamma" << false << "Gamma";
        QTest::newRow("no tab selected") << "" << false << "Alpha";
        QTest::newRow("current category gone from the store") << "Beta" << true << "Alpha";
    }

    void addCommandPreselects() {
        QFETCH(QString, tab);
        QFETCH(bool, deleteTabCategory);
        QFETCH(QString, preselected);
        m_world->addGroupTabs({"Alpha", "Beta", "Gamma"});
        if (!tab.isEmpty())
            m_world->clickTab(tab);
        // Deleting after the click leaves the tab in the window while its category is gone from
        // the store.
        if (deleteTabCategory)
            m_world->store.deleteCategory(tab);

        QString shown;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            shown = categories(dialog)->currentText();
            return pressCancel(dialog);
        });
        mainWindow->newShortcut();
        QCOMPARE(shown, preselected);
    }

    // Browsing overwrites a name typed earlier with the chosen file's base name, cutting only the
    // last extension: tool.v2.exe becomes tool.v2.
    void browseReplacesTypedName() {
        ShortcutDialog dialog;
        edit(dialog, "nameEdit")->setText("typed before");
        const QString chosen = m_world->sandbox.writeFile("drive/Apps/Tool/tool.v2.exe");
        UiTestHooks::queueOpenFile(chosen);
        widget<QPushButton>(dialog, "browseButton")->click();

        // The program field and the memo both show the path in the platform's native separators,
        // which is why the expected text goes through nativeSeparators.
        const QString shown =
            QString::fromStdString(platform().nativeSeparators(chosen.toStdString()));
        QCOMPARE(edit(dialog, "nameEdit")->text(), QString("tool.v2"));
        QCOMPARE(edit(dialog, "programEdit")->text(), shown);
        QCOMPARE(memoText(dialog), shown);
    }

    // The picker answers with "/" on every system; the editor shows and stores the system's own
    // spelling, so a browsed program is not stored a second time spelled another way.
    void browsedPathTakesTheSystemsSeparators() {
        // A platform that spells paths the Windows way, with its exe on E:, makes the separator
        // change visible whatever system runs the test.
        WindowsSpellingPlatform windows;
        windows.exePath = "E:\\kelda.exe";
        setPlatform(&windows);
        // The guard restores the sandbox platform even when a comparison fails and the test
        // returns early, so later tests never run with this platform.
        const auto restore = qScopeGuard([this] { setPlatform(&m_world->sandbox.platform); });
        ShortcutDialog dialog;
        UiTestHooks::queueOpenFile("E:/Apps/Tool/tool.exe");
        widget<QPushButton>(dialog, "browseButton")->click();

        QCOMPARE(edit(dialog, "programEdit")->text(), QString("E:\\Apps\\Tool\\tool.exe"));
        QCOMPARE(memoText(dialog), QString("E:\\Apps\\Tool\\tool.exe"));
        // The name is still taken from the file name after the separators change: tool.exe gives
        // tool.
        QCOMPARE(edit(dialog, "nameEdit")->text(), QString("tool"));
    }

    // On Linux programs need no extension: the picker offers the files with an execute
    // permission first, and starts in the folder of the drive KELDA runs from.
    void programPickerStartsOnTheDriveWithProgramsFirst() {
        // Only filesCarryExecuteBits is overridden, which selects the executable-first filter and
        // leaves the rest of the test platform as it is.
        struct LinuxPlatform : TestPlatform {
            bool filesCarryExecuteBits() const override { return true; }
        } onLinux;
        setPlatform(&onLinux);
        const auto restore = qScopeGuard([this] { setPlatform(&m_world->sandbox.platform); });
        ShortcutDialog dialog;
        dialog.setRemoveDrive("/media/stick");
        // An empty answer cancels the picker; only the request the picker received is checked
        // here.
        UiTestHooks::queueOpenFile(QString());
        widget<QPushButton>(dialog, "browseButton")->click();
        const UiTestHooks::PickerRequest request = UiTestHooks::lastOpenFileRequest();
        QCOMPARE(request.preset, QString("/media/stick"));
        // When files carry execute bits, the filter opens with an entry matching every file (*)
        // and offers no .exe pattern at all.
        QVERIFY2(request.filter.startsWith("可执行文件 (*);;"), qPrintable(request.filter));
        QVERIFY2(!request.filter.contains("*.exe"), qPrintable(request.filter));

        // The same dialog browses again after the platform swap, which shows the filter is chosen
        // at each browse and not when the dialog was built.
        struct WindowsPlatform : WindowsSpellingPlatform {
            bool filesCarryExecuteBits() const override { return false; }
        } windows;
        setPlatform(&windows);
        UiTestHooks::queueOpenFile(QString());
        widget<QPushButton>(dialog, "browseButton")->click();
        QVERIFY2(UiTestHooks::lastOpenFileRequest().filter.startsWith("*.exe;*.com;*.bat"),
                 qPrintable(UiTestHooks::lastOpenFileRequest().filter));
    }

    // An empty answer from the picker must leave both the name and the program exactly as they
    // were filled.
    void cancelledBrowseChangesNothing() {
        ShortcutDialog dialog;
        fill(dialog, "Tool", "E:\\Apps\\tool.exe");
        UiTestHooks::queueOpenFile(QString());
        widget<QPushButton>(dialog, "browseButton")->click();
        QCOMPARE(edit(dialog, "nameEdit")->text(), QString("Tool"));
        QCOMPARE(edit(dialog, "programEdit")->text(), QString("E:\\Apps\\tool.exe"));
    }

    // The rows show the matching rule. A drive letter matches in either letter case, but only at
    // the start of the path. A mount point matches only as a whole path component, so /media/usb2
    // is not on /media/usb. The root / matches every absolute path, and the separator after the
    // drive is kept: /tmp/x.exe on / gives %removedrive%/tmp/x.exe.
    void replaceButtonFollowsDrive_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("lower-case letter") << "E:"
                                           << "e:\\x.exe" << true << "%removedrive%\\x.exe";
        QTest::newRow("upper-case letter")
            << "E:"
            << "E:\\Tools\\Run.exe" << true << "%removedrive%\\Tools\\Run.exe";
        QTest::newRow("drive alone") << "E:"
                                     << "e:" << true << "%removedrive%";
        QTest::newRow("other drive") << "E:"
                                     << "F:\\x.exe" << false << "F:\\x.exe";
        QTest::newRow("already replaced")
            << "E:"
            << "%removedrive%\\x.exe" << false << "%removedrive%\\x.exe";
        QTest::newRow("letter not at the start") << "E:"
                                                 << "xe:\\x.exe" << false << "xe:\\x.exe";
        QTest::newRow("empty") << "E:"
                               << "" << false << "";
        QTest::newRow("one character") << "E:"
                                       << "e" << false << "e";
        QTest::newRow("on the mount point")
            << "/media/usb"
            << "/media/usb/Apps/x.exe" << true << "%removedrive%/Apps/x.exe";
        QTest::newRow("on the root") << "/"
                                     << "/tmp/x.exe" << true << "%removedrive%/tmp/x.exe";
        QTest::newRow("mount point name as a prefix only")
            << "/media/usb"
            << "/media/usb2/x.exe" << false << "/media/usb2/x.exe";
    }

    void replaceButtonFollowsDrive() {
        QFETCH(QString, drive);
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        QFETCH(QString, replaced);
        ShortcutDialog dialog;
        dialog.setRemoveDrive(drive);
        // The button starts disabled while no program text exists, whatever the drive.
        QVERIFY(!replaceButton(dialog)->isEnabled());

        edit(dialog, "programEdit")->setText(path);
        QCOMPARE(replaceButton(dialog)->isEnabled(), enabled);

        // replaceDriveWithVariable is called directly even when the button is disabled; for rows
        // that do not match, the text must come out unchanged.
        dialog.replaceDriveWithVariable();
        QCOMPARE(edit(dialog, "programEdit")->text(), replaced);
        QCOMPARE(memoText(dialog), replaced);
        // After a replacement the text starts with %removedrive%, which matches no drive, so the
        // button turns off again.
        QVERIFY(!replaceButton(dialog)->isEnabled());
    }

    // The editor a command opens knows the drive behind %removedrive% (E: here).
    void addCommandOffersTheDriveReplacement() {
        // The command's editor receives the window's drive, so typing e:\Apps\x.exe in lower case
        // lets the button replace the drive.
        m_world->addGroupTabs({"Alpha"});
        QString replaced;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            edit(dialog, "programEdit")->setText("e:\\Apps\\x.exe");
            replaceButton(dialog)->click();
            replaced = edit(dialog, "programEdit")->text();
            return pressCancel(dialog);
        });
        mainWindow->newShortcut();
        QCOMPARE(replaced, QString("%removedrive%\\Apps\\x.exe"));
    }

    // Typing parameters refreshes the memo from the program path, replacing the stale text set by
    // hand. It also re-checks the button against the drive that was set after the program was
    // typed.
    void parametersRefreshMemoAndButton() {
        ShortcutDialog dialog;
        dialog.setRemoveDrive("E:");
        edit(dialog, "programEdit")->setText("F:\\x.exe");
        QVERIFY(!replaceButton(dialog)->isEnabled());
        widget<QPlainTextEdit>(dialog, "hintText")->setPlainText("stale");
        // The drive changes only after the program was typed, so the enabled button at the end
        // shows it was re-evaluated against F: on the parameter keystrokes.
        dialog.setRemoveDrive("F:");

        QTest::keyClicks(edit(dialog, "parametersEdit"), "-portable");

        QCOMPARE(memoText(dialog), QString("F:\\x.exe"));
        QVERIFY(replaceButton(dialog)->isEnabled());
    }

    // New mode lets the path be typed, browsed and replaced. Edit mode disables typing and
    // browsing and hides the replace button, so an edited record keeps its program.
    void modeSetsCaptionAndLocks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("pathEditable");
        QTest::newRow("new") << ShortcutDialog::ModeNew << "新建快速启动项目" << true;
        QTest::newRow("edit") << ShortcutDialog::ModeEdit << "修改快速启动项目" << false;
    }

    void modeSetsCaptionAndLocks() {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(bool, pathEditable);
        ShortcutDialog dialog;
        // Before setMode, the dialog carries its generic caption.
        QCOMPARE(dialog.windowTitle(), QString("快速启动"));
        dialog.setMode(mode);
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(edit(dialog, "programEdit")->isEnabled(), pathEditable);
        QCOMPARE(widget<QPushButton>(dialog, "browseButton")->isEnabled(), pathEditable);
        QCOMPARE(replaceButton(dialog)->isHidden(), !pathEditable);
    }

    // The duplicate check compares stored file names literally. The same path is refused, while
    // the same program written through %removedrive% is stored as a second record.
    void addCommandStores_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("new program") << "E:\\Apps\\new.exe" << false;
        QTest::newRow("same path") << "E:\\Apps\\x.exe" << true;
        QTest::newRow("same program through the variable") << "%removedrive%\\Apps\\x.exe" << false;
    }

    void addCommandStores() {
        QFETCH(QString, file);
        QFETCH(bool, duplicate);
        m_world->addGroupTabs({"Alpha", "Beta"});
        m_world->addShortCut("Beta", "Stored", "E:\\Apps\\x.exe");
        m_world->clickTab("Beta");
        QCOMPARE(m_world->list()->count(), 1);

        UiTestHooks::queueDialog([&](QDialog& dialog) {
            // The handler fills the fields and accepts in one go; the -p parameters are there to
            // check that they get stored.
            fill(dialog, "Added", file, "-p");
            return pressOk(dialog);
        });
        mainWindow->newShortcut();

        // A refused duplicate shows exactly one message of Warning type, and an accepted add shows
        // none.
        QCOMPARE(messageTexts(), duplicate ? QStringList("已经存在的应用程序！") : QStringList());
        if (duplicate)
            QCOMPARE(UiTestHooks::shownMessages().first().type, int(QMessageBox::Warning));
        const ShortcutList stored = storedShortCuts(m_world->store, "Beta");
        QCOMPARE(stored.size(), duplicate ? 1 : 2);
        // The list shows what the store holds for Beta, so the command refreshed the view after
        // adding.
        QCOMPARE(m_world->list()->count(), stored.size());
        if (!duplicate) {
            const Shortcut added = storedShortCut(m_world->store, "Beta", file);
            QCOMPARE(added.displayName, QString("Added"));
            QCOMPARE(added.parameters, QString("-p"));
        }
    }

    // A record is added behind the list's back so the refresh can be seen. The count goes from 0
    // to 1 even though the editor is cancelled and its program is not stored.
    void addCommandCancelStoresNothingButRefreshes() {
        m_world->addGroupTabs({"Alpha"});
        m_world->clickTab("Alpha");
        m_world->addShortCut("Alpha", "Added behind the list", "E:\\Apps\\behind.exe");
        QCOMPARE(m_world->list()->count(), 0);

        UiTestHooks::queueDialog([](QDialog& dialog) {
            fill(dialog, "Tool", "E:\\Apps\\tool.exe");
            return pressCancel(dialog);
        });
        mainWindow->newShortcut();

        QVERIFY(!m_world->store.shortcutExists("E:\\Apps\\tool.exe"));
        QCOMPARE(m_world->list()->count(), 1);
    }

    // With no item selected, the edit command opens no editor and shows no message. It does not
    // refresh the list either, so the record added behind it stays unseen.
    void editCommandWithoutSelectionDoesNothing() {
        m_world->addGroupTabs({"Alpha"});
        m_world->clickTab("Alpha");
        m_world->addShortCut("Alpha", "Added behind the list", "E:\\Apps\\behind.exe");

        mainWindow->editShortcut();

        QCOMPARE(m_world->list()->count(), 0);
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
    }

    // With every item selected, the command edits list item 0, whichever record that is. firstFile
    // is derived from that item's caption because the list's order is not assumed.
    void editCommandEditsFirstSelectedAndKeepsPath() {
        m_world->addGroupTabs({"Alpha", "Beta"});
        m_world->addShortCut("Alpha", "First", "E:\\Apps\\first.exe");
        m_world->addShortCut("Alpha", "Second", "E:\\Apps\\second.exe");
        m_world->clickTab("Alpha");
        m_world->list()->selectAll();
        const QString firstCaption = m_world->list()->item(0)->text();
        const QString firstFile =
            firstCaption == "First" ? "E:\\Apps\\first.exe" : "E:\\Apps\\second.exe";

        QString shownName;
        bool pathEditable = true;
        UiTestHooks::queueDialog([&](QDialog& dialog) {
            shownName = edit(dialog, "nameEdit")->text();
            pathEditable = edit(dialog, "programEdit")->isEnabled();
            // Changing the category in the editor moves the record: Beta gains it and Alpha keeps
            // only the other one.
            categories(dialog)->setCurrentText("Beta");
            edit(dialog, "nameEdit")->setText("Renamed");
            edit(dialog, "parametersEdit")->setText("-q");
            return pressOk(dialog);
        });
        mainWindow->editShortcut();

        QCOMPARE(shownName, firstCaption);
        // Edit mode locks the path, which is why the moved record still has firstFile as its file
        // name.
        QVERIFY(!pathEditable);
        const ShortcutList moved = storedShortCuts(m_world->store, "Beta");
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().fileName, firstFile);
        QCOMPARE(moved.first().displayName, QString("Renamed"));
        QCOMPARE(moved.first().parameters, QString("-q"));
        QCOMPARE(storedShortCuts(m_world->store, "Alpha").size(), 1);
        QCOMPARE(m_world->list()->count(), 1);
    }

    // A cancelled edit stores nothing but still refreshes the list, which then also shows the
    // record added after the selection: two items.
    void editCommandCancelStoresNothingButRefreshes() {
        m_world->addGroupTabs({"Alpha"});
        m_world->addShortCut("Alpha", "First", "E:\\Apps\\first.exe");
        m_world->clickTab("Alpha");
        m_world->list()->item(0)->setSelected(true);
        m_world->addShortCut("Alpha", "Added behind the list", "E:\\Apps\\behind.exe");

        UiTestHooks::queueDialog([](QDialog& dialog) {
            edit(dialog, "nameEdit")->setText("Renamed");
            return pressCancel(dialog);
        });
        mainWindow->editShortcut();

        QCOMPARE(storedShortCut(m_world->store, "Alpha", "E:\\Apps\\first.exe").displayName,
                 QString("First"));
        QCOMPARE(m_world->list()->count(), 2);
    }
};

QTEST_MAIN(TestShortcutEditor)
#include "test_shortcut_editor.moc"
