/*
 * Simulates file drops onto the main window's list and category tabs with hand-built Qt drag
 * events, then checks what reached the store, which category got it and which message box was
 * recorded. filesData turns paths into a URL payload. dragTo and dropAt send enter, move and drop
 * events to a viewport. Each test then reads back storedShortCuts, the list captions and
 * UiTestHooks::shownMessages. init sets %removedrive% before the window opens, so paths under the
 * sandbox's stick folder are stored relative to that variable.
 */
#include "AppWorld.h"
#include "PathText.h"
#include "TrayMenu.h"
#include "UiKit.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

namespace {

// Fetched anew on every call, so a check made after a drop also sees the messages that drop
// recorded.
QList<UiTestHooks::ShownMessage> messages() {
    return UiTestHooks::shownMessages();
}

// Each path becomes a file URL, which is the form a file manager's drag carries. The unique_ptr
// keeps the payload alive while the stack-built events point at it.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// A drag from the file manager as the widget receives it: it enters and moves to `at`.
bool dragTo(QWidget* viewport, const QPoint& at, const QMimeData* data) {
    // Both events offer copy and move. The result needs both the enter and the move accepted,
    // because in Qt accepting the enter alone does not let a drop happen at that point.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return enter.isAccepted() && move.isAccepted();
}

// ... and is let go there; what the drop starts runs once the drop has ended.
bool dropAt(QWidget* viewport, const QPoint& at, const QMimeData* data) {
    // The drop is sent even when the drag was refused, so the widget's drop handling always runs;
    // in that case the result is false.
    const bool accepted = dragTo(viewport, at, data);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Without this step, the store and the recorded messages would still be unchanged when dropAt
    // returns.
    QCoreApplication::processEvents();
    return accepted && drop.isAccepted();
}

QPoint centreOfTab(QListWidget* tabs, const QString& caption) {
    // Finds the tab by its exact shown caption. If no caption matches, value(0) yields a null
    // item.
    return tabs->visualItemRect(tabs->findItems(caption, Qt::MatchExactly).value(0)).center();
}

QString executable(const QString& path) {
    // Adds owner-execute to the existing permission bits and hands the path back, so the call can
    // wrap file().
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// A dropped file's path as KELDA stores it: in the system's own spelling.
QString stored(const QString& path) {
    // Goes through std::string because the platform helper takes and returns std::string.
    return QString::fromStdString(platform().nativeSeparators(path.toStdString()));
}

QRgb centreOf(const QIcon& icon) {
    // Samples the middle pixel of a 32×32 rendering, so a solid-filled picture yields its fill
    // colour.
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

} // namespace

// m_world supplies the sandbox folder, the store, the window's list and tabs, and the helpers that
// add groups and shortcuts.
class TestFileDrops : public AppWorldTest {
    Q_OBJECT

private:
    QString file(const QString& relative) const {
        // Writes a small shell-script body under the sandbox and returns the file's full path.
        return m_world->sandbox.writeFile(relative, "#!/bin/sh\n");
    }
    QWidget* listViewport() const { return m_world->list()->viewport(); }
    QWidget* tabViewport() const { return m_world->tabs()->viewport(); }
    // The frame, found by object name, that outlines the tab a drag hovers over.
    QFrame* dropMark() const { return widget<QFrame>(*mainWindow, "dropMark"); }

private slots:
    // The drive behind %removedrive% is a folder of its own, so other files keep their paths.
    void init() {
        AppWorldTest::init();
        // Set before openWindow. A dropped path under sandbox/stick is then stored as
        // %removedrive%/..., as the first test checks.
        qputenv("removedrive", (m_world->sandbox.root() + "/stick").toUtf8());
        m_world->openWindow();
    }

    // A real ".desktop" file, a plain script, one on the drive behind %removedrive%, a folder
    // and a program stored before: one step stores what can be added, one box lists the rest.
    void dropOnTheListAddsToTheSelectedCategory() {
        m_world->addGroupTabs({"Tools", "Games"});
        const QString script = executable(file("bin/run.sh"));
        const QString onStick = file("stick/Apps/tool.sh");
        const QString known = file("bin/known.sh");
        // Stored in Games, yet refused when dropped on Tools: a program already stored in any
        // category counts as existing.
        m_world->addShortCut("Games", "known", known);
        // The Exec line quotes the script path, passes an argument containing a blank and ends
        // with %F. The stored record takes the first quoted word as the program, keeps --new "two
        // words" as its parameters and leaves out %F.
        const QString entry = m_world->sandbox.writeFile(
            "menu/editor.desktop", "[Desktop Entry]\nType=Application\nName=编辑器\nExec=\"" +
                                       script.toUtf8() + "\" --new \"two words\" %F\n");
        // The folder is bin itself, which holds the two scripts written above. The Tools count of
        // two shows that dropping the folder adds nothing from inside it.
        const QString folder = m_world->sandbox.root() + "/bin";
        m_world->clickTab("Tools");

        // Four files in one drop. The .desktop entry and the stick script are added; the folder
        // and the known program are refused.
        const auto data = filesData({entry, onStick, folder, known});
        QVERIFY(dropAt(listViewport(), QPoint(20, 20), data.get()));

        // The records come back as tool first, then 编辑器, which is not the order in which they were
        // dropped.
        const ShortcutList tools = storedShortCuts(m_world->store, "Tools");
        QCOMPARE(tools.size(), 2);
        // The stick path is kept relative to %removedrive%, and the display name is the file name
        // without its extension.
        QCOMPARE(tools[0].fileName, QString("%removedrive%/Apps/tool.sh"));
        QCOMPARE(tools[0].displayName, QString("tool"));
        QVERIFY(tools[0].parameters.isEmpty());
        QCOMPARE(tools[1].fileName, script);
        QCOMPARE(tools[1].displayName, QString("编辑器"));
        QCOMPARE(tools[1].parameters, QString("--new \"two words\""));
        QCOMPARE(m_world->listCaptions(), QStringList({"tool", "编辑器"}));
        // One warning covers the whole drop. It counts the two added files and lists each refused
        // file with its reason.
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages()[0].type, int(QMessageBox::Warning));
        QCOMPARE(messages()[0].text, "已添加2个快速启动项目，下列文件没有添加：\n" + folder +
                                         "：是文件夹，不能添加\n" + known + "：已经存在的应用程序");
    }

    // The tab under the drag is marked while it hovers, and takes the files; the list keeps
    // showing the selected category.
    void dropOnATabAddsToThatCategory() {
        m_world->addGroupTabs({"Tools", "Games"});
        m_world->clickTab("Tools");
        const QString game = file("games/chess");
        const auto data = filesData({game});

        // Hovering over Games gives the mark that tab's item rectangle. Moving on to Tools moves
        // the mark to row 0.
        QVERIFY(dragTo(tabViewport(), centreOfTab(m_world->tabs(), "Games"), data.get()));
        QVERIFY(dropMark()->isVisible());
        QCOMPARE(dropMark()->geometry(), m_world->tabs()->visualItemRect(m_world->tabs()->item(1)));
        QVERIFY(dragTo(tabViewport(), centreOfTab(m_world->tabs(), "Tools"), data.get()));
        QCOMPARE(dropMark()->geometry(), m_world->tabs()->visualItemRect(m_world->tabs()->item(0)));
        // A leave event hides the mark even though nothing was dropped.
        QDragLeaveEvent leave;
        QApplication::sendEvent(tabViewport(), &leave);
        QVERIFY(!dropMark()->isVisible());

        QVERIFY(dropAt(tabViewport(), centreOfTab(m_world->tabs(), "Games"), data.get()));

        // After a drop the mark is hidden too, and a drop where every file is added records no
        // message.
        QVERIFY(!dropMark()->isVisible());
        QCOMPARE(storedShortCuts(m_world->store, "Games").value(0).fileName, stored(game));
        QCOMPARE(storedShortCuts(m_world->store, "Games").value(0).displayName, QString("chess"));
        QVERIFY(storedShortCuts(m_world->store, "Tools").isEmpty());
        // The drop does not switch tabs: Tools stays the current category.
        QCOMPARE(mainWindow->currentCategoryName(), QString("Tools"));
        QVERIFY(messages().isEmpty());
    }

    // A name too long for its tab is drawn cut short; the files still go to the whole name.
    void dropOnALongNamedTabAddsToThatCategory() {
        // At 300 characters the name is far wider than a tab, so the tab shows
        // shownName(longName). centreOfTab must look up that shown caption to find the tab.
        const QString longName = QString("长").repeated(300);
        m_world->addGroupTabs({"Tools", longName});
        const auto data = filesData({file("games/chess")});

        QVERIFY(
            dropAt(tabViewport(), centreOfTab(m_world->tabs(), shownName(longName)), data.get()));

        // The store is queried by the full name, which shows the drop mapped the shown caption
        // back to its category.
        QCOMPARE(storedShortCuts(m_world->store, longName).value(0).displayName, QString("chess"));
        QVERIFY(messages().isEmpty());
    }

    // The two messages tell apart a world with no categories from one whose category is not
    // selected. Each case is tried both on the list and beside the tabs; rows with no category at
    // all expect type -1.
    void dropWithoutACategoryIsRefused_data() {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("target"); // "list" or "beside tabs"
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::newRow("no category at all") << QStringList() << ""
                                            << "list"
                                            << "请先建立快速启动分类" << -1;
        QTest::newRow("none selected, on the list")
            << QStringList{"Tools"} << ""
            << "list"
            << "请先选择一个分类，再把文件拖到这里" << int(QMessageBox::Information);
        QTest::newRow("none selected, beside the tabs")
            << QStringList{"Tools"} << ""
            << "beside tabs"
            << "请先选择一个分类，再把文件拖到这里" << int(QMessageBox::Information);
        QTest::newRow("no category, beside the tabs") << QStringList() << ""
                                                      << "beside tabs"
                                                      << "请先建立快速启动分类" << -1;
    }

    void dropWithoutACategoryIsRefused() {
        QFETCH(QStringList, groups);
        QFETCH(QString, selected);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(int, type);
        m_world->addGroupTabs(groups);
        const QString program = file("bin/tool.sh");
        const auto data = filesData({program});
        QWidget* viewport = target == "list" ? listViewport() : tabViewport();

        // The point is five pixels above the viewport's bottom. On the list that is empty space;
        // on the tabs it lies below the single tab, so no category sits under it.
        QVERIFY(dropAt(viewport, QPoint(10, viewport->height() - 5), data.get()));

        // The drag is accepted, but the drop records exactly one message and stores the program
        // nowhere.
        QCOMPARE(messages().size(), 1);
        QCOMPARE(messages()[0].text, message);
        QCOMPARE(messages()[0].type, type);
        QVERIFY(!m_world->store.shortcutExists(stored(program)));
    }

    // Beside the tabs a drop goes to the selected category, as on the list.
    void dropBesideTheTabsGoesToTheSelectedCategory() {
        m_world->addGroupTabs({"Tools"});
        m_world->clickTab("Tools");
        const QString program = file("bin/tool.sh");
        const auto data = filesData({program});
        // This is the same spot below the tab as in the refusal test, but here a category is
        // selected.
        QVERIFY(dropAt(tabViewport(), QPoint(10, tabViewport()->height() - 5), data.get()));
        QCOMPARE(storedShortCuts(m_world->store, "Tools").value(0).fileName, stored(program));
        // The list shows the new item without the tab being clicked again.
        QCOMPARE(m_world->listCaptions(), QStringList({"tool"}));
    }

    // Drags that carry no files are not taken: the tabs keep their own reordering.
    void dragsWithoutFilesPassOn() {
        m_world->addGroupTabs({"Tools"});
        m_world->clickTab("Tools");
        // A text-only payload with no URLs. Although it looks like a path, it must not be taken as
        // a file.
        QMimeData text;
        text.setText("/etc/passwd");
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(listViewport(), &enter);
        // The list refuses the enter outright.
        QVERIFY(!enter.isAccepted());
        QDragEnterEvent onTab(centreOfTab(m_world->tabs(), "Tools"), Qt::CopyAction, &text,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tabViewport(), &onTab);
        // On the tab this test only checks that no mark appears and nothing is stored. Whether the
        // tab widget accepts the enter is left to its own reordering.
        QVERIFY(!dropMark()->isVisible());
        QVERIFY(storedShortCuts(m_world->store, "Tools").isEmpty());
    }

    // A program added from a ".desktop" file shows that file's icon in the list and in the
    // tray menu; a document keeps the "other file" picture.
    void programsShowTheirOwnPictures() {
        m_world->addGroupTabs({"Tools"});
        m_world->clickTab("Tools");
        // Solid green, so the middle pixel shows whether the list and the tray use this picture.
        QImage green(32, 32, QImage::Format_ARGB32);
        green.fill(qRgb(0, 200, 0));
        const QString icon = m_world->sandbox.root() + "/pics/green.png";
        QDir().mkpath(m_world->sandbox.root() + "/pics");
        QVERIFY(green.save(icon, "PNG"));
        const QString script = executable(file("bin/editor"));
        // Icon= holds the PNG's absolute path and Exec= the executable script, so the entry is
        // added as a program with its own icon.
        const QString entry = m_world->sandbox.writeFile(
            "menu/editor.desktop",
            "[Desktop Entry]\nName=Ed\nIcon=" + icon.toUtf8() + "\nExec=" + script.toUtf8() + "\n");
        const QString document = file("docs/readme");
        const auto data = filesData({entry, document});
        QVERIFY(dropAt(listViewport(), QPoint(20, 20), data.get()));

        QCOMPARE(m_world->listCaptions(), QStringList({"Ed", "readme"}));
        QCOMPARE(centreOf(m_world->list()->item(0)->icon()), qRgb(0, 200, 0));
        // The document has no icon of its own, so its item carries the PictureOther index under
        // PictureIndexRole.
        QCOMPARE(m_world->list()->item(1)->data(MainWindow::PictureIndexRole).toInt(),
                 int(PictureOther));
        auto* tray = mainWindow->findChild<QMenu*>("trayMenu");
        // Emitting aboutToShow lets the menu fill its items as it would when opened, before they
        // are read.
        emit tray->aboutToShow();
        // The third action's submenu holds the items of Tools, the only category, in list order.
        const QList<QAction*> items = tray->actions().at(2)->menu()->actions();
        QCOMPARE(centreOf(items.at(0)->icon()), qRgb(0, 200, 0));
        // Both sides are rendered at 32×32 and converted to one format, so the comparison checks
        // pixels rather than pixel formats.
        QCOMPARE(
            items.at(1)->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            QIcon(QPixmap::fromImage(m_world->store.otherFilePicture))
                .pixmap(32, 32)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestFileDrops)
#include "test_file_drops.moc"
