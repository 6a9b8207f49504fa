/*
 * Holds the shared groundwork for file access: a table of open handles, the last error and its
 * texts, the rules for open modes, and path arithmetic on strings. The table chains handles
 * through their own previous and next fields in hashed buckets under a mutex, so a handle can be
 * checked before use and leftovers can be closed. The path functions work on the text alone;
 * CombinePath builds on NormalizePath, while GetDirectoryPart and RemoveExtension build on
 * UnifySlashes.
 */
#include "QelEngine/Common/FileSystem.h"

#include "QelEngine/Common/Log.h"

#include <cstdint>

namespace Qel {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool EndsWithDotDot(const std::string& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "..") == 0;
}

} // namespace

unsigned FileHandleTable::BucketOf(const FileHandle* handle)
{
    const auto a = reinterpret_cast<uintptr_t>(handle);
    // Folds the address to a bucket from 0 to 255: 0x12345678 gives 0x5678 ^ 0x1234 = 0x444C, then
    // 0x4C ^ 0x44 = 0x08.
    const unsigned h = static_cast<unsigned>(((a >> 16) ^ (a & ~uintptr_t{3})) & 0xFFFF);
    return (h & 0xFF) ^ (h >> 8);
}

void FileHandleTable::Add(FileHandle* handle)
{
    LockGuard lock(m_mutex);
    FileHandle*& head = m_buckets[BucketOf(handle)];
    // A handle may be in the table only once: adding a bucket's head again would link it to
    // itself.
    handle->previous = nullptr;
    handle->next = head;
    if (head)
        head->previous = handle;
    head = handle;
}

bool FileHandleTable::Contains(const FileHandle* handle) const
{
    if (!handle)
        return false;
    LockGuard lock(m_mutex);
    // Compares addresses and reads no field of the argument, so even a handle already freed can be
    // asked about.
    for (const FileHandle* h = m_buckets[BucketOf(handle)]; h; h = h->next) {
        if (h == handle)
            return true;
    }
    return false;
}

void FileHandleTable::Remove(FileHandle* handle)
{
    LockGuard lock(m_mutex);
    FileHandle*& head = m_buckets[BucketOf(handle)];
    // Without a previous handle this one must be the head of its bucket, so the head moves on
    // instead.
    if (handle->previous) {
        QEL_ASSERT(handle->previous->next == handle);
        handle->previous->next = handle->next;
    } else {
        QEL_ASSERT(head == handle);
        head = handle->next;
    }
    if (handle->next) {
        QEL_ASSERT(handle->next->previous == handle);
        handle->next->previous = handle->previous;
    }
    handle->previous = handle->next = nullptr;
}

FileHandle* FileHandleTable::GetAny() const
{
    LockGuard lock(m_mutex);
    for (FileHandle* head : m_buckets) {
        if (head)
            return head;
    }
    return nullptr;
}

int32_t FileSystem::GetLastError()
{
    return m_errorCode.Get();
}

std::string FileSystem::GetLastErrorText()
{
    return GetErrorText(GetLastError());
}

void FileSystem::SetLastError(int32_t code)
{
    m_errorCode.Get() = code;
}

bool FileSystem::IsFileAtEof(FileHandle* handle)
{
    QEL_ASSERT_MSG(m_handles.Contains(handle), "Qel::FileSystem.IsFileAtEof(): invalid file handle");
    return handle->position >= handle->size;
}

bool FileSystem::SyncFile(FileHandle*)
{
    return true;
}

const char* FileSystem::GetErrorText(int32_t code)
{
    switch (code) {
    case ErrorNone: return "No errors";
    case ErrorWrongParameters: return "One or more parameters are wrong";
    case ErrorCanceled: return "Operation was canceled";
    case ErrorPathTooLong: return "Path is too long";
    case ErrorMediaRemoved: return "Media was removed";
    case ErrorWrongMedia: return "Wrong media was inserted";
    case ErrorNotSupported: return "Function (operation) not supported";
    case ErrorBundleNotLoaded: return "Bundle not loaded";
    case ErrorBundleCorrupted: return "Bundle is corrupted";
    case ErrorBundleInUse: return "Bundle is still in use (some files are opened)";
    case ErrorDuplicatedInUse: return "File in bundle is duplicated and is in use now";
    case ErrorNotFound: return "File or directory not found";
    case ErrorAlreadyExists: return "File or directory already exists";
    case ErrorCannotMove: return "Can not rename/move file or directory";
    case ErrorNotEmpty: return "Directory is not empty";
    case ErrorSharingViolation: return "Sharing violation error";
    case ErrorAccessDenied: return "Access denied";
    case ErrorCrc: return "Data (CRC) error";
    case ErrorUnknown: return "Unknown system error";
    default: break;
    }
    // An unlisted code has no fallback text and ends in the assertion, so a new code needs a case
    // above.
    AssertionFailed(__FILE__, __LINE__);
}

