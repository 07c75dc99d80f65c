// The pictures at 1x and at 2x: every picture has a twin of twice the pixels, drawn anew from
// the theme's scalable source rather than enlarged (which would look soft on a screen scaled
// by 2), and the icons made of them carry both sizes.
#include "Pictures.h"
#include "ShortcutStore.h"
#include "TestSupport.h"
#include "TextRoomStyle.h"

#include <QColorSpace>
#include <QPainter>
#include <QStyleOption>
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

// One of Qt's style pictures, read from its PNG. The pack keeps the pixels, not the PNG's colour
// profile, which drawing does not use.
QImage qtStylePicture(const QString& name) {
    QImage image = QImage(":/qt-project.org/styles/commonstyle/images/" + name + ".png")
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setColorSpace(QColorSpace());
    return image;
}

// An icon theme of one picture, a red square named `pictureName`.
void writeIconTheme(const QString& root, const QString& pictureName) {
    const QString folder = root + "/kelda-test-theme/16x16/actions";
    QVERIFY(QDir().mkpath(folder));
    QFile index(root + "/kelda-test-theme/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=kelda-test-theme\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Fixed\n");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder + '/' + pictureName + ".png"));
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

    // The style hands out the pack's copies of Qt's own pictures (its pixels, not a reading of
    // Qt's PNG), and they are Qt's pictures pixel for pixel.
    void styleTakesQtsPicturesFromThePack_data() {
        QTest::addColumn<int>("standardIcon");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("toolbar extension, horizontal")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton)
            << QStringList{"toolbar-ext-h-8", "toolbar-ext-h-16", "toolbar-ext-h-32"};
        QTest::addRow("toolbar extension, vertical")
            << int(QStyle::SP_ToolBarVerticalExtensionButton)
            << QStringList{"toolbar-ext-v-5", "toolbar-ext-v-10", "toolbar-ext-v-20"};
        QTest::addRow("clear button")
            << int(QStyle::SP_LineEditClearButton) << QStringList{"cleartext-16", "cleartext-32"};
    }
    void styleTakesQtsPicturesFromThePack() {
        QFETCH(int, standardIcon);
        QFETCH(QStringList, names);
        const TextRoomStyle style(QStringLiteral("Fusion"));
        const QIcon icon =
            style.standardIcon(QStyle::StandardPixmap(standardIcon), nullptr, nullptr);
        for (const QString& name : names) {
            const QImage packed = ::picture("style/" + name);
            QCOMPARE(packed, qtStylePicture(name));
            const QImage shown = icon.pixmap(packed.size()).toImage();
            QCOMPARE(shown.constBits(), packed.constBits());
        }
        if (standardIcon == QStyle::SP_LineEditClearButton) {
            QImage twice = qtStylePicture("cleartext-32");
            twice.setDevicePixelRatio(2);
            QCOMPARE(::picture("style/cleartext-16", 2), twice);
            QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).devicePixelRatio(), 2.0);
        }
    }

    // Right to left, Qt mirrors the horizontal arrow: its own picture, not the pack's.
    void rightToLeftArrowIsQts() {
        const TextRoomStyle style(QStringLiteral("Fusion"));
        QStyleOption option;
        option.direction = Qt::RightToLeft;
        const QImage shown =
            style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option, nullptr)
                .pixmap(QSize(16, 10))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, qtStylePicture("toolbar-ext-h-rtl-16"));
    }

    // An icon theme's clear button, under either name Qt looks for, is shown as Qt would;
    // a theme without one leaves the pack's.
    void clearButtonFollowsTheIconTheme_data() {
        QTest::addColumn<QString>("pictureName");
        QTest::addColumn<bool>("fromTheTheme");
        QTest::addRow("edit-clear") << "edit-clear" << true;
        QTest::addRow("edit-clear-locationbar-rtl") << "edit-clear-locationbar-rtl" << true;
        QTest::addRow("no clear button") << "edit-copy" << false;
    }
    void clearButtonFollowsTheIconTheme() {
        QFETCH(QString, pictureName);
        QFETCH(bool, fromTheTheme);
        const QTemporaryDir themes;
        writeIconTheme(themes.path(), pictureName);
        const QStringList searchPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("kelda-test-theme"));
        const TextRoomStyle style(QStringLiteral("Fusion"));
        const QImage shown = style.standardIcon(QStyle::SP_LineEditClearButton, nullptr, nullptr)
                                 .pixmap(QSize(16, 16))
                                 .toImage();
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths(searchPaths);
        QCOMPARE(shown.pixelColor(8, 8) == QColor(Qt::red), fromTheTheme);
        QCOMPARE(shown.constBits() == ::picture("style/cleartext-16").constBits(), !fromTheTheme);
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
