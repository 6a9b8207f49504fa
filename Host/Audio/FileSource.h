#pragma once
// One open file read through the user's file callbacks, with its own position.

#include "Host/Audio/Callbacks.h"

#include <cstdint>
#include <string>

namespace Host::Audio {

class FileSource {
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    Result Open(const FileCallbacks& callbacks, const std::string& name);
    // Reads up to `size` bytes; the count read, or -1 on a read error.
    int64_t Read(void* buffer, uint32_t size);
    Result Seek(uint64_t position);

    uint64_t Size() const { return m_size; }
    uint64_t Position() const { return m_position; }

private:
    FileCallbacks m_callbacks;
    void* m_handle = nullptr;
    bool m_open = false;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

// The callbacks used when the user supplies none: the local file system.
FileCallbacks LocalFileCallbacks();

} // namespace Host::Audio