int32_t FileSystem::NormalizeOpenMode(int32_t mode)
{
    // The stronger flags are tested first: replacing or creating folders implies creating,
    // creating implies reading and writing, and a mode with no access flag becomes a read.
    if (mode & (ModeReplace | ModeCreateFolders))
        mode |= ModeCreate | ModeRead | ModeWrite;
    else if (mode & ModeCreate)
        mode |= ModeRead | ModeWrite;
    else if (!(mode & (ModeRead | ModeWrite)))
        mode |= ModeRead;
    // Tested after the defaults are filled in, so a mode of 0 gets sharing too.
    if ((mode & (ModeRead | ModeWrite)) == ModeRead)
        mode |= ModeShareRead;
    return mode;
}

std::string FileSystem::NormalizePath(const std::string& path)
{
    const size_t n = path.size();
    std::string prefix;
    size_t i = 0;
    // A leading "./" is kept, and lastSeparator then starts out true, so ".//a" gives "./a".
    if (n >= 2 && path[0] == '.' && IsSeparator(path[1])) {
        prefix = "./";
        i = 2;
    }
    const size_t restStart = i;
    std::string out;
    bool lastSeparator = !prefix.empty();
    for (; i < n; ++i) {
        const char c = path[i];
        if (IsSeparator(c)) {
            if (!lastSeparator)
                out += '/';
            lastSeparator = true;
            continue;
        }
        // Dots are special only at the start of a component: "a.b" and "..x" pass through as
        // names.
        const bool componentStart = i == restStart || IsSeparator(path[i - 1]);
        if (c == '.' && componentStart) {
            const char next = i + 1 < n ? path[i + 1] : '\0';
            if (next == '.' && (i + 2 == n || IsSeparator(path[i + 2]))) {
                if (!out.empty() && out.back() == '/')
                    out.pop_back();
                // With no folder left to remove, the ".." stays: "../../x" comes out unchanged.
                if (out.empty() || EndsWithDotDot(out)) {
                    if (!out.empty())
                        out += '/';
                    out += "..";
                    lastSeparator = false;
                } else {
                    const size_t slash = out.rfind('/');
                    out.resize(slash == std::string::npos ? 0 : slash + 1);
                    // What is left in out is empty or ends in a separator, so the one that follows
                    // is skipped: "a/b/../c" gives "a/c" and "a/../b" gives "b".
                    lastSeparator = true;
                }
                ++i;
                continue;
            }
            if (IsSeparator(next)) {
                // Skips the separator as well, so "a/./b" becomes "a/b".
                ++i;
                continue;
            }
            if (next == '\0')
                continue;
        }
        out += c;
        lastSeparator = false;
    }
    return prefix + out;
}

std::string FileSystem::UnifySlashes(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (IsSeparator(c)) {
            if (out.empty() || out.back() != '/')
                out += '/';
        } else {
            out += c;
        }
    }
    return out;
}

std::string FileSystem::GetDirectoryPart(const std::string& path)
{
    if (path.empty())
        return path;
    const std::string unified = UnifySlashes(path);
    const size_t start = unified[0] == '/' ? 1 : 0;
    size_t end = unified.size();
    // A trailing slash is no level of its own: "a/b/" gives "a/", "/a" gives "/", and a bare name
    // gives an empty string.
    if (end > start && unified[end - 1] == '/')
        --end;
    const size_t slash = end > start ? unified.rfind('/', end - 1) : std::string::npos;
    if (slash == std::string::npos || slash < start)
        return unified.substr(0, start);
    return unified.substr(0, slash + 1);
}

std::string FileSystem::GetExtension(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    // Whichever of dot and slash comes last decides: "a.b/c" has no extension, while "x.tar.gz/"
    // gives "gz".
    const size_t mark = end > 0 ? path.find_last_of("./\\", end - 1) : std::string::npos;
    if (mark == std::string::npos || path[mark] != '.')
        return {};
    return path.substr(mark + 1, end - mark - 1);
}

std::string FileSystem::RemoveExtension(const std::string& path)
{
    std::string unified = UnifySlashes(path);
    if (unified.size() > 1 && unified.back() == '/')
        unified.pop_back();
    const size_t keep = !unified.empty() && unified[0] == '/' ? 1 : 0;
    // Only the last extension goes: "x.tar.gz" becomes "x.tar", while "a.b/c" stays whole.
    const size_t mark = unified.find_last_of("./");
    if (mark != std::string::npos && unified[mark] == '.' && mark >= keep)
        unified.resize(mark);
    return unified;
}

std::string FileSystem::CombinePath(const std::string& folder, const std::string& name)
{
    // Joining an empty folder would put a "/" in front and make a relative name absolute.
    if (folder.empty())
        return NormalizePath(name);
    return NormalizePath(folder + "/" + name);
}

void FileSystem::SetMediaErrorCallback(MediaErrorCallback callback, void* userValue)
{
    m_mediaErrorCallback = callback;
    m_mediaErrorUserValue = userValue;
}

int32_t FileSystem::CloseAllFiles()
{
    int32_t count = 0;
    while (FileHandle* handle = m_handles.GetAny()) {
        // CloseFile has to take the handle out of the table, or this loop would not end. Asking
        // for a new one each time avoids following the links of a closed handle.
        CloseFile(handle);
        ++count;
    }
    return count;
}

} // namespace Qel
