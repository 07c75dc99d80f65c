/*
 * Supplies the benchmarks' workload sizes, their summary table and the fixtures they measure over:
 * SQLite rows with matching files on disk, generated folder trees and timed child processes.
 * Figures gather in one process-wide vector through recordFigure and are printed once by
 * printSummary. Bulk writes go through TableWriter, a named Qt SQL connection that holds one
 * transaction from construction until commit. Baseline reads bypass Qt and go straight through the
 * SQLite C API in BareShortCutReader. runChild spawns a program with standard error discarded and
 * can count its output lines; peakKilobytesOf runs it under GNU time.
 */
#include "BenchSupport.h"

#include "StoredPicture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, copied entry by entry into each spawned child's environment.
extern char** environ;

namespace {

// The full figures in BenchSizes field order, so the second and third values give 40 categories of
// 50 shortcuts; useTinySizes overwrites them, so it must run before anything reads benchSizes() or
// treeShape().
BenchSizes sizes{2000, 40, 50, 10000, 20000, 50, 99, 20, 15, 7, 3, 5, 10000};

// A function-local static, so the vector exists on the first recordFigure call whatever the order
// of static initialisation.
std::vector<FigureResult>& figures() {
    static std::vector<FigureResult> all;
    return all;
}

// Drops the first and last character when the name starts with a quote, so "\"t_sc.dat\"" becomes
// t_sc.dat; a name without a leading quote passes unchanged.
QString unquoted(const QString& table) {
    return table.startsWith('"') ? table.mid(1, table.size() - 2) : table;
}

// A connection of its own on one table file, for bulk writes the store has no operation for.
class TableWriter {
public:
    // The connection is named "bench_" plus the table, so two writers on one table at the same
    // time would share a name. Nothing written is committed unless commit() is called before
    // destruction, so a throw part-way leaves the table unchanged.
    explicit TableWriter(const QString& table) : m_name("bench_" + table) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(unquoted(table));
        if (!db.open() || !db.transaction())
            throw std::runtime_error("cannot open " + table.toStdString());
    }
    // Queries made by prepare() must be destroyed before this runs, which is why callers declare
    // their query after the writer.
    ~TableWriter() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // The returned query belongs to this writer's connection and must not outlive it.
    QSqlQuery prepare(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(statement);
        return query;
    }
    // Throws the driver's error text, which aborts the whole benchmark run in main's catch.
    static void run(QSqlQuery& query) {
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
    }
    void commit() { QSqlDatabase::database(m_name, false).commit(); }

private:
    QString m_name;
};

// WriteOnly truncates an existing file, so a rerun over the same path rewrites it.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(content);
}

// Extensions of the odd-numbered rows in storeShortCuts, chosen by i / 2 % 4.
const char* const OtherExtensions[] = {".bat", ".com", ".txt", ".cmd"};

// Fails when the folder already exists, which is why generateTree needs a root that does not exist
// yet.
void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot create " + path);
}

void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

// The first two files are the folder's two programs; the rest cycle through six extensions by i %
// 6, so i = 2 gives file2.dat and i = 7 gives file7.txt. With fewer than two files a folder holds
// fewer programs than exeCount assumes.
void fillFolder(const std::string& folder, int files) {
    static const char* const others[] = {".dll", ".txt", ".dat", ".ini", ".png", ".cfg"};
    for (int i = 0; i < files; ++i) {
        std::string name;
        if (i == 0)
            name = "program.exe";
        else if (i == 1)
            name = "SETUP.EXE";
        else
            name = "file" + std::to_string(i) + others[i % 6];
        touch(folder + "/" + name);
    }
}

// Keeps every inherited entry except removedrive=, then appends the extras. The pointers point
// into environ and into `storage`, so `storage` must outlive the spawn; the list ends with the
// null that posix_spawn needs.
std::vector<char*> environmentWith(std::vector<std::string>& storage) {
    std::vector<char*> entries;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("removedrive=", 0) != 0)
            entries.push_back(*variable);
    for (std::string& extra : storage)
        entries.push_back(extra.data());
    entries.push_back(nullptr);
    return entries;
}

