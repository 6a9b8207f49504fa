/*
 * Serves files out of one archive file by mapping handle positions to archive offsets, with names
 * resolved through an in-memory directory. Opening a file for writing places its contents at the
 * archive's end, writes extend it there, and closing records the final size in the directory,
 * which reaches the disk on Commit. All handles share the one archive handle, so each read or
 * write seeks first. One write handle may exist at a time, and Commit refuses while it does.
 * Public methods call each other with the lock held, so the lock must be re-enterable by its own
 * thread.
 */
#include "QelEngine/Common/PackedBundle.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <climits>

namespace Qel {

namespace {

bool HasWriteBits(int32_t mode)
{
    return (mode & ModeAnyWrite) != 0;
}

} // namespace

// The base class gets the normalised path, while m_path keeps the path as given for messages. On a
// failure after the archive is open, the handle is closed before the panic, because the destructor
// does not run for an object whose constructor has not finished.
PackedBundle::PackedBundle(const std::string& archivePath, int32_t mode)
    : Bundle(FileSystem::NormalizePath(archivePath))
    , m_path(archivePath)
    , m_mode(mode)
{
    FileSystem& fs = FileSystem::Instance();
    m_archive = fs.OpenFile(archivePath, mode);
    if (!m_archive)
        QEL_PANIC(Sprintf("Unable to open packed bundle: %s", archivePath.c_str()));

    if (mode & (ModeCreate | ModeReplace)) {
        // A new archive starts with its header and an empty directory, so it is readable at once.
        m_header = PackedHeader();
        // The eight zero bytes behind the header are an entry count of 0 and a name pool size of
        // 0, the shortest directory that Parse accepts.
        uint8_t bytes[PackedHeader::Size + 8] = {};
        m_header.Encode(bytes);
        if (fs.WriteFile(m_archive, bytes, sizeof(bytes)) != static_cast<int32_t>(sizeof(bytes))) {
            fs.CloseFile(m_archive);
            QEL_PANIC(Sprintf("Unable to open packed bundle: %s", archivePath.c_str()));
        }
        return;
    }

    uint8_t bytes[PackedHeader::Size];
    if (fs.ReadFile(m_archive, bytes, sizeof(bytes)) != static_cast<int32_t>(sizeof(bytes))) {
        fs.CloseFile(m_archive);
        QEL_PANIC("Unable to read packed bundle header");
    }
    m_header = PackedHeader::Decode(bytes);
    if (m_header.signature != PackedHeader::Signature) {
        fs.CloseFile(m_archive);
        QEL_PANIC("Invalid bundle signature");
    }
    ReadDirectory();
}

PackedBundle::~PackedBundle()
{
    // Handles go first: closing a write handle stores its final size, and Commit would return
    // false while one is open. CloseFile takes the handle out of the table, which ends the loop. A
    // failed commit is only logged.
    while (FileHandle* handle = m_handles.GetAny())
        CloseFile(handle);
    if (!Commit())
        Error(Sprintf("Failed to write the directory of packed bundle \"%s\": %s\n", m_path.c_str(),
                      FileSystem::Instance().GetLastErrorText().c_str()));
    FileSystem::Instance().CloseFile(m_archive);
}

// Called while the constructor is still running, so it closes the archive itself before it panics.
void PackedBundle::Corrupted() const
{
    FileSystem& fs = FileSystem::Instance();
    fs.SetLastError(FileSystem::ErrorBundleCorrupted);
    fs.CloseFile(m_archive);
    QEL_PANIC(Sprintf("Unable to read packed bundle \"%s\": %s", m_path.c_str(),
                      FileSystem::GetErrorText(FileSystem::ErrorBundleCorrupted)));
}

// Reads everything from the directory's offset to the end of the archive. That may include
// contents appended after the last commit; Parse takes the sizes from the directory itself and
// ignores what follows the name pool.
void PackedBundle::ReadDirectory()
{
    FileSystem& fs = FileSystem::Instance();
    const int64_t archiveSize = fs.GetFileSize(m_archive);
    const uint64_t offset = m_header.directoryOffset;
    // Eight bytes are the least a directory can have, its two counts. The INT32_MAX limit comes
    // from ReadFile, whose count is a signed 32-bit number.
    if (offset < PackedHeader::Size || offset + 8 > static_cast<uint64_t>(archiveSize) ||
        archiveSize - static_cast<int64_t>(offset) > INT32_MAX)
        Corrupted();
    std::vector<uint8_t> bytes(static_cast<size_t>(archiveSize - static_cast<int64_t>(offset)));
    if (fs.SeekFile(m_archive, static_cast<int64_t>(offset), 0) != static_cast<int64_t>(offset) ||
        fs.ReadFile(m_archive, bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
        Corrupted();
    if (!m_directory.Parse(bytes.data(), bytes.size(), offset, static_cast<uint64_t>(archiveSize)))
        Corrupted();
}

bool PackedBundle::WriteDirectory()
{
    FileSystem& fs = FileSystem::Instance();
    const int64_t end = fs.GetFileSize(m_archive);
    // The header holds the directory's offset in 32 bits, so a directory cannot start beyond that.
    if (end > UINT32_MAX) {
        fs.SetLastError(FileSystem::ErrorWrongParameters);
        return false;
    }
    // The new directory goes behind everything; only then does the header point at it.
    const std::vector<uint8_t> directory = m_directory.Encode();
    // The sync has to finish before the header is touched; otherwise the header could reach the
    // disk first and point at a directory that is not there yet.
    if (fs.SeekFile(m_archive, end, 0) != end ||
        fs.WriteFile(m_archive, directory.data(), static_cast<int32_t>(directory.size())) !=
            static_cast<int32_t>(directory.size()) ||
        !fs.SyncFile(m_archive))
        return false;
    PackedHeader header = m_header;
    header.directoryOffset = static_cast<uint32_t>(end);
    uint8_t bytes[PackedHeader::Size];
    header.Encode(bytes);
    if (fs.SeekFile(m_archive, 0, 0) != 0 ||
        fs.WriteFile(m_archive, bytes, sizeof(bytes)) != static_cast<int32_t>(sizeof(bytes)) || !fs.SyncFile(m_archive))
        return false;
    // Taken over only once the header is on disk. After a failure m_header still holds the old
    // offset and m_dirty stays set, so a later Commit appends a new directory and tries again.
    m_header = header;
    return true;
}

bool PackedBundle::Commit()
{
    LockGuard lock(m_lock);
    if (!m_dirty || !HasWriteBits(m_mode))
        return true;
    // A file still being written must stay the last thing in the archive.
    if (HasWriteHandle())
        return false;
    if (!WriteDirectory())
        return false;
    m_dirty = false;
    return true;
}

// Changes the directory in memory only; the dirty mark makes the next Commit write it.
void PackedBundle::StoreEntry(const PackedEntry& entry)
{
    m_directory.Store(entry);
    m_dirty = true;
}

// Gives the form in which names are stored and looked up, without slashes at either end. A
// normalised "/maps/town/" has its first other character at 1 and its last at 9, so nine
// characters are kept: "maps/town". A path of slashes alone gives the empty name, which stands for
// the root.
std::string PackedBundle::CleanName(const std::string& path)
{
    std::string name = FileSystem::NormalizePath(path);
    const size_t start = name.find_first_not_of('/');
    if (start == std::string::npos)
        return {};
    const size_t end = name.find_last_not_of('/');
    return name.substr(start, end - start + 1);
}

// This is the handle's own copy of the entry, not the one in the directory; changes to it count
// only after StoreEntry.
PackedEntry& PackedBundle::EntryOf(FileHandle* handle)
{
    return static_cast<HandleData&>(*handle->bundleData).entry;
}

// The entry is copied into the handle, so a reader opened before a file is replaced goes on
// reading the old offset and size. The handle belongs to the bundle's table until CloseFile
// deletes it.
FileHandle* PackedBundle::NewHandle(const PackedEntry& entry, int32_t mode)
{
    auto data = std::make_unique<HandleData>();
    data->entry = entry;
    auto* handle = new FileHandle;
    handle->size = entry.size;
    handle->mode = mode;
    handle->bundleData = std::move(data);
    m_handles.Add(handle);
    return handle;
}

// The table is empty for a while in here, so Commit and OpenFile call this with the lock held.
bool PackedBundle::HasWriteHandle()
{
    // The table offers no iteration; handles are few, so take them out and put them back.
    std::vector<FileHandle*> all;
    bool found = false;
    while (FileHandle* h = m_handles.GetAny()) {
        found = found || HasWriteBits(h->mode);
        m_handles.Remove(h);
        all.push_back(h);
    }
    for (FileHandle* h : all)
        m_handles.Add(h);
    return found;
}

bool PackedBundle::Exists(const std::string& path, int32_t kind)
{
    LockGuard lock(m_lock);
    const std::string name = CleanName(path);
    // The root has no entry of its own; it exists as a folder and not as a file.
    if (name.empty())
        return (kind & KindFolder) != 0;
    const auto entry = FindEntry(name);
    if (!entry)
        return false;
    if (kind == KindFolder)
        return entry->IsFolder();
    if (kind == KindFile)
        return !entry->IsFolder();
    return true;
}

// Returns true even if the folder does not exist; the list then simply gains nothing.
bool PackedBundle::ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive)
{
    LockGuard lock(m_lock);
    m_directory.List(list, CleanName(folder), flags, recursive);
    return true;
}

int64_t PackedBundle::GetFileSize(FileHandle* handle)
{
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.GetFileSize(): file handle is wrong or file is not opened");
    return handle->size;
}

// Goes through a temporary read handle, so a missing name and a folder both give -1.
int64_t PackedBundle::GetFileSizeByName(const std::string& path)
{
    LockGuard lock(m_lock);
    FileHandle* handle = OpenFile(path, ModeRead);
    if (!handle)
        return -1;
    const int64_t size = handle->size;
    CloseFile(handle);
    return size;
}

FileHandle* PackedBundle::OpenFile(const std::string& path, int32_t mode)
{
    LockGuard lock(m_lock);
    // Completes the mode: replacing or creating folders implies create, read and write, creating
    // implies read and write, and a mode with none of these bits means read.
    if (mode & (ModeReplace | ModeCreateFolders))
        mode |= ModeCreate | ModeRead | ModeWrite;
    else if (mode & ModeCreate)
        mode |= ModeRead | ModeWrite;
    else if (!(mode & (ModeRead | ModeWrite)))
        mode |= ModeRead;
    const std::string name = CleanName(path);
    if (name.empty())
        return nullptr;
    // The parent folders are made before the file's own checks, so they can remain in the
    // directory even if the open then fails.
    if (mode & ModeCreateFolders) {
        const std::string folder = CleanName(FileSystem::GetDirectoryPart(name));
        if (!folder.empty() && !Exists(folder, KindFolder) && !CreateDirectory(folder, true))
            return nullptr;
    }

    if (!(mode & (ModeCreate | ModeReplace))) {
        if (mode & ModeWrite)
            QEL_PANIC("Qel::PackedBundle.OpenFile(): Opening files for writing is not implemented");
        const auto entry = FindEntry(name);
        if (!entry || entry->IsFolder())
            return nullptr;
        return NewHandle(*entry, mode);
    }

    if (!HasWriteBits(m_mode))
        QEL_PANIC("Qel::PackedBundle.OpenFile(): Bundle is not opened for writing");
    auto entry = FindEntry(name);
    if (!(mode & ModeReplace) && !entry)
        return nullptr;
    if (entry && entry->IsFolder())
        return nullptr;
    // Contents grow at the archive's end, so a second file started there would be overwritten as
    // the first one grew.
    if (HasWriteHandle())
        QEL_PANIC("Qel::PackedBundle.OpenFile(): Only one file can be opened for writing in the same time");
    const int64_t end = FileSystem::Instance().GetFileSize(m_archive);
    if (end > UINT32_MAX) {
        FileSystem::Instance().SetLastError(FileSystem::ErrorWrongParameters);
        return nullptr;
    }
    // New contents always go to the end of the archive, so rewriting a file never touches the
    // bytes of the files behind its old contents; the old bytes stay until the next commit.
    PackedEntry fresh;
    fresh.dataOffset = static_cast<uint32_t>(end);
    fresh.size = 0;
    // A replaced file keeps its name offset, by which Store recognises the entry to overwrite on
    // close; until then the directory still leads to the old contents. A new name is entered at
    // once and shows as an empty file until its handle is closed.
    fresh.nameOffset = entry ? entry->nameOffset : AddName(name);
    if (!entry)
        StoreEntry(fresh);
    FileHandle* handle = NewHandle(fresh, mode);
    handle->size = 0;
    return handle;
}

// Null is ignored, an unknown handle is fatal, and the handle is deleted, so the pointer is dead
// afterwards.
void PackedBundle::CloseFile(FileHandle* handle)
{
    if (!handle)
        return;
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.CloseFile(): file handle is wrong or file is not opened");
    // The size was kept in the handle during writing; here it enters the directory. It fits 32
    // bits because SeekFile and WriteFile refuse to pass that limit in the archive.
    if (HasWriteBits(handle->mode)) {
        PackedEntry& entry = EntryOf(handle);
        entry.size = static_cast<uint32_t>(handle->size);
        StoreEntry(entry);
    }
    m_handles.Remove(handle);
    delete handle;
}

int64_t PackedBundle::SeekFile(FileHandle* handle, int64_t offset, int32_t origin)
{
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.SeekFile(): file handle is wrong or file is not opened");
    // Moving by 0 from the current position merely asks where the handle stands.
    if (origin == 1 && offset == 0)
        return handle->position;
    int64_t target = handle->SeekTarget(offset, origin);
    // Seeking past the end grows a file open for writing and is fatal for a reader. With contents
    // at 100, size 10 and target 25, the archive is sought to 125 and the size becomes 25. If that
    // seek fails, size and position stay as they were.
    if (target > handle->size) {
        if (!HasWriteBits(handle->mode))
            QEL_PANIC("Qel::PackedBundle.SeekFile(): file is not opened in write mode");
        const int64_t archiveTarget = int64_t{EntryOf(handle).dataOffset} + target;
        if (archiveTarget > UINT32_MAX) {
            FileSystem::Instance().SetLastError(FileSystem::ErrorWrongParameters);
            return -1;
        }
        // The file being written is the last thing in the archive: the system seek appends zeros.
        if (FileSystem::Instance().SeekFile(m_archive, archiveTarget, 0) != archiveTarget)
            return -1;
        handle->size = target;
    }
    // A target before the start is moved to the start rather than refused.
    if (target < 0)
        target = 0;
    handle->position = target;
    return target;
}

bool PackedBundle::SetEndOfFile(FileHandle* handle)
{
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.SetEndOfFile(): file handle is wrong or file is not opened");
    if (!HasWriteBits(handle->mode))
        QEL_PANIC("Qel::PackedBundle.SetEndOfFile(): file is not opened in write mode");
    // Only the recorded size changes; the archive file itself is not shortened.
    handle->size = handle->position;
    return true;
}

int32_t PackedBundle::ReadFile(FileHandle* handle, void* buffer, int32_t count)
{
    if (!buffer || count < 0)
        return -1;
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.ReadFile(): file handle is wrong or file is not opened");
    // Cuts the request to what is left of the file: at position 8 of 10, a request for 5 reads 2.
    // At the end the result is 0, while -1 means an error.
    const int64_t n = std::min<int64_t>(count, handle->size - handle->position);
    if (n <= 0)
        return 0;
    FileSystem& fs = FileSystem::Instance();
    const int64_t at = int64_t{EntryOf(handle).dataOffset} + handle->position;
    // The position moves only after a complete read, so a failed call can be repeated from the
    // same place.
    if (fs.SeekFile(m_archive, at, 0) != at || fs.ReadFile(m_archive, buffer, static_cast<int32_t>(n)) != n)
        return -1;
    handle->position += n;
    return static_cast<int32_t>(n);
}

int32_t PackedBundle::WriteFile(FileHandle* handle, const void* buffer, int32_t count)
{
    if (!buffer || count < 0)
        return -1;
    LockGuard lock(m_lock);
    if (!m_handles.Contains(handle))
        QEL_PANIC("Qel::PackedBundle.WriteFile(): file handle is wrong or file is not opened");
    if (!HasWriteBits(handle->mode))
        QEL_PANIC("Qel::PackedBundle.WriteFile(): file is not opened in write mode");
    FileSystem& fs = FileSystem::Instance();
    const int64_t at = int64_t{EntryOf(handle).dataOffset} + handle->position;
    // Both the start and the end of the contents must stay within 32-bit archive offsets, so the
    // limit is checked before anything is written.
    if (at + count > UINT32_MAX) {
        fs.SetLastError(FileSystem::ErrorWrongParameters);
        return -1;
    }
    if (fs.SeekFile(m_archive, at, 0) != at || fs.WriteFile(m_archive, buffer, count) != count)
        return -1;
    handle->position += count;
    // Overwriting inside the file leaves its size alone: 3 bytes written at position 4 of 10 move
    // the position to 7 and keep the size 10.
    handle->size = std::max(handle->size, handle->position);
    return count;
}

bool PackedBundle::CreateDirectory(const std::string& path, bool recursive)
{
    LockGuard lock(m_lock);
    const std::string name = CleanName(path);
    if (name.empty())
        return true;
    // A folder that is already there counts as success, a file of the same name as failure.
    if (const auto entry = FindEntry(name))
        return entry->IsFolder();
    const std::string parent = CleanName(FileSystem::GetDirectoryPart(name));
    // Works from the top down: for "a/b/c" the calls nest until "a" is stored, then "a/b", then
    // "a/b/c". Without recursive, a missing parent makes the call fail.
    if (recursive && !parent.empty() && !CreateDirectory(parent, true))
        return false;
    if (!parent.empty() && !Exists(parent, KindFolder))
        return false;
    PackedEntry folder;
    folder.flags = PackedEntry::FolderFlag;
    folder.nameOffset = AddName(name);
    StoreEntry(folder);
    return true;
}

bool PackedBundle::RemoveDirectory(const std::string&, bool)
{
    QEL_PANIC("Qel::BundledFileSystem.RemoveDirectory(): not implemented");
}

bool PackedBundle::DeleteFile(const std::string&)
{
    QEL_PANIC("Qel::BundledFileSystem.DeleteFile(): not implemented");
}

} // namespace Qel
