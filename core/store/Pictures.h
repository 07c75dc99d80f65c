#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

// The program's pictures, compiled in as ready pixels: "category/<0-44>",
// "filetype/<1-3>", "action32/<0-10>", "action16/<0-10>", "app/<size>", and Qt's own style
// pictures under "style/<Qt's name>".
// Scale 2 gives the same picture at twice the pixels, marked with a device pixel ratio of 2,
// for screens scaled by 2. A name the pack does not hold gives a null picture.
QImage picture(const QString& name, int scale = 1);

// Adds a picture and its twice-as-large twin (which may be null) to `icon`, so the icon
// stays sharp on a screen scaled by 2.
void addPicture(QIcon& icon, const QImage& image, const QImage& image2x);

// One icon holding each named picture at 1x and 2x; names the pack lacks are left out.
QIcon pictureIcon(const QStringList& names);
