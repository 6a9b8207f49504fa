#pragma once
// A buffered stream over a file of the bundle system. Small reads, look-ahead and seeks back are
// served from the buffer; large reads and writes go straight to the file.

#include "QelEngine/Common/Stream.h"

#include <string>

namespace Qel {

class Bundle;
struct FileHandle;

class FileStream : public Stream {
public:
    // Opens path through the bundle system with an open mode (5 reads, 98 writes a new file).
    FileStream(const std::string& path, int32_t mode);
    // The same through another bundle.
    FileStream(const std::string& path, int32_t mode, Bundle& bundle);
    ~FileStream() override;

    int32_t GetSize() override;
    void SetSize(int32_t size) override;
    int32_t GetPosition() override { return m_position; }
    bool IsEof() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Read(void* buffer, int32_t length, bool advance) override;
    bool ReadByte(uint8_t& out) override;
    bool PeekByte(uint8_t& out) override;
    char ReadChar() override;
    char PeekChar() override;
    void Write(const void* buffer, int32_t length) override;
    void WriteByte(uint8_t value) override;
    void Flush() override;
    virtual void SetBufferSize(int32_t size);

    int32_t GetBufferSize() const { return m_bufferSize; }
    const std::string& GetName() const { return m_name; }

private:
    void Open(int32_t mode);
    [[noreturn]] void Raise(const char* message) const;
    void SyncFilePosition(int64_t position);
    bool CanWrite() const;
    int64_t FileSize() const;
    int32_t BufferEnd() const { return m_bufferStart + m_bufferLength; }
    // Forgets the buffered bytes (flushed before, when they were dirty).
    void DropBuffer();
    // Reads more of the file onto the end of the buffered bytes.
    void FillBufferTail();

    std::string m_name;
    Bundle& m_bundle;
    FileHandle* m_handle = nullptr;
    int32_t m_position = 0;
    int32_t m_bufferSize = 0;
    uint8_t* m_buffer = nullptr;
    int32_t m_bufferStart = 0;
    int32_t m_bufferLength = 0;
    bool m_dirty = false;
};

} // namespace Qel
