/*
 * Crash tests for ShortcutStore. main runs the test cases unless KELDA_STORE_WRITER is set, in
 * which case the binary is a writer child that adds categories and shortcuts to the store in an
 * endless loop, printing a line after each addition. The Writer class starts that child, waits for
 * a marker in its output, kills it after a delay and parses only the complete lines. verifyStore
 * then opens the store again, checks that every reported row is present with its fields, and runs
 * SQLite's integrity check on both table files after the store object is destroyed.
 */
#include "AppWorld.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>

// The store must survive the program being killed at any moment (a pulled drive, a killed
// process): the test binary re-runs itself as a writer that adds rows one by one and
// reports each commit on stdout, and is killed with SIGKILL while it writes.

namespace {

// The writer variable carries the sandbox's exe path to the child. The round variable makes file
// names differ from one round to the next.
const char* const WriterVariable = "KELDA_STORE_WRITER";
const char* const RoundVariable = "KELDA_WRITER_ROUND";
// Every shortcut goes into this one category, which storedShortCuts loads back.
const QString WriterGroup = QStringLiteral("crash");

// Each line is flushed at once and ends with '\n', so the parent sees it immediately and can tell
// a complete line from one cut off by the kill.
void report(const QString& line) {
    const QByteArray bytes = (line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The colour changes with i; verifyStore checks only the 32×32 size.
QImage iconFor(int i) {
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(qRgb(i % 256, 255 - i % 256, 0x40));
    return icon;
}

QString shortCutFileName(const QString& round, int i) {
    // For example, round "3" and i 5 give "E:\\round 3\\程序 5.bat", unique across all rounds.
    return QStringLiteral("E:\\round %1\\程序 %2.bat").arg(round).arg(i);
}

// Adds categories and shortcuts until killed; prints each one after its commit.
void writeUntilKilled(ShortcutStore& store, const QString& round) {
    for (int i = 0;; ++i) {
        // A category is added every fourth step (i = 0, 4, 8, …); its second field runs from 0 to
        // 44.
        if (i % 4 == 0) {
            const QString group = QStringLiteral("group %1-%2").arg(round).arg(i);
            store.addCategory({group, i % 45});
            report("G " + group);
        }
        Shortcut shortCut;
        shortCut.categoryName = WriterGroup;
        shortCut.fileName = shortCutFileName(round, i);
        shortCut.displayName = "名字 " + shortCut.fileName;
        shortCut.parameters = QStringLiteral("-n %1").arg(i);
        shortCut.icon = iconFor(i);
        store.addShortcut(shortCut);
        // The report follows addShortcut, so a reported row was already handed to the store.
        report("S " + shortCut.fileName);
    }
}

// The child installs its own platform pointing at the parent's sandbox. It returns 3 only after a
// store error; a normal round ends in SIGKILL, and the parent then checks for a crash exit.
int runStoreWriter(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TestPlatform platform;
    platform.exePath = qEnvironmentVariable(WriterVariable).toStdString();
    setPlatform(&platform);
    EnvScope environment;
    try {
        ShortcutStore store;
        report("opening");
        store.open();
        writeUntilKilled(store, qEnvironmentVariable(RoundVariable));
    } catch (const KeldaError& error) {
        report("error " + QString::fromUtf8(error.what()));
    }
    return 3;
}

// What a killed writer reported: complete lines only.
struct Reported {
    QStringList shortCuts;
    QStringList groups;
    QStringList errors;
};

Reported parseReport(const QByteArray& output) {
    Reported reported;
    // Text after the last '\n' may have been cut by the kill and is dropped. Output "S a\nS b"
    // yields only "a", and output without any newline yields nothing.
    const int end = output.lastIndexOf('\n');
    for (const QByteArray& raw : output.left(end < 0 ? 0 : end).split('\n')) {
        // Windows ends a line of a text stream with CR LF.
        const QString line = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
        if (line.startsWith("S "))
            reported.shortCuts.append(line.mid(2));
        else if (line.startsWith("G "))
            reported.groups.append(line.mid(2));
        else if (line.startsWith("error "))
            reported.errors.append(line.mid(6));
    }
    return reported;
}

class Writer {
public:
    Writer(const TestSandbox& sandbox, int round) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WriterVariable, sandbox.exePath());
        environment.insert(RoundVariable, QString::number(round));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QCoreApplication::applicationFilePath());
        // The child is this same binary, started with the two variables added to the current
        // environment.
        m_process.start();
    }

    // Waits until the output holds `text` (at most 30 s); false when it never came.
    bool waitFor(const QByteArray& text) {
        QElapsedTimer timer;
        timer.start();
        // Also stops when the child exits, so a writer that fails early does not cost the full 30
        // s.
        while (!m_output.contains(text) && timer.elapsed() < 30000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
        }
        return m_output.contains(text);
    }

    void killAfter(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        // Output is read while waiting, and each wait is bounded by the remaining time but at
        // least 1 ms.
        while (timer.elapsed() < milliseconds && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(qMax(1, milliseconds - int(timer.elapsed())));
            m_output += m_process.readAllStandardOutput();
        }
        // On Unix, kill sends SIGKILL; the remaining output is collected after the child ends.
        m_process.kill();
        m_process.waitForFinished(30000);
        m_output += m_process.readAllStandardOutput();
    }

