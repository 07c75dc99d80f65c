/*
 * Implements the LinuxPlatform members that read, check, remove and replace files in the program's
 * own folders. readAll and writeAll loop over read and write, retrying a call that a signal cut
 * short. folderAndName splits a path so that a folder is removed through a descriptor of its
 * parent, not by its full path again. Each member checks the type of what it touches through the
 * opened descriptor, or with lstat and fstatat, which report a link itself.
 */
#include "DescriptorLinux.h"
#include "PlatformLinux.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The files of KELDA's own folders on POSIX systems: every one is opened by descriptor, without
// waiting (O_NONBLOCK) and, unless the caller allows it, without following a link (O_NOFOLLOW),
// and read or removed only once the descriptor shows what it is.

namespace {

bool readAll(int descriptor, std::string& content, std::uint64_t size) {
    // The content is sized for the whole file first, then cut to what was read. A file that shrank
    // after fstat, or an end of file met early, leaves shorter content, and the result is true
    // either way.
    content.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(descriptor, content.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    content.resize(done);
    return true;
}

bool writeAll(int descriptor, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(descriptor, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes, or any error other than EINTR, gives false, so the caller never
        // renames a partly written file into place.
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

// Example: "/a/b" gives {"/a", "b"}, "/etc" gives {"/", "etc"} and "notes" gives {".", "notes"}.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

std::optional<std::string> LinuxPlatform::readRegularFile(const std::string& path,
                                                          std::uint64_t maxBytes,
                                                          LinkRule links) const {
    const int noFollow = links == LinkRule::Refuse ? O_NOFOLLOW : 0;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    struct stat info {};
    // Type and size come from the opened descriptor, not the path, so what is checked is what is
    // read. A file of 5000 bytes against a maxBytes of 4096 gives nothing.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        std::uint64_t(info.st_size) > maxBytes)
        return std::nullopt;
    std::string content;
    readAll(file.get(), content, std::uint64_t(info.st_size));
    return content;
}

bool LinuxPlatform::isRealFolder(const std::string& path) const {
    struct stat info {};
    // lstat reports a link itself, so a link to a folder gives false.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxPlatform::removeOwnFolder(const std::string& folder) {
    std::string path = folder;
    // Trailing slashes are dropped so that "/a/b/" splits into "/a" and "b"; a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto [parentPath, name] = folderAndName(path);
    const Descriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return false;
    // O_NOFOLLOW makes this open fail when the name is a link, so a link given as the folder is
    // left alone.
    const int opened =
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;
    // On success the DIR owns the descriptor and closedir closes it; it is closed here only when
    // fdopendir fails.
    DIR* entries = ::fdopendir(opened);
    if (!entries) {
        ::close(opened);
        return false;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            ::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only regular files and links go, and a link is removed as an entry. A subfolder or
        // anything else stays, and then the final AT_REMOVEDIR fails and the result is false.
        if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
    return ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

FileReplacement LinuxPlatform::replaceRegularFile(const std::string& path,
                                                  const std::string& content) {
    struct stat present {};
    if (::lstat(path.c_str(), &present) == 0 && !S_ISREG(present.st_mode) &&
        !S_ISLNK(present.st_mode))
        return {FileReplacement::NotARegularFile, {}};
    // A temporary left by an earlier run is removed first, since O_EXCL would otherwise refuse to
    // create it.
    const std::string temporary = path + ".kelda-new";
    ::unlink(temporary.c_str());
    const Descriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    // fsync runs before rename so the content is on disk before the name points to it. rename
    // swaps the entry at `path` itself, so a link there is replaced, not written through.
    const bool written = file.get() >= 0 && writeAll(file.get(), content) &&
                         ::fsync(file.get()) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (written)
        return {FileReplacement::Written, {}};
    // The reason is taken before the unlink, which may change errno.
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return {FileReplacement::Failed, reason};
}
