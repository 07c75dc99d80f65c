/*
 * Checks the PE icon reader and Shortcut's icon capture against byte images that PeFixture builds
 * in 32-bit and 64-bit form. Intact images must come back as a one-image ICO file, and its header,
 * directory entry and pixels are checked. Damaged or truncated images, and every single-byte
 * change to the headers and resource tree, must give an empty result or stay within the file's
 * size. Reading from a path is compared with reading from memory, including sparse 300 MB files,
 * and non-regular files are read on a worker thread that must finish within 10 s. Shortcut's
 * capture and programExists run on real files in a TestSandbox, including paths given through the
 * removedrive environment variable.
 */
#include "DriveVariable.h"
#include "PeFixture.h"
#include "PeIconReader.h"
#include "Shortcut.h"
#include "TestSupport.h"

#include <QDir>
#include <QtTest>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps the bytes unchanged and lets Qt's ICO image handler decode them; bytes that do not decode
// give a null QImage.
QImage decodeIco(const std::vector<std::uint8_t>& ico) {
    return QImage::fromData(
        QByteArray(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size())),
        "ICO");
}

// Checks the decoded size and four sample pixels, three corners and one inner point, against the
// colour PeFixture::pixel32 gives for the same position, so a flipped or wrong image fails.
void verifyFixtureIcon(const QImage& image) {
    QCOMPARE(image.size(), QSize(32, 32));
    for (const QPoint& p : {QPoint(0, 0), QPoint(31, 0), QPoint(5, 20), QPoint(31, 31)})
        QCOMPARE(image.pixelColor(p), PeFixture::pixel32(p.x(), p.y()));
}

// The icon group entries start 6 bytes after the group count field.
std::size_t groupEntry(const PeFixture& fixture, int index) {
    // For index 1 this is groupCountField + 16; chosenGroupEntry writes that entry's first two
    // bytes as its width and height.
    return fixture.groupCountField + 2 + 14 * index;
}

// Shared by the data functions whose rows differ only by PeFixture format.
void addFormatColumn() {
    QTest::addColumn<PeFixture::Format>("format");
}

// Row names and formats that each data function loops over, so every case runs once per PE
// flavour.
const struct {
    const char* name;
    PeFixture::Format format;
} Formats[] = {{"32-bit", PeFixture::Pe32}, {"64-bit", PeFixture::Pe32Plus}};

// Runs `read` on its own thread and gives up after 10 s; a reader blocked in a FIFO is then
// let go by a writer.
std::optional<std::vector<std::uint8_t>>
readWithin10s(const std::function<std::vector<std::uint8_t>()>& read, const QString& fifo) {
    // std::launch::async forces a real thread, so a read stuck in open() or read() cannot hold up
    // the test's own thread.
    auto result = std::async(std::launch::async, read);
    // A result ready within 10 s is returned as is; only a stuck read goes on to the FIFO writer.
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return result.get();
    // Opening a FIFO for writing lets a reader blocked in its own open() go on, and O_NONBLOCK
    // keeps this call from blocking in turn.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // Waits for the released read to end, then closes the writer; the result is dropped because a
    // read that needed the writer counts as having waited.
    result.wait();
    ::close(writer);
    return std::nullopt;
}

} // namespace

// Lets PeFixture::Format be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(PeFixture::Format)

class TestShortcutIcon : public QObject {
    Q_OBJECT

private slots:
    void fixtureGivesItsIconAsIcoFile_data();
    void fixtureGivesItsIconAsIcoFile();
    void chosenGroupEntry_data();
    void chosenGroupEntry();
    void damagedFileGivesNothing_data();
    void damagedFileGivesNothing();
    void everyDamagedByteIsSurvived();
    void fileReaderReadsAndRefuses();
    void readerReadsOnlyWhatItNeeds_data();
    void readerReadsOnlyWhatItNeeds();
    void readerTakesOnlyRegularFiles_data();
    void readerTakesOnlyRegularFiles();
    void captureIcon_data();
    void captureIcon();
    void programExists_data();
    void programExists();
};

