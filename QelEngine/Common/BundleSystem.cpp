/*
 * Presents the mounted bundles as one bundle and routes calls to them. Lookups by name take the
 * newest bundle that holds the file, while opening for writing, folder changes and deletions go to
 * the write bundle. A successful OpenFile records the owning bundle in the handle and the handle
 * in m_open; later handle calls find that bundle again through OwnerOf, until CloseFile drops the
 * handle. Mounting, lookup and file work share m_systemLock, which stays held while the mounted
 * bundle does its part.
 */
#include "QelEngine/Common/BundleSystem.h"

#include "QelEngine/Common/PackedBundle.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <iterator>

namespace Qel {

BundleSystem& BundleSystem::Instance()
{
    return Singleton<BundleSystem>::Instance();
}

BundleSystem::BundleSystem()
    : Bundle(std::string())
{
}

BundleSystem::~BundleSystem()
{
    // First mounted, first deleted.
    for (auto& bundle : m_bundles)
        bundle.reset();
}

Bundle& BundleSystem::MountPlainBundle(const std::string& folder)
{
    LockGuard lock(m_systemLock);
    // The list holds pointers, so the returned reference stays valid when later mounts make the
    // vector grow; the system keeps ownership.
    m_bundles.push_back(std::make_unique<PlainBundle>(FileSystem::NormalizePath(folder)));
    return *m_bundles.back();
}

Bundle& BundleSystem::MountPackedBundle(const std::string& archivePath, int32_t mode)
{
    LockGuard lock(m_systemLock);
    m_bundles.push_back(std::make_unique<PackedBundle>(FileSystem::NormalizePath(archivePath), mode));
    return *m_bundles.back();
}

void BundleSystem::SetWritePath(const std::string& path)
{
    LockGuard lock(m_systemLock);
    m_writePath = path;
}

Bundle* BundleSystem::GetWriteBundle()
{
    // OpenFile, CreateDirectory and others already hold this lock when they call here, which works
    // because a Win32 critical section can be entered again by the thread that owns it.
    LockGuard lock(m_systemLock);
    if (m_bundles.empty())
        return nullptr;
    if (m_writePath.empty())
        return m_bundles.back().get();
    // The path is normalised and matched at each call, so SetWritePath may come before the mount
    // it names. When no root matches, the result is null and the write fails rather than landing
    // in another bundle.
    const std::string root = FileSystem::NormalizePath(m_writePath);
    for (auto& bundle : m_bundles) {
        if (bundle->GetRoot() == root)
            return bundle.get();
    }
    return nullptr;
}

// Walks from the newest mount to the oldest; OpenFile and GetFileSizeByName call it with
// m_systemLock held.
Bundle* BundleSystem::FindFile(const std::string& path)
{
    for (auto it = m_bundles.rbegin(); it != m_bundles.rend(); ++it) {
        if ((*it)->Exists(path, KindFile))
            return it->get();
    }
    return nullptr;
}

bool BundleSystem::Exists(const std::string& path, int32_t kind)
{
    LockGuard lock(m_systemLock);
    return std::any_of(m_bundles.rbegin(), m_bundles.rend(), [&](auto& b) { return b->Exists(path, kind); });
}

bool BundleSystem::ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive)
{
    LockGuard lock(m_systemLock);
    list.clear();
    for (auto& bundle : m_bundles) {
        std::vector<std::string> names;
        if (!bundle->ListFiles(names, folder, flags, recursive)) {
            // A bundle that lacks the folder simply adds nothing.
            if (!bundle->Exists(folder, KindFolder))
                continue;
            return false;
        }
        // std::set_union needs both ranges sorted: list already is after each pass, names only
        // after this sort. With {a, c} in list and {b, c} in names the merged result is {a, b, c}.
        std::sort(names.begin(), names.end());
        std::vector<std::string> merged;
        merged.reserve(list.size() + names.size());
        std::set_union(list.begin(), list.end(), names.begin(), names.end(), std::back_inserter(merged));
        // std::set_union keeps repeats that occur within one input, so a name listed twice by one
        // bundle is reduced to one here.
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        list.swap(merged);
    }
    return true;
}

Bundle& BundleSystem::OwnerOf(FileHandle* handle, const char* operation) const
{
    // The set is consulted before the handle is read, so an unknown pointer panics without being
    // dereferenced.
    if (!handle || !m_open.count(handle))
        QEL_PANIC(Sprintf("Qel::BundleSystem.%s(): file handle is wrong or file is not opened", operation));
    return *handle->owner;
}

int64_t BundleSystem::GetFileSize(FileHandle* handle)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "GetFileSize").GetFileSize(handle);
}

int64_t BundleSystem::GetFileSizeByName(const std::string& path)
{
    LockGuard lock(m_systemLock);
    Bundle* bundle = FindFile(path);
    return bundle ? bundle->GetFileSizeByName(path) : -1;
}

FileHandle* BundleSystem::OpenFile(const std::string& path, int32_t mode)
{
    LockGuard lock(m_systemLock);
    // A write bit in the mode selects the write bundle whichever bundle holds the path now; there
    // is no fall-back to the others.
    Bundle* bundle = (mode & ModeAnyWrite) ? GetWriteBundle() : FindFile(path);
    if (!bundle)
        return nullptr;
    FileHandle* handle = bundle->OpenFile(path, mode);
    if (handle) {
        handle->owner = bundle;
        m_open.insert(handle);
    }
    return handle;
}

void BundleSystem::CloseFile(FileHandle* handle)
{
    if (!handle)
        return;
    LockGuard lock(m_systemLock);
    Bundle& owner = OwnerOf(handle, "CloseFile");
    // The owner is fetched before this line because OwnerOf accepts only handles still in m_open.
    m_open.erase(handle);
    owner.CloseFile(handle);
}

int64_t BundleSystem::SeekFile(FileHandle* handle, int64_t offset, int32_t origin)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "SeekFile").SeekFile(handle, offset, origin);
}

bool BundleSystem::IsFileAtEof(FileHandle* handle)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "IsFileAtEof").IsFileAtEof(handle);
}

bool BundleSystem::SetEndOfFile(FileHandle* handle)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "SetEndOfFile").SetEndOfFile(handle);
}

int32_t BundleSystem::ReadFile(FileHandle* handle, void* buffer, int32_t count)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "ReadFile").ReadFile(handle, buffer, count);
}

int32_t BundleSystem::WriteFile(FileHandle* handle, const void* buffer, int32_t count)
{
    LockGuard lock(m_systemLock);
    return OwnerOf(handle, "WriteFile").WriteFile(handle, buffer, count);
}

bool BundleSystem::CreateDirectory(const std::string& path, bool recursive)
{
    LockGuard lock(m_systemLock);
    Bundle* bundle = GetWriteBundle();
    return bundle && bundle->CreateDirectory(path, recursive);
}

bool BundleSystem::RemoveDirectory(const std::string& path, bool recursive)
{
    LockGuard lock(m_systemLock);
    Bundle* bundle = GetWriteBundle();
    return bundle && bundle->RemoveDirectory(path, recursive);
}

bool BundleSystem::DeleteFile(const std::string& path)
{
    LockGuard lock(m_systemLock);
    Bundle* bundle = GetWriteBundle();
    return bundle && bundle->DeleteFile(path);
}

} // namespace Qel