// Reads until end of file or an error, retrying when a signal interrupts. It counts newline bytes,
// so a last line without a newline is not counted.
long countLines(int fd) {
    long lines = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return lines;
        lines += std::count(buffer, buffer + got, '\n');
    }
}

} // namespace

const BenchSizes& benchSizes() {
    return sizes;
}

void useTinySizes() {
    sizes = BenchSizes{20, 3, 4, 30, 60, 2, 2, 3, 1, 1, 1, 1, 60};
}

void recordFigure(const FigureResult& figure) {
    figures().push_back(figure);
}

// A row with a baseline prints the ratio against its target; a row without one prints its own time
// and the target in milliseconds as "one frame".
void printSummary() {
    std::printf("\n%-20s %12s %12s %-18s %8s %8s\n", "figure", "KELDA", "baseline", "(baseline is)",
                "ratio", "target");
    for (const FigureResult& f : figures()) {
        const char* verdict = f.met() ? "met" : "MISSED";
        if (f.hasBaseline())
            std::printf("%-20s %9.2f ms %9.2f ms %-18s %7.2fx %7.2fx  %s %s\n", f.name.c_str(),
                        f.keldaMedian * 1e3, f.baselineMedian * 1e3, f.baselineName.c_str(),
                        f.ratio(), f.target, verdict, f.note.c_str());
        else
            std::printf("%-20s %9.2f ms %12s %-18s %8s %6.0fms  %s %s\n", f.name.c_str(),
                        f.keldaMedian * 1e3, "-", "one frame", "-", f.target * 1e3, verdict,
                        f.note.c_str());
    }
}

// Taken by value, so sorting leaves the caller's samples alone. An even count averages the middle
// two: {1, 4, 2, 3} sorts to 1 2 3 4 and gives 2.5. An empty vector gives 0, which FigureResult
// reads as "no baseline".
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The hue steps 37 degrees per number, wrapping at 360. Drawn rows 4 to 27 start at a column
// shifted by y % 3, and each pixel is darkened by a factor of 100 to 159, so icons differ in their
// pixels and not only in their colour.
QImage programIcon(int number) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const QColor colour = QColor::fromHsv(number * 37 % 360, 200, 220);
    for (int y = 4; y < 28; ++y)
        for (int x = 4 + y % 3; x < 28; ++x)
            icon.setPixelColor(x, y, colour.darker(100 + (x + y + number) % 60));
    return icon;
}

void storeShortCuts(const QString& shortCutTable, const QString& group, const QString& folder,
                    int count) {
    storeShortCuts(shortCutTable, QStringList{group}, folder, count);
}

// Zero-padded to five digits (i = 42 gives tool00042), used as both display name and file base.
void storeShortCuts(const QString& shortCutTable, const QStringList& groups, const QString& folder,
                    int count) {
    std::vector<NamedProgram> programs;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("tool%1").arg(i, 5, 10, QLatin1Char('0'));
        programs.push_back({name, name});
    }
    storeShortCuts(shortCutTable, groups, folder, programs);
}

// Even rows are .exe files with "-portable" and an icon. Odd rows take the extension cycle: i = 1
// gives .bat, 3 .com, 5 .txt, 7 .cmd and 9 .bat again. Every file holds the two bytes "MZ".
void storeShortCuts(const QString& shortCutTable, const QStringList& groups, const QString& folder,
                    const std::vector<NamedProgram>& programs) {
    TableWriter writer(shortCutTable);
    QSqlQuery insert = writer.prepare("INSERT INTO t_sc (ShortCutGroupName, SCTEXT, FileName,"
                                      " Parameters, FICON) VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < static_cast<int>(programs.size()); ++i) {
        const bool program = i % 2 == 0;
        const QString path = folder + '/' + programs[i].fileBase +
                             (program ? QStringLiteral(".exe") : OtherExtensions[i / 2 % 4]);
        writeFile(path, "MZ");
        // Rows go to the groups in turn, i % groups.size().
        insert.addBindValue(groups.at(i % groups.size()));
        insert.addBindValue(programs[i].displayName);
        insert.addBindValue(path);
        insert.addBindValue(program ? QStringLiteral("-portable") : QString());
        insert.addBindValue(bmpFromPicture(program ? programIcon(i) : QImage()));
        TableWriter::run(insert);
    }
    writer.commit();
}

