#pragma once
// A growable byte stream in memory.

#include "QelEngine/Common/Stream.h"

namespace Qel {

class MemoryStream : public Stream {
public:
    enum Flags : int32_t {
        AutoResize = 1,    // writes and seeks past the end make the stream grow
        ZeroContents = 2,  // the initial contents are zero
        ZeroGrowth = 4,    // bytes added by growth or SetSize are zero
    };

    // A stream of size bytes (undefined contents unless ZeroContents), position 0.
    MemoryStream(int32_t size, int32_t flags);
    // A copy of size bytes of source.
    MemoryStream(const void* source, int32_t size, int32_t flags);
    ~MemoryStream() override;

    int32_t GetSize() override { return m_size; }
    void SetSize(int32_t size) override;
    int32_t GetPosition() override { return m_position; }
    bool IsEof() override { return m_position == m_size; }
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Read(void* buffer, int32_t length, bool advance) override;
    bool ReadByte(uint8_t& out) override;
    bool PeekByte(uint8_t& out) override;
    char ReadChar() override;
    char PeekChar() override;
    void Write(const void* buffer, int32_t length) override;
    void WriteByte(uint8_t value) override;
    const uint8_t* GetBytesAt(int32_t position, int32_t& available) override;

    int32_t GetFlags() const { return m_flags; }
    int32_t GetCapacity() const { return m_capacity; }
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }

private:
    // Makes room for at least needed bytes by the growth rule.
    void Reserve(int64_t needed);
    void GrowTo(int64_t newSize);
    void Resize(int32_t capacity);

    int32_t m_flags;
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_size = 0;
    int32_t m_position = 0;
};

} // namespace Qel
