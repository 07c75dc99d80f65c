#pragma once

#include <QFontMetrics>
#include <QProxyStyle>

// How many pixels an underscore reaches below the font's descent. The fonts that stand in for
// 宋体 at 12 pixels draw it there, where a widget sized to the font's height cuts it off.
int underscoreOverhang(const QFontMetrics& metrics);

// The program's style: the base style, with item views' rows and captions given the room their
// underscores need, so names such as run_me.exe show whole in the lists and the file dialog.
// Qt's own pictures for the extension arrows and the clear button come from the program's
// picture pack: read from Qt's PNG resources, the first of them would load every image format
// plug-in during the start.
class TextRoomStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};
