#pragma once
// A mutex shared by every process of the user that opens the same name: an exclusive lock on a
// per-user lock file. The kernel releases it when the holding process ends.

#include "Host/Os/Mutex.h"

#include <memory>
#include <string>
#include <string_view>

namespace Host::Os {

class NamedMutex {
public:
    // Opens (creating when needed) the lock file of the name; null when that fails.
    static std::unique_ptr<NamedMutex> Open(std::string_view name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Recursive within the process like RecursiveMutex; across processes (and across other
    // NamedMutex objects of the same name) only one holder at a time.
    LockResult Lock();
    LockResult TryLock();
    bool Unlock();

    // The lock file's path for a name: the per-user runtime folder ($XDG_RUNTIME_DIR, else a
    // private folder under /tmp) and a file name built from the name's safe characters and a hash
    // of the whole name. Empty when no private folder can be had.
    static std::string LockFilePath(std::string_view name);

private:
    explicit NamedMutex(int fd) : m_fd(fd), m_local(true) {}
    LockResult TakeFileLock(LockResult local, bool wait);

    int m_fd;
    RecursiveMutex m_local;
    int m_depth = 0;
    bool m_fileLocked = false;
};

} // namespace Host::Os
