// KELDA's hot paths, each beside a baseline measured in the same run. Every iteration runs
// both, alternating which goes first; the figures are the medians and their ratio.
#include "AppWorld.h"
#include "BackgroundSearch.h"
#include "Backups.h"
#include "BenchSupport.h"
#include "FileTools.h"
#include "ShortcutFinder.h"
#include "UsageCounts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

struct Samples {
    std::vector<double> kelda;
    std::vector<double> baseline;
};

// Runs one round of both, in alternating order so that neither always finds warm caches.
template <class Kelda, class Baseline>
double measureRound(benchmark::State& state, Samples& samples, Kelda&& kelda, Baseline&& baseline) {
    double keldaSeconds = 0;
    double baselineSeconds = 0;
    if (samples.kelda.size() % 2 == 0) {
        keldaSeconds = kelda();
        baselineSeconds = baseline();
    } else {
        baselineSeconds = baseline();
        keldaSeconds = kelda();
    }
    samples.kelda.push_back(keldaSeconds);
    samples.baseline.push_back(baselineSeconds);
    state.SetIterationTime(keldaSeconds);
    return keldaSeconds;
}

void report(benchmark::State& state, const Samples& samples, const std::string& name, double target,
            const std::string& baselineName, const std::string& note = std::string()) {
    const FigureResult figure{name, median(samples.kelda), median(samples.baseline), target,
                              note, baselineName};
    state.counters["kelda_ms"] = figure.keldaMedian * 1e3;
    state.counters["baseline_ms"] = figure.baselineMedian * 1e3;
    state.counters["ratio"] = figure.ratio();
    recordFigure(figure);
}

void check(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(what);
}

// --- category fill: refreshCurrentCategory into the real list, offscreen

void BM_CategoryFill(benchmark::State& state) {
    AppWorld world;
    const QString folder = world.sandbox.root() + "/programs";
    QDir().mkpath(folder);
    const int count = benchSizes().fillShortCuts;
    world.addGroup("Programs");
    storeShortCuts(world.store.shortcutTable, "Programs", folder, count);
    world.openWindow();
    world.clickTab("Programs");
    check(world.list()->count() == count, "the list does not show every shortcut");
    BareShortCutReader bare(world.store.shortcutTable);

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                const double seconds = secondsOf([] { mainWindow->refreshCurrentCategory(); });
                QCoreApplication::processEvents();
                return seconds;
            },
            [&] {
                return secondsOf([&] { benchmark::DoNotOptimize(bare.readGroup("Programs")); });
            });
    }
    check(world.list()->count() == count, "the list lost shortcuts");
    report(state, samples, "category fill", 1.5, "SQLite C API");
}

// --- tray menu: rebuildTrayMenu over every category

// The tray's categories "Category <i>", each with its shortcuts to programs in
// <root>/programs/<i>, in the sizes of this run.
void storeTrayCategories(const ShortcutStore& store, const QString& root) {
    const BenchSizes& sizes = benchSizes();
    QStringList names;
    for (int i = 0; i < sizes.trayCategories; ++i) {
        names.append(QStringLiteral("Category %1").arg(i));
        const QString folder = root + QStringLiteral("/programs/%1").arg(i);
        QDir().mkpath(folder);
        storeShortCuts(store.shortcutTable, names.last(), folder, sizes.trayShortCutsPerCategory);
    }
    storeGroups(store.categoryTable, names);
}

// Times the rebuild of the open window's tray menu beside the bare read of every row.
void measureTrayMenu(benchmark::State& state, const ShortcutStore& store, int categories,
                     const std::string& figure) {
    BareShortCutReader bare(store.shortcutTable);
    QMenu* menu = mainWindow->findChild<QMenu*>("trayMenu");

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                // The rebuild releases the previous menu's items too, and the events it posts
                // are handled before the menu opens; that is part of the work.
                return secondsOf([] {
                    mainWindow->rebuildTrayMenu();
                    QCoreApplication::sendPostedEvents();
                });
            },
            [&] { return secondsOf([&] { benchmark::DoNotOptimize(bare.readAll()); }); });
    }
    check(menu->actions().size() == categories + 5, "the tray menu lacks categories");
    report(state, samples, figure, 2.0, "bare read");
}

