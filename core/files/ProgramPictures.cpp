/*
 * Gives program shortcuts their 32x32 pictures. namedIconPicture reads an absolute path as a
 * picture file of at most 16 MiB and any other name from the icon theme. ownPictureOfProgram
 * expands the drive variable, then answers only for executable files on systems with execute bits:
 * the stored icon first, then the theme icon for the file name. Without a GUI application both
 * return null.
 */
#include "ProgramPictures.h"

#include "DriveVariable.h"
#include "PathText.h"
#include "Platform.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace {

const int PictureSide = 32;
// A picture file larger than this is no icon.
constexpr std::uint64_t MaxPictureFileBytes = 16 * 1024 * 1024;

QImage fitted(const QImage& image) {
    if (image.isNull() || image.size() == QSize(PictureSide, PictureSide))
        return image;
    // KeepAspectRatio keeps the shape: a 64x32 picture comes out 32x16, not stretched.
    return image.scaled(PictureSide, PictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage themePicture(const QString& name) {
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name).pixmap(PictureSide, PictureSide).toImage();
}

// A picture read only from a regular file, so a FIFO or device named as a picture cannot hold
// up the window.
QImage pictureFile(const QString& path) {
    const std::optional<std::string> bytes = platform().readRegularFile(
        path.toStdString(), MaxPictureFileBytes, Platform::LinkRule::Follow);
    // No bytes (not a regular file, or over the size limit) and unreadable image data both give a
    // null picture.
    return bytes ? QImage::fromData(QByteArray::fromStdString(*bytes)) : QImage();
}

bool hasGui() {
    // QIcon and pixmaps need a QGuiApplication; under a plain QCoreApplication the cast yields
    // null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QImage namedIconPicture(const QString& icon) {
    if (icon.isEmpty() || !hasGui())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return fitted(pictureFile(icon));
    return fitted(themePicture(icon));
}

QImage ownPictureOfProgram(const Shortcut& record) {
    // Expanded first, since the stored name may begin with %removedrive% and the platform checks
    // need a real path.
    const QString path = driveVariable->expandPath(record.fileName);
    if (!platform().filesCarryExecuteBits() || !hasGui() ||
        !platform().isExecutableFile(path.toStdString()))
        return {};
    if (!record.icon.isNull())
        return fitted(record.icon);
    const QString fileName = QFileInfo(path).fileName();
    const QImage byName = themePicture(fileName);
    // "tool.AppImage" is looked up whole first, then as "tool".
    return byName.isNull() ? fitted(themePicture(extractFileNameNoExt(fileName))) : fitted(byName);
}
