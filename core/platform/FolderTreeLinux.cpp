#include "FolderTreeLinux.h"
#include "DescriptorLinux.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// Far below the usual limit of 1,024 open files, whatever the depth of the tree.
constexpr std::size_t MaxOpenFolders = 64;

// Where a folder lives: its file, its device and (where the system tells) its mount.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t mount = 0; // 0: not known
    bool mountRoot = false;
};

std::optional<Identity> identityOf(int folder) {
    struct statx info {};
    if (::statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) ==
        0) {
        Identity identity;
        identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
        identity.inode = info.stx_ino;
        if (info.stx_mask & STATX_MNT_ID)
            identity.mount = info.stx_mnt_id;
        identity.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                             (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        return identity;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino, 0, false};
}

bool sameFolder(const Identity& a, const Identity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// A folder of the same mount as the tree's root: a bind mount shares the device but not the
// mount, another file system has a device of its own.
bool onSameMount(const Identity& folder, const Identity& root) {
    return folder.device == root.device && !folder.mountRoot &&
           (folder.mount == 0 || root.mount == 0 || folder.mount == root.mount);
}

int openFolder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A regular file itself, not a link, without the owner's write permission: one status query.
bool isReadOnlyFileAt(int folder, const char* name) {
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           !(info.st_mode & S_IWUSR);
}

unsigned char entryTypeAt(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat info {};
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
}

bool isDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Depth first, one level per folder being worked on; only the deepest MaxOpenFolders levels
// (and the root) keep their folder open.
class TreeRemover {
public:
    // `root` is the folder's own descriptor, named `name` in the folder `parent`; both stay the
    // caller's.
    TreeRemover(int parent, std::string name, int root)
        : m_parent(parent), m_name(std::move(name)), m_root(root) {}
    ~TreeRemover() {
        for (Level& level : m_levels)
            closeLevel(level);
    }
    TreeRemover(const TreeRemover&) = delete;
    TreeRemover& operator=(const TreeRemover&) = delete;

    bool run();

private:
    struct Level {
        std::string name; // in the folder above; the path given for the root
        Identity identity;
        int descriptor = -1;
        std::vector<std::string> subfolders; // in listing order
        std::size_t nextSubfolder = 0;
        bool kept = false; // something in it stays
    };

    void readLevel(Level& level);
    bool enterNextSubfolder();
    bool leaveLevel();
    bool reopen(std::size_t index);
    void closeShallowLevels();
    void closeLevel(Level& level);
    bool stillNamed(const Identity& folder) const;

    int m_parent;
    std::string m_name;
    int m_root;
    std::vector<Level> m_levels;
    std::size_t m_openCount = 0;
    std::size_t m_shallowestOpen = 1; // every level from 1 to here is closed
};

bool TreeRemover::run() {
    const int root = ::fcntl(m_root, F_DUPFD_CLOEXEC, 0);
    if (root < 0)
        return false;
    const std::optional<Identity> identity = identityOf(root);
    if (!identity) {
        ::close(root);
        return false;
    }
    m_levels.push_back({m_name, *identity, root, {}, 0, false});
    ++m_openCount;
    readLevel(m_levels.back());
    for (;;) {
        const Level& top = m_levels.back();
        if (top.nextSubfolder < top.subfolders.size()) {
            if (!enterNextSubfolder())
                return false;
        } else if (m_levels.size() > 1) {
            if (!leaveLevel())
                return false;
        } else {
            closeLevel(m_levels.back());
            return !top.kept && stillNamed(top.identity) &&
                   ::unlinkat(m_parent, m_name.c_str(), AT_REMOVEDIR) == 0;
        }
    }
}

// Deletes the files of a folder and lists its subfolders.
void TreeRemover::readLevel(Level& level) {
    const int listing = ::dup(level.descriptor);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        level.kept = true;
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (isDotEntry(entry->d_name))
            continue;
        const unsigned char type = entryTypeAt(level.descriptor, *entry);
        if (type == DT_DIR)
            level.subfolders.emplace_back(entry->d_name);
        else if ((type == DT_REG && isReadOnlyFileAt(level.descriptor, entry->d_name)) ||
                 ::unlinkat(level.descriptor, entry->d_name, 0) != 0)
            level.kept = true;
    }
    ::closedir(entries);
}

