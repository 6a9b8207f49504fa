/*
 * Joins a lock between threads with a lock between processes. Open turns the name into a path in a
 * private folder and opens that file. Lock and TryLock take m_local first and flock the file only
 * when this object does not hold it yet; Unlock drops the file lock at the outermost level, then
 * m_local. The local lock is needed because threads sharing m_fd also share its flock, and it
 * guards m_depth and m_fileLocked.
 */
#include "Host/Os/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Host::Os {

namespace {

// A folder that belongs to the user alone, or false.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link fails the directory test even when it leads
    // to a folder of the user.
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string LockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (IsPrivateFolder(runtime))
            return runtime;
    }
    std::string folder = "/tmp/qel-locks-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

uint64_t Fnv1a(std::string_view text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

std::string NamedMutex::LockFilePath(std::string_view name)
{
    std::string folder = LockFolder();
    if (folder.empty())
        return {};
    std::string safe;
    // "a b" and "a_b" both become "a_b" here, and names may differ only after 64 characters; the
    // hash of the whole name keeps their files apart.
    for (char c : name.substr(0, 64)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        safe += plain ? c : '_';
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    return folder + "/qel-" + safe + "-" + hash + ".lock";
}

std::unique_ptr<NamedMutex> NamedMutex::Open(std::string_view name)
{
    std::string path = LockFilePath(name);
    if (path.empty())
        return nullptr;
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the file
    // lock on after this process closed its own.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<NamedMutex> mutex(new NamedMutex(fd));
    if (!mutex->m_local.IsValid())
        return nullptr;
    return mutex;
}

NamedMutex::~NamedMutex()
{
    ::close(m_fd); // drops the file lock when still held
}

LockResult NamedMutex::TakeFileLock(LockResult local, bool wait)
{
    if (local == LockResult::Abandoned)
        m_depth = 0; // the thread that held it is gone; the file lock is still the process's
    if (local != LockResult::Acquired && local != LockResult::Abandoned)
        return local;
    if (!m_fileLocked) {
        int rc;
        do
            rc = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            LockResult result = errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
            // A failed attempt must leave no local level behind, or other threads would stay
            // locked out.
            m_local.Unlock();
            return result;
        }
        m_fileLocked = true;
    }
    ++m_depth;
    return local;
}

LockResult NamedMutex::Lock()
{
    return TakeFileLock(m_local.Lock(), true);
}

LockResult NamedMutex::TryLock()
{
    return TakeFileLock(m_local.TryLock(), false);
}

bool NamedMutex::Unlock()
{
    // Only the holder of the local lock gets past its recursive check, so m_depth is ours.
    LockResult probe = m_local.TryLock();
    if (probe == LockResult::Abandoned) {
        m_depth = 0; // nobody holds it any more, so neither does the caller
        m_local.Unlock();
        return false;
    }
    if (probe != LockResult::Acquired)
        return false;
    // The probe also succeeds on a lock nobody held; the depth is 0 then, and only the probe is
    // undone.
    bool held = m_depth > 0;
    if (held && --m_depth == 0) {
        ::flock(m_fd, LOCK_UN);
        m_fileLocked = false;
    }
    m_local.Unlock(); // the probe above
    // After two Locks, the first Unlock takes the depth from 2 to 1 and keeps the file locked; the
    // second reaches 0 and frees it. This call gives back the caller's own level.
    return held && m_local.Unlock();
}

} // namespace Host::Os
