#include "Shortcut.h"

#include "DriveVariable.h"
#include "PathText.h"
#include "Platform.h"

#include <QByteArray>

#include <filesystem>

bool Shortcut::programExists() const {
    // One status query, false for a missing path and for a folder alike; lighter than a
    // QFileInfo, which the list and the tray menu would build for every shortcut.
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::u8path(driveVariable->expandPath(fileName).toStdString()), error);
}

void Shortcut::captureIcon() {
    if (lowerCaseExtension(fileName) != ".exe")
        return;
    const std::string path = driveVariable->expandPath(fileName).toStdString();
    const std::vector<std::uint8_t> ico = platform().firstIconOfExecutable(path);
    const QByteArray bytes(reinterpret_cast<const char*>(ico.data()),
                           static_cast<qsizetype>(ico.size()));
    const QImage found = QImage::fromData(bytes, "ICO");
    if (!found.isNull())
        icon = found;
}

bool Shortcut::fitsTextLength() const {
    for (const QString* text : {&categoryName, &displayName, &fileName, &parameters})
        if (text->size() > MaxShortCutTextLength)
            return false;
    return true;
}
