#pragma once

#include <optional>
#include <string>

// The string rules for drive parts shared by every platform: "E:" for E:\Apps\a.exe and
// "\\server\share" for a network path. Plain standard C++, so the Windows code can use it.
namespace drivepath {

inline bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

inline bool isLetterDrive(const std::string& drive) {
    return drive.size() == 2 && drive[1] == ':';
}

inline bool isNetworkPath(const std::string& path) {
    return path.rfind("\\\\", 0) == 0;
}

// Lower-cases the letters A to Z only.
inline std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// \\server\share of a network path, without the backslash that follows the share name.
inline std::string networkDrivePart(const std::string& path) {
    const auto serverEnd = path.find('\\', 2);
    if (serverEnd == std::string::npos)
        return path;
    return path.substr(0, path.find('\\', serverEnd + 1));
}

// The drive part by the string rules alone; nothing when neither rule applies.
inline std::optional<std::string> driveByName(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    if (isNetworkPath(path))
        return networkDrivePart(path);
    return std::nullopt;
}

// Two names of one drive: letter drives compare without case, others exactly.
inline bool sameDrive(const std::string& a, const std::string& b) {
    if (isLetterDrive(a) && isLetterDrive(b))
        return asciiLower(a) == asciiLower(b);
    return a == b;
}

inline bool beginsWith(const std::string& path, const std::string& prefix, bool ignoreCase) {
    const std::string start = path.substr(0, prefix.size());
    return ignoreCase ? asciiLower(start) == asciiLower(prefix) : start == prefix;
}

// True when `path` is `folder` or lies inside it; both are full paths without closing
// separators, except a root such as "/" or "E:\\", which keeps its own.
inline bool folderHolds(const std::string& folder, const std::string& path, bool ignoreCase) {
    if (folder.empty() || path.size() < folder.size() || !beginsWith(path, folder, ignoreCase))
        return false;
    return path.size() == folder.size() || isSeparator(folder.back()) ||
           isSeparator(path[folder.size()]);
}

// A letter drive compares the first two characters without case; any other drive (a share
// or a mount point) must be followed by a separator or the end of the path. A drive that
// ends in a separator, such as the root "/", holds every path that begins with it.
inline bool pathBeginsWithDrive(const std::string& path, const std::string& drive) {
    if (isLetterDrive(drive))
        return beginsWith(path, drive, true);
    return folderHolds(drive, path, isNetworkPath(drive));
}

} // namespace drivepath
