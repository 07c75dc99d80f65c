// Writes the generated seed inputs of the fuzz targets: small PE files made by the test
// fixture, a few BMP images and list files to import. Run: make_seeds <tests/fuzz folder>.
#include "../testsupport/PeFixture.h"
#include "../testsupport/ShortcutRecord.h"
#include "ListExchange.h"
#include "StoredPicture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

namespace {

// Returns false on a failed open or a short write, so main's chain stops and it exits with 1; an
// existing seed is truncated and rewritten.
bool writeSeed(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One opaque color over the whole square, so the seed pictures differ only in side and pixel
// format.
QImage solid(int side, QImage::Format format) {
    QImage image(side, side, format);
    image.fill(QColor(0x20, 0x80, 0xc0, 0xff));
    return image;
}

// Chinese names, icons, %removedrive% paths, a quote in a name, a shortcut of a deleted
// category.
ListExport sampleList() {
    ListExport list;
    // The two categories carry different picture numbers; the third shortcut names a category that
    // is not in the list.
    list.categories = {{"工具", 7}, {"Tom's", 44}};
    list.shortcuts = {shortCutRecord("工具", "解压", "%removedrive%\\Apps\\7z\\7zFM.exe",
                                     "-a \"x y\"", solid(32, QImage::Format_ARGB32)),
                      shortCutRecord("Tom's", "脚本", "E:\\脚本\\run.bat", "", QImage()),
                      shortCutRecord("已删除", "孤儿", "%removedrive%\\old.com", "",
                                     solid(16, QImage::Format_RGB32))};
    return list;
}

// Categories and programs that are already stored or listed twice ("f.bat" is stored).
ListExport repeatingList() {
    ListExport list;
    list.categories = {{"g", 1}, {"新", 2}, {"新", 3}};
    list.shortcuts = {shortCutRecord("g", "again", "f.bat", "", QImage()),
                      shortCutRecord("新", "one", "a.exe", "", QImage()),
                      shortCutRecord("新", "twice", "a.exe", "", QImage())};
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <tests/fuzz folder>\n");
        return 2;
    }
    // fromLocal8Bit so a folder name with non-ASCII characters maps to the right path.
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Only fuzz_import is created here; the fuzz_pe_icon and fuzz_ficon folders must already
    // exist, or their writes fail and the program exits with 1.
    QDir().mkpath(root + "/fuzz_import");
    PeFixture single;
    // The fixture with groupCountField set to 1 becomes the one-entry seed; an unmodified fixture
    // is the two-entry seed.
    single.put16(single.groupCountField, 1);
    const QByteArray intact = PeFixture().toByteArray();
    const QByteArray bmp32 = bmpFromPicture(solid(32, QImage::Format_RGB32));
    const QByteArray list = listToJson(sampleList());
    // The && chain stops at the first failed write, skipping the rest. The cut seeds keep fixed
    // prefixes: 0x200 bytes of the PE, 54 bytes of the BMP, half the list. The version and picture
    // seeds depend on listToJson writing those exact key texts; if it does not, replace leaves the
    // list unchanged.
    const bool written =
        writeSeed(root + "/fuzz_pe_icon/two_entries.exe", intact) &&
        writeSeed(root + "/fuzz_pe_icon/one_16x16_entry.exe", single.toByteArray()) &&
        writeSeed(root + "/fuzz_pe_icon/headers_only.exe", intact.left(0x200)) &&
        writeSeed(root + "/fuzz_ficon/rgb32.bmp", bmp32) &&
        writeSeed(root + "/fuzz_ficon/argb_2x2.bmp",
                  bmpFromPicture(solid(2, QImage::Format_ARGB32))) &&
        writeSeed(root + "/fuzz_ficon/mono_8x8.bmp",
                  bmpFromPicture(solid(8, QImage::Format_Mono))) &&
        writeSeed(root + "/fuzz_ficon/header_only.bmp", bmp32.left(54)) &&
        writeSeed(root + "/fuzz_import/list.json", list) &&
        writeSeed(root + "/fuzz_import/repeating.json", listToJson(repeatingList())) &&
        writeSeed(root + "/fuzz_import/truncated.json", list.left(list.size() / 2)) &&
        writeSeed(root + "/fuzz_import/newer_version.json",
                  QByteArray(list).replace("\"version\": 1", "\"version\": 2")) &&
        writeSeed(root + "/fuzz_import/wrong_types.json",
                  QByteArray(list).replace("\"picture\": 7", "\"picture\": \"7\""));
    return written ? 0 : 1;
}
