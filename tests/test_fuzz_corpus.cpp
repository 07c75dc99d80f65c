/*
 * Runs every stored input file for four fuzz targets as a data-driven Qt test, one row per file,
 * through the checks in FuzzChecks. The sandbox and environment scope are built first, and then
 * the two stores whose checks keep state. cleanupTestCase destroys them in reverse order, so each
 * store is gone before the sandbox whose folders it uses. Path and PE icon inputs go to free
 * functions, while ficon and import inputs go to stores that are created once and shared by all
 * rows. A check returns null on success; any other value is a failure message that fails the row.
 */
#include "TestSupport.h"
#include "fuzz/FuzzChecks.h"

#include <QDirIterator>
#include <QtTest>
#include <memory>

// Replays the fuzz targets' seeds and every kept crash input (tests/fuzz/<target>/ and its
// regressions/ folder) through the same checks, in the ordinary build.

class TestFuzzCorpus : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<EnvScope> m_environment;
    // Built once from the sandbox's executable folder and reused by every fuzz_ficon row, so state
    // left by one input is what the next input meets.
    std::unique_ptr<fuzzchecks::FiconStore> m_ficonStore;
    std::unique_ptr<fuzzchecks::ImportStore> m_importStore;

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<TestSandbox>();
        qputenv("removedrive", "E:");
        m_environment = std::make_unique<EnvScope>();
        m_ficonStore = std::make_unique<fuzzchecks::FiconStore>(m_sandbox->exeDir());
        // The import store opens beside an executable of its own.
        QDir().mkpath(m_sandbox->root() + "/import");
        // Must be set before the ImportStore is constructed below; the mkpath call gives that path
        // a folder to sit in.
        m_sandbox->platform.exePath = (m_sandbox->root() + "/import/kelda").toStdString();
        m_importStore =
            std::make_unique<fuzzchecks::ImportStore>(m_sandbox->root() + "/import/list.json");
    }

    void cleanupTestCase() {
        // Reverse order of creation: the stores go before the environment scope and the sandbox
        // whose folders they use.
        m_importStore.reset();
        m_ficonStore.reset();
        m_environment.reset();
        m_sandbox.reset();
    }

    void inputPassesItsTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("input");
        // QFINDTESTDATA gives an empty string when the folder is not found, which fails the data
        // function before any row exists.
        const QString root = QFINDTESTDATA("fuzz");
        QVERIFY(!root.isEmpty());
        int count = 0;
        for (const char* target : {"fuzz_paths", "fuzz_pe_icon", "fuzz_ficon", "fuzz_import"}) {
            // Subdirectories makes the walk include the regressions folder as well as the seeds
            // beside it.
            QDirIterator inputs(root + "/" + target, QDir::Files, QDirIterator::Subdirectories);
            while (inputs.hasNext()) {
                const QString input = inputs.next();
                // The row tag is the path below the fuzz folder, for example
                // fuzz_ficon/regressions/x, so a failing row names its input file.
                QTest::addRow("%s", qPrintable(input.mid(root.size() + 1))) << target << input;
                ++count;
            }
        }
        // Stops an empty or misplaced corpus from passing with zero rows.
        QVERIFY(count > 0);
    }

    void inputPassesItsTarget() {
        QFETCH(QString, target);
        QFETCH(QString, input);
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const std::size_t size = static_cast<std::size_t>(bytes.size());
        // Any target name other than the first three falls through to the import store.
        const char* failure = target == "fuzz_paths"     ? fuzzchecks::checkPaths(data, size)
                              : target == "fuzz_pe_icon" ? fuzzchecks::checkPeIcon(data, size)
                              : target == "fuzz_ficon"   ? m_ficonStore->check(data, size)
                                                         : m_importStore->check(data, size);
        QVERIFY2(failure == nullptr, failure);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "test_fuzz_corpus.moc"
