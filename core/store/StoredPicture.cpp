#include "StoredPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <climits>
#include <optional>

namespace {

constexpr quint32 BiRgb = 0;
constexpr quint32 BiBitFields = 3;
constexpr quint32 BiAlphaBitFields = 6;
constexpr qsizetype FileHeaderSize = 14;

// The fields of a BMP file image that locate and describe its pixel rows.
struct BmpLayout {
    qint64 pixelOffset = 0;
    qint64 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: rows top first
    quint32 bitCount = 0;
    quint32 compression = 0;
    quint32 colourCount = 0;
    quint32 masks[4] = {}; // red, green, blue, alpha
};

quint32 readU32(const QByteArray& bytes, qsizetype offset) {
    return offset + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + offset) : 0;
}

quint16 readU16(const QByteArray& bytes, qsizetype offset) {
    return offset + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + offset) : 0;
}

// Only the Windows information headers (40 bytes and more) are read here; others fall back
// to Qt's reader, which gets them only when they are small.
std::optional<BmpLayout> layoutOf(const QByteArray& bytes) {
    if (!bytes.startsWith("BM") || bytes.size() < FileHeaderSize + 40)
        return std::nullopt;
    BmpLayout layout;
    layout.pixelOffset = readU32(bytes, 10);
    layout.infoSize = readU32(bytes, 14);
    if (layout.infoSize < 40)
        return std::nullopt;
    layout.width = qint32(readU32(bytes, 18));
    layout.height = qint32(readU32(bytes, 22));
    layout.bitCount = readU16(bytes, 28);
    layout.compression = readU32(bytes, 30);
    layout.colourCount = readU32(bytes, 46);
    // Bit-field masks follow a 40-byte header, or are part of a longer one.
    const qsizetype masks = FileHeaderSize + 40;
    for (int i = 0; i < 4; ++i)
        layout.masks[i] = readU32(bytes, masks + 4 * i);
    if (layout.infoSize == 40 && layout.compression == BiBitFields)
        layout.masks[3] = 0;
    return layout;
}

// How the rows of a BMP image read as a QImage of the same bytes, when they can.
std::optional<QImage::Format> viewFormat(const BmpLayout& layout) {
    const quint32* m = layout.masks;
    const bool fields = layout.compression == BiBitFields || layout.compression == BiAlphaBitFields;
    if (layout.compression == BiRgb) {
        switch (layout.bitCount) {
        case 1:
            return QImage::Format_Mono;
        case 8:
            return QImage::Format_Indexed8;
        case 16:
            return QImage::Format_RGB555;
        case 24:
            return QImage::Format_BGR888;
        case 32:
            return QImage::Format_RGB32;
        }
    } else if (fields && layout.bitCount == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 &&
               m[2] == 0xFF) {
        return m[3] == 0xFF000000u ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    } else if (fields && layout.bitCount == 16 && m[0] == 0xF800 && m[1] == 0x7E0 && m[2] == 0x1F) {
        return QImage::Format_RGB16;
    } else if (fields && layout.bitCount == 16 && m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F) {
        return QImage::Format_RGB555;
    }
    return std::nullopt;
}

// The palette of an indexed image: blue, green, red and a spare byte per colour.
QList<QRgb> paletteOf(const QByteArray& bytes, const BmpLayout& layout) {
    const qsizetype first = FileHeaderSize + layout.infoSize;
    const quint32 count = layout.colourCount ? layout.colourCount : 1u << layout.bitCount;
    QList<QRgb> palette;
    for (quint32 i = 0; i < count && i < 256u && first + 4 * (i + 1) <= layout.pixelOffset; ++i) {
        const uchar* quad = reinterpret_cast<const uchar*>(bytes.constData()) + first + 4 * i;
        palette.append(qRgb(quad[2], quad[1], quad[0]));
    }
    // Every index a row may hold needs a colour: a short palette would be read past its end.
    while (palette.size() < (qsizetype(1) << layout.bitCount))
        palette.append(qRgb(0, 0, 0));
    return palette;
}

// A picture larger than a stored picture may be: its rows are scaled down where they lie in
// the blob, a view of them sampled to twice the target size, and only that small copy is
// smoothed to the target.
QImage scaledFromRows(const QByteArray& bytes, const BmpLayout& layout) {
    const std::optional<QImage::Format> format = viewFormat(layout);
    const qint64 width = layout.width;
    const qint64 height = qAbs(layout.height);
    const qint64 rowBytes = (width * layout.bitCount + 31) / 32 * 4;
    if (!format || width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX ||
        layout.pixelOffset < FileHeaderSize + layout.infoSize ||
        layout.pixelOffset > bytes.size() ||
        height > (bytes.size() - layout.pixelOffset) / rowBytes)
        return {};
    const QImage rows(reinterpret_cast<const uchar*>(bytes.constData()) + layout.pixelOffset,
                      int(width), int(height), rowBytes, *format);
    const QSize target =
        QSize(int(width), int(height))
            .scaled(MaxStoredPictureSide, MaxStoredPictureSide, Qt::KeepAspectRatio)
            .expandedTo(QSize(1, 1));
    const QSize sampled = (target * 2).boundedTo(rows.size());
    QImage picture = rows.scaled(sampled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (*format == QImage::Format_Indexed8 || *format == QImage::Format_Mono)
        picture.setColorTable(paletteOf(bytes, layout));
    if (layout.height > 0)
        picture.mirror(false, true);
    return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QByteArray bmpFromPicture(const QImage& image) {
    QByteArray bytes("");
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QImage pictureFromBmp(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    // The usual case, a Windows BMP of an icon's size: its header says so, Qt reads it once.
    const std::optional<BmpLayout> layout = layoutOf(bytes);
    if (layout && qAbs(layout->width) <= MaxStoredPictureSide &&
        qAbs(layout->height) <= MaxStoredPictureSide)
        return QImage::fromData(bytes, "BMP");
    if (layout)
        return scaledFromRows(bytes, *layout);
    // Other headers: Qt's reader tells the size before it decodes anything.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= MaxStoredPictureSide &&
        size.height() <= MaxStoredPictureSide)
        return reader.read();
    return {};
}