void BM_TrayMenu(benchmark::State& state) {
    AppWorld world;
    storeTrayCategories(world.store, world.sandbox.root());
    world.openWindow();
    measureTrayMenu(state, world.store, benchSizes().trayCategories, "tray menu");
}

// Many categories with few shortcuts each: the fill must cost as much as the rows, not rows
// times categories.
void BM_TrayMenuLarge(benchmark::State& state) {
    AppWorld world;
    const BenchSizes& sizes = benchSizes();
    QStringList names;
    for (int i = 0; i < sizes.largeTrayCategories; ++i)
        names.append(QStringLiteral("Category %1").arg(i));
    const QString folder = world.sandbox.root() + "/programs";
    QDir().mkpath(folder);
    storeShortCuts(world.store.shortcutTable, names, folder, sizes.largeTrayShortCuts);
    storeGroups(world.store.categoryTable, names);
    world.openWindow();
    measureTrayMenu(state, world.store, sizes.largeTrayCategories, "tray menu, many");
}

// --- find: each keystroke of realistic queries over 10,000 stored shortcuts

// What users type to find a program, one to six characters each.
const char* const FindQueries[] = {"wx", "weixin", "qqyy", "vsc", "chrome", "yinyue",
                                   "zq", "note",   "ps",   "bfq", "7z",     "liulan"};

// Every keystroke: "w", "wx", "w", "we", "wei", ...
QStringList findKeystrokes() {
    QStringList typed;
    for (const char* query : FindQueries)
        for (int length = 1; query[length - 1] != '\0'; ++length)
            typed.append(QString::fromLatin1(query, length));
    return typed;
}

// The shortcuts of every category, read from the store as the find's index is built.
ShortcutList allStoredShortCuts(const ShortcutStore& store) {
    ShortcutList all;
    store.loadAllShortcuts(all);
    return all;
}

// Stores the named programs spread over 40 categories.
void storeFindShortCuts(AppWorld& world, int count) {
    QStringList names;
    for (int c = 0; c < 40; ++c)
        names.append(QStringLiteral("分类%1").arg(c));
    const QString folder = world.sandbox.root() + "/programs";
    QDir().mkpath(folder);
    storeShortCuts(world.store.shortcutTable, names, folder, namedPrograms(count));
    storeGroups(world.store.categoryTable, names);
}

// Starts for one shortcut in ten, 微信 the most started of all, so the ranking has work to do
// and "wx" must still find 微信 first.
QHash<QString, Usage> findUsage(const ShortcutList& shortCuts) {
    QHash<QString, Usage> usage;
    for (int i = 0; i < shortCuts.size(); i += 10)
        usage.insert(shortCuts[i].fileName, {1 + i % 7, i});
    for (const Shortcut& shortCut : shortCuts) {
        if (shortCut.displayName == "微信")
            usage.insert(shortCut.fileName, {100, 0});
    }
    return usage;
}

void BM_FindMatching(benchmark::State& state) {
    AppWorld world;
    const int count = benchSizes().findShortCuts;
    storeFindShortCuts(world, count);
    const ShortcutList shortCuts = allStoredShortCuts(world.store);
    check(shortCuts.size() == count, "the store lost shortcuts");
    const QHash<QString, Usage> counts = findUsage(shortCuts);
    std::vector<Usage> usage;
    for (const Shortcut& shortCut : shortCuts)
        usage.push_back(counts.value(shortCut.fileName));
    FindIndex index;
    std::vector<double> builds;
    for (int round = 0; round < 3; ++round)
        builds.push_back(secondsOf([&] { index = FindIndex(shortCuts, usage); }));
    QStringList names;
    for (const Shortcut& shortCut : shortCuts)
        names.append(shortCut.displayName);
    const std::vector<FindHit> wx = index.find("wx");
    check(!wx.empty() && shortCuts[wx.front().item].displayName == "微信", "wx does not find 微信");
    const QStringList typed = findKeystrokes();

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                return secondsOf([&] {
                    for (const QString& text : typed)
                        benchmark::DoNotOptimize(index.find(text));
                });
            },
            [&] {
                return secondsOf([&] {
                    for (const QString& text : typed) {
                        int found = 0;
                        for (const QString& name : names)
                            found += name.contains(text, Qt::CaseInsensitive) ? 1 : 0;
                        benchmark::DoNotOptimize(found);
                    }
                });
            });
    }
    char note[128];
    std::snprintf(note, sizeof note, "%d keystrokes, %.0f us each; index of %d built in %.1f ms",
                  int(typed.size()), median(samples.kelda) / typed.size() * 1e6, count,
                  median(builds) * 1e3);
    report(state, samples, "find matching", 3.0, "QString::contains", note);
}