// Deterministic for a given count. Example, i = 9: i % 5 is 4, so the name is l1 "Note", l2
// "Chrome", " " and the Chinese pair, and 9 % 9 == 0 appends " 10". Its file base is
// "ChromeNote9", unique through the index. The first eight entries take the famous names instead.
std::vector<NamedProgram> namedPrograms(int count) {
    static const QStringList chinese{
        "微信", "音乐",   "网易",   "云盘",   "浏览器", "播放器", "输入法", "地图", "重庆", "工具",
        "助手", "管理器", "编辑器", "下载",   "阅读器", "相机",   "视频",   "游戏", "安全", "卫士",
        "压缩", "文件",   "截图",   "翻译",   "词典",   "邮件",   "日历",   "办公", "表格", "演示",
        "文档", "画图",   "记事本", "计算器", "天气",   "股票",   "银行",   "购物", "新闻", "直播"};
    static const QStringList latin{
        "Visual",    "Studio", "Code",  "Note",  "Pad",   "Chrome", "Fire",  "Fox",
        "Office",    "Word",   "Excel", "Power", "Point", "Player", "Media", "Total",
        "Commander", "Zip",    "Paint", "Shop",  "Photo", "Viewer", "Sync",  "Cloud",
        "Drive",     "Music",  "Tool",  "Box",   "Pro",   "Lite",   "QQ",    "WPS",
        "VLC",       "Git",    "Putty", "Spy",   "Snap",  "Edit",   "Term",  "Mail"};
    static const QStringList famous{"微信",       "QQ音乐",    "Visual Studio Code",
                                    "网易云音乐", "重庆地图",  "Notepad++",
                                    "7-Zip",      "WPS Office"};
    std::vector<NamedProgram> programs;
    programs.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString& c1 = chinese[i % chinese.size()];
        const QString& c2 = chinese[(i / 7 + 3) % chinese.size()];
        const QString& c3 = chinese[(i / 13 + 11) % chinese.size()];
        const QString& l1 = latin[(i / 3) % latin.size()];
        const QString& l2 = latin[(i / 11 + 5) % latin.size()];
        QString name;
        switch (i % 5) {
        case 0:
            name = c1 + c2;
            break;
        case 1:
            name = c1 + c2 + c3;
            break;
        case 2:
            name = l1 + ' ' + l2;
            break;
        case 3:
            name = l1 + c1;
            break;
        default:
            name = l1 + l2 + ' ' + c1 + c2;
            break;
        }
        if (i % 9 == 0)
            name += QStringLiteral(" %1").arg(i % 12 + 1);
        if (i < famous.size())
            name = famous[i];
        programs.push_back({name, l2 + l1 + QString::number(i)});
    }
    return programs;
}

// groupindex counts from 1 in list order; imageindex cycles from 0 to 44.
void storeGroups(const QString& groupTable, const QStringList& names) {
    TableWriter writer(groupTable);
    QSqlQuery insert =
        writer.prepare("INSERT INTO t_scg (groupindex, groupname, imageindex) VALUES (?, ?, ?)");
    for (int i = 0; i < names.size(); ++i) {
        insert.addBindValue(i + 1);
        insert.addBindValue(names.at(i));
        insert.addBindValue(i % 45);
        TableWriter::run(insert);
    }
    writer.commit();
}

// Read-only; the handle is closed in the destructor.
BareShortCutReader::BareShortCutReader(const QString& shortCutTable) {
    const QByteArray path = unquoted(shortCutTable).toUtf8();
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
}

BareShortCutReader::~BareShortCutReader() {
    sqlite3_close(m_db);
}

