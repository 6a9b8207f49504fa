/*
 * Carries out the engine's file and folder calls on the host. An open file is a FileHandle that
 * owns a host file and keeps its own size and position; OpenFile registers it in m_handles, later
 * calls check it against that table, and CloseFile unregisters and frees it. Seeks, reads and
 * writes hold m_lock, so the host file's offset and the handle's fields change together. When a
 * host call fails, StoreSystemError records the system number and the matching engine code for the
 * thread, and the caller gets false, null or -1.
 */
#include "QelEngine/Platforms/Win32/Win32FileSystem.h"

#include "Host/Os/File.h"
#include "Host/Os/Folder.h"
#include "Host/Os/Process.h"
#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace Qel {

FileSystem& FileSystem::Instance()
{
    return SubSystemSingleton<FileSystem, Win32::FileSystem>::Instance();
}

namespace Win32 {

namespace {

// The most zeros written at once when a seek extends a file: a gap of 70000 bytes takes writes of
// 32768, 32768 and 4464.
constexpr int64_t ZeroChunk = 32768;

// The cast holds because OpenFile stores a Host::Os::File there. Check the handle against
// m_handles before calling this.
Host::Os::File& FileOf(FileHandle* handle)
{
    return *static_cast<Host::Os::File*>(handle->platformHandle);
}

} // namespace

FileSystem::~FileSystem()
{
    // Done here while this class's overrides are still in place; virtual calls from the base
    // destructor would no longer reach them.
    const int32_t count = CloseAllFiles();
    if (count > 0)
        Warning(Sprintf("%d file(s) were closed automatically at program termination (OS FS)\n", count));
}

// Several numbers fold into one code, such as ENOENT, ENOTDIR and ELOOP into ErrorNotFound, so the
// number cannot be recovered from the code. StoreSystemError keeps it separately for the error
// text.
int32_t FileSystem::MapSystemError(int number)
{
    switch (number) {
    case 0: return ErrorNone;
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return ErrorNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorAccessDenied;
    case EIO: return ErrorCrc;
    case EBUSY:
    case ETXTBSY: return ErrorSharingViolation;
    case EEXIST: return ErrorAlreadyExists;
    case ENOTEMPTY: return ErrorNotEmpty;
    case ENAMETOOLONG: return ErrorPathTooLong;
    case EXDEV: return ErrorCannotMove;
    default: return ErrorUnknown;
    }
}

void FileSystem::StoreSystemError(int number)
{
    Qel::FileSystem::SetLastError(MapSystemError(number));
    m_systemError.Get() = number;
}

void FileSystem::SetLastError(int32_t code)
{
    Qel::FileSystem::SetLastError(code);
    // A code set this way has no system error behind it; zero makes GetSystemErrorText return an
    // empty string instead of an older message.
    m_systemError.Get() = 0;
}

std::string FileSystem::GetSystemErrorText()
{
    const int number = m_systemError.Get();
    if (number == 0)
        return {};
    return Sprintf("OS[%d]: %s", number, Host::Os::FileErrorText(number).c_str());
}

bool FileSystem::Exists(const std::string& path, int32_t kind)
{
    const Host::Os::Kind found = Host::Os::PathKind(path);
    if (kind == KindFile)
        return found == Host::Os::Kind::File;
    if (kind == KindFolder)
        return found == Host::Os::Kind::Folder;
    return found != Host::Os::Kind::None;
}

bool FileSystem::ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive)
{
    // Cleared before the check, so a missing folder also leaves the caller with an empty list.
    list.clear();
    if (!Exists(folder, KindFolder)) {
        Qel::FileSystem::SetLastError(ErrorNotFound);
        return false;
    }
    return ListFilesRecursive(list, folder, {}, flags, recursive);
}

