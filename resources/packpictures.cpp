// Build tool: decodes the program's PNG pictures once, at build time, into one pack of
// ready pixels, so the program's start does not inflate and filter them one by one.
// Usage: kelda_pack_pictures OUTPUT BASE NAME...   (reads BASE/NAME.png for each NAME)
// The pictures drawn in code are drawn here too, at both sizes ("filetype/0", "filetype/0@2x"),
// and Qt's own style pictures are copied from Qt Widgets' resources ("style/...").
// Pack: "KPK2", count, then per picture: name length, name (UTF-8, padded with zeros to a
// multiple of 4 bytes, so that every picture's pixels stay 4-byte aligned), width, height and
// width * height pixels of premultiplied ARGB32, all numbers 32-bit little-endian.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <iterator>

namespace {

void writeNumber(QFile& out, quint32 value) {
    const quint32 little = qToLittleEndian(value);
    out.write(reinterpret_cast<const char*>(&little), sizeof little);
}

constexpr int PictureSize = 32;

// A red round sign with a white question mark: the picture of a missing program.
QImage missingProgramPicture(int scale) {
    QImage image(PictureSize * scale, PictureSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xa4, 0x00, 0x00), 1.5));
    painter.setBrush(QColor(0xef, 0x29, 0x29));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QPainterPath hook;
    hook.moveTo(11.5, 12.5);
    hook.arcTo(QRectF(11.5, 7, 9, 9), 180, -270);
    hook.lineTo(16, 19);
    painter.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16, 24), 2.1, 2.1);
    return image;
}

void writeImage(QFile& out, const QString& name, const QImage& image) {
    const QByteArray utf8 = name.toUtf8();
    writeNumber(out, utf8.size());
    out.write(utf8);
    out.write(QByteArray((4 - utf8.size() % 4) % 4, '\0'));
    writeNumber(out, image.width());
    writeNumber(out, image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            writeNumber(out, row[x]);
    }
}

// Packs BASE/FILE.png under `name`.
bool writePicture(QFile& out, const QString& base, const QString& file, const QString& name) {
    const QImage image =
        QImage(base + '/' + file + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s/%s.png\n", qPrintable(base), qPrintable(file));
        return false;
    }
    writeImage(out, name, image);
    return true;
}

// The missing program's picture, drawn here at both sizes under the name of its place.
struct DrawnPicture {
    const char* name;
    int scale;
};
constexpr DrawnPicture DrawnPictures[] = {{"filetype/0", 1}, {"filetype/0@2x", 2}};

// The small pictures Qt's styles read from PNG resources for the widgets of the main window:
// the toolbar's and the menu bar's extension arrows and the find box's clear button, at the
// sizes Qt gives them. The first PNG Qt reads loads every image format plug-in, so the program
// takes them from the pack instead (TextRoomStyle).
struct QtStylePicture {
    const char* name;
    const char* resource;
};
constexpr QtStylePicture QtStylePictures[] = {
    {"style/toolbar-ext-h-8", "toolbar-ext-h-8"},   {"style/toolbar-ext-h-16", "toolbar-ext-h-16"},
    {"style/toolbar-ext-h-32", "toolbar-ext-h-32"}, {"style/toolbar-ext-v-5", "toolbar-ext-v-5"},
    {"style/toolbar-ext-v-10", "toolbar-ext-v-10"}, {"style/toolbar-ext-v-20", "toolbar-ext-v-20"},
    {"style/cleartext-16", "cleartext-16"},         {"style/cleartext-16@2x", "cleartext-32"},
    {"style/cleartext-32", "cleartext-32"},
};

bool writeQtStylePicture(QFile& out, const QtStylePicture& picture) {
    return writePicture(out, QStringLiteral(":/qt-project.org/styles/commonstyle/images"),
                        QString::fromLatin1(picture.resource), QString::fromLatin1(picture.name));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT BASE NAME...\n", argv[0]);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const QString base = QString::fromLocal8Bit(argv[2]);
    out.write("KPK2");
    writeNumber(out, argc - 3 + std::size(DrawnPictures) + std::size(QtStylePictures));
    for (int i = 3; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (!writePicture(out, base, name, name))
            return 1;
    }
    for (const DrawnPicture& drawn : DrawnPictures)
        writeImage(out, QString::fromLatin1(drawn.name), missingProgramPicture(drawn.scale));
    for (const QtStylePicture& picture : QtStylePictures)
        if (!writeQtStylePicture(out, picture))
            return 1;
    return out.flush() ? 0 : 1;
}
