#include "TextRoomStyle.h"

#include <QStyleOptionViewItem>

namespace {

int overhangOf(const QStyleOption* option) {
    return option ? underscoreOverhang(option->fontMetrics) : 0;
}

} // namespace

int underscoreOverhang(const QFontMetrics& metrics) {
    return qMax(0, metrics.underlinePos() + metrics.lineWidth() - metrics.descent());
}

// A caption under its icon gets a rectangle exactly as tall as its lines; a caption beside
// its icon is centred in its row, which sizeFromContents makes taller.
QRect TextRoomStyle::subElementRect(SubElement element, const QStyleOption* option,
                                    const QWidget* widget) const {
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element == SE_ItemViewItemText && item &&
        item->decorationPosition == QStyleOptionViewItem::Top)
        rect.adjust(0, 0, 0, overhangOf(option));
    return rect;
}

QSize TextRoomStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    QSize contents = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ItemViewItem)
        contents.rheight() += overhangOf(option);
    return contents;
}