// Appends names relative to root, a folder before its contents: a folder "maps" holding "a.bin"
// gives "maps", then "maps/a.bin" when both kinds are asked for. A subfolder that cannot be listed
// ends the whole walk with false, and the names found so far stay in the list.
bool FileSystem::ListFilesRecursive(std::vector<std::string>& list, const std::string& root, const std::string& relative,
                                    int32_t flags, bool recursive)
{
    // An empty root stands for the current folder. It is not joined with a slash, because "" + "/"
    // + "maps" would name a folder at the top of the file system.
    const std::string folder = root.empty() ? (relative.empty() ? "." : relative) : NormalizePath(root + "/" + relative);
    std::vector<Host::Os::FolderEntry> entries;
    if (!Host::Os::ListFolder(folder, entries)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    for (const Host::Os::FolderEntry& entry : entries) {
        // A hidden folder is left out together with everything below it, since the walk does not
        // enter it.
        if (entry.isHidden)
            continue;
        const std::string name = relative.empty() ? entry.name : relative + "/" + entry.name;
        if (entry.isFolder) {
            if (flags & ListFoldersFlag)
                list.push_back(name);
            // Linked folders are listed but not entered, so a link loop cannot recurse forever.
            if (recursive && !entry.isLink && !ListFilesRecursive(list, root, name, flags, recursive))
                return false;
        } else if (flags & ListFilesFlag) {
            list.push_back(name);
        }
    }
    return true;
}

int64_t FileSystem::GetFileSize(FileHandle* handle)
{
    QEL_ASSERT_MSG(m_handles.Contains(handle), "Qel::Win32::FileSystem.GetFileSize(): invalid file handle");
    // Answered from the handle without asking the host, so it reflects changes made through this
    // handle but not growth caused elsewhere.
    return handle->size;
}

int64_t FileSystem::GetFileSizeByName(const std::string& path)
{
    FileHandle* handle = OpenFile(path, ModeRead | ModeShareRead);
    if (!handle)
        return -1;
    // An empty file gives 0, which stays distinct from the -1 of a file that could not be opened.
    const int64_t size = handle->size;
    CloseFile(handle);
    return size;
}

FileHandle* FileSystem::OpenFile(const std::string& path, int32_t mode)
{
    mode = NormalizeOpenMode(mode);
    if (mode & ModeCreateFolders) {
        const std::string folder = GetDirectoryPart(path);
        if (!folder.empty() && !Exists(folder, KindAny) && !CreateDirectory(folder, true))
            return nullptr;
    }
    unsigned flags = 0;
    if (mode & ModeRead)
        flags |= Host::Os::File::OpenRead;
    if (mode & ModeWrite)
        flags |= Host::Os::File::OpenWrite;
    if (mode & ModeCreate) {
        flags |= Host::Os::File::OpenCreate;
        // Creating without ModeReplace asks for exclusive creation, so an existing file is refused
        // instead of emptied.
        flags |= (mode & ModeReplace) ? Host::Os::File::OpenTruncate : Host::Os::File::OpenExclusive;
    }
    auto file = std::make_unique<Host::Os::File>();
    if (!file->Open(path, flags)) {
        StoreSystemError(Host::Os::LastFileError());
        return nullptr;
    }
    int64_t size = 0;
    // A created file is either new or truncated, so its size is 0 without asking.
    if (!(mode & ModeCreate)) {
        size = file->Size();
        if (size < 0) {
            StoreSystemError(Host::Os::LastFileError());
            return nullptr;
        }
    }
    auto* handle = new FileHandle;
    handle->size = size;
    handle->mode = mode;
    // The handle takes ownership only after the last early return; until then the unique_ptr frees
    // the host file on failure.
    handle->platformHandle = file.release();
    m_handles.Add(handle);
    return handle;
}

void FileSystem::CloseFile(FileHandle* handle)
{
    if (!handle)
        return;
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.CloseFile(): file handle is wrong or file is not opened");
    // Order matters: the table must not keep a freed handle, and FileOf reads the handle, so the
    // host file is deleted first.
    m_handles.Remove(handle);
    delete &FileOf(handle);
    delete handle;
}

// Moves to a target computed from the handle's state and returns the new position. A target past
// the end extends the file with real zeros: 150 in a file of 100 bytes writes 50 and returns 150.
// A target of -5 becomes 0. If the zeros cannot all be written the result is -1, with the file
// left at the length reached.
int64_t FileSystem::SeekFile(FileHandle* handle, int64_t offset, int32_t origin)
{
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.SeekFile(): file handle is wrong or file is not opened");
    if (origin == 1 && offset == 0)
        return handle->position;
    int64_t target = handle->SeekTarget(offset, origin);
    Host::Os::File& file = FileOf(handle);
    if (target > handle->size) {
        // The zeros must begin at the old end, wherever the last read or write left the host's
        // offset.
        if (file.Seek(handle->size, Host::Os::File::FromStart) != handle->size) {
            StoreSystemError(Host::Os::LastFileError());
            return -1;
        }
        handle->position = handle->size;
        // make_unique value-initialises the array, so it needs no clearing. The gap only shrinks,
        // so the first part is the largest.
        const auto zeros = std::make_unique<char[]>(static_cast<size_t>(std::min(target - handle->size, ZeroChunk)));
        while (handle->size < target) {
            const int64_t part = std::min(target - handle->size, ZeroChunk);
            const int64_t written = file.Write(zeros.get(), part);
            // A partial write is counted before the failure is reported, so size and position
            // still match the file.
            if (written > 0) {
                handle->size += written;
                handle->position += written;
            }
            if (written != part) {
                StoreSystemError(Host::Os::LastFileError());
                return -1;
            }
        }
        return handle->position;
    }
    target = std::max<int64_t>(target, 0);
    if (file.Seek(target, Host::Os::File::FromStart) != target) {
        StoreSystemError(Host::Os::LastFileError());
        return -1;
    }
    handle->position = target;
    return target;
}

// Ends the file at the handle's position, so seek to the wanted length first: at position 40, a
// file of 100 bytes keeps 40.
bool FileSystem::SetEndOfFile(FileHandle* handle)
{
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.SetEndOfFile(): file handle is wrong or file is not opened");
    if (!FileOf(handle).Truncate(handle->position)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    handle->size = handle->position;
    return true;
}

int32_t FileSystem::ReadFile(FileHandle* handle, void* buffer, int32_t count)
{
    if (!buffer || count < 0) {
        Qel::FileSystem::SetLastError(ErrorWrongParameters);
        return -1;
    }
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.ReadFile(): file handle is wrong or file is not opened");
    const int64_t read = FileOf(handle).Read(buffer, count);
    if (read < 0) {
        StoreSystemError(Host::Os::LastFileError());
        return -1;
    }
    // A short read is not a failure: with 30 bytes left, asking for 100 returns 30, and at the end
    // the result is 0.
    handle->position += read;
    return static_cast<int32_t>(read);
}

int32_t FileSystem::WriteFile(FileHandle* handle, const void* buffer, int32_t count)
{
    if (!buffer || count < 0) {
        Qel::FileSystem::SetLastError(ErrorWrongParameters);
        return -1;
    }
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.WriteFile(): file handle is wrong or file is not opened");
    const int64_t written = FileOf(handle).Write(buffer, count);
    if (written > 0) {
        handle->position += written;
        // Overwriting inside the file keeps its size: in 100 bytes, writing 10 at position 20
        // leaves 100, while at 95 it gives 105.
        handle->size = std::max(handle->size, handle->position);
    }
    // A short write stores an error yet returns the bytes written, so callers must compare the
    // result with count, not just with -1.
    if (written != count) {
        StoreSystemError(Host::Os::LastFileError());
        return written < 0 ? -1 : static_cast<int32_t>(written);
    }
    return count;
}

bool FileSystem::SyncFile(FileHandle* handle)
{
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::Win32::FileSystem.SyncFile(): file handle is wrong or file is not opened");
    if (!FileOf(handle).Sync()) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

bool FileSystem::CopyFile(const std::string& source, const std::string& destination, bool failIfExists)
{
    if (!Host::Os::CopyFile(source, destination, failIfExists)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

// A symbolic link at the destination counts as occupied whatever it points to. The refusal is
// stored as EEXIST, so it reads like a host error and maps to ErrorAlreadyExists.
bool FileSystem::MoveFile(const std::string& source, const std::string& destination)
{
    // Moving never replaces an existing destination.
    if (Exists(destination, KindAny) || Host::Os::IsSymbolicLink(destination)) {
        StoreSystemError(EEXIST);
        return false;
    }
    if (!Host::Os::RenameFile(source, destination)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

// Tries the folder itself first and climbs only on ENOENT. With only "a" present, "a/b/c" fails,
// "a/b" is made, then "a/b/c" is tried again. The first failure is stored even if the retry
// succeeds, so read the error only after false.
bool FileSystem::CreateDirectory(const std::string& path, bool recursive)
{
    if (Host::Os::MakeFolder(path))
        return true;
    const int error = Host::Os::LastFileError();
    StoreSystemError(error);
    if (!recursive || error != ENOENT)
        return false;
    const std::string parent = GetDirectoryPart(path);
    // A parent that is empty or no shorter than the path would make the recursion endless, so it
    // stops here.
    if (parent.empty() || parent.size() >= path.size() || !CreateDirectory(parent, true))
        return false;
    if (!Host::Os::MakeFolder(path)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

bool FileSystem::RemoveDirectory(const std::string& path, bool recursive)
{
    if (Host::Os::RemoveFolder(path))
        return true;
    StoreSystemError(Host::Os::LastFileError());
    if (!recursive)
        return false;
    // Reached after any failure of the plain removal, not only for a folder that still has
    // contents.
    if (!Host::Os::RemoveTree(path)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

bool FileSystem::DeleteFile(const std::string& path)
{
    if (!Host::Os::DeleteFile(path)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

std::string FileSystem::GetCurrentDirectory()
{
    return NormalizePath(Host::Os::CurrentFolder() + "/");
}

bool FileSystem::SetCurrentDirectory(const std::string& path)
{
    if (!Host::Os::SetCurrentFolder(path)) {
        StoreSystemError(Host::Os::LastFileError());
        return false;
    }
    return true;
}

std::string FileSystem::GetBinaryDirectory()
{
    return GetDirectoryPart(Host::Os::ProgramPath());
}

// A path that starts with a slash is only normalised; others are joined to the current folder, so
// "maps/a.bin" under "/game" becomes "/game/maps/a.bin".
std::string FileSystem::GetFullPath(const std::string& path)
{
    const std::string unified = UnifySlashes(path);
    if (!unified.empty() && unified[0] == '/')
        return NormalizePath(unified);
    return NormalizePath(Host::Os::CurrentFolder() + "/" + unified);
}

} // namespace Win32
} // namespace Qel