// The whole keystroke in the real window: the text changes, the list is refilled and laid out.
void BM_FindKeystroke(benchmark::State& state) {
    AppWorld world;
    const int count = benchSizes().findShortCuts;
    storeFindShortCuts(world, count);
    world.store.usage.addMissing(findUsage(allStoredShortCuts(world.store)));
    world.openWindow();
    auto* box = mainWindow->findChild<QLineEdit*>("findBox");
    const auto type = [box](char key) {
        return secondsOf([&] {
            QTest::keyClick(box, key);
            QCoreApplication::processEvents();
        });
    };
    // The index is built on a thread of its own a moment after the window is up.
    const double preparation = secondsOf([] {
        QDeadlineTimer deadline(30000);
        while (!mainWindow->findPrepared() && !deadline.hasExpired())
            QTest::qWait(5);
    });
    check(mainWindow->findPrepared(), "the find's index was not built after the start");
    // Without it, the first keystroke would read every shortcut and build the index itself.
    ShortcutFinder finder(world.store);
    const double load = secondsOf([&] { finder.load(); });
    finder.clear();

    // The first keystroke of a find: the box was empty, the index is ready, no picture read.
    std::vector<double> firstKeystrokes;
    for (int round = 0; round < benchSizes().iterations; ++round) {
        box->clear();
        QCoreApplication::processEvents();
        firstKeystrokes.push_back(type('w'));
    }
    QTest::keyClick(box, 'x');
    check(world.list()->count() > 0 && world.list()->item(0)->text() == "微信",
          "wx does not show 微信 first");
    char firstNote[200];
    std::snprintf(firstNote, sizeof firstNote,
                  "index built %.0f ms after the window was up, off the window's thread; built "
                  "on the first keystroke instead it takes %.0f ms",
                  preparation * 1e3, load * 1e3);
    recordFigure({"find first keystroke", median(firstKeystrokes), 0, 0.016, firstNote, ""});

    std::vector<std::vector<double>> byKeystroke;
    for (auto _ : state) {
        double total = 0;
        std::size_t keystroke = 0;
        for (const char* query : FindQueries) {
            // Typed over the whole text, so the find never ends and keeps its index.
            box->selectAll();
            for (const char* key = query; *key; ++key, ++keystroke) {
                const double seconds = type(*key);
                if (byKeystroke.size() <= keystroke)
                    byKeystroke.emplace_back();
                byKeystroke[keystroke].push_back(seconds);
                total += seconds;
            }
        }
        state.SetIterationTime(total);
    }
    std::vector<double> medians;
    for (const std::vector<double>& samples : byKeystroke)
        medians.push_back(median(samples));
    const double slowest = *std::max_element(medians.begin(), medians.end());
    state.counters["slowest_ms"] = slowest * 1e3;
    char note[200];
    std::snprintf(note, sizeof note, "slowest of %d keystrokes; median %.1f ms",
                  int(medians.size()), median(medians) * 1e3);
    recordFigure({"find keystroke", slowest, 0, 0.016, note, ""});
}

// --- batch search and folder delete over a generated tree

class TreeFolder {
public:
    TreeFolder() { check(m_dir.isValid(), "no temporary folder"); }
    std::string path(const char* name) const { return (m_dir.path() + '/' + name).toStdString(); }

private:
    QTemporaryDir m_dir;
};

