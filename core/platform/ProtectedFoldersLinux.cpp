#include "DrivePath.h"
#include "PlatformLinux.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

// The folders the physical delete keeps whole on Linux and other POSIX systems. Every path is
// compared in its canonical form, so links and "..", or /bin standing for /usr/bin, change
// nothing.

namespace {

// The system's own trees: nothing in them is a portable program's folder.
const char* const SystemTrees[] = {"/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
                                   "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var"};
// Folders of the system that hold other people's folders: kept themselves, not what is in them.
const char* const SystemFolders[] = {"/",    "/home", "/media", "/mnt",
                                     "/opt", "/root", "/srv",   "/tmp"};

const QStandardPaths::StandardLocation UserLocations[] = {
    QStandardPaths::HomeLocation,      QStandardPaths::DesktopLocation,
    QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
    QStandardPaths::MusicLocation,     QStandardPaths::PicturesLocation,
    QStandardPaths::MoviesLocation,
};

// The canonical path of an existing entry; a missing one keeps its cleaned absolute path.
std::string canonical(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return (resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved).toStdString();
}

bool holdsAny(const std::string& folder, const QStringList& paths) {
    return std::any_of(paths.begin(), paths.end(), [&folder](const QString& path) {
        return !path.isEmpty() && drivepath::folderHolds(folder, canonical(path), false);
    });
}

template <std::size_t count> QStringList listOf(const char* const (&paths)[count]) {
    QStringList list;
    for (const char* path : paths)
        list.append(QString::fromLatin1(path));
    return list;
}

bool insideAny(const std::string& folder, const QStringList& trees) {
    return std::any_of(trees.begin(), trees.end(), [&folder](const QString& tree) {
        return drivepath::folderHolds(canonical(tree), folder, false);
    });
}

QStringList userFolders() {
    QStringList folders;
    for (QStandardPaths::StandardLocation location : UserLocations)
        folders.append(QStandardPaths::writableLocation(location));
    return folders;
}

} // namespace

FolderProtection LinuxPlatform::folderProtection(const std::string& folder) const {
    const QString given = QString::fromStdString(folder);
    if (given.isEmpty() || !QFileInfo(given).isDir())
        return FolderProtection::None;
    const std::string path = canonical(given);
    if (QStorageInfo(QString::fromStdString(path)).rootPath().toStdString() == path)
        return FolderProtection::DriveRoot;
    const QStringList trees = listOf(SystemTrees);
    if (insideAny(path, trees) || holdsAny(path, trees) || holdsAny(path, listOf(SystemFolders)))
        return FolderProtection::SystemFolder;
    if (holdsAny(path, userFolders()))
        return FolderProtection::UserFolder;
    const QString programFolder = QFileInfo(QString::fromStdString(executablePath())).path();
    if (holdsAny(path, {programFolder, programFolder + "/data"}))
        return FolderProtection::ProgramFolder;
    return FolderProtection::None;
}