void TestShortcutIcon::fixtureGivesItsIconAsIcoFile_data() {
    addFormatColumn();
    for (const auto& format : Formats)
        QTest::newRow(format.name) << format.format;
}

void TestShortcutIcon::fixtureGivesItsIconAsIcoFile() {
    QFETCH(PeFixture::Format, format);
    // The fixture is built and read in memory; the returned bytes form an ICO file on their own.
    const std::vector<std::uint8_t> ico = firstIconFromPeImage(PeFixture(format).bytes);
    // More than 22 bytes means the 6-byte ICO header, one 16-byte directory entry and at least one
    // byte of image data.
    QVERIFY(ico.size() > 22);
    const std::vector<std::uint8_t> header(ico.begin(), ico.begin() + 6);
    // ICO header: reserved 0, type 1 for an icon, and one image, each a little-endian 16-bit
    // value.
    QCOMPARE(header, (std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0}));
    // Width byte of the single directory entry: the fixture's chosen image is 32 wide.
    QCOMPARE(ico[6], std::uint8_t(32));
    QCOMPARE(ico[18], std::uint8_t(22)); // image offset
    // Bytes 14 to 17 of the entry hold the image's byte count, little-endian; it must equal
    // everything after the 22-byte header and entry, so exactly one image follows at offset 22.
    const std::uint32_t dataSize = ico[14] | ico[15] << 8 | ico[16] << 16 | ico[17] << 24;
    QCOMPARE(std::size_t(dataSize), ico.size() - 22);
    verifyFixtureIcon(decodeIco(ico));
}

// Each row rewrites the group count and the second entry's size bytes. entryWidthByte is what the
// output's entry must carry, and decodedSize, where valid, is the size the decoded image must
// have.
void TestShortcutIcon::chosenGroupEntry_data() {
    addFormatColumn();
    QTest::addColumn<int>("groupCount");
    QTest::addColumn<int>("secondEntrySide");
    QTest::addColumn<QSize>("decodedSize");
    QTest::addColumn<int>("entryWidthByte");
    for (const auto& format : Formats) {
        // The single-entry row shows that entry 0 is the 16x16 one. So with count 2, a 32 entry
        // wins though it comes second, 48 beats 16 when there is no 32, and a size byte of 0 ranks
        // above 48 because it stands for 256.
        QTest::addRow("%s: 32x32 wins over an earlier 16x16", format.name)
            << format.format << 2 << 32 << QSize(32, 32) << 32;
        QTest::addRow("%s: without 32x32 the largest", format.name)
            << format.format << 2 << 48 << QSize() << 48;
        QTest::addRow("%s: 256x256 (size byte 0) is the largest", format.name)
            << format.format << 2 << 0 << QSize() << 0;
        QTest::addRow("%s: a single 16x16", format.name)
            << format.format << 1 << 32 << QSize(16, 16) << 16;
    }
}

void TestShortcutIcon::chosenGroupEntry() {
    QFETCH(PeFixture::Format, format);
    QFETCH(int, groupCount);
    QFETCH(int, secondEntrySide);
    QFETCH(QSize, decodedSize);
    QFETCH(int, entryWidthByte);
    PeFixture fixture(format);
    // The count is set first; with a count of 1 the reader never sees the rewritten second entry.
    fixture.put16(fixture.groupCountField, groupCount);
    // Width and height get the same side, so the entry stays square.
    fixture.bytes[groupEntry(fixture, 1)] = static_cast<std::uint8_t>(secondEntrySide);
    fixture.bytes[groupEntry(fixture, 1) + 1] = static_cast<std::uint8_t>(secondEntrySide);
    const std::vector<std::uint8_t> ico = firstIconFromPeImage(fixture.bytes);
    QVERIFY(!ico.empty());
    QCOMPARE(int(ico[6]), entryWidthByte);
    // The 48 and 0 rows leave decodedSize invalid and check only which entry was picked, not how
    // its pixels decode.
    if (decodedSize.isValid())
        QCOMPARE(decodeIco(ico).size(), decodedSize);
}

