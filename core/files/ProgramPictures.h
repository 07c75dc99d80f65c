#pragma once

#include "Shortcut.h"

#include <QImage>
#include <QString>

// A named icon as a 32x32 picture: a picture file by its full path, else the desktop icon
// theme's icon of that name. Null when neither gives one, or without a GUI.
QImage namedIconPicture(const QString& icon);

// Where programs need no extension: the picture of a program (a file with an execute
// permission) whose extension names no file type of its own. The icon kept with the shortcut
// (taken from the ".desktop" file it was added from) comes first, then the icon theme's icon
// for the program's file name. Null for documents, on other systems and when neither exists;
// the caller then shows the "other file" picture.
QImage ownPictureOfProgram(const Shortcut& record);
