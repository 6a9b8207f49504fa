#pragma once
// Files of the host: an open file descriptor, whole-file atomic replacement and the error number
// of the calling thread's last failed file operation.

#include <cstdint>
#include <string>

namespace Host::Os {

// The system error number of this thread's last failed file or folder operation (0 when none).
int LastFileError();
void SetLastFileError(int number);
// The system's text for an error number, without a trailing period.
std::string FileErrorText(int number);

class File {
public:
    enum Flags : unsigned {
        OpenRead = 1,
        OpenWrite = 2,
        OpenCreate = 4,     // create when missing
        OpenTruncate = 8,   // empty an existing file
        OpenExclusive = 16, // with OpenCreate: fail when the file exists
    };
    enum Origin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    // Opens a regular file (never a folder); permissions apply to a created file.
    bool Open(const std::string& path, unsigned flags, unsigned permissions = 0644);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads until count bytes arrived or the end; -1 on an error before any byte.
    int64_t Read(void* buffer, int64_t count);
    // Writes all bytes; returns the count written, which is short (or -1) only on an error.
    int64_t Write(const void* buffer, int64_t count);
    // Returns the new position or -1.
    int64_t Seek(int64_t offset, Origin origin);
    int64_t Size();
    bool Truncate(int64_t size);
    // Forces the file's data to the disk.
    bool Sync();

private:
    int m_fd = -1;
};

// Kinds that PathKind answers.
enum class Kind { None, File, Folder, Other };
// What lies at the path (symbolic links followed).
Kind PathKind(const std::string& path);
// True when the path itself is a symbolic link.
bool IsSymbolicLink(const std::string& path);

bool DeleteFile(const std::string& path);

// What tells a file from every other that is or was at a name: its device and number, and when it
// was last written (a number the system gives again to a file made after the first went is told
// apart by its time).
struct FileStamp {
    uint64_t device = 0;
    uint64_t number = 0;
    int64_t writtenSeconds = 0;
    int64_t writtenNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of what is at the path (a symbolic link itself, not followed); false when nothing is.
bool StampOf(const std::string& path, FileStamp& stamp);
// Deletes the file at the path only while it is the one stamped: a file another process put at
// the name since stays. False (ESTALE) when it is another.
bool DeleteFileStamped(const std::string& path, const FileStamp& stamp);
bool RenameFile(const std::string& from, const std::string& to);
// Renames only when nothing is at the destination yet; false (EEXIST) when something is.
bool RenameFileNoReplace(const std::string& from, const std::string& to);
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// Bytes available to the caller on the file system that holds the path.
bool FreeSpace(const std::string& path, uint64_t& bytes);

// A write past the process's file-size limit then fails with EFBIG, which the writer reports and
// cleans up after as it does a full disk, instead of the process ending at once by its signal.
// Process-wide; a program calls it once at its start.
bool FailWritesPastTheFileSizeLimit();

// Replaces a file's contents so that a crash or a failure at any point leaves either the old or
// the new file: the bytes go to a temporary file beside it, which is synced and renamed over the
// target. An unfinished writer removes its temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    bool Begin(const std::string& path, unsigned permissions);
    // Begins a new file of the folder, for CommitAsNew: its temporary name is short (".tmp" and 16
    // hexadecimal digits), so that the file can take any name the folder allows, one at the
    // folder's limit too.
    bool BeginNew(const std::string& folder, unsigned permissions);
    // False unless every byte was written.
    bool Write(const void* buffer, int64_t count);
    // Syncs, renames over the target and syncs the folder.
    bool Commit();
    // Syncs and renames onto the path given (in the target's folder) only when nothing is at that
    // name: no file, folder or symbolic link, dangling or not, is replaced or followed. False with
    // EEXIST when something is there; the writer then keeps its bytes for another name. Two
    // writers never take the same name. Once the file has the name, the folder is synced; a
    // failure of that sync leaves the file written (true), and FolderSyncError tells it.
    bool CommitAsNew(const std::string& path);
    // The error number of the folder's sync after the last CommitAsNew named the file; 0 when the
    // folder was synced.
    int FolderSyncError() const { return m_folderSyncError; }
    void Abort();
    // Removes the temporary files that writers of path left behind when their process ended
    // before Commit or Abort (killed half-way through a write). Only names this writer makes are
    // touched; answers how many were removed.
    static int RemoveLeftovers(const std::string& path);

private:
    // Opens a new temporary file whose name is the prefix followed by ".tmp" and 16 hexadecimal
    // digits.
    bool OpenTemporary(const std::string& prefix, unsigned permissions);

    File m_file;
    std::string m_path;
    std::string m_tempPath;
    int m_folderSyncError = 0;
};

} // namespace Host::Os
