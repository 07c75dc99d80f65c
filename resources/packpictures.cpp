// Build tool: decodes the program's PNG pictures once, at build time, into one pack of
// ready pixels, so the program's start does not inflate and filter them one by one.
// Usage: kelda_pack_pictures OUTPUT BASE NAME...   (reads BASE/NAME.png for each NAME)
// The pictures drawn in code are drawn here too, at both sizes ("filetype/0", "filetype/0@2x").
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

bool writePicture(QFile& out, const QString& base, const QString& name) {
    const QImage image =
        QImage(base + '/' + name + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s/%s.png\n", qPrintable(base), qPrintable(name));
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
    writeNumber(out, argc - 3 + std::size(DrawnPictures));
    for (int i = 3; i < argc; ++i)
        if (!writePicture(out, base, QString::fromLocal8Bit(argv[i])))
            return 1;
    for (const DrawnPicture& drawn : DrawnPictures)
        writeImage(out, QString::fromLatin1(drawn.name), missingProgramPicture(drawn.scale));
    return out.flush() ? 0 : 1;
}
