// The pictures at 1x and at 2x: every picture has a twin of twice the pixels, drawn anew from
// the theme's scalable source rather than enlarged (which would look soft on a screen scaled
// by 2), and the icons made of them carry both sizes.
#include "Pictures.h"
#include "ShortcutStore.h"
#include "TestSupport.h"

#include <QPainter>
#include <QtTest>

namespace {

// Mean difference per colour channel (0-255) of two pictures of one size, laid on white.
double meanDifference(const QImage& a, const QImage& b) {
    const auto onWhite = [](QImage image) {
        image.setDevicePixelRatio(1);
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        return flat;
    };
    const QImage flatA = onWhite(a), flatB = onWhite(b);
    double sum = 0;
    for (int y = 0; y < flatA.height(); ++y) {
        for (int x = 0; x < flatA.width(); ++x) {
            const QRgb p = flatA.pixel(x, y), q = flatB.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * flatA.width() * flatA.height());
}

QImage resized(const QImage& image, const QSize& size) {
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void everyPictureHasASharpTwin_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        for (int i = 0; i < 45; ++i)
            QTest::addRow("category/%d", i) << QString("category/%1").arg(i) << 32;
        for (int i = 0; i <= 3; ++i)
            QTest::addRow("filetype/%d", i) << QString("filetype/%1").arg(i) << 32;
        for (int i = 0; i <= 10; ++i) {
            QTest::addRow("action32/%d", i) << QString("action32/%1").arg(i) << 32;
            QTest::addRow("action16/%d", i) << QString("action16/%1").arg(i) << 16;
        }
        for (int size : {16, 22, 24, 32})
            QTest::addRow("app/%d", size) << QString("app/%1").arg(size) << size;
    }
    void everyPictureHasASharpTwin() {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QImage image = ::picture(name);
        const QImage twin = ::picture(name, 2);
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.devicePixelRatio(), 1.0);
        QCOMPARE(twin.size(), QSize(2 * size, 2 * size));
        QCOMPARE(twin.devicePixelRatio(), 2.0);
        // Both come from the pack as they are: asking again copies no pixels.
        QCOMPARE(::picture(name).constBits(), image.constBits());
        QCOMPARE(::picture(name, 2).constBits(), twin.constBits());
        // An enlarged 1x picture differs from its twin by well under one step per channel.
        const double difference = meanDifference(resized(image, twin.size()), twin);
        QVERIFY2(difference > 3, qPrintable(QString::number(difference)));
    }

    void imageListIconsCarryBothSizes() {
        TestSandbox sandbox;
        const ShortcutStore store;
        for (const PictureList* list : {&store.categoryPictures, &store.fileTypePictures}) {
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->icon(i).availableSizes(), QList<QSize>({{32, 32}, {64, 64}}));
        }
        const QPixmap sharp = store.categoryPictures.icon(7).pixmap(QSize(32, 32), 2.0);
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 ::picture("category/7", 2));
    }

    void pictureIconCarriesEverySizeOfItsNames() {
        const QIcon icon = pictureIcon({"action32/3", "action16/3", "no/such"});
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
        QCOMPARE(sizes, QList<QSize>({{16, 16}, {32, 32}, {32, 32}, {64, 64}}));
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
