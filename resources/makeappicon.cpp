// Build tool: writes the application icon for the Windows resource script (kelda.rc) as an .ico
// file with every size of the application picture, largest first.
// Usage: kelda_make_app_icon OUTPUT.ico PICTURE.png...
#include "IcoWriter.h"

#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {

icowriter::Picture pictureOf(const QImage& image) {
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    icowriter::Picture picture{straight.width(), straight.height(), {}};
    for (int y = 0; y < straight.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        picture.argb.insert(picture.argb.end(), row, row + straight.width());
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico PICTURE.png...\n", argv[0]);
        return 2;
    }
    std::vector<icowriter::Picture> pictures;
    for (int i = 2; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        pictures.push_back(pictureOf(image));
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.width > b.width; });
    return icowriter::writeFile(argv[1], pictures) ? 0 : 1;
}
