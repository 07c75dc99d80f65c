#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The most characters of a name, program or parameter text that KELDA takes in, by any way
// (the editors, a drop, a desktop entry, an import), so whatever it holds exports and imports
// back whole.
constexpr int MaxShortCutTextLength = 4096;

// One shortcut as it passes between the store and the windows. fileName is its identity.
class Shortcut {
public:
    QString categoryName;
    QString displayName;
    QString fileName;
    QString parameters;
    QImage icon;

    // The expanded fileName names an existing file (a folder does not count).
    bool programExists() const;
    // Fills icon with the first icon of an ".exe" program; other files keep it as is.
    void captureIcon();
    bool hasNoFileName() const { return fileName.isEmpty(); }
    // Every text within MaxShortCutTextLength.
    bool fitsTextLength() const;
};

// One category: its name (identity) and its picture in categoryPictures.
class Category {
public:
    QString categoryName;
    int pictureIndex = 0;
};

using ShortcutList = QList<Shortcut>;
using CategoryList = QList<Category>;
