#pragma once

#include <QByteArray>
#include <QImage>

// The largest side a stored picture (FICON) is kept at in memory; a captured program icon is at
// most this big.
constexpr int MaxStoredPictureSide = 256;

// A picture as it is stored: a BMP file image; an empty picture is an empty blob, not NULL.
QByteArray bmpFromPicture(const QImage& image);

// A stored BMP file image as a picture. One larger than 256 x 256 pixels is scaled down to fit
// while it is read, straight from the blob, and never decoded at full size; one in a form that
// cannot be read that way (4-bit, compressed) gives an empty picture, as does a blob that is no
// BMP file image.
QImage pictureFromBmp(const QByteArray& bytes);