// The batch search as the window runs it: the walk on its own thread, the progress read on
// this one at the window's pace, until the walk reports its end.
QStringList searchInBackground(const QString& tree) {
    BackgroundSearch search(tree, "*.exe", SearchAllLevels);
    QEventLoop loop;
    QTimer progress;
    int shownFinds = 0;
    QString shownFolder;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        shownFolder = search.progress().currentFolder();
        shownFinds = search.progress().findCount();
    });
    QObject::connect(&search, &BackgroundSearch::Finished, &loop, &QEventLoop::quit);
    progress.start(SearchProgressIntervalMs);
    search.start();
    loop.exec();
    return search.finds();
}

void BM_BatchSearch(benchmark::State& state) {
    const TreeShape shape = treeShape();
    TreeFolder temp;
    const std::string tree = temp.path("tree");
    generateTree(tree, shape);
    const QString treePath = QString::fromStdString(tree);

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                QStringList finds;
                const double seconds = secondsOf([&] { finds = searchInBackground(treePath); });
                check(finds.size() == shape.exeCount(), "the background search missed programs");
                return seconds;
            },
            [&] {
                const ChildRun find =
                    runChild({"/usr/bin/find", tree, "-iname", "*.exe"}, {}, true);
                check(find.outputLines == shape.exeCount(), "find missed programs");
                return find.seconds;
            });
    }
    report(state, samples, "batch search", 1.0, "find -iname",
           std::to_string(shape.fileCount()) + " files, " + std::to_string(shape.folderCount()) +
               " folders");
}

void BM_FolderDelete(benchmark::State& state) {
    const TreeShape shape = treeShape();
    TreeFolder temp;
    const std::string keldaTree = temp.path("kelda");
    const std::string baselineTree = temp.path("baseline");

    Samples samples;
    for (auto _ : state) {
        generateTree(keldaTree, shape);
        generateTree(baselineTree, shape);
        ::sync(); // both trees reach the disk before either is timed
        measureRound(
            state, samples,
            [&] {
                bool removed = false;
                const double seconds =
                    secondsOf([&] { removed = deleteTree(QString::fromStdString(keldaTree)); });
                check(removed, "DeleteTree left the tree");
                return seconds;
            },
            [&] {
                const ChildRun rm = runChild({"/bin/rm", "-rf", baselineTree});
                check(rm.exitCode == 0 && !QFile::exists(QString::fromStdString(baselineTree)),
                      "rm -rf left the tree");
                return rm.seconds;
            });
    }
    report(state, samples, "folder delete", 1.1, "rm -rf");
}

// --- start-up of the real program, from exec until the window is shown and the loop is idle

// 40 categories with Chinese names, 50 shortcuts each with the names users give them, as the
// honest baseline shows the same tabs.
void storeStartUpCategories(const ShortcutStore& store, const QString& root) {
    const BenchSizes& sizes = benchSizes();
    const std::vector<NamedProgram> programs =
        namedPrograms(sizes.trayCategories * sizes.trayShortCutsPerCategory);
    QStringList names;
    for (int i = 0; i < sizes.trayCategories; ++i)
        names.append(programs[i * 5 + 1].displayName.section(' ', 0, 0).right(4));
    names.removeDuplicates();
    for (int i = names.size(); i < sizes.trayCategories; ++i)
        names.append(QStringLiteral("分类%1").arg(i));
    const QString folder = root + QStringLiteral("/programs");
    QDir().mkpath(folder);
    storeShortCuts(store.shortcutTable, names, folder, programs);
    storeGroups(store.categoryTable, names);
}

// Copies a folder's files and subfolders, all but its data/.
void copyProgramFolder(const QString& from, const QString& to) {
    QDirIterator entries(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString source = entries.next();
        const QString relative = QDir(from).relativeFilePath(source);
        if (relative.startsWith("data/"))
            continue;
        QDir().mkpath(QFileInfo(to + "/" + relative).path());
        check(QFile::copy(source, to + "/" + relative), "cannot copy the portable folder");
    }
}

// The portable folder to start KELDA from (KELDA_BENCH_PORTABLE_DIR, as `make portable`
// makes it); empty for the program of this build.
QString portableFolder() {
    return qEnvironmentVariable("KELDA_BENCH_PORTABLE_DIR");
}

