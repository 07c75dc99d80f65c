#include "Pictures.h"

#include <QHash>
#include <QPixmap>
#include <QResource>
#include <QtEndian>

namespace {

// Reads the pack written at build time by resources/packpictures.cpp. Where the pack's bytes
// are 4-byte aligned and the machine is little-endian, as is usual, the pictures share the
// pack's pixels instead of copying them: no picture is copied until it is drawn.
class PictureReader {
public:
    explicit PictureReader(const QByteArray& pack) : m_pack(pack) {}

    QHash<QString, QImage> readAll() {
        QHash<QString, QImage> pictures;
        if (!m_pack.startsWith("KPK2"))
            return pictures;
        m_position = 4;
        const quint32 count = number();
        for (quint32 i = 0; i < count && m_ok; ++i) {
            const qint64 nameSize = number();
            const char* nameBytes = bytes(nameSize);
            bytes((4 - nameSize % 4) % 4);
            const int width = static_cast<int>(number());
            const int height = static_cast<int>(number());
            const char* pixels = bytes(qint64(width) * height * 4);
            if (!m_ok)
                break;
            const QString name = QString::fromUtf8(nameBytes, nameSize);
            QImage picture = image(width, height, pixels);
            // Set while the picture is not shared yet: later, the ratio would copy its pixels.
            picture.setDevicePixelRatio(scaleOf(name));
            pictures.insert(name, picture);
        }
        return pictures;
    }

private:
    // The next `size` bytes of the pack; null, and the reading stops, past its end.
    const char* bytes(qint64 size) {
        if (!m_ok || size < 0 || m_position + size > m_pack.size()) {
            m_ok = false;
            return nullptr;
        }
        const char* part = m_pack.constData() + m_position;
        m_position += size;
        return part;
    }

    // A twin drawn at twice the size is named "<name>@2x".
    static int scaleOf(const QString& name) {
        const qsizetype at = name.lastIndexOf(QLatin1Char('@'));
        if (at < 0 || !name.endsWith(QLatin1Char('x')))
            return 1;
        const int scale = QStringView(name).sliced(at + 1).chopped(1).toInt();
        return scale > 0 ? scale : 1;
    }

    quint32 number() {
        const char* raw = bytes(4);
        return raw ? qFromLittleEndian<quint32>(raw) : 0;
    }

    static QImage image(int width, int height, const char* pixels) {
        const qsizetype rowBytes = qsizetype(width) * 4;
        const bool aligned = reinterpret_cast<quintptr>(pixels) % 4 == 0;
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && aligned)
            return QImage(reinterpret_cast<const uchar*>(pixels), width, height, rowBytes,
                          QImage::Format_ARGB32_Premultiplied);
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = qFromLittleEndian<quint32>(pixels + y * rowBytes + 4 * x);
        }
        return picture;
    }

    const QByteArray& m_pack;
    qint64 m_position = 0;
    bool m_ok = true;
};

// The pack stays in memory for the whole run: the pictures may share its bytes.
struct PicturePack {
    QByteArray bytes;
    QHash<QString, QImage> pictures;
};

const QHash<QString, QImage>& pictures() {
    static const PicturePack pack = [] {
        PicturePack loaded;
        // Compiled in uncompressed, so this refers to the program's own bytes without a copy.
        loaded.bytes = QResource(QStringLiteral(":/pictures.pack")).uncompressedData();
        loaded.pictures = PictureReader(loaded.bytes).readAll();
        return loaded;
    }();
    return pack.pictures;
}

} // namespace

QImage picture(const QString& name, int scale) {
    if (scale == 1)
        return pictures().value(name);
    return pictures().value(name + QStringLiteral("@%1x").arg(scale));
}

void addPicture(QIcon& icon, const QImage& image, const QImage& image2x) {
    for (const QImage& picture : {image, image2x}) {
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
}

QIcon pictureIcon(const QStringList& names) {
    QIcon icon;
    for (const QString& name : names)
        addPicture(icon, picture(name), picture(name, 2));
    return icon;
}
