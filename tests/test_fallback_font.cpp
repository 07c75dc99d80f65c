/*
 * Tests addFallbackChineseFont, which takes a folder and reports whether it added a font covering
 * Simplified Chinese to the application's font database. main points fontconfig at a configuration
 * whose only font folder is empty before the QGuiApplication is built, so the database starts with
 * no Chinese family. The first case needs that empty start, the second copies an installed
 * WenQuanYi font into a folder and expects it added, and the third relies on the second having
 * done so.
 */
#include "FallbackFont.h"
#include "TestSupport.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The installed font the second case copies; without it that case skips.
const QString SystemChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

bool hasChineseFamily() {
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

} // namespace

// The process sees a font configuration without any font (set up in main), as a host
// without CJK fonts would; the cases run in order, since an added font stays for the run.
class TestFallbackFont : public QObject {
    Q_OBJECT

private slots:
    void nothingUsableAddsNothing_data() {
        QTest::addColumn<QStringList>("files");
        // No names: the folder passed is a subfolder that was never created.
        QTest::newRow("no folder") << QStringList();
        // One empty name makes a folder with no files in it.
        QTest::newRow("empty folder") << QStringList{""};
        QTest::newRow("damaged font") << QStringList{"broken.ttf"};
        QTest::newRow("not a font name") << QStringList{"notes.txt"};
    }

    void nothingUsableAddsNothing() {
        QFETCH(QStringList, files);
        QVERIFY(!hasChineseFamily());
        QTemporaryDir dir;
        const QString folder = files.isEmpty() ? dir.path() + "/fonts" : dir.path();
        for (const QString& name : files)
            if (!name.isEmpty())
                writeDamaged(dir.path() + "/" + name);

        QVERIFY(!addFallbackChineseFont(folder));
        QVERIFY(!hasChineseFamily());
    }

    void addedWhereNoChineseFontExists() {
        if (!QFile::exists(SystemChineseFont))
            QSKIP("fonts-wqy-microhei is not installed");
        QTemporaryDir dir;
        QVERIFY(QFile::copy(SystemChineseFont, dir.path() + "/wqy-microhei.ttc"));

        QVERIFY(addFallbackChineseFont(dir.path()));

        QVERIFY(QFontDatabase::families(QFontDatabase::SimplifiedChinese)
                    .contains("WenQuanYi Micro Hei"));
        // Checks that a glyph is covered, not just that the family name exists.
        QVERIFY(QFontMetrics(QFont("WenQuanYi Micro Hei")).inFontUcs4(U'设'));
    }

    void notAddedWhereAChineseFontExists() {
        if (!hasChineseFamily())
            QSKIP("the previous case added no font");
        QTemporaryDir dir;
        QVERIFY(QFile::copy(SystemChineseFont, dir.path() + "/again.ttc"));
        // Counted first, so any family added by the second attempt would show.
        const int families = QFontDatabase::families().size();

        QVERIFY(!addFallbackChineseFont(dir.path()));
        QCOMPARE(QFontDatabase::families().size(), families);
    }

private:
    // Writes plain text under a file name that the font database cannot load as a font.
    static void writeDamaged(const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a font at all");
    }
};

int main(int argc, char** argv) {
    // A font configuration with one empty font folder and its own cache.
    QTemporaryDir config;
    QDir().mkpath(config.path() + "/fonts");
    QFile conf(config.path() + "/fonts.conf");
    if (!conf.open(QIODevice::WriteOnly))
        return 1;
    // Its own cache folder keeps the run apart from the user's fontconfig cache.
    conf.write(("<?xml version=\"1.0\"?>\n<fontconfig><dir>" + config.path() +
                "/fonts</dir><cachedir>" + config.path() + "/cache</cachedir></fontconfig>\n")
                   .toUtf8());
    conf.close();
    // Set before the application exists, since the font database reads fontconfig when it is
    // built.
    qputenv("FONTCONFIG_FILE", conf.fileName().toUtf8());
    QGuiApplication app(argc, argv);
    TestFallbackFont test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fallback_font.moc"
