#include "InstanceLockLinux.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each round either takes the lock or clears away one leftover that stood in its place.
constexpr int MaxRounds = 8;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder, link or other entry where the lock file belongs: no instance can hold it.
bool removeLeftover(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return ::rmdir(path.c_str()) == 0;
    return ::unlink(path.c_str()) == 0;
}

// The details QLockFile writes too: process id, application, host.
void describeHolder(int descriptor) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string text = std::to_string(::getpid()) + "\nKELDA\n" + host + "\n";
    if (::ftruncate(descriptor, 0) == 0)
        static_cast<void>(::pwrite(descriptor, text.data(), text.size(), 0));
}

} // namespace

InstanceLock::InstanceLock(int descriptor, std::string path)
    : m_descriptor(descriptor), m_path(std::move(path)) {}

InstanceLock::~InstanceLock() {
    struct stat held {
    }, named{};
    if (::fstat(m_descriptor, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
        sameFile(held, named))
        ::unlink(m_path.c_str());
    ::close(m_descriptor);
}

InstanceLock::Outcome InstanceLock::acquire(const std::string& path,
                                            std::unique_ptr<InstanceLock>& lock,
                                            const std::function<void()>& afterLocking) {
    for (int round = 0; round < MaxRounds; ++round) {
        // Close-on-exec: a program started later must not inherit the lock and outlive us
        // holding it. Non-blocking: a FIFO in its place must not stop the start.
        const int descriptor =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (descriptor < 0) {
            if (errno == EINTR || removeLeftover(path))
                continue;
            return Outcome::Unavailable;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            if (removeLeftover(path))
                continue;
            return Outcome::Unavailable;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EINTR)
                continue;
            return error == EWOULDBLOCK ? Outcome::HeldByLiveInstance : Outcome::Unavailable;
        }
        if (afterLocking)
            afterLocking();
        // The previous holder may have removed the file between our open and our lock.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || !sameFile(opened, named)) {
            ::close(descriptor);
            continue;
        }
        describeHolder(descriptor);
        lock.reset(new InstanceLock(descriptor, path));
        return Outcome::Acquired;
    }
    return Outcome::Unavailable;
}
