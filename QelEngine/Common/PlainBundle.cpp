/*
 * Serves bundle requests from a folder on disk by turning bundle paths into file-system paths and
 * handing the work to the FileSystem singleton. Calls that take a path go through GetFullPath
 * first and report failure at once when it yields nothing. Calls that take a handle pass straight
 * on, because OpenFile obtained that handle from the same singleton. The root is normalised once,
 * at construction, and paths are resolved against it.
 */
#include "QelEngine/Common/PlainBundle.h"

#include "Host/Os/Folder.h"

namespace Qel {

PlainBundle::PlainBundle(const std::string& root)
    : Bundle(FileSystem::NormalizePath(root))
{
}

std::optional<std::string> PlainBundle::GetFullPath(const std::string& path) const
{
    const std::string relative = FileSystem::NormalizePath(path);
    // With position 0, rfind can match only at the start, so both are prefix tests. The second
    // refuses a normalised path that begins with two dots, "..data" as well as "../data".
    if (relative.rfind("./", 0) == 0 || relative.rfind("..", 0) == 0)
        return std::nullopt;
    // Leading separators name the bundle's root, not the file system's.
    const size_t start = relative.find_first_not_of('/');
    // "/data/a.txt" becomes "data/a.txt". An empty path, or one of separators alone, leaves
    // nothing, so the root itself is resolved.
    const std::string inside = start == std::string::npos ? std::string() : relative.substr(start);
    const std::string resolved = Host::Os::ResolveCaseInsensitive(m_root, inside);
    return m_root.empty() ? FileSystem::NormalizePath(resolved) : resolved;
}

bool PlainBundle::Exists(const std::string& path, int32_t kind)
{
    const auto full = GetFullPath(path);
    return full && FileSystem::Instance().Exists(*full, kind);
}

bool PlainBundle::ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive)
{
    const auto full = GetFullPath(folder);
    if (!full) {
        // A refused folder must not leave the caller with entries from an earlier listing.
        list.clear();
        return false;
    }
    return FileSystem::Instance().ListFiles(list, *full, flags, recursive);
}

int64_t PlainBundle::GetFileSize(FileHandle* handle)
{
    return FileSystem::Instance().GetFileSize(handle);
}

int64_t PlainBundle::GetFileSizeByName(const std::string& path)
{
    const auto full = GetFullPath(path);
    // A refused path gives -1, which cannot be mistaken for the size 0 of an empty file.
    return full ? FileSystem::Instance().GetFileSizeByName(*full) : -1;
}

FileHandle* PlainBundle::OpenFile(const std::string& path, int32_t mode)
{
    const auto full = GetFullPath(path);
    return full ? FileSystem::Instance().OpenFile(*full, mode) : nullptr;
}

void PlainBundle::CloseFile(FileHandle* handle)
{
    FileSystem::Instance().CloseFile(handle);
}

int64_t PlainBundle::SeekFile(FileHandle* handle, int64_t offset, int32_t origin)
{
    return FileSystem::Instance().SeekFile(handle, offset, origin);
}

bool PlainBundle::SetEndOfFile(FileHandle* handle)
{
    return FileSystem::Instance().SetEndOfFile(handle);
}

int32_t PlainBundle::ReadFile(FileHandle* handle, void* buffer, int32_t count)
{
    return FileSystem::Instance().ReadFile(handle, buffer, count);
}

int32_t PlainBundle::WriteFile(FileHandle* handle, const void* buffer, int32_t count)
{
    return FileSystem::Instance().WriteFile(handle, buffer, count);
}

bool PlainBundle::CreateDirectory(const std::string& path, bool recursive)
{
    const auto full = GetFullPath(path);
    return full && FileSystem::Instance().CreateDirectory(*full, recursive);
}

bool PlainBundle::RemoveDirectory(const std::string& path, bool recursive)
{
    const auto full = GetFullPath(path);
    return full && FileSystem::Instance().RemoveDirectory(*full, recursive);
}

bool PlainBundle::DeleteFile(const std::string& path)
{
    const auto full = GetFullPath(path);
    return full && FileSystem::Instance().DeleteFile(*full);
}

} // namespace Qel
