#include "uShortCut.h"

#include "Platform.h"
#include "uCommon.h"
#include "uEnvironment.h"

#include <QByteArray>

#include <filesystem>

bool TQShortCut::ProgramExists() const {
    // One status query, false for a missing path and for a folder alike; lighter than a
    // QFileInfo, which the list and the tray menu would build for every shortcut.
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::u8path(Env->ExpandPath(FileName).toStdString()), error);
}

void TQShortCut::CaptureIcon() {
    if (LowerCaseExtension(FileName) != ".exe")
        return;
    const std::string path = Env->ExpandPath(FileName).toStdString();
    const std::vector<std::uint8_t> ico = platform().firstIconOfExecutable(path);
    const QByteArray bytes(reinterpret_cast<const char*>(ico.data()),
                           static_cast<qsizetype>(ico.size()));
    const QImage icon = QImage::fromData(bytes, "ICO");
    if (!icon.isNull())
        IconBitmap = icon;
}

bool TQShortCut::FitsTextLength() const {
    for (const QString* text : {&GroupName, &DisplayName, &FileName, &Parameters})
        if (text->size() > MaxShortCutTextLength)
            return false;
    return true;
}
