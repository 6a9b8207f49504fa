/*
 * Wraps POSIX file calls and builds crash-resistant file replacement on top of them. File owns one
 * descriptor and finishes partial reads and writes; the path functions inspect, delete, rename and
 * copy. Most failures leave their system error number in a per-thread variable that LastFileError
 * reads. AtomicFileWriter runs in a fixed order: Begin or BeginNew opens a temporary file, Write
 * fills it, and Commit or CommitAsNew syncs it and gives it its final name. CopyFile goes through
 * the same writer.
 */
#include "Host/Os/File.h"

#include "Host/Os/Folder.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace Host::Os {

namespace {

// Successful calls do not reset this, so it means something only right after a failure on the same
// thread.
thread_local int t_lastError = 0;

// Records errno as this thread's last error and answers the given failure value.
template <class T>
T Fail(T result)
{
    // Must run directly after the failed call, since another library call in between could
    // overwrite errno.
    t_lastError = errno;
    return result;
}

// The folder part of a path: "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current
// folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename changes the folder, not the file, so the folder needs its own sync before the new name
// is sure to survive a crash.
bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(false);
    // EINVAL means the file system cannot sync a folder at all, which counts as success. Other
    // errors are recorded before close can change errno.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        t_lastError = errno;
    ::close(fd);
    return ok;
}

} // namespace

int LastFileError()
{
    return t_lastError;
}

void SetLastFileError(int number)
{
    t_lastError = number;
}