bool TreeRemover::enterNextSubfolder() {
    const std::size_t parentIndex = m_levels.size() - 1;
    if (!reopen(parentIndex))
        return false;
    Level& parent = m_levels[parentIndex];
    const std::string name = parent.subfolders[parent.nextSubfolder++];
    const int folder = openFolder(parent.descriptor, name.c_str());
    const std::optional<Identity> identity = folder < 0 ? std::nullopt : identityOf(folder);
    if (!identity || !onSameMount(*identity, m_levels.front().identity)) {
        if (folder >= 0)
            ::close(folder);
        parent.kept = true;
        return true;
    }
    m_levels.push_back({name, *identity, folder, {}, 0, false});
    ++m_openCount;
    closeShallowLevels();
    readLevel(m_levels.back());
    return true;
}

// Removes the finished folder at the top from the folder above it.
bool TreeRemover::leaveLevel() {
    Level finished = std::move(m_levels.back());
    closeLevel(finished);
    m_levels.pop_back();
    m_shallowestOpen = std::min(m_shallowestOpen, m_levels.size());
    if (!reopen(m_levels.size() - 1))
        return false;
    Level& parent = m_levels.back();
    if (finished.kept || ::unlinkat(parent.descriptor, finished.name.c_str(), AT_REMOVEDIR) != 0)
        parent.kept = true;
    return true;
}

// Opens a closed level again, name by name from the deepest open one above it; false when a
// folder on the way is no longer the one that was left.
bool TreeRemover::reopen(std::size_t index) {
    std::size_t open = index;
    while (m_levels[open].descriptor < 0)
        --open;
    m_shallowestOpen = std::min(m_shallowestOpen, open + 1);
    for (std::size_t i = open + 1; i <= index; ++i) {
        const int folder = openFolder(m_levels[i - 1].descriptor, m_levels[i].name.c_str());
        const std::optional<Identity> identity = folder < 0 ? std::nullopt : identityOf(folder);
        if (!identity || !sameFolder(*identity, m_levels[i].identity)) {
            if (folder >= 0)
                ::close(folder);
            return false;
        }
        m_levels[i].descriptor = folder;
        ++m_openCount;
        closeShallowLevels();
    }
    return true;
}

// Keeps the root and the deepest levels open.
void TreeRemover::closeShallowLevels() {
    for (; m_openCount > MaxOpenFolders && m_shallowestOpen < m_levels.size(); ++m_shallowestOpen)
        closeLevel(m_levels[m_shallowestOpen]);
}

// The name in the folder above still stands for the folder that was emptied.
bool TreeRemover::stillNamed(const Identity& folder) const {
    struct stat named {};
    return ::fstatat(m_parent, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(named.st_mode) && named.st_dev == folder.device && named.st_ino == folder.inode;
}

void TreeRemover::closeLevel(Level& level) {
    if (level.descriptor < 0)
        return;
    ::close(level.descriptor);
    level.descriptor = -1;
    --m_openCount;
}

// The folder part and the last name of a path without closing separators.
std::pair<std::string, std::string> splitLastName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The real path of an open folder, as the system holds it.
std::string realPathOf(int folder) {
    std::string path(PATH_MAX, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    if (length <= 0 || std::size_t(length) >= path.size())
        return {};
    path.resize(std::size_t(length));
    return path;
}

class HeldLinuxFolder : public HeldFolder {
public:
    HeldLinuxFolder(int folder, int parent, std::string realPath, std::string name)
        : m_folder(folder), m_parent(parent), m_realPath(std::move(realPath)),
          m_name(std::move(name)) {}
    std::string realPath() const override { return m_realPath; }
    bool deleteTree() override {
        return !m_name.empty() && TreeRemover(m_parent.get(), m_name, m_folder.get()).run();
    }

private:
    Descriptor m_folder;
    Descriptor m_parent;
    std::string m_realPath;
    std::string m_name;
};

} // namespace

bool removeFolderTree(const std::string& folder) {
    // Without its closing separator a link given as the folder is not entered either.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto [folderPart, name] = splitLastName(path);
    const Descriptor parent(::open(folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0 || name.empty())
        return false;
    const Descriptor root(openFolder(parent.get(), name.c_str()));
    return root.get() >= 0 && TreeRemover(parent.get(), name, root.get()).run();
}

std::unique_ptr<HeldFolder> holdFolderForDeletion(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return nullptr;
    Descriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.get() < 0)
        return nullptr;
    const std::string real = realPathOf(held.get());
    if (real.empty() || real.front() != '/')
        return nullptr;
    const std::string name = splitLastName(real).second;
    const int parent = ::openat(held.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return nullptr;
    const int folderDescriptor = ::fcntl(held.get(), F_DUPFD_CLOEXEC, 0);
    if (folderDescriptor < 0) {
        ::close(parent);
        return nullptr;
    }
    return std::make_unique<HeldLinuxFolder>(folderDescriptor, parent, real, name);
}
