#pragma once
// The engine's door to the operating system's files and folders: UTF-8 paths with "/" separators,
// open-file handles kept in a validated table, a per-thread error code and the path helpers.

#include <cstdint>
#include "QelEngine/Common/ThreadVar.h"
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"
#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {

class Bundle;

// Owned per-bundle data of a handle (a packed bundle keeps its directory entry there).
struct FileHandleData {
    virtual ~FileHandleData() = default;
};

// The record behind every open file, of the file system and of the bundles.
struct FileHandle {
    int64_t size = 0;
    int64_t position = 0;
    int32_t mode = 0;
    void* platformHandle = nullptr;
    std::unique_ptr<FileHandleData> bundleData;
    Bundle* owner = nullptr;
    FileHandle* previous = nullptr;
    FileHandle* next = nullptr;

    // The position a seek asks for: from the start (origin 0), the current position (1) or the end (2).
    int64_t SeekTarget(int64_t offset, int32_t origin) const
    {
        if (origin == 1)
            return position + offset;
        if (origin == 2)
            return size + offset;
        return offset;
    }
};

// Open handles in 256 buckets chosen by address; every operation holds the table's mutex.
class FileHandleTable {
public:
    FileHandleTable() = default;
    FileHandleTable(const FileHandleTable&) = delete;
    FileHandleTable& operator=(const FileHandleTable&) = delete;

    void Add(FileHandle* handle);
    bool Contains(const FileHandle* handle) const;
    void Remove(FileHandle* handle);
    // The first handle found scanning the buckets in order, or null.
    FileHandle* GetAny() const;

    static unsigned BucketOf(const FileHandle* handle);

private:
    mutable Win32::FastMutex m_mutex;
    FileHandle* m_buckets[256] = {};
};

// Open mode bits.
enum FileMode : int32_t {
    ModeRead = 0x01,
    ModeWrite = 0x02,
    ModeShareRead = 0x04,
    ModeShareWrite = 0x08,
    ModeCreate = 0x10,
    ModeReplace = 0x20,
    ModeCreateFolders = 0x40,
    ModeAnyWrite = ModeWrite | ModeCreate | ModeReplace, // 0x32
};

// What Exists and ListFiles look for.
enum FileKind : int32_t { KindAny = 0, KindFile = 1, KindFolder = 2 };
enum ListFlags : int32_t { ListFilesFlag = 1, ListFoldersFlag = 2 };

class FileSystem {
public:
    enum ErrorCode : int32_t {
        ErrorNone = 0,
        ErrorWrongParameters = -1,
        ErrorCanceled = -2,
        ErrorPathTooLong = -3,
        ErrorMediaRemoved = -4,
        ErrorWrongMedia = -5,
        ErrorNotSupported = -6,
        ErrorBundleNotLoaded = -7,
        ErrorBundleCorrupted = -8,
        ErrorBundleInUse = -9,
        ErrorDuplicatedInUse = -10,
        ErrorNotFound = -17,
        ErrorAlreadyExists = -18,
        ErrorCannotMove = -19,
        ErrorNotEmpty = -20,
        ErrorSharingViolation = -21,
        ErrorAccessDenied = -22,
        ErrorCrc = -23,
        ErrorUnknown = -24,
    };
    using MediaErrorCallback = int (*)(int error, void* userValue);

    // The engine's file system (created on first use).
    static FileSystem& Instance();

    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    virtual int32_t GetLastError();
    virtual std::string GetLastErrorText();
    virtual int32_t GetMediaError() { return 0; }
    virtual bool Exists(const std::string& path, int32_t kind) = 0;
    virtual bool ListFiles(std::vector<std::string>& list, const std::string& folder, int32_t flags, bool recursive) = 0;
    virtual int64_t GetFileSize(FileHandle* handle) = 0;
    virtual int64_t GetFileSizeByName(const std::string& path) = 0;
    virtual FileHandle* OpenFile(const std::string& path, int32_t mode) = 0;
    virtual void CloseFile(FileHandle* handle) = 0;
    virtual int64_t SeekFile(FileHandle* handle, int64_t offset, int32_t origin) = 0;
    virtual bool IsFileAtEof(FileHandle* handle);
    virtual bool SetEndOfFile(FileHandle* handle) = 0;
    virtual int32_t ReadFile(FileHandle* handle, void* buffer, int32_t count) = 0;
    virtual int32_t WriteFile(FileHandle* handle, const void* buffer, int32_t count) = 0;
    virtual bool CopyFile(const std::string& source, const std::string& destination, bool failIfExists) = 0;
    virtual bool MoveFile(const std::string& source, const std::string& destination) = 0;
    virtual bool CreateDirectory(const std::string& path, bool recursive) = 0;
    virtual bool RemoveDirectory(const std::string& path, bool recursive) = 0;
    virtual bool DeleteFile(const std::string& path) = 0;
    virtual std::string GetCurrentDirectory() = 0;
    virtual bool SetCurrentDirectory(const std::string& path) = 0;
    virtual std::string GetBinaryDirectory() = 0;
    virtual void SetLastError(int32_t code);
    virtual std::string GetSystemErrorText() { return {}; }
    virtual bool ListFilesRecursive(std::vector<std::string>& list, const std::string& root, const std::string& relative,
                                    int32_t flags, bool recursive) = 0;
    virtual ~FileSystem() = default;
    // Forces what was written through the handle to the disk.
    virtual bool SyncFile(FileHandle* handle);

    // The fixed text of an engine error code; an unknown code is an assertion failure.
    static const char* GetErrorText(int32_t code);
    // Applies the open-mode defaults (create implies read and write, no access means read, ...).
    static int32_t NormalizeOpenMode(int32_t mode);

    // Path helpers. Separators become "/", "." components vanish and ".." removes the component
    // before it; ".." that has nothing left to remove stays at the front.
    static std::string NormalizePath(const std::string& path);
    static std::string UnifySlashes(const std::string& path);
    static std::string GetDirectoryPart(const std::string& path);
    static std::string GetExtension(const std::string& path);
    static std::string RemoveExtension(const std::string& path);
    static std::string CombinePath(const std::string& folder, const std::string& name);

    void SetMediaErrorCallback(MediaErrorCallback callback, void* userValue);
    // Closes every open handle; returns how many there were.
    int32_t CloseAllFiles();

protected:
    FileSystem() = default;

    Win32::CriticalSection m_lock; // serialises the handle operations
    FileHandleTable m_handles;
    MediaErrorCallback m_mediaErrorCallback = nullptr;
    void* m_mediaErrorUserValue = nullptr;
    ThreadVar<int32_t> m_errorCode; // this thread's engine error code
};

} // namespace Qel