std::string FileErrorText(int number)
{
    char buffer[256] = {};
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(number, buffer, sizeof(buffer));
    std::string result = text ? text : "";
    while (!result.empty() && (result.back() == '.' || result.back() == ' '))
        result.pop_back();
    return result;
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

File& File::operator=(File&& other) noexcept
{
    // Without this test, moving a file onto itself would close its own descriptor.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

File::~File()
{
    Close();
}

// Whatever was open is closed first, so a failed Open leaves the object closed. With neither
// OpenRead nor OpenWrite the file is opened for reading.
bool File::Open(const std::string& path, unsigned flags, unsigned permissions)
{
    Close();
    int oflags = O_CLOEXEC;
    if ((flags & OpenRead) && (flags & OpenWrite))
        oflags |= O_RDWR;
    else if (flags & OpenWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags & OpenCreate)
        oflags |= O_CREAT;
    if (flags & OpenTruncate)
        oflags |= O_TRUNC;
    // O_EXCL is passed only together with O_CREAT, because POSIX leaves it undefined alone.
    if ((flags & OpenCreate) && (flags & OpenExclusive))
        oflags |= O_EXCL;
    const int fd = ::open(path.c_str(), oflags, static_cast<mode_t>(permissions));
    if (fd < 0)
        return Fail(false);
    // The kind is checked on the open descriptor, not the path, so the answer is about the very
    // file that was opened. The error is kept in a local because close may change errno.
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        t_lastError = error;
        return false;
    }
    m_fd = fd;
    return true;
}

// Closing twice does nothing. Errors of close are not reported, so data that must reach the disk
// needs Sync first.
void File::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// A short count means either the end of the file or an error after some bytes; only the error sets
// the thread's error number. A count of zero or less returns 0 without a system call.
int64_t File::Read(void* buffer, int64_t count)
{
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // One request asks for at most INT_MAX bytes; a count of 3 GiB simply takes more rounds.
        const ssize_t n = ::read(m_fd, p + done, static_cast<size_t>(std::min<int64_t>(count - done, INT_MAX)));
        if (n < 0) {
            // A signal arrived before any byte was moved, so the same request is made again.
            if (errno == EINTR)
                continue;
            t_lastError = errno;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t File::Write(const void* buffer, int64_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(std::min<int64_t>(count - done, INT_MAX)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t_lastError = errno;
            return done > 0 ? done : -1;
        }
        // No progress without an error would loop forever, so it is reported as EIO.
        if (n == 0) {
            t_lastError = EIO;
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

int64_t File::Seek(int64_t offset, Origin origin)
{
    const int whence = origin == FromCurrent ? SEEK_CUR : origin == FromEnd ? SEEK_END : SEEK_SET;
    const off_t result = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    return result < 0 ? Fail<int64_t>(-1) : static_cast<int64_t>(result);
}

// Asks the descriptor for its size, so the read and write position does not move.
int64_t File::Size()
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return Fail<int64_t>(-1);
    return static_cast<int64_t>(info.st_size);
}

bool File::Truncate(int64_t size)
{
    return ::ftruncate(m_fd, static_cast<off_t>(size)) == 0 || Fail(false);
}

bool File::Sync()
{
    return ::fsync(m_fd) == 0 || Fail(false);
}

// Failure of any kind answers None, a dangling link or a denied folder included, and the thread's
// error number is left as it was.
Kind PathKind(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return Kind::None;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool DeleteFile(const std::string& path)
{
    // PathKind follows links, so a link to a folder looks like a folder. The second test lets such
    // a link through, and unlink removes the link, not the folder.
    if (PathKind(path) == Kind::Folder && !IsSymbolicLink(path)) {
        t_lastError = EISDIR;
        return false;
    }
    return ::unlink(path.c_str()) == 0 || Fail(false);
}

bool StampOf(const std::string& path, FileStamp& stamp)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return Fail(false);
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.number = static_cast<uint64_t>(info.st_ino);
    stamp.writtenSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    stamp.writtenNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return true;
}

bool DeleteFileStamped(const std::string& path, const FileStamp& stamp)
{
    FileStamp now;
    if (!StampOf(path, now))
        return false;
    if (!(now == stamp)) {
        t_lastError = ESTALE;
        return false;
    }
    return DeleteFile(path);
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 || Fail(false);
}

bool RenameFileNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean the kernel or file system lacks the no-replace rename; others, EEXIST
    // among them, are final. The fallback's link also fails with EEXIST when the name is taken, so
    // callers see one error for both ways. Until the unlink the file has both names.
    if (errno != EINVAL && errno != ENOSYS)
        return Fail(false);
    // A file system that cannot rename without replacing: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return Fail(false);
    return ::unlink(from.c_str()) == 0 || Fail(false);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    File source;
    if (!source.Open(from, File::OpenRead))
        return false;
    struct stat info;
    // The copy takes the source's read, write and execute bits but not its set-id or sticky bits,
    // and 0644 if they cannot be read.
    const unsigned permissions = ::stat(from.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0644;
    // The copy is written beside the destination and renamed over it, so a failed copy never
    // leaves a half-written destination.
    if (failIfExists && PathKind(to) != Kind::None) {
        t_lastError = EEXIST;
        return false;
    }
    // The early returns below need no cleanup: the writer's destructor removes the temporary file.
    AtomicFileWriter writer;
    if (!writer.Begin(to, permissions))
        return false;
    char buffer[65536];
    for (;;) {
        const int64_t n = source.Read(buffer, sizeof(buffer));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writer.Write(buffer, n))
            return false;
    }
    return writer.Commit();
}

bool FreeSpace(const std::string& path, uint64_t& bytes)
{
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0)
        return Fail(false);
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize:
    // 1000 blocks of 4096 give 4096000 bytes. Widening before the product avoids overflow.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

// An ignored signal stays ignored across exec, so programs started from this one inherit the
// setting.
bool FailWritesPastTheFileSizeLimit()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abort();
}

namespace {

// A writer's temporary file is its target's name followed by this and 16 hexadecimal digits.
constexpr char TempMark[] = ".tmp";
// A 64-bit number in hexadecimal. It must agree with the format in OpenTemporary, or
// RemoveLeftovers would no longer recognise the names.
constexpr size_t TempDigits = 16;

// For the target "a.txt" the digits start at 5 + 4 = 9 and the name must be 25 long. Uppercase
// digits are refused because the writer prints lowercase ones.
bool IsTempNameOf(const std::string& name, const std::string& target)
{
    const size_t mark = target.size() + sizeof(TempMark) - 1;
    if (name.size() != mark + TempDigits || name.compare(0, target.size(), target) != 0 ||
        name.compare(target.size(), sizeof(TempMark) - 1, TempMark) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// The name alone decides, so call this while no writer of path is at work. Files begun with
// BeginNew lack the target's name and are not matched. A path ending in a slash has no target and
// removes nothing.
int AtomicFileWriter::RemoveLeftovers(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string target = path.substr(path.rfind('/') + 1); // npos + 1 is 0
    std::vector<FolderEntry> entries;
    const int saved = t_lastError;
    int removed = 0;
    if (!target.empty() && ListFolder(folder, entries)) {
        for (const FolderEntry& entry : entries) {
            if (!entry.isFolder && !entry.isLink && IsTempNameOf(entry.name, target) &&
                ::unlink((folder + "/" + entry.name).c_str()) == 0)
                ++removed;
        }
    }
    t_lastError = saved;
    return removed;
}

bool AtomicFileWriter::OpenTemporary(const std::string& prefix, unsigned permissions)
{
    // A reused writer first drops its unfinished file. The emptied m_path marks a file begun as
    // new until Begin sets it.
    Abort();
    m_path.clear();
    m_folderSyncError = 0;
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // A taken name is tried again with a new number, up to 16 times; another error ends the search
    // at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), "%s%016llx", TempMark, static_cast<unsigned long long>(random()));
        const std::string temp = prefix + suffix;
        if (m_file.Open(temp, File::OpenWrite | File::OpenCreate | File::OpenExclusive, permissions)) {
            // Set only once the exclusive open has succeeded, so Abort cannot delete a file that
            // belongs to someone else.
            m_tempPath = temp;
            return true;
        }
        if (LastFileError() != EEXIST)
            return false;
    }
    return false;
}

bool AtomicFileWriter::Begin(const std::string& path, unsigned permissions)
{
    if (!OpenTemporary(path, permissions))
        return false;
    m_path = path;
    return true;
}

bool AtomicFileWriter::BeginNew(const std::string& folder, unsigned permissions)
{
    return OpenTemporary(folder.empty() || folder.back() == '/' ? folder : folder + "/", permissions);
}

// A failed write does not mark the writer, so the caller must not go on to Commit after false.
// CopyFile returns at that point.
bool AtomicFileWriter::Write(const void* buffer, int64_t count)
{
    if (!m_file.IsOpen())
        return false;
    if (count <= 0)
        return true;
    const int64_t written = m_file.Write(buffer, count);
    if (written != count) {
        if (written >= 0 && LastFileError() == 0)
            t_lastError = EIO;
        return false;
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (!m_file.IsOpen())
        return false;
    // A file begun as new has no target to replace.
    if (m_path.empty()) {
        t_lastError = EINVAL;
        return false;
    }
    // The bytes must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. When the sync fails, the target is untouched and the temporary file
    // stays until Abort or the destructor.
    if (!m_file.Sync())
        return false;
    m_file.Close();
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        t_lastError = errno;
        Abort();
        return false;
    }
    // The temporary name no longer exists; clearing it leaves Abort nothing to delete.
    m_tempPath.clear();
    // By now the target is replaced, so false from here tells of the folder's sync, not that the
    // old contents remain.
    return SyncFolder(FolderOf(m_path));
}

bool AtomicFileWriter::CommitAsNew(const std::string& path)
{
    // Tests the temporary name rather than the open file: after a first try that met EEXIST the
    // file is closed but its bytes still wait for another name.
    if (m_tempPath.empty()) {
        t_lastError = EBADF;
        return false;
    }
    // The bytes are on the disk once, before the first name is tried.
    if (m_file.IsOpen()) {
        if (!m_file.Sync())
            return false;
        m_file.Close();
    }
    if (!RenameFileNoReplace(m_tempPath, path)) {
        // Only a taken name keeps the temporary file for another attempt; after other errors it is
        // removed.
        if (t_lastError != EEXIST)
            Abort();
        return false;
    }
    m_tempPath.clear();
    // The file has its name: a folder that does not sync leaves it written, and told.
    const int saved = t_lastError;
    if (!SyncFolder(FolderOf(path)))
        m_folderSyncError = t_lastError;
    // The call succeeds, so the thread's error number goes back to what it was and the sync
    // failure is told through FolderSyncError alone.
    t_lastError = saved;
    return true;
}

// May be called at any time and repeatedly: with no temporary name there is nothing to delete. The
// thread's error number is kept, so the failure that led here can still be read.
void AtomicFileWriter::Abort()
{
    m_file.Close();
    if (!m_tempPath.empty()) {
        const int saved = t_lastError;
        ::unlink(m_tempPath.c_str());
        t_lastError = saved;
        m_tempPath.clear();
    }
}

} // namespace Host::Os
