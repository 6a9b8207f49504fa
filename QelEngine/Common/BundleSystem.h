#pragma once
// The stack of mounted bundles. Itself a bundle: every operation goes to the mounted bundles, the
// newest first, so a later mount overrides what an earlier one holds; writes go to the write bundle.

#include "QelEngine/Common/Bundle.h"
#include "QelEngine/Common/CoreUtils.h"

#include <memory>
#include <unordered_set>

namespace Qel {

class BundleSystem : public Bundle {
public:
    // The engine's bundle system (created on first use). Other instances serve tools and tests.
    static BundleSystem& Instance();

    BundleSystem();
    ~BundleSystem() override;

    bool Exists(const std::string& path, int32_t kind) override;
    // The sorted union of what every bundle holds; a bundle without the folder adds nothing.
    bool ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive) override;
    int64_t GetFileSize(FileHandle* handle) override;
    int64_t GetFileSizeByName(const std::string& path) override;
    FileHandle* OpenFile(const std::string& path, int32_t mode) override;
    void CloseFile(FileHandle* handle) override;
    int64_t SeekFile(FileHandle* handle, int64_t offset, int32_t origin) override;
    bool IsFileAtEof(FileHandle* handle) override;
    bool SetEndOfFile(FileHandle* handle) override;
    int32_t ReadFile(FileHandle* handle, void* buffer, int32_t count) override;
    int32_t WriteFile(FileHandle* handle, const void* buffer, int32_t count) override;
    bool CreateDirectory(const std::string& path, bool recursive) override;
    bool RemoveDirectory(const std::string& path, bool recursive) override;
    bool DeleteFile(const std::string& path) override;

    Bundle& MountPlainBundle(const std::string& folder);
    Bundle& MountPackedBundle(const std::string& archivePath, int32_t mode);
    // Writes go to the bundle whose root equals this path (normalised); empty: the last mounted.
    void SetWritePath(const std::string& path);
    Bundle* GetWriteBundle();

private:
    Bundle* FindFile(const std::string& path);
    // The bundle that opened a handle of this system; any other pointer (a handle closed
    // already, or one this system never gave out) panics with the operation's name.
    Bundle& OwnerOf(FileHandle* handle, const char* operation) const;

    std::vector<std::unique_ptr<Bundle>> m_bundles; // in mount order
    std::string m_writePath;
    // Handles opened through this system. The handles' own links belong to the table of the
    // bundle or file system that made them, so the system keeps its own set.
    std::unordered_set<FileHandle*> m_open;
    Win32::CriticalSection m_systemLock;
};

} // namespace Qel
