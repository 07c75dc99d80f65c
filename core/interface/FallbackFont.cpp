/*
 * Registers every .ttf, .ttc and .otf file in the folder, but only when no simplified Chinese font
 * family exists.
 */
#include "FallbackFont.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

bool addFallbackChineseFont(const QString& fontFolder) {
    if (!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        return false;
    bool added = false;
    const QStringList fontFiles = {"*.ttf", "*.ttc", "*.otf"};
    for (const QFileInfo& file : QDir(fontFolder).entryInfoList(fontFiles, QDir::Files))
        added = QFontDatabase::addApplicationFont(file.filePath()) >= 0 || added;
    return added;
}
