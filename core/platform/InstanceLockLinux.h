#pragma once

#include <functional>
#include <memory>
#include <string>

// The single-instance guard on POSIX systems: an exclusive flock() on a lock file. The kernel
// drops the lock when its holder ends, however it ends, so only a live holder keeps others
// out; whatever a lock file left behind holds (nothing, garbage, another host's or a dead
// process's details) is taken over.
class InstanceLock {
public:
    enum class Outcome {
        Acquired,
        HeldByLiveInstance,
        Unavailable // the lock file can be neither used nor replaced
    };

    // Takes the lock at `path`; `lock` holds it when the outcome is Acquired. `afterLocking` is
    // for tests: it runs each time a file is locked, before that file is checked to still be
    // the one at `path`, so a test can swap the file in that gap.
    static Outcome acquire(const std::string& path, std::unique_ptr<InstanceLock>& lock,
                           const std::function<void()>& afterLocking = {});

    // Removes the lock file, then releases the lock.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    InstanceLock(int descriptor, std::string path);

    int m_descriptor;
    std::string m_path;
};
