#pragma once

#include <QIcon>
#include <QImage>

// An icon made from one of the program's pictures, for the main window and the dialogs alike.
QIcon IconOf(const QImage& image);
