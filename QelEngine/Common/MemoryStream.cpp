/*
 * Keeps a byte stream in one contiguous buffer taken from the memory manager, with a size, a
 * capacity and a single position shared by reads and writes. Throughout, 0 <= position <= size <=
 * capacity holds, and the reading methods rely on it instead of checking again. Writes and seeks
 * past the end grow the buffer through Reserve when AutoResize is set; otherwise a write panics
 * and a seek stops at the end. Growth may move the buffer, so pointers into it last only until the
 * next change of capacity.
 */
#include "QelEngine/Common/MemoryStream.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Qel {

namespace {

constexpr int32_t OneMegabyte = 1048576;

// Buffers come from the default heap; a failed request is fatal.
uint8_t* ReallocateBuffer(uint8_t* data, int32_t size)
{
    return static_cast<uint8_t*>(MemoryManager::Reallocate(data, static_cast<size_t>(std::max(size, 0))));
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

} // namespace

MemoryStream::MemoryStream(int32_t size, int32_t flags)
    : m_flags(flags)
{
    size = std::max(size, 0);
    if (size > 0) {
        // Rounds to whole KiB with at least 512 bytes to spare, so that the first small writes
        // need no reallocation: size 512 gives 1024, size 513 gives 2048.
        const int64_t capacity = (static_cast<int64_t>(size) + 1535) & ~int64_t{1023};
        Resize(ClampToInt32(capacity));
        if (flags & ZeroContents)
            std::memset(m_data, 0, static_cast<size_t>(size));
    }
    m_size = size;
}

MemoryStream::MemoryStream(const void* source, int32_t size, int32_t flags)
    : m_flags(flags)
{
    // The copy gets a buffer of exactly its size, so the first write past the end reallocates.
    size = std::max(size, 0);
    Resize(size);
    if (size > 0)
        std::memcpy(m_data, source, static_cast<size_t>(size));
    m_size = size;
}

MemoryStream::~MemoryStream()
{
    MemoryManager::Deallocate(m_data);
}

void MemoryStream::Resize(int32_t capacity)
{
    m_data = ReallocateBuffer(m_data, capacity);
    m_capacity = capacity;
}

void MemoryStream::Reserve(int64_t needed)
{
    // Sizes are 64-bit here so that position plus length cannot overflow before the limit is
    // checked.
    if (needed <= m_capacity)
        return;
    if (needed > INT32_MAX)
        QEL_PANIC("Failed to reallocate memory block");
    int64_t next;
    // Doubling up to 1 MiB keeps repeated small writes cheap; beyond that, steps of 1 MiB limit
    // the unused room.
    if (m_capacity < 512)
        next = 1024;
    else if (m_capacity < OneMegabyte)
        next = int64_t{m_capacity} * 2;
    else
        next = int64_t{m_capacity} + OneMegabyte;
    // A large request wins over the step: capacity 1024 with 5000 needed gives 5000, not 2048.
    // Clamping the step is harmless, as needed itself fits in 32 bits.
    Resize(ClampToInt32(std::max(next, needed)));
}

// newSize must not be below m_size, or the length of the fill would wrap; Seek calls this only for
// targets past the end.
void MemoryStream::GrowTo(int64_t newSize)
{
    Reserve(newSize);
    if (m_flags & ZeroGrowth)
        std::memset(m_data + m_size, 0, static_cast<size_t>(newSize - m_size));
    m_size = static_cast<int32_t>(newSize);
}

void MemoryStream::SetSize(int32_t size)
{
    // Unlike Reserve, this sets the capacity to the exact size, so shrinking gives memory back.
    // The position is pulled in afterwards to stay within the stream.
    size = std::max(size, 0);
    Resize(size);
    if ((m_flags & ZeroGrowth) && size > m_size)
        std::memset(m_data + m_size, 0, static_cast<size_t>(size - m_size));
    m_size = size;
    m_position = std::min(m_position, m_size);
}

int32_t MemoryStream::Seek(int32_t offset, int32_t origin)
{
    // An origin other than FromCurrent and FromEnd counts from the start. The 64-bit sum cannot
    // overflow.
    int64_t target = offset;
    if (origin == FromCurrent)
        target += m_position;
    else if (origin == FromEnd)
        target += m_size;
    if (target <= 0)
        target = 0;
    if (target > m_size) {
        if (m_flags & AutoResize)
            GrowTo(target);
        else
            target = m_size;
    }
    m_position = static_cast<int32_t>(target);
    return m_position;
}

int32_t MemoryStream::Read(void* buffer, int32_t length, bool advance)
{
    if (length <= 0)
        return 0;
    // A request past the end is cut short: with 10 bytes left, asking for 16 returns 10. At the
    // end it returns 0.
    const int32_t count = std::min(length, m_size - m_position);
    if (count > 0) {
        std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
        if (advance)
            m_position += count;
    }
    return count;
}

bool MemoryStream::ReadByte(uint8_t& out)
{
    if (m_position >= m_size)
        return false;
    out = m_data[m_position++];
    return true;
}

bool MemoryStream::PeekByte(uint8_t& out)
{
    if (m_position >= m_size)
        return false;
    out = m_data[m_position];
    return true;
}

char MemoryStream::ReadChar()
{
    // A stored byte equal to EndOfStreamChar looks the same as the end; ReadByte tells the two
    // apart.
    return m_position < m_size ? static_cast<char>(m_data[m_position++]) : EndOfStreamChar;
}

char MemoryStream::PeekChar()
{
    return m_position < m_size ? static_cast<char>(m_data[m_position]) : EndOfStreamChar;
}

void MemoryStream::Write(const void* buffer, int32_t length)
{
    if (length <= 0)
        return;
    const int64_t end = int64_t{m_position} + length;
    if (end > m_size) {
        if (!(m_flags & AutoResize))
            QEL_PANIC("Failed to write data to MemoryStream: end of stream reached, and auto resize is not allowed");
        // ZeroGrowth needs no handling here: the position is never past the old end, so the copy
        // below fills every added byte.
        Reserve(end);
        m_size = static_cast<int32_t>(end);
    }
    std::memcpy(m_data + m_position, buffer, static_cast<size_t>(length));
    m_position = static_cast<int32_t>(end);
}

void MemoryStream::WriteByte(uint8_t value)
{
    Write(&value, 1);
}

const uint8_t* MemoryStream::GetBytesAt(int32_t position, int32_t& available)
{
    // The position just past the last byte also gives null, so a non-null result has at least one
    // byte available.
    if (position < 0 || position >= m_size) {
        available = 0;
        return nullptr;
    }
    available = m_size - position;
    return m_data + position;
}

} // namespace Qel
