// KELDA's hot paths, each beside a baseline measured in the same run. Every iteration runs
// both, alternating which goes first; the figures are the medians and their ratio.
#include "AppWorld.h"
#include "BenchSupport.h"
#include "uBackgroundSearch.h"
#include "uBackup.h"
#include "uCommon.h"
#include "uFind.h"
#include "uUsage.h"

#include <QApplication>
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
            const std::string& note = std::string()) {
    const FigureResult figure{name, median(samples.kelda), median(samples.baseline), target, note};
    state.counters["kelda_ms"] = figure.keldaMedian * 1e3;
    state.counters["baseline_ms"] = figure.baselineMedian * 1e3;
    state.counters["ratio"] = figure.ratio();
    recordFigure(figure);
}

void check(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(what);
}

// --- category fill: RefreshCurrentGroup into the real list, offscreen

void BM_CategoryFill(benchmark::State& state) {
    AppWorld world;
    const QString folder = world.sandbox.root() + "/programs";
    QDir().mkpath(folder);
    const int count = benchSizes().fillShortCuts;
    world.addGroup("Programs");
    storeShortCuts(dm->ShortCutTable, "Programs", folder, count);
    world.openWindow();
    world.clickTab("Programs");
    check(world.list()->count() == count, "the list does not show every shortcut");
    BareShortCutReader bare(dm->ShortCutTable);

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                const double seconds = secondsOf([] { frmMain->RefreshCurrentGroup(); });
                QCoreApplication::processEvents();
                return seconds;
            },
            [&] {
                return secondsOf([&] { benchmark::DoNotOptimize(bare.readGroup("Programs")); });
            });
    }
    check(world.list()->count() == count, "the list lost shortcuts");
    report(state, samples, "category fill", 1.5);
}

// --- tray menu: RebuildTrayMenu over every category

// The tray's categories "Category <i>", each with its shortcuts to programs in
// <root>/programs/<i>, in the sizes of this run.
void storeTrayCategories(const Tdm& store, const QString& root) {
    const BenchSizes& sizes = benchSizes();
    QStringList names;
    for (int i = 0; i < sizes.trayCategories; ++i) {
        names.append(QStringLiteral("Category %1").arg(i));
        const QString folder = root + QStringLiteral("/programs/%1").arg(i);
        QDir().mkpath(folder);
        storeShortCuts(store.ShortCutTable, names.last(), folder, sizes.trayShortCutsPerCategory);
    }
    storeGroups(store.GroupTable, names);
}

// Times the rebuild of the open window's tray menu beside the bare read of every row.
void measureTrayMenu(benchmark::State& state, int categories, const std::string& figure) {
    BareShortCutReader bare(dm->ShortCutTable);
    QMenu* menu = frmMain->findChild<QMenu*>("PopupMenu1");

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                // The rebuild releases the previous menu's items too, and the events it posts
                // are handled before the menu opens; that is part of the work.
                return secondsOf([] {
                    frmMain->RebuildTrayMenu();
                    QCoreApplication::sendPostedEvents();
                });
            },
            [&] { return secondsOf([&] { benchmark::DoNotOptimize(bare.readAll()); }); });
    }
    check(menu->actions().size() == categories + 5, "the tray menu lacks categories");
    report(state, samples, figure, 2.0);
}