// A copy of the program beside a data folder holding the categories, with configuration and
// runtime folders of its own (the single-instance lock lives in the runtime folder). From a
// portable folder the whole folder is copied, and the empty window is started from inside it
// too (its run path looks in lib/ beside it), so both load the folder's Qt.
class StartUpWorld {
public:
    StartUpWorld() {
        {
            TestSandbox sandbox;
            sandbox.platform.exePath = programPath().toStdString();
            QDir().mkpath(root() + "/app");
            ShortcutStore store;
            store.open();
            storeStartUpCategories(store, root());
        }
        if (portableFolder().isEmpty()) {
            check(QFile::copy(KELDA_EXECUTABLE, programPath()), "cannot copy the program");
            QFile::setPermissions(programPath(), QFile::permissions(KELDA_EXECUTABLE));
        } else {
            copyProgramFolder(portableFolder(), root() + "/app");
            check(QFile::copy(EMPTY_WINDOW_EXECUTABLE, baselinePath()),
                  "cannot copy the empty window");
            check(QFile::copy(BASELINE_WINDOW_EXECUTABLE,
                              QString::fromStdString(baselineWindow().front())),
                  "cannot copy the baseline window");
        }
        QDir().mkpath(root() + "/config");
        check(m_runtime.isValid(), "no runtime folder");
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString programPath() const { return root() + "/app/kelda"; }
    QString baselinePath() const {
        return portableFolder().isEmpty() ? QStringLiteral(EMPTY_WINDOW_EXECUTABLE)
                                          : root() + "/app/kelda_bench_empty_window";
    }
    // The honest baseline, started with the categories' table file as KELDA's store has it.
    std::vector<std::string> baselineWindow() const {
        const QString program = portableFolder().isEmpty()
                                    ? QStringLiteral(BASELINE_WINDOW_EXECUTABLE)
                                    : root() + "/app/kelda_bench_baseline_window";
        return {program.toStdString(), (root() + "/app/data/t_scg.dat").toStdString()};
    }
    QString backupFolder() const { return root() + "/app/data/backup"; }
    std::vector<std::string> environment() const {
        return {"QT_QPA_PLATFORM=offscreen", "KELDA_QUIT_WHEN_IDLE=1",
                "XDG_CONFIG_HOME=" + (root() + "/config").toStdString(),
                "XDG_RUNTIME_DIR=" + m_runtime.path().toStdString()};
    }

private:
    // A desktop session's runtime folder is a tmpfs (/run/user/<uid>), so the single-instance
    // lock and socket live in memory. In a folder on disk, removing the lock at exit waits for
    // the disk instead (on ext4 mounted with discard, 20 ms and more), a wait no user has.
    static QString memoryFolder() {
        const QString shared = QStringLiteral("/dev/shm");
        return QFileInfo(shared).isDir() ? shared : QDir::tempPath();
    }

    QString root() const { return m_dir.path(); }
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime{memoryFolder() + QStringLiteral("/kelda-bench-runtime-XXXXXX")};
};

ChildRun startProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment) {
    const ChildRun run = runChild(argv, environment);
    check(run.exitCode == 0, "a program did not start cleanly");
    return run;
}

double peakMegabytesOf(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment) {
    return peakKilobytesOf(argv, environment) / 1024.0;
}

// Peak memory is measured in rounds of its own, outside the timed starts.
std::string peakMemoryNote(const std::vector<std::vector<std::string>>& programs,
                           const std::vector<std::string>& environment, double targetMegabytes) {
    std::vector<std::vector<double>> peaks(programs.size());
    for (int round = 0; round < 3; ++round)
        for (std::size_t p = 0; p < programs.size(); ++p)
            peaks[p].push_back(peakMegabytesOf(programs[p], environment));
    const double kelda = median(peaks[0]);
    const double baseline = median(peaks[1]);
    const double empty = median(peaks[2]);
    char note[200];
    std::snprintf(note, sizeof note,
                  "peak %.1f MB vs %.1f MB: %+.1f MB (target %+.0f MB) %s; the empty window "
                  "%.1f MB",
                  kelda, baseline, kelda - baseline, targetMegabytes,
                  kelda - baseline <= targetMegabytes ? "met" : "MISSED", empty);
    return note;
}