// An empty group name is not bound, so its parameter stays NULL and the query matches no row.
int BareShortCutReader::readGroup(const QString& group) {
    return read("SELECT ShortCutGroupName, SCTEXT, FileName, Parameters, FICON FROM t_sc"
                " WHERE ShortCutGroupName=? ORDER BY FileName",
                group.toStdString());
}

int BareShortCutReader::readAll() {
    return read("SELECT ShortCutGroupName, SCTEXT, FileName, Parameters, FICON FROM t_sc"
                " ORDER BY ShortCutGroupName, FileName",
                std::string());
}

// SQLITE_STATIC is fine because `group` outlives the statement. Every text column and the BMP are
// decoded and then thrown away so their cost is paid; NULL text stays empty. Only rows whose
// FileName is an existing regular file are counted.
int BareShortCutReader::read(const char* statement, const std::string& group) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(m_db, statement, -1, &query, nullptr);
    if (!group.empty())
        sqlite3_bind_text(query, 1, group.c_str(), -1, SQLITE_STATIC);
    int existing = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::string texts[4];
        for (int column = 0; column < 4; ++column)
            if (const unsigned char* text = sqlite3_column_text(query, column))
                texts[column] = reinterpret_cast<const char*>(text);
        const auto* blob = static_cast<const uchar*>(sqlite3_column_blob(query, 4));
        const int size = sqlite3_column_bytes(query, 4);
        QImage icon;
        if (size > 0)
            icon.loadFromData(blob, size, "BMP");
        struct stat info {};
        if (::stat(texts[2].c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ++existing;
    }
    sqlite3_finalize(query);
    return existing;
}

// Read from the current sizes, so useTinySizes must come first.
TreeShape treeShape() {
    return {sizes.treeTopFolders, sizes.treeSubFoldersPerTop, sizes.treeFilesPerFolder};
}

// With the full sizes (50 top folders, 99 subfolders each, 20 files) this makes 5000 folders,
// 100000 files and 10000 programs.
void generateTree(const std::string& root, const TreeShape& shape) {
    makeFolder(root);
    for (int top = 0; top < shape.topFolders; ++top) {
        const std::string topFolder = root + "/app" + std::to_string(top);
        makeFolder(topFolder);
        fillFolder(topFolder, shape.filesPerFolder);
        for (int sub = 0; sub < shape.subFoldersPerTop; ++sub) {
            const std::string subFolder = topFolder + "/part" + std::to_string(sub);
            makeFolder(subFolder);
            fillFolder(subFolder, shape.filesPerFolder);
        }
    }
}

// argv is copied because posix_spawn takes non-const strings. posix_spawn does not search PATH, so
// argv[0] must be a full path.
ChildRun runChild(const std::vector<std::string>& argv,
                  const std::vector<std::string>& extraEnvironment, bool captureOutput) {
    std::vector<std::string> arguments = argv;
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    std::vector<std::string> extra = extraEnvironment;
    std::vector<char*> environment = environmentWith(extra);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (captureOutput) {
        if (::pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        // In capture mode the child writes to the pipe as descriptor 1 and closes its copy of the
        // read end.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }

    ChildRun run{};
    // The clock starts before the spawn, so the time includes process creation.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, argumentPointers[0], &actions, nullptr,
                                   argumentPointers.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    // The parent closes its write end first, or countLines would never see end of file.
    if (captureOutput) {
        ::close(pipeEnds[1]);
        run.outputLines = countLines(pipeEnds[0]);
        ::close(pipeEnds[0]);
    }
    int status = 0;
    // Retried after a signal so the wait is not cut short.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// GNU time's %M writes the peak resident size in kilobytes into the temporary file. A child that
// fails throws, and text that is not a number reads as 0.
long peakKilobytesOf(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnvironment) {
    QTemporaryFile report;
    if (!report.open())
        throw std::runtime_error("no temporary file");
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o",
                                   report.fileName().toStdString()};
    timed.insert(timed.end(), argv.begin(), argv.end());
    const ChildRun run = runChild(timed, extraEnvironment);
    if (run.exitCode != 0)
        throw std::runtime_error(argv.front() + " did not end cleanly");
    return report.readAll().trimmed().toLong();
}