void TestShortcutIcon::damagedFileGivesNothing_data() {
    // Every row is an image the reader must turn into an empty result: truncated copies first,
    // then single-field corruptions.
    QTest::addColumn<std::vector<std::uint8_t>>("image");
    for (const auto& format : Formats) {
        const PeFixture intact(format.format);
        // Lengths run from empty to past the start of the section, so each header and the resource
        // tree in turn is cut short.
        for (std::size_t length : {std::size_t(0), std::size_t(2), std::size_t(0x3E),
                                   std::size_t(0x50), std::size_t(0x200), std::size_t(0x2F0),
                                   std::size_t(PeFixture::SectionFileOffset + 244 + 100)}) {
            const std::vector<std::uint8_t> truncated(intact.bytes.begin(),
                                                      intact.bytes.begin() + length);
            QTest::addRow("%s: truncated at %zu", format.name, length) << truncated;
        }
        // Copies the intact fixture and overwrites one field, 32 bits wide by default or 16 bits
        // when width is 2.
        const auto damaged = [&intact](std::size_t field, std::uint32_t value, int width = 4) {
            PeFixture copy = intact;
            width == 4 ? copy.put32(field, value) : copy.put16(field, value);
            return copy.bytes;
        };
        const auto row = [&format](const char* name, const std::vector<std::uint8_t>& image) {
            QTest::addRow("%s: %s", format.name, name) << image;
        };
        row("no MZ", damaged(0, 0x4D5A, 2));
        // An offset near 4 GiB points far past the image, and 32-bit sums built on it wrap around.
        row("PE header out of range", damaged(intact.peOffsetField, 0xFFFFFFF0u));
        row("section data out of range", damaged(intact.sectionRawPointerField, 0xFFFFFF00u));
        // In a PE resource directory entry a set high bit marks a subdirectory; with offset 0 it
        // points back at the root, so following it blindly would loop.
        row("directory pointing to the root", damaged(intact.groupTypeTargetField, 0x80000000u));
        // The same flag is placed where a language entry leads to data, so it leads to a directory
        // at offset 64 instead.
        row("directory as language leaf", damaged(intact.groupTypeTargetField, 0x80000000u | 64u));
        // An icon size far beyond the file and one that merely runs past the section's end must
        // both give nothing.
        row("huge icon size", damaged(intact.iconDataSizeField, 0x7FFFFFFFu));
        row("icon size past the section", damaged(intact.iconDataSizeField, 0x2000u));
        // 0xFFFF counts claim far more entries than the tree holds; a group count of 0 leaves no
        // icon to choose.
        row("huge root entry count", damaged(intact.rootIdCountField, 0xFFFF, 2));
        row("huge group count", damaged(intact.groupCountField, 0xFFFF, 2));
        row("empty group", damaged(intact.groupCountField, 0, 2));
    }
}

void TestShortcutIcon::damagedFileGivesNothing() {
    QFETCH(std::vector<std::uint8_t>, image);
    // The row passes only if no exception escapes and the vector is empty.
    QVERIFY(firstIconFromPeImage(image).empty());
}

// Sets each byte of headers and resource tree to values that break offsets and counts: the
// reader must neither crash nor return more than the file could hold.
void TestShortcutIcon::everyDamagedByteIsSurvived() {
    for (const auto& format : Formats) {
        const PeFixture intact(format.format);
        for (std::size_t i = 0; i < PeFixture::SectionFileOffset + 244; ++i) {
            for (std::uint8_t value :
                 {std::uint8_t(0x00), std::uint8_t(0x7F), std::uint8_t(0xFF)}) {
                std::vector<std::uint8_t> copy = intact.bytes;
                copy[i] = value;
                // The output is at most 22 bytes of ICO header and entry plus icon data taken from
                // the file, so a size read from a damaged field can never make it larger.
                QVERIFY(firstIconFromPeImage(copy).size() <= copy.size() + 22);
            }
        }
    }
}