void BM_TrayMenu(benchmark::State& state) {
    AppWorld world;
    storeTrayCategories(*dm, world.sandbox.root());
    world.openWindow();
    measureTrayMenu(state, benchSizes().trayCategories, "tray menu");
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
    storeShortCuts(dm->ShortCutTable, names, folder, sizes.largeTrayShortCuts);
    storeGroups(dm->GroupTable, names);
    world.openWindow();
    measureTrayMenu(state, sizes.largeTrayCategories, "tray menu, many");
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
TQShortCutList allStoredShortCuts() {
    TQShortCutList all;
    dm->LoadAllShortCuts(all);
    return all;
}

// Stores the named programs spread over 40 categories.
void storeFindShortCuts(AppWorld& world, int count) {
    QStringList names;
    for (int c = 0; c < 40; ++c)
        names.append(QStringLiteral("分类%1").arg(c));
    const QString folder = world.sandbox.root() + "/programs";
    QDir().mkpath(folder);
    storeShortCuts(dm->ShortCutTable, names, folder, namedPrograms(count));
    storeGroups(dm->GroupTable, names);
}

// Starts for one shortcut in ten, 微信 the most started of all, so the ranking has work to do
// and "wx" must still find 微信 first.
QHash<QString, TUsage> findUsage(const TQShortCutList& shortCuts) {
    QHash<QString, TUsage> usage;
    for (int i = 0; i < shortCuts.size(); i += 10)
        usage.insert(shortCuts[i].FileName, {1 + i % 7, i});
    for (const TQShortCut& shortCut : shortCuts) {
        if (shortCut.DisplayName == "微信")
            usage.insert(shortCut.FileName, {100, 0});
    }
    return usage;
}

void BM_FindMatching(benchmark::State& state) {
    AppWorld world;
    const int count = benchSizes().findShortCuts;
    storeFindShortCuts(world, count);
    const TQShortCutList shortCuts = allStoredShortCuts();
    check(shortCuts.size() == count, "the store lost shortcuts");
    const QHash<QString, TUsage> counts = findUsage(shortCuts);
    std::vector<TUsage> usage;
    for (const TQShortCut& shortCut : shortCuts)
        usage.push_back(counts.value(shortCut.FileName));
    TFindIndex index;
    std::vector<double> builds;
    for (int round = 0; round < 3; ++round)
        builds.push_back(secondsOf([&] { index = TFindIndex(shortCuts, usage); }));
    QStringList names;
    for (const TQShortCut& shortCut : shortCuts)
        names.append(shortCut.DisplayName);
    const std::vector<TFindHit> wx = index.Find("wx");
    check(!wx.empty() && shortCuts[wx.front().item].DisplayName == "微信", "wx does not find 微信");
    const QStringList typed = findKeystrokes();

    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                return secondsOf([&] {
                    for (const QString& text : typed)
                        benchmark::DoNotOptimize(index.Find(text));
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
    report(state, samples, "find matching", 3.0, note);
}

// The whole keystroke in the real window: the text changes, the list is refilled and laid out.
void BM_FindKeystroke(benchmark::State& state) {
    AppWorld world;
    const int count = benchSizes().findShortCuts;
    storeFindShortCuts(world, count);
    dm->Usage.AddMissing(findUsage(allStoredShortCuts()));
    world.openWindow();
    auto* box = frmMain->findChild<QLineEdit*>("EditFind");
    const auto type = [box](char key) {
        return secondsOf([&] {
            QTest::keyClick(box, key);
            QCoreApplication::processEvents();
        });
    };
    // The find's first keystroke reads every shortcut from the store and builds the index.
    TShortCutFinder finder;
    const double load = secondsOf([&] { finder.Load(); });
    finder.Clear();
    const double firstKeystroke = type('w');
    QTest::keyClick(box, 'x');
    check(world.list()->count() > 0 && world.list()->item(0)->text() == "微信",
          "wx does not show 微信 first");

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
    std::snprintf(note, sizeof note,
                  "slowest of %d keystrokes; median %.1f ms; the first, which reads the store "
                  "and builds the index, %.0f ms (of which the reading and index %.0f ms)",
                  int(medians.size()), median(medians) * 1e3, firstKeystroke * 1e3, load * 1e3);
    recordFigure({"find keystroke", slowest, 0, 0.016, note});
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
    TBackgroundSearch search(tree, "*.exe", SearchAllLevels);
    QEventLoop loop;
    QTimer progress;
    int shownFinds = 0;
    QString shownFolder;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        shownFolder = search.Progress().CurrentFolder();
        shownFinds = search.Progress().FindCount();
    });
    QObject::connect(&search, &TBackgroundSearch::Finished, &loop, &QEventLoop::quit);
    progress.start(SearchProgressIntervalMs);
    search.Start();
    loop.exec();
    return search.Finds();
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
    report(state, samples, "batch search", 1.0,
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
                    secondsOf([&] { removed = DeleteTree(QString::fromStdString(keldaTree)); });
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
    report(state, samples, "folder delete", 1.1);
}

// --- start-up of the real program, from exec until the window is shown and the loop is idle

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
            Tdm store;
            store.DataModuleCreate();
            storeTrayCategories(store, root());
        }
        if (portableFolder().isEmpty()) {
            check(QFile::copy(KELDA_EXECUTABLE, programPath()), "cannot copy the program");
            QFile::setPermissions(programPath(), QFile::permissions(KELDA_EXECUTABLE));
        } else {
            copyProgramFolder(portableFolder(), root() + "/app");
            check(QFile::copy(EMPTY_WINDOW_EXECUTABLE, baselinePath()),
                  "cannot copy the empty window");
        }
        QDir().mkpath(root() + "/config");
        QDir().mkpath(root() + "/runtime");
        QFile::setPermissions(root() + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString programPath() const { return root() + "/app/kelda"; }
    QString baselinePath() const {
        return portableFolder().isEmpty() ? QStringLiteral(EMPTY_WINDOW_EXECUTABLE)
                                          : root() + "/app/kelda_bench_empty_window";
    }
    QString backupFolder() const { return root() + "/app/data/backup"; }
    std::vector<std::string> environment() const {
        return {"QT_QPA_PLATFORM=offscreen", "KELDA_QUIT_WHEN_IDLE=1",
                "XDG_CONFIG_HOME=" + (root() + "/config").toStdString(),
                "XDG_RUNTIME_DIR=" + (root() + "/runtime").toStdString()};
    }

private:
    QString root() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

ChildRun startProgram(const std::string& program, const std::vector<std::string>& environment) {
    const ChildRun run = runChild({program}, environment);
    check(run.exitCode == 0, "a program did not start cleanly");
    return run;
}

// Peak memory is measured in rounds of its own, outside the timed starts.
std::string peakMemoryNote(const std::string& kelda, const std::string& baseline,
                           const std::vector<std::string>& environment) {
    std::vector<double> keldaPeaks;
    std::vector<double> baselinePeaks;
    for (int round = 0; round < 3; ++round) {
        keldaPeaks.push_back(peakKilobytesOf(kelda, environment) / 1024.0);
        baselinePeaks.push_back(peakKilobytesOf(baseline, environment) / 1024.0);
    }
    const double keldaPeak = median(keldaPeaks);
    const double baselinePeak = median(baselinePeaks);
    char note[96];
    std::snprintf(note, sizeof note, "peak %.1f MB vs %.1f MB: %+.1f MB (target +20 MB) %s",
                  keldaPeak, baselinePeak, keldaPeak - baselinePeak,
                  keldaPeak - baselinePeak <= 20 ? "met" : "MISSED");
    return note;
}

void BM_StartUp(benchmark::State& state) {
    StartUpWorld world;
    const std::string kelda = world.programPath().toStdString();
    const std::string baseline = world.baselinePath().toStdString();
    const std::vector<std::string> environment = world.environment();
    // The first start records the drive variable; the timed starts find it as a user would.
    startProgram(kelda, environment);
    startProgram(baseline, environment);

    // No backup exists, so every start has one due; it must come after the loop's first idle,
    // so none of these starts, which end there, writes one.
    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples, [&] { return startProgram(kelda, environment).seconds; },
            [&] { return startProgram(baseline, environment).seconds; });
    }
    check(!QFileInfo::exists(world.backupFolder()), "a backup was written before the first idle");
    report(state, samples, "start-up", 1.5,
           "backup due; " + peakMemoryNote(kelda, baseline, environment));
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
    storeTrayCategories(*dm, world.sandbox.root());
    const TBackups backups(dm->DataPath);
    const QString bareFolder = world.sandbox.root() + "/bare";

    Samples samples;
    for (auto _ : state) {
        QDir(backups.Folder()).removeRecursively();
        QDir(bareFolder).removeRecursively();
        QDir().mkpath(bareFolder);
        measureRound(
            state, samples,
            [&] {
                bool written = false;
                const double seconds = secondsOf([&] { written = backups.BackUpIfDue(); });
                check(written, "no backup was written");
                return seconds;
            },
            [&] {
                return bareEngineCopy(dm->DataPath + "/t_sc.dat", bareFolder + "/t_sc.dat") +
                       bareEngineCopy(dm->DataPath + "/t_scg.dat", bareFolder + "/t_scg.dat");
            });
    }
    report(state, samples, "idle backup", 1.3);
}

// --- the launch, with and without the count of the start written to data/usage.dat

// The start command as the tray menu runs it, of a program that ends at once, with 2,000
// shortcuts counted already (the whole file is written at every count, beside the interface).
void BM_LaunchCount(benchmark::State& state) {
    AppWorld world;
    const QString program = world.sandbox.writeFile("app/quick.sh", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QHash<QString, TUsage> counted;
    for (int i = 0; i < 2000; ++i)
        counted.insert(QStringLiteral("%removedrive%/Apps/程序%1/program.exe").arg(i),
                       {i % 9 + 1, i});
    dm->Usage.AddMissing(counted);
    Samples samples;
    for (auto _ : state) {
        measureRound(
            state, samples,
            [&] {
                // Starts come seconds apart: the last count's write has ended before the next.
                dm->Usage.FinishSaving();
                return secondsOf([&] {
                    LaunchProgram(program, QString());
                    dm->Usage.CountStart(program);
                });
            },
            [&] { return secondsOf([&] { LaunchProgram(program, QString()); }); });
    }
    check(dm->Usage.Of(program).Count == int(samples.kelda.size()), "a start was not counted");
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
