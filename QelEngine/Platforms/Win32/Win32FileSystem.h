#pragma once
// The platform's file system over the host's files and folders.

#include "QelEngine/Common/FileSystem.h"

namespace Qel::Win32 {

class FileSystem : public Qel::FileSystem {
public:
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
    bool CopyFile(const std::string& source, const std::string& destination, bool failIfExists) override;
    bool MoveFile(const std::string& source, const std::string& destination) override;
    bool CreateDirectory(const std::string& path, bool recursive) override;
    bool RemoveDirectory(const std::string& path, bool recursive) override;
    bool DeleteFile(const std::string& path) override;
    std::string GetCurrentDirectory() override;
    bool SetCurrentDirectory(const std::string& path) override;
    std::string GetBinaryDirectory() override;
    void SetLastError(int32_t code) override;
    std::string GetSystemErrorText() override;
    bool ListFilesRecursive(std::vector<std::string>& list, const std::string& root, const std::string& relative,
                            int32_t flags, bool recursive) override;
    bool SyncFile(FileHandle* handle) override;
    // An absolute, normalised form of the path.
    virtual std::string GetFullPath(const std::string& path);

    // The engine code for a system error number.
    static int32_t MapSystemError(int number);
    // Stores a system error number and its engine code for this thread.
    void StoreSystemError(int number);

protected:
    FileSystem() = default;
    ~FileSystem() override;

private:
    ThreadVar<int> m_systemError; // this thread's last system error number
};

} // namespace Qel::Win32