// Reading from a path must give the same bytes as reading the fixture in memory; a missing path, a
// directory and an empty file each give an empty vector.
void TestShortcutIcon::fileReaderReadsAndRefuses() {
    TestSandbox sandbox;
    const QString exe = sandbox.writeFile("app/tool.exe", PeFixture().toByteArray());
    QCOMPARE(firstIconFromPeFile(exe.toStdString()), firstIconFromPeImage(PeFixture().bytes));
    QVERIFY(firstIconFromPeFile((sandbox.root() + "/missing.exe").toStdString()).empty());
    QVERIFY(firstIconFromPeFile(sandbox.exeDir().toStdString()).empty());
    const QString empty = sandbox.writeFile("app/empty.exe", QByteArray());
    QVERIFY(firstIconFromPeFile(empty.toStdString()).empty());
}

void TestShortcutIcon::readerReadsOnlyWhatItNeeds_data() {
    QTest::addColumn<qint64>("iconOffset");
    QTest::addColumn<qint64>("fileSize");
    // 300 << 20 is 314,572,800 bytes. This row keeps the section where the fixture has it and pads
    // the file to that size; the next moves the section 280 MiB in.
    QTest::newRow("a program of 300 MB")
        << qint64(PeFixture::SectionFileOffset) << (qint64(300) << 20);
    QTest::newRow("its icon 280 MB into the file") << (qint64(280) << 20) << (qint64(300) << 20);
}

// Sparse files: only the headers, the resource tree and the icon are read, whatever the size.
void TestShortcutIcon::readerReadsOnlyWhatItNeeds() {
    QFETCH(qint64, iconOffset);
    QFETCH(qint64, fileSize);
    TestSandbox sandbox;
    PeFixture fixture;
    // Repointing the section's raw data makes the reader look for the resource tree at iconOffset
    // instead.
    fixture.put32(fixture.sectionRawPointerField, std::uint32_t(iconOffset));
    const QByteArray bytes = fixture.toByteArray();
    const QString path = sandbox.root() + "/big.exe";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Headers go at the start and the section's bytes at iconOffset; the seek past the end and the
    // resize leave holes the filesystem can keep sparse.
    file.write(bytes.left(PeFixture::SectionFileOffset));
    QVERIFY(file.seek(iconOffset));
    file.write(bytes.mid(PeFixture::SectionFileOffset));
    QVERIFY(file.resize(fileSize));
    file.close();

    // The expected icon comes from the unmoved fixture: moving the section must change where the
    // icon is read, not what is read.
    const std::vector<std::uint8_t> expected = firstIconFromPeImage(PeFixture().bytes);
    QCOMPARE(firstIconFromPeFile(path.toStdString()), expected);
    // The platform's own lookup must agree with the PE reader on the same file.
    QCOMPARE(sandbox.platform.firstIconOfExecutable(path.toStdString()), expected);
}

void TestShortcutIcon::readerTakesOnlyRegularFiles_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("a FIFO named x.exe") << "fifo";
    QTest::newRow("a device named x.exe") << "device";
    QTest::newRow("a folder named x.exe") << "folder";
}

