/*
 * Turns a picture into an icon by way of a pixmap.
 */
#include "uIcons.h"

#include <QPixmap>

QIcon IconOf(const QImage& image) {
    return QIcon(QPixmap::fromImage(image));
}
