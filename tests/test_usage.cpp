// The starts of each shortcut: counted at every start, kept in data/usage.dat beside the
// tables, ranking the find within its tiers and filling the tray's "常用".
#include "AppWorld.h"
#include "ListExchange.h"
#include "ShortcutFinder.h"
#include "TrayMenu.h"
#include "TrayMenuDriver.h"
#include "UiKit.h"
#include "UsageCounts.h"

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The find box is looked up by its object name in the main window.
QLineEdit* findBox() {
    return widget<QLineEdit>(*mainWindow, "findBox");
}

// The shown caption of each entry, in menu order.
QStringList captions(const QMenu* menu) {
    QStringList names;
    for (const QAction* item : menu->actions())
        names.append(shownCaption(item));
    return names;
}

// Each name gets its own file under /apps, which is the key counts are kept under.
Shortcut shortCutNamed(const QString& name) {
    Shortcut shortCut;
    shortCut.displayName = name;
    shortCut.fileName = "/apps/" + name;
    return shortCut;
}

} // namespace

class TestUsage : public AppWorldTest {
    Q_OBJECT

    QString usageFile() const { return m_world->store.dataPath + "/usage.dat"; }
    // Only the wireless recorder writes here; the wechat one writes to ran.txt.a, so a non-empty
    // ran.txt shows that 无线 itself ran.
    QString output() const { return m_world->sandbox.root() + "/ran.txt"; }

    // 微信 and 无线 both answer "wx" in the same tier; 微信 comes first by name.
    QString stockTwoPrograms() {
        m_world->addGroup("聊天");
        const QString wechat =
            writeRecorderScript(m_world->sandbox.root() + "/a/wechat.sh", output() + ".a");
        const QString wireless =
            writeRecorderScript(m_world->sandbox.root() + "/b/wireless.sh", output());
        m_world->addShortCut("聊天", "微信", wechat);
        m_world->addShortCut("聊天", "无线", wireless);
        return wireless;
    }

    // The names in the list, in the order they are shown.
    QStringList foundNames() {
        QStringList names;
        for (int row = 0; row < m_world->list()->count(); ++row)
            names.append(m_world->list()->item(row)->text());
        return names;
    }

    // Focusing and clearing first makes each call replace the earlier find text rather than add to
    // it.
    void typeFind(const QString& text) {
        findBox()->setFocus();
        findBox()->clear();
        QTest::keyClicks(findBox(), text);
    }

    // Opens the tray menu, which rebuilds it, and returns the 常用 submenu only if the second entry
    // carries that caption; otherwise it returns null.
    QMenu* frequentMenu() {
        openTrayMenu();
        const QList<QAction*> items = trayMenu()->actions();
        return items.size() > 1 && shownCaption(items.at(1)) == "常用" ? items.at(1)->menu()
                                                                       : nullptr;
    }

private slots:
    // Two starts of /apps/a and one of /apps/b are saved, and a fresh UsageCounts reads them back:
    // count 2 with a last start no earlier than the test's start, count 1, and 0 for a file never
    // started.
    void countsAreKeptInTheirOwnFile() {
        const QString fileName = "/apps/a";
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(!QFileInfo::exists(usageFile()));
        m_world->store.usage.countStart(fileName);
        m_world->store.usage.countStart(fileName);
        m_world->store.usage.countStart("/apps/b");
        m_world->store.usage.finishSaving();

        UsageCounts reread;
        reread.load(usageFile());
        QCOMPARE(reread.usageOf(fileName).count, 2);
        QVERIFY(reread.usageOf(fileName).lastStart >= before);
        QCOMPARE(reread.usageOf("/apps/b").count, 1);
        QCOMPARE(reread.usageOf("/apps/never").count, 0);
        QVERIFY(reread.damagedCopy().isEmpty());
    }

