#pragma once
// A bundle whose files live in one archive file: a fixed header, the file contents, and a sorted
// directory with its name pool. The archive can be read, created and added to.
//
// Writing never moves the directory the header points at: new contents are appended at the end,
// and Commit writes a fresh directory behind them before the header is switched over to it, so an
// archive interrupted at any point still reads as its last committed state.

#include "QelEngine/Common/Bundle.h"
#include "QelEngine/Common/PackedDirectory.h"

namespace Qel {

class PackedBundle : public Bundle {
public:
    // Opens (or, with a create mode, creates) the archive; a missing or corrupt archive is fatal.
    PackedBundle(const std::string& archivePath, int32_t mode);
    ~PackedBundle() override;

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

    // Writes the directory when it changed since the last commit; true when the archive on disk
    // is up to date. False while a file is open for writing. Called by the destructor.
    bool Commit();

    const PackedDirectory& GetDirectory() const { return m_directory; }

private:
    struct HandleData : FileHandleData {
        PackedEntry entry;
    };

    void ReadDirectory();
    bool WriteDirectory();
    std::optional<PackedEntry> FindEntry(const std::string& name) const { return m_directory.Find(name); }
    uint32_t AddName(const std::string& name) { return m_directory.AddName(name); }
    void StoreEntry(const PackedEntry& entry);
    [[noreturn]] void Corrupted() const;
    static std::string CleanName(const std::string& path);
    static PackedEntry& EntryOf(FileHandle* handle);
    FileHandle* NewHandle(const PackedEntry& entry, int32_t mode);
    bool HasWriteHandle();

    std::string m_path;
    PackedHeader m_header;
    PackedDirectory m_directory;
    FileHandle* m_archive = nullptr;
    int32_t m_mode;
    bool m_dirty = false;
};

} // namespace Qel