// Neither the reader nor the capture of a shortcut's icon waits on what is no regular file.
void TestShortcutIcon::readerTakesOnlyRegularFiles() {
    QFETCH(QString, entry);
    TestSandbox sandbox;
    EnvScope env;
    const QString path = sandbox.root() + "/x.exe";
    // x.exe becomes a FIFO, a symbolic link to /dev/zero or a directory. A reader blocked on the
    // FIFO would hang in open(), and /dev/zero never reaches end of file.
    if (entry == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (entry == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else
        QVERIFY(QDir().mkpath(path));

    // The path is passed along so that a reader stuck on the FIFO can be released after 10 s.
    const auto own = readWithin10s([&] { return firstIconFromPeFile(path.toStdString()); }, path);
    QVERIFY2(own, "the reader waited on it");
    QVERIFY(own->empty());
    const auto captured = readWithin10s(
        [&] {
            Shortcut shortCut;
            shortCut.fileName = path;
            shortCut.captureIcon();
            // Only whether an icon was set matters: size 1 means capture produced a picture, size
            // 0 that it left the icon null.
            return std::vector<std::uint8_t>(shortCut.icon.isNull() ? 0 : 1);
        },
        path);
    QVERIFY2(captured, "capturing the icon waited on it");
    QVERIFY(captured->empty());
}

// Each row names a file under the sandbox, its content, and whether capture must replace the
// earlier picture.
void TestShortcutIcon::captureIcon_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("captured");
    const QByteArray pe = PeFixture().toByteArray();
    QTest::newRow("upper-case .EXE") << "app/TOOL.EXE" << pe << true;
    QTest::newRow("64-bit program")
        << "app/tool64.exe" << PeFixture(PeFixture::Pe32Plus).toByteArray() << true;
    QTest::newRow("through removedrive") << "%removedrive%/app/tool.exe" << pe << true;
    // A .bat holding PE bytes shows that capture goes by extension, not content; the two-byte "MZ"
    // file has no room for any resource.
    QTest::newRow(".bat keeps its picture") << "app/tool.bat" << pe << false;
    QTest::newRow(".exe without icons") << "app/plain.exe" << QByteArray("MZ") << false;
    // Empty content means no file is written, so this .exe is missing.
    QTest::newRow("missing .exe") << "app/missing.exe" << QByteArray() << false;
}

void TestShortcutIcon::captureIcon() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, captured);
    TestSandbox sandbox;
    EnvScope env;
    // Points removedrive at the sandbox root so that "%removedrive%/app/tool.exe" names the same
    // file the row writes.
    qputenv("removedrive", sandbox.root().toLocal8Bit());
    const QString relative = QString(fileName).remove("%removedrive%/");
    if (!content.isEmpty())
        sandbox.writeFile(relative, content);
    Shortcut shortCut;
    // A name starting with '%' is passed unexpanded, so Shortcut itself must resolve the variable;
    // all others become absolute sandbox paths.
    shortCut.fileName = fileName.startsWith('%') ? fileName : sandbox.root() + "/" + relative;
    // An 8x8 green picture set beforehand must survive a capture that finds nothing, unchanged and
    // not cleared.
    QImage before(8, 8, QImage::Format_ARGB32);
    before.fill(Qt::green);
    shortCut.icon = before;
    shortCut.captureIcon();
    if (captured)
        verifyFixtureIcon(shortCut.icon);
    else
        QCOMPARE(shortCut.icon, before);
}

void TestShortcutIcon::programExists_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("exists");
    // "<root>" is replaced with the sandbox root in the test body; only tool.exe is written, so
    // app is a folder and gone.exe does not exist.
    QTest::newRow("a file") << "<root>/app/tool.exe" << true;
    QTest::newRow("through removedrive") << "%removedrive%/app/tool.exe" << true;
    QTest::newRow("a folder") << "<root>/app" << false;
    QTest::newRow("missing") << "<root>/app/gone.exe" << false;
}

void TestShortcutIcon::programExists() {
    QFETCH(QString, fileName);
    QFETCH(bool, exists);
    TestSandbox sandbox;
    EnvScope env;
    qputenv("removedrive", sandbox.root().toLocal8Bit());
    sandbox.writeFile("app/tool.exe");
    Shortcut shortCut;
    shortCut.fileName = QString(fileName).replace("<root>", sandbox.root());
    QCOMPARE(shortCut.programExists(), exists);
}

// Builds main() without a GUI application object; the moc include supplies the meta-object code
// for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestShortcutIcon)
#include "test_shortcut_icon.moc"
