/*
 * Reads one file through a set of callbacks, falling back on stdio functions when the caller
 * supplies no open. Open keeps the callbacks and the handle they return, and Read, Seek and the
 * destructor pass that handle back to the same set. Open must therefore succeed before Read or
 * Seek is called.
 */
#include "Host/Audio/FileSource.h"

#include <cstdio>

namespace Host::Audio {

namespace {

Result LocalOpen(void*, const char* name, uint32_t* size, void** handle)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return Result::FileNotFound;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return Result::FileBad;
    }
    const long end = std::ftell(file);
    if (end < 0 || end > static_cast<long>(UINT32_MAX) || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return Result::FileBad;
    }
    *size = static_cast<uint32_t>(end);
    *handle = file;
    return Result::Ok;
}

Result LocalClose(void*, void* handle)
{
    if (!handle)
        return Result::InvalidParam;
    std::fclose(static_cast<std::FILE*>(handle));
    return Result::Ok;
}

Result LocalRead(void*, void* handle, void* buffer, uint32_t size, uint32_t* bytesRead)
{
    if (!handle)
        return Result::InvalidParam;
    auto* file = static_cast<std::FILE*>(handle);
    *bytesRead = static_cast<uint32_t>(std::fread(buffer, 1, size, file));
    if (*bytesRead < size)
        return std::ferror(file) ? Result::FileBad : Result::FileEof;
    return Result::Ok;
}

Result LocalSeek(void*, void* handle, uint32_t position)
{
    if (!handle)
        return Result::InvalidParam;
    return std::fseek(static_cast<std::FILE*>(handle), static_cast<long>(position), SEEK_SET) == 0
               ? Result::Ok
               : Result::FileCouldNotSeek;
}

} // namespace

FileCallbacks LocalFileCallbacks()
{
    return FileCallbacks{nullptr, &LocalOpen, &LocalClose, &LocalRead, &LocalSeek};
}

FileSource::~FileSource()
{
    if (m_open)
        m_callbacks.close(m_callbacks.user, m_handle);
}

Result FileSource::Open(const FileCallbacks& callbacks, const std::string& name)
{
    // Only open is tested: without it the whole set is replaced, user pointer included.
    m_callbacks = callbacks.open ? callbacks : LocalFileCallbacks();
    uint32_t size = 0;
    void* handle = nullptr;
    const Result result = m_callbacks.open(m_callbacks.user, name.c_str(), &size, &handle);
    // m_open is still false here, so the destructor will not close a handle that was never opened.
    if (result != Result::Ok)
        return result;
    m_handle = handle;
    m_open = true;
    m_size = size;
    m_position = 0;
    return Result::Ok;
}

int64_t FileSource::Read(void* buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    uint32_t got = 0;
    const Result result = m_callbacks.read(m_callbacks.user, m_handle, buffer, size, &got);
    // End of file is no error: with 100 bytes left, a 4096-byte read returns 100 and the next one
    // 0.
    if (result != Result::Ok && result != Result::FileEof)
        return -1;
    // A count above the request cannot be true, so it fails before the position moves.
    if (got > size)
        return -1;
    m_position += got;
    return got;
}

Result FileSource::Seek(uint64_t position)
{
    // Seeking exactly to the end is allowed. As m_size came from a 32-bit value, the cast below
    // loses nothing.
    if (position > m_size)
        return Result::FileCouldNotSeek;
    const Result result = m_callbacks.seek(m_callbacks.user, m_handle, static_cast<uint32_t>(position));
    if (result == Result::Ok)
        m_position = position;
    return result;
}

} // namespace Host::Audio