    // A damaged file costs the ranking only: the list loads, the counts start empty, and the
    // damaged file is kept aside, never deleted or followed.
    void damagedFileIsKeptAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not json") << "garbage";
        QTest::newRow("another format") << "format";
        QTest::newRow("cut short") << "short";
#ifndef _WIN32 // a link or a FIFO as a stick written on Linux carries them
        QTest::newRow("link") << "link";
        QTest::newRow("fifo") << "fifo";
#endif
    }

    // A good file with one start is written first and kept as target.dat, the target for the link
    // case. The file is then replaced by its damaged form.
    void damagedFileIsKeptAside() {
        QFETCH(QString, kind);
        m_world->addGroup("G");
        m_world->addShortCut("G", "a", "/apps/a");
        m_world->store.usage.countStart("/apps/a");
        m_world->store.usage.finishSaving();
        const QByteArray sound = fileBytes(usageFile());
        const QString target = m_world->sandbox.writeFile("target.dat", sound);
        QFile::remove(usageFile());
        QByteArray damaged;
        if (kind == "garbage")
            damaged = "\x00\xff garbage";
        else if (kind == "format")
            damaged = QByteArray(sound).replace("KELDA usage", "other usage");
        else if (kind == "short")
            damaged = sound.left(sound.size() / 2);
        if (kind == "link")
            QVERIFY(QFile::link(target, usageFile()));
        else if (kind == "fifo")
            QVERIFY(makeFifo(usageFile()));
        else
            m_world->sandbox.writeFile("app/data/usage.dat", damaged);

        // After reopening, the count is gone but the shortcut list is intact, and the damaged file
        // is moved to a name beginning with usage.dat.damaged-. Nothing, not even a dangling link,
        // is left at the old path.
        m_world->store.reopen();
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 0);
        QCOMPARE(storedShortCuts(m_world->store, "G").size(), 1);
        const QString aside = m_world->store.usage.damagedCopy();
        QVERIFY(aside.startsWith(usageFile() + ".damaged-"));
        QVERIFY(!QFileInfo::exists(usageFile()) && !QFileInfo(usageFile()).isSymLink());
        // A moved link still points at target.dat and the target keeps its bytes, so the link was
        // never followed. A FIFO's contents are not read, because opening it for reading would
        // block.
        if (kind == "link")
            QCOMPARE(QFileInfo(aside).symLinkTarget(), target);
        else if (kind != "fifo")
            QCOMPARE(fileBytes(aside), damaged);
        QCOMPARE(fileBytes(target), sound);

        // Counting afterwards writes a fresh, readable file; the lost start is not restored, so
        // the count is 1.
        m_world->store.usage.countStart("/apps/a");
        m_world->store.usage.finishSaving();
        UsageCounts reread;
        reread.load(usageFile());
        QCOMPARE(reread.usageOf("/apps/a").count, 1);
    }

    // A missing file is not damage: the counts are empty, no copy is made and load creates no
    // file.
    void missingFileStartsEmptyAndWritesNothing() {
        UsageCounts counts;
        counts.load(usageFile());
        QVERIFY(counts.all().isEmpty());
        QVERIFY(counts.damagedCopy().isEmpty());
        QVERIFY(!QFileInfo::exists(usageFile()));
    }

    // Counts are kept by program file, so renaming the category keeps a's count. Deleting a's
    // shortcut drops its count, and the saved file agrees.
    void deletingForgetsRenamingKeeps() {
        m_world->addGroup("G");
        m_world->addShortCut("G", "a", "/apps/a");
        m_world->addShortCut("G", "b", "/apps/b");
        m_world->store.usage.countStart("/apps/a");
        m_world->store.usage.countStart("/apps/b");
        Category renamed;
        renamed.categoryName = "H";
        m_world->store.updateCategory("G", renamed);
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 1);
        m_world->store.deleteShortcut(storedShortCuts(m_world->store, "H").at(0));
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 0);
        QCOMPARE(m_world->store.usage.usageOf("/apps/b").count, 1);
        m_world->store.usage.finishSaving();
        UsageCounts reread;
        reread.load(usageFile());
        QCOMPARE(reread.usageOf("/apps/a").count, 0);
        QCOMPARE(reread.usageOf("/apps/b").count, 1);
    }

    // Highest count first, ties broken by the later last start, never-started names left out, and
    // at most limit names. For example, counts a=1, b=3, c=2 give b, c, a, and limit 2 cuts that
    // to b, c.
    void mostUsedFirst_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<int>>("lastStarts");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by count") << QList<int>{1, 3, 2} << QList<int>{9, 9, 9} << 10
                                  << QStringList{"b", "c", "a"};
        QTest::newRow("equal counts, later start first")
            << QList<int>{2, 2, 2} << QList<int>{5, 7, 6} << 10 << QStringList{"b", "c", "a"};
        QTest::newRow("never started left out")
            << QList<int>{0, 1, 0} << QList<int>{0, 1, 0} << 10 << QStringList{"b"};
        QTest::newRow("limit") << QList<int>{1, 3, 2} << QList<int>{1, 1, 1} << 2
                               << QStringList{"b", "c"};
    }

    void mostUsedFirst() {
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, lastStarts);
        QFETCH(int, limit);
        const QStringList names{"a", "b", "c"};
        QHash<QString, Usage> usage;
        // Names with count 0 are left out of the hash entirely, so "never started" tests names
        // that have no entry at all.
        for (int i = 0; i < names.size(); ++i) {
            if (counts[i] > 0)
                usage.insert(names[i], {counts[i], lastStarts[i]});
        }
        UsageCounts ranking;
        ranking.addMissing(usage);
        QTEST(ranking.mostUsed(names, limit), "expected");
    }

    // Use ranks within a tier, never across tiers.
    void findRanksByUseWithinEachTier() {
        // 微信 and 无线 are exact (their initials), wxyz a prefix, awx a substring.
        const ShortcutList shortCuts{shortCutNamed("无线"), shortCutNamed("微信"),
                                     shortCutNamed("wxyz"), shortCutNamed("awx")};
        // The usage list is matched to shortCuts by position, so {5, 1} first means 无线 has 5
        // starts with last start 1; an empty list means no starts for any.
        const auto namesFound = [&](const std::vector<Usage>& usage) {
            QStringList names;
            for (const FindHit& hit : FindIndex(shortCuts, usage).find("wx"))
                names.append(shortCuts[hit.item].displayName);
            return names;
        };
        QCOMPARE(namesFound({}), QStringList({"微信", "无线", "wxyz", "awx"}));
        // 无线's five starts lift it above 微信 within the exact tier. Nine starts for awx (substring)
        // or wxyz (prefix) do not move them past the exact matches.
        QCOMPARE(namesFound({{5, 1}, {}, {}, {}}), QStringList({"无线", "微信", "wxyz", "awx"}));
        QCOMPARE(namesFound({{}, {}, {}, {9, 1}}), QStringList({"微信", "无线", "wxyz", "awx"}));
        QCOMPARE(namesFound({{}, {}, {9, 1}, {}}), QStringList({"微信", "无线", "wxyz", "awx"}));
        // On equal counts the later last start wins: 微信 at 6 beats 无线 at 5, and the reverse on the
        // next line. On the last line 微信 leads with 3 starts against 1.
        QCOMPARE(namesFound({{2, 5}, {2, 6}, {}, {}}),
                 QStringList({"微信", "无线", "wxyz", "awx"}));
        QCOMPARE(namesFound({{2, 6}, {2, 5}, {}, {}}),
                 QStringList({"无线", "微信", "wxyz", "awx"}));
        QCOMPARE(namesFound({{1, 1}, {3, 1}, {}, {}}),
                 QStringList({"微信", "无线", "wxyz", "awx"}));
    }

    // Started five times in all the ways a user starts it, it comes first after two letters
    // and heads the tray's "常用".
    void fiveStartsPutItFirst() {
        // Starts are counted from the list's Enter, a double-click in the category tab, the tray
        // submenu, Enter in the find box and the 常用 submenu. Row 1 in both the find result and the
        // tab is 无线.
        const QString wireless = stockTwoPrograms();
        m_world->openWindow();
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
        // Before any start there is no 常用 entry at all.
        QVERIFY(frequentMenu() == nullptr);
        typeFind("wx");
        QCOMPARE(foundNames(), QStringList({"微信", "无线"}));

        m_world->list()->setCurrentRow(1);
        QTest::keyClick(m_world->list(), Qt::Key_Return); // Enter in the list
        m_world->clickTab("聊天");
        m_world->list()->setCurrentRow(1);
        mainWindow->launchSelected(); // a double-click
        openTrayMenu();
        for (TrayShortcutItem* item : trayItem("聊天")->menu()->findChildren<TrayShortcutItem*>()) {
            if (item->fileName == wireless)
                item->trigger(); // the tray menu
        }
        QCOMPARE(m_world->store.usage.usageOf(wireless).count, 3);
        typeFind("wux");
        QTest::keyClick(findBox(), Qt::Key_Return); // the find
        // Enter in the find box with "wux" starts the top hit, which counts a fourth start for 无线.
        QCOMPARE(m_world->store.usage.usageOf(wireless).count, 4);

        QMenu* frequent = frequentMenu();
        QVERIFY(frequent != nullptr);
        QCOMPARE(captions(frequent), QStringList({"无线"}));
        qobject_cast<TrayShortcutItem*>(frequent->actions().at(0))->trigger();
        QCOMPARE(m_world->store.usage.usageOf(wireless).count, 5);
        // This waits until the wireless recorder has actually written.
        QTRY_VERIFY(!recordedLines(output()).isEmpty());

        typeFind("wx");
        QCOMPARE(foundNames(), QStringList({"无线", "微信"}));
        // 常用 sits right after the first entry and is followed by a separator.
        QCOMPARE(menuShape(trayMenu()).mid(0, 3),
                 QStringList({menuShape(trayMenu()).at(0), "常用 >", "-"}));
        QCOMPARE(captions(frequentMenu()), QStringList({"无线"}));
    }

    // Ten at most, the most used first.
    void frequentlyUsedHoldsTen() {
        // Program pNN is started NN+1 times, from p00 once to p11 twelve times. The ten kept run
        // from p11 (12 starts) down to p2 (3 starts), dropping p1 and p0.
        m_world->addGroup("G");
        for (int i = 0; i < 12; ++i) {
            const QString program = QString("/apps/p%1").arg(i, 2, 10, QChar('0'));
            m_world->addShortCut("G", QString("p%1").arg(i), program);
            for (int start = 0; start <= i; ++start)
                m_world->store.usage.countStart(program);
        }
        m_world->openWindow();
        const QStringList shown = captions(frequentMenu());
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown.first(), QString("p11"));
        QCOMPARE(shown.last(), QString("p2"));
    }

    // The export carries the counts; an import brings them for the shortcuts it adds, and an
    // older export without them imports as before.
    void exportAndImportCarryTheCounts() {
        // Only a has starts, so the export's starts array holds one entry.
        m_world->addGroup("G");
        m_world->addShortCut("G", "a", "/apps/a");
        m_world->addShortCut("G", "b", "/apps/b");
        for (int i = 0; i < 3; ++i)
            m_world->store.usage.countStart("/apps/a");
        const QString exported = m_world->sandbox.root() + "/list.json";
        exportList(m_world->store, exported);
        QJsonObject root = QJsonDocument::fromJson(fileBytes(exported)).object();
        QCOMPARE(root.value("starts").toArray().size(), 1);

        // Deleting a also drops its count. The import adds a back with its exported 3 starts,
        // while b's own start is kept.
        m_world->store.deleteShortcut(storedShortCuts(m_world->store, "G").at(0));
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 0);
        m_world->store.usage.countStart("/apps/b");
        importList(m_world->store, exported);
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 3);
        QCOMPARE(m_world->store.usage.usageOf("/apps/b").count, 1); // skipped: its own count stays

        // Without the starts array, the re-added a comes back with no count and the import still
        // succeeds.
        root.remove("starts");
        m_world->sandbox.writeFile("older.json", QJsonDocument(root).toJson());
        m_world->store.deleteShortcut(storedShortCuts(m_world->store, "G").at(0));
        const ImportSummary summary =
            importList(m_world->store, m_world->sandbox.root() + "/older.json");
        QCOMPARE(summary.addedShortcuts, QStringList({"a"}));
        QCOMPARE(m_world->store.usage.usageOf("/apps/a").count, 0);
    }
};

QTEST_MAIN(TestUsage)
#include "test_usage.moc"
