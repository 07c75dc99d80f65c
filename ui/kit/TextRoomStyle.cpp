#include "TextRoomStyle.h"

#include "Pictures.h"

#include <QGuiApplication>
#include <QStyleOptionViewItem>

namespace {

int overhangOf(const QStyleOption* option) {
    return option ? underscoreOverhang(option->fontMetrics) : 0;
}

// Qt takes the clear button from the icon theme when the theme has one, under either name.
bool themeHasClearButton() {
    return !QIcon::themeName().isEmpty() &&
           (QIcon::hasThemeIcon(QStringLiteral("edit-clear-locationbar-rtl")) ||
            QIcon::hasThemeIcon(QStringLiteral("edit-clear")));
}

// The pack's copies of the pictures Qt would read for `standardIcon`, at the sizes Qt gives
// them; none where Qt mirrors them for right-to-left text or takes them from the icon theme.
QStringList packedStylePictures(QStyle::StandardPixmap standardIcon, bool rightToLeft) {
    if (rightToLeft)
        return {};
    switch (standardIcon) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        return {QStringLiteral("style/toolbar-ext-h-8"), QStringLiteral("style/toolbar-ext-h-16"),
                QStringLiteral("style/toolbar-ext-h-32")};
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return {QStringLiteral("style/toolbar-ext-v-5"), QStringLiteral("style/toolbar-ext-v-10"),
                QStringLiteral("style/toolbar-ext-v-20")};
    case QStyle::SP_LineEditClearButton:
        if (themeHasClearButton())
            return {};
        return {QStringLiteral("style/cleartext-16"), QStringLiteral("style/cleartext-32")};
    default:
        return {};
    }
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

QIcon TextRoomStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                  const QWidget* widget) const {
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const QStringList packed = packedStylePictures(standardIcon, rightToLeft);
    if (packed.isEmpty())
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    return pictureIcon(packed);
}