// KELDA beside the honest baseline (the same window's contents, one read of the categories)
// and the empty window, the three in a rotating order.
void BM_StartUp(benchmark::State& state) {
    StartUpWorld world;
    const std::vector<std::string> kelda{world.programPath().toStdString()};
    const std::vector<std::string> baseline = world.baselineWindow();
    const std::vector<std::string> empty{world.baselinePath().toStdString()};
    const std::vector<std::string> environment = world.environment();
    const std::vector<std::string>* programs[] = {&kelda, &baseline, &empty};
    // The first start records the drive variable; the timed starts find it as a user would.
    for (const std::vector<std::string>* program : programs)
        startProgram(*program, environment);

    // No backup exists, so every start has one due; it must come after the loop's first idle,
    // so none of these starts, which end there, writes one.
    std::vector<double> seconds[3];
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const int which = (round + i) % 3;
            seconds[which].push_back(startProgram(*programs[which], environment).seconds);
        }
        state.SetIterationTime(seconds[0].back());
        ++round;
    }
    check(!QFileInfo::exists(world.backupFolder()), "a backup was written before the first idle");
    const double emptyMedian = median(seconds[2]);
    char note[120];
    std::snprintf(note, sizeof note, "the empty window %.2f ms, KELDA %.2fx that; ",
                  emptyMedian * 1e3, median(seconds[0]) / emptyMedian);
    const FigureResult figure{"start-up",
                              median(seconds[0]),
                              median(seconds[1]),
                              1.1,
                              note + peakMemoryNote({kelda, baseline, empty}, environment, 5),
                              "baseline window"};
    state.counters["kelda_ms"] = figure.keldaMedian * 1e3;
    state.counters["baseline_ms"] = figure.baselineMedian * 1e3;
    state.counters["ratio"] = figure.ratio();
    recordFigure(figure);
}

// --- the idle backup: the engine's copy of both tables of 40 x 50 shortcuts, with the state
// check, the marker and the pruning

