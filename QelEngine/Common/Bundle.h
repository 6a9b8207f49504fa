#pragma once
// A mounted source of game data: a plain folder on disk or a packed archive. Paths are relative to
// the bundle's root, UTF-8, with "/" separators.

#include "QelEngine/Common/FileSystem.h"

#include <string>
#include <vector>

namespace Qel {

class Bundle {
public:
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    virtual ~Bundle() = default;

    virtual bool Exists(const std::string& path, int32_t kind) = 0;
    virtual bool ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive) = 0;
    virtual int64_t GetFileSize(FileHandle* handle) = 0;
    virtual int64_t GetFileSizeByName(const std::string& path) = 0;
    virtual FileHandle* OpenFile(const std::string& path, int32_t mode) = 0;
    virtual void CloseFile(FileHandle* handle) = 0;
    virtual int64_t SeekFile(FileHandle* handle, int64_t offset, int32_t origin) = 0;
    // The record's position is at or past its size; no lock, no validation.
    virtual bool IsFileAtEof(FileHandle* handle);
    virtual bool SetEndOfFile(FileHandle* handle) = 0;
    virtual int32_t ReadFile(FileHandle* handle, void* buffer, int32_t count) = 0;
    virtual int32_t WriteFile(FileHandle* handle, const void* buffer, int32_t count) = 0;
    virtual bool CreateDirectory(const std::string& path, bool recursive) = 0;
    virtual bool RemoveDirectory(const std::string& path, bool recursive) = 0;
    virtual bool DeleteFile(const std::string& path) = 0;
    // Copies a file of the operating system's file system into this bundle.
    virtual bool ImportFile(const std::string& sourcePath, const std::string& destinationPath);

    const std::string& GetRoot() const { return m_root; }

protected:
    explicit Bundle(std::string root)
        : m_root(std::move(root))
    {
    }

    FileHandleTable m_handles;   // handles the bundle creates itself
    Win32::CriticalSection m_lock; // for bundles that serialise their own work
    std::string m_root;
};

} // namespace Qel
