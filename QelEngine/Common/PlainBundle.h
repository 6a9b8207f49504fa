#pragma once
// A bundle over a folder on disk. Names are matched without regard to case, because data names mix
// case; nothing outside the root can be reached.

#include "QelEngine/Common/Bundle.h"

#include <optional>

namespace Qel {

class PlainBundle : public Bundle {
public:
    explicit PlainBundle(const std::string& root);

    bool Exists(const std::string& path, int32_t kind) override;
    bool ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive) override;
    int64_t GetFileSize(FileHandle* handle) override;
    int64_t GetFileSizeByName(const std::string& path) override;
    FileHandle* OpenFile(const std::string& path, int32_t mode) override;
    void CloseFile(FileHandle* handle) override;
    int64_t SeekFile(FileHandle* handle, int64_t offset, int32_t origin) override;
    bool SetEndOfFile(FileHandle* handle) override;
    int32_t ReadFile(FileHandle* handle, void* buffer, int32_t count) override;
    int32_t WriteFile(FileHandle* handle, const void* buffer, int32_t count) override;
    bool CreateDirectory(const std::string& path, bool recursive) override;
    bool RemoveDirectory(const std::string& path, bool recursive) override;
    bool DeleteFile(const std::string& path) override;

    // The file-system path of a bundle path, or nothing for a path that would leave the root.
    std::optional<std::string> GetFullPath(const std::string& path) const;
};

} // namespace Qel