// What any program must do for a consistent copy: VACUUM INTO through the SQLite C API.
double bareEngineCopy(const QString& table, const QString& target) {
    sqlite3* db = nullptr;
    const QByteArray source = table.toUtf8();
    check(sqlite3_open_v2(source.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
          "cannot open a table");
    const QByteArray statement = "VACUUM INTO '" + target.toUtf8() + "'";
    const double seconds = secondsOf([&] {
        check(sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
              "VACUUM INTO failed");
    });
    sqlite3_close(db);
    return seconds;
}

void BM_IdleBackup(benchmark::State& state) {
    AppWorld world;
    storeTrayCategories(world.store, world.sandbox.root());
    const Backups backups(world.store.dataPath);
    const QString bareFolder = world.sandbox.root() + "/bare";

    Samples samples;
    for (auto _ : state) {
        QDir(backups.folder()).removeRecursively();
        QDir(bareFolder).removeRecursively();
        QDir().mkpath(bareFolder);
        measureRound(
            state, samples,
            [&] {
                bool written = false;
                const double seconds = secondsOf([&] { written = backups.backUpIfDue(); });
                check(written, "no backup was written");
                return seconds;
            },
            [&] {
                return bareEngineCopy(world.store.dataPath + "/t_sc.dat",
                                      bareFolder + "/t_sc.dat") +
                       bareEngineCopy(world.store.dataPath + "/t_scg.dat",
                                      bareFolder + "/t_scg.dat");
            });
    }
    report(state, samples, "idle backup", 1.3, "VACUUM INTO");
}

// --- a category renamed with its shortcuts, among 10,000: the engine's quick check of both
// table files comes first, so that a damaged file is refused instead of written to

// The same rename without the check: both statements in one transaction, through the C API.
double bareRename(sqlite3* db, const QString& from, const QString& to) {
    const QByteArray statements = "BEGIN; UPDATE scg.t_scg SET groupname='" + to.toUtf8() +
                                  "' WHERE groupname='" + from.toUtf8() +
                                  "'; UPDATE t_sc SET ShortCutGroupName='" + to.toUtf8() +
                                  "' WHERE ShortCutGroupName='" + from.toUtf8() + "'; COMMIT;";
    return secondsOf([&] {
        check(sqlite3_exec(db, statements.constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
              "the bare rename failed");
    });
}

void BM_CategoryRename(benchmark::State& state) {
    AppWorld world;
    storeFindShortCuts(world, benchSizes().findShortCuts);
    sqlite3* db = nullptr;
    const QByteArray shortCuts = (world.store.dataPath + "/t_sc.dat").toUtf8();
    check(sqlite3_open(shortCuts.constData(), &db) == SQLITE_OK, "cannot open a table");
    const QByteArray attach = "ATTACH '" + (world.store.dataPath + "/t_scg.dat").toUtf8() +
                              "' AS scg; PRAGMA synchronous=FULL; PRAGMA scg.synchronous=FULL;";
    check(sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
          "cannot attach the categories");
    std::vector<double> checks;
    Samples samples;
    int round = 0;
    for (auto _ : state) {
        // Each side renames a category of its own, back and forth.
        const QString kelda = QStringLiteral("分类1"), bare = QStringLiteral("分类2");
        const QString suffix = round % 2 == 0 ? QString() : QStringLiteral("x");
        const QString other = round++ % 2 == 0 ? QStringLiteral("x") : QString();
        checks.push_back(secondsOf([&] {
            world.store.checkTables(
                {ShortcutStore::Table::ShortCuts, ShortcutStore::Table::Groups});
        }));
        measureRound(
            state, samples,
            [&] {
                return secondsOf([&] {
                    world.store.updateCategory(kelda + suffix, {kelda + other, 0});
                });
            },
            [&] { return bareRename(db, bare + suffix, bare + other); });
    }
    sqlite3_close(db);
    char note[128];
    std::snprintf(note, sizeof note, "the quick check alone %.1f ms, %d shortcuts",
                  median(checks) * 1e3, benchSizes().findShortCuts);
    report(state, samples, "category rename", 3.0, note);
}

// --- the launch, with and without the count of the start written to data/usage.dat

// The start command as the tray menu runs it, of a program that ends at once, with 2,000
// shortcuts counted already (the whole file is written at every count, beside the interface).
void BM_LaunchCount(benchmark::State& state) {
    AppWorld world;
    const QString program = world.sandbox.writeFile("app/quick.sh", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QHash<QString, Usage> counted;
    for (int i = 0; i < 2000; ++i)
        counted.insert(QStringLiteral("%removedrive%/Apps/程序%1/program.exe").arg(i),
                       {i % 9 + 1, i});
    world.store.usage.addMissing(counted);
    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                // Starts come seconds apart: the last count's write has ended before the next.
                world.store.usage.finishSaving();
                return secondsOf([&] {
                    launchProgram(program, QString());
                    world.store.usage.countStart(program);
                });
            },
            [&] { return secondsOf([&] { launchProgram(program, QString()); }); });
    }
    check(world.store.usage.usageOf(program).count == int(samples.kelda.size()),
          "a start was not counted");
    report(state, samples, "launch with its count", 1.5, "baseline: the launch alone");
}

void registerFigures() {
    const BenchSizes& sizes = benchSizes();
    const auto add = [](const char* name, void (*figure)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, figure)
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("category_fill", BM_CategoryFill, sizes.iterations);
    add("tray_menu", BM_TrayMenu, sizes.iterations);
    add("tray_menu_many_categories", BM_TrayMenuLarge, sizes.largeTrayIterations);
    add("find_matching", BM_FindMatching, sizes.iterations);
    add("find_keystroke", BM_FindKeystroke, sizes.iterations);
    add("batch_search", BM_BatchSearch, sizes.searchIterations);
    add("folder_delete", BM_FolderDelete, sizes.deleteIterations);
    add("start_up", BM_StartUp, sizes.iterations);
    add("idle_backup", BM_IdleBackup, sizes.iterations);
    add("category_rename", BM_CategoryRename, sizes.iterations);
    add("launch_count", BM_LaunchCount, sizes.iterations);
}

// "--tiny" runs every figure once on small sizes: it proves the benchmarks build and work.
bool takeTinyFlag(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tiny") == 0) {
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (takeTinyFlag(argc, argv))
        useTinySizes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerFigures();
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
