#pragma once
// What the mixer's user supplies: where file bytes come from and where memory comes from.

#include "Host/Audio/Result.h"

#include <cstddef>
#include <cstdint>

namespace Host::Audio {

// File access. The callbacks may be called from the stream worker thread. `user` is passed back
// unchanged. When `open` is null, files are read from the local file system.
struct FileCallbacks {
    void* user = nullptr;
    Result (*open)(void* user, const char* name, uint32_t* size, void** handle) = nullptr;
    Result (*close)(void* user, void* handle) = nullptr;
    // Ok when `size` bytes were read, FileEof when fewer, FileBad on a read error.
    Result (*read)(void* user, void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) = nullptr;
    // Seeks from the start of the file.
    Result (*seek)(void* user, void* handle, uint32_t position) = nullptr;
};

// Memory for sample data and stream buffers. The callbacks may be called from any mixer thread.
// When `alloc` is null, the system heap is used.
struct MemoryHooks {
    void* (*alloc)(size_t size) = nullptr;
    void* (*realloc)(void* block, size_t size) = nullptr;
    void (*free)(void* block) = nullptr;
};

} // namespace Host::Audio