    // Only a killed process gives CrashExit; the writer's own return of 3 would be a normal exit.
    bool wasKilled() const { return m_process.exitStatus() == QProcess::CrashExit; }
    QByteArray errorOutput() { return m_process.readAllStandardError(); }
    Reported reported() const { return parseReport(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// PRAGMA integrity_check of a table file on a connection of its own.
QString integrityOf(const QString& tableFile) {
    QString result = "<cannot open>";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(tableFile);
        if (db.open()) {
            QSqlQuery query(db);
            result = query.exec("PRAGMA integrity_check") && query.next()
                         ? query.value(0).toString()
                         : "<check failed>";
        }
    }
    QSqlDatabase::removeDatabase("integrity");
    return result;
}

// Empty means the store opened without error.
QString errorOpening(ShortcutStore& store) {
    try {
        store.open();
    } catch (const KeldaError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QMap<QString, Shortcut> storedShortCuts(const ShortcutStore& store) {
    ShortcutList list;
    store.loadShortcuts(WriterGroup, list);
    QMap<QString, Shortcut> byFileName;
    // Rows are keyed by file name; a later row with the same name replaces an earlier one.
    for (const Shortcut& shortCut : list)
        byFileName.insert(shortCut.fileName, shortCut);
    return byFileName;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private:
    // Reopens the store as the next start does and checks the files and the reported rows.
    void verifyStore(const TestSandbox& sandbox, const Reported& reported,
                     int* storedShortCutCount = nullptr) {
        const QString data = sandbox.exeDir() + "/data/";
        {
            ShortcutStore store;
            QCOMPARE(errorOpening(store), QString());
            const QMap<QString, Shortcut> shortCuts = storedShortCuts(store);
            for (const QString& fileName : reported.shortCuts) {
                QVERIFY2(shortCuts.contains(fileName), qPrintable("lost " + fileName));
                const Shortcut& shortCut = shortCuts[fileName];
                QCOMPARE(shortCut.displayName, "名字 " + fileName);
                QVERIFY(shortCut.parameters.startsWith("-n "));
                QCOMPARE(shortCut.icon.size(), QSize(32, 32));
            }
            const QStringList groups = storedGroupNames(store);
            for (const QString& group : reported.groups)
                QVERIFY2(groups.contains(group), qPrintable("lost " + group));
            if (storedShortCutCount)
                *storedShortCutCount = shortCuts.size();
        }
        QCOMPARE(integrityOf(data + "t_sc.dat"), QString("ok"));
        QCOMPARE(integrityOf(data + "t_scg.dat"), QString("ok"));
    }

private slots:
    // All rounds share one sandbox, so each round starts from the store the earlier kills left
    // behind.
    void killedWriterLosesNoReportedRow() {
        TestSandbox sandbox;
        Reported all;
        int storedBefore = 0;
        const int rounds = 24;
        for (int round = 0; round < rounds; ++round) {
            Writer writer(sandbox, round);
            // Every fourth kill lands while the store opens; the others among the commits.
            const bool duringOpening = round % 4 == 0;
            QVERIFY(writer.waitFor(duringOpening ? "opening" : "S "));
            // Opening rounds wait 0, 4, …, 20 ms. The others wait (round × 37) mod 200 ms: round 1
            // waits 37 ms, round 5 waits 185 ms and round 6 waits 22 ms.
            writer.killAfter(duringOpening ? round : (round * 37) % 200);
            QVERIFY2(writer.wasKilled(), writer.errorOutput().constData());
            const Reported reported = writer.reported();
            QCOMPARE(reported.errors, QStringList());
            all.shortCuts += reported.shortCuts;
            all.groups += reported.groups;

            int stored = 0;
            verifyStore(sandbox, all, &stored);
            if (QTest::currentTestFailed())
                return;
            // At most the one commit whose report the kill cut off is stored unreported.
            const int added = stored - storedBefore;
            // For example, 5 reported rows with 6 stored passes, but 7 stored fails.
            QVERIFY2(added - reported.shortCuts.size() <= 1,
                     qPrintable(QStringLiteral("round %1: %2 stored, %3 reported")
                                    .arg(round)
                                    .arg(added)
                                    .arg(reported.shortCuts.size())));
            storedBefore = stored;
        }
        // Fewer collected shortcuts than rounds means most kills landed before any commit.
        QVERIFY2(all.shortCuts.size() >= rounds, "the kills came before the commits");
    }

    void killDuringFirstStartLeavesAUsableStore_data() {
        QTest::addColumn<int>("delay");
        // Sixteen rows, with delays of 0, 3, …, 45 ms.
        for (int delay = 0; delay <= 45; delay += 3)
            QTest::addRow("%d ms after opening", delay) << delay;
    }

    void killDuringFirstStartLeavesAUsableStore() {
        QFETCH(int, delay);
        TestSandbox sandbox;
        Writer writer(sandbox, 0);
        QVERIFY(writer.waitFor("opening"));
        writer.killAfter(delay);
        QVERIFY2(writer.wasKilled(), writer.errorOutput().constData());
        verifyStore(sandbox, writer.reported());
    }
};

int main(int argc, char** argv) {
    // The writer child skips the test runner entirely.
    if (qEnvironmentVariableIsSet(WriterVariable))
        return runStoreWriter(argc, argv);
    QCoreApplication application(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_safety.moc"
