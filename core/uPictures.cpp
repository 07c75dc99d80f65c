/*
 * Decodes a picture pack held in the ":/pictures.pack" resource into a name-to-image table on
 * first use, then serves images and icons from that table. PictureReader checks a four-byte
 * header, reads a count, and then reads each picture as a length-prefixed name, a width, a height
 * and its pixels. Its bytes() and number() share one read position and clear m_ok on the first
 * short read, which ends the loop and drops the partial picture. Picture() looks a name up, adding
 * an "@Nx" suffix for other scales, and PictureIcon() adds the 1x and 2x image of each name to one
 * icon.
 */
#include "uPictures.h"

#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QtEndian>
#include <cstring>

namespace {

// Reads the pack written at build time by resources/packpictures.cpp.
class PictureReader {
public:
    explicit PictureReader(const QByteArray& pack) : m_pack(pack) {}

    QHash<QString, QImage> readAll() {
        QHash<QString, QImage> pictures;
        // A missing or different header leaves the table empty, so every later lookup returns a
        // null image.
        if (!m_pack.startsWith("KPK1"))
            return pictures;
        m_position = 4;
        const quint32 count = number();
        for (quint32 i = 0; i < count && m_ok; ++i) {
            const QString name = QString::fromUtf8(bytes(number()));
            const int width = static_cast<int>(number());
            const int height = static_cast<int>(number());
            // The product is taken in 64 bits so large sizes cannot overflow an int; a 16 by 16
            // picture takes 1024 bytes.
            const QByteArray pixels = bytes(qint64(width) * height * 4);
            if (m_ok)
                pictures.insert(name, image(width, height, pixels));
        }
        return pictures;
    }

private:
    QByteArray bytes(qint64 size) {
        // A negative size, such as from a width above 2^31 cast to int, fails the same way as
        // running past the end.
        if (size < 0 || m_position + size > m_pack.size()) {
            m_ok = false;
            return {};
        }
        const QByteArray part = m_pack.mid(m_position, size);
        m_position += size;
        return part;
    }

    quint32 number() {
        const QByteArray raw = bytes(4);
        return m_ok ? qFromLittleEndian<quint32>(raw.constData()) : 0;
    }

    static QImage image(int width, int height, const QByteArray& pixels) {
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        const char* source = pixels.constData();
        const qsizetype rowBytes = qsizetype(width) * 4;
        for (int y = 0; y < height; ++y, source += rowBytes) {
            // On little-endian hosts the stored bytes already match QImage's in-memory 32-bit
            // pixels, so each row is one copy; other hosts convert pixel by pixel.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                std::memcpy(picture.scanLine(y), source, rowBytes);
            } else {
                auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
                for (int x = 0; x < width; ++x)
                    row[x] = qFromLittleEndian<quint32>(source + 4 * x);
            }
        }
        return picture;
    }

    const QByteArray& m_pack;
    qint64 m_position = 0;
    bool m_ok = true;
};

const QHash<QString, QImage>& pictures() {
    // The function-local static is built once, on the first call, and the language guarantees
    // thread-safe initialisation.
    static const QHash<QString, QImage> all = [] {
        QFile pack(QStringLiteral(":/pictures.pack"));
        if (!pack.open(QIODevice::ReadOnly))
            return QHash<QString, QImage>();
        const QByteArray bytes = pack.readAll();
        return PictureReader(bytes).readAll();
    }();
    return all;
}

} // namespace

QImage Picture(const QString& name, int scale) {
    if (scale == 1)
        return pictures().value(name);
    // For example, Picture("x", 2) looks up "x@2x" and marks it with ratio 2 so it paints at the
    // same logical size; an unknown name gives a null image.
    QImage picture = pictures().value(name + QStringLiteral("@%1x").arg(scale));
    picture.setDevicePixelRatio(scale);
    return picture;
}

void AddPicture(QIcon& icon, const QImage& image, const QImage& image2x) {
    // Null images are skipped, so the icon holds only the sizes that exist.
    for (const QImage& picture : {image, image2x}) {
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
}

QIcon PictureIcon(const QStringList& names) {
    QIcon icon;
    for (const QString& name : names)
        AddPicture(icon, Picture(name), Picture(name, 2));
    return icon;
}
