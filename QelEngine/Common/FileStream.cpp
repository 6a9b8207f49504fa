/*
 * Gives byte-wise and block access to a bundle file through one buffer shared by reading and
 * writing. The buffer holds the bytes from m_bufferStart to BufferEnd, while m_position is the
 * stream's own place and may lie outside them; SyncFilePosition brings the handle in line just
 * before a transfer. Writes that fit stay in the buffer and mark it dirty, so code that refills or
 * replaces the buffer calls Flush first. Positions are 32-bit, which is why larger files and
 * targets are refused.
 */
#include "QelEngine/Common/FileStream.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Qel {

namespace {

constexpr int32_t MinBufferSize = 512;
constexpr int32_t MaxBufferSize = 32768;
// One more than the largest int32_t, so a size or position below it fits the 32-bit members.
constexpr int64_t TwoGigabytes = int64_t{1} << 31;

} // namespace

FileStream::FileStream(const std::string& path, int32_t mode)
    : FileStream(path, mode, BundleSystem::Instance())
{
}

FileStream::FileStream(const std::string& path, int32_t mode, Bundle& bundle)
    : m_name(path)
    , m_bundle(bundle)
{
    Open(mode);
}

FileStream::~FileStream()
{
    // Dirty bytes exist only in the buffer, so they are written before it is freed and the handle
    // closed.
    Flush();
    MemoryManager::Deallocate(m_buffer);
    m_bundle.CloseFile(m_handle);
}

void FileStream::Open(int32_t mode)
{
    m_handle = m_bundle.OpenFile(m_name, mode);
    if (!m_handle)
        Raise("Failed to create file stream");
    if (m_handle->size >= TwoGigabytes) {
        // The destructor does not run for an object whose constructor failed, so the failing paths
        // here close the handle themselves.
        m_bundle.CloseFile(m_handle);
        QEL_PANIC("Failed to create file stream: files over 2Gb are not supported");
    }
    // Mode 98 has 2 in its low two bits and gets 16384 bytes; mode 5 has 1 there and gets 4096.
    m_bufferSize = (mode & 3) == 2 ? 16384 : 4096;
    m_buffer = static_cast<uint8_t*>(MemoryManager::TryAllocate(static_cast<size_t>(m_bufferSize)));
    if (!m_buffer) {
        m_bundle.CloseFile(m_handle);
        QEL_PANIC("Failed to create file stream: insufficient memory for file buffer");
    }
}

void FileStream::Raise(const char* message) const
{
    QEL_PANIC(Sprintf("%s (\"%s\"). %s", message, ShownInMessage(m_name).c_str(), FileSystem::Instance().GetLastErrorText().c_str()));
}

void FileStream::SyncFilePosition(int64_t position)
{
    if (m_handle->position != position && m_bundle.SeekFile(m_handle, position, 0) != position)
        Raise("Failed to synchronize FileStream position with file");
}

bool FileStream::CanWrite() const
{
    return (m_handle->mode & ModeWrite) != 0;
}

int64_t FileStream::FileSize() const
{
    return m_handle->size;
}

void FileStream::DropBuffer()
{
    // An empty buffer still counts towards GetSize through its start: keep it inside the file.
    m_bufferStart = m_position;
    m_bufferLength = 0;
}

void FileStream::FillBufferTail()
{
    // Nothing can be added at the end of the file or to a full buffer. A short write leaves the
    // buffer partly filled, and this completes it without losing the bytes before.
    if (BufferEnd() >= FileSize() || m_bufferLength >= m_bufferSize)
        return;
    SyncFilePosition(BufferEnd());
    const int32_t n = m_bundle.ReadFile(m_handle, m_buffer + m_bufferLength, m_bufferSize - m_bufferLength);
    if (n < 0)
        Raise("Failed to read FileStream");
    m_bufferLength += n;
}

bool FileStream::PeekByte(uint8_t& out)
{
    if (m_position >= m_bufferStart && m_position < BufferEnd()) {
        out = m_buffer[m_position - m_bufferStart];
        return true;
    }
    // Both refills below change the buffer, and flushed bytes may also lengthen the file that the
    // tests compare with.
    Flush();
    // Directly behind the buffered bytes and with room left, new ones are appended, so a seek back
    // still hits the buffer.
    if (m_position == BufferEnd() && m_bufferLength < m_bufferSize && BufferEnd() < FileSize()) {
        SyncFilePosition(BufferEnd());
        const int32_t n = m_bundle.ReadFile(m_handle, m_buffer + m_bufferLength, m_bufferSize - m_bufferLength);
        // The position is below the file size, so reading no byte is a failure here, not the end.
        if (n < 1)
            Raise("Failed to read FileStream");
        m_bufferLength += n;
        out = m_buffer[m_position - m_bufferStart];
        return true;
    }
    if (m_position >= FileSize())
        return false;
    SyncFilePosition(m_position);
    const int32_t n = m_bundle.ReadFile(m_handle, m_buffer, m_bufferSize);
    if (n < 1)
        Raise("Failed to read FileStream");
    m_bufferStart = m_position;
    m_bufferLength = n;
    out = m_buffer[0];
    return true;
}

bool FileStream::ReadByte(uint8_t& out)
{
    if (m_position >= m_bufferStart && m_position < BufferEnd()) {
        out = m_buffer[m_position++ - m_bufferStart];
        return true;
    }
    if (!PeekByte(out))
        return false;
    ++m_position;
    return true;
}

char FileStream::ReadChar()
{
    if (m_position >= m_bufferStart && m_position < BufferEnd())
        return static_cast<char>(m_buffer[m_position++ - m_bufferStart]);
    uint8_t value = 0;
    return ReadByte(value) ? static_cast<char>(value) : EndOfStreamChar;
}

char FileStream::PeekChar()
{
    if (m_position >= m_bufferStart && m_position < BufferEnd())
        return static_cast<char>(m_buffer[m_position - m_bufferStart]);
    uint8_t value = 0;
    return PeekByte(value) ? static_cast<char>(value) : EndOfStreamChar;
}

int32_t FileStream::Read(void* buffer, int32_t length, bool advance)
{
    QEL_ASSERT_MSG(buffer, "Qel::FileStream.Read(): buffer is NULL");
    if (length <= 0)
        return 0;
    const int64_t end = int64_t{m_position} + length;
    int32_t count = 0;
    if (m_position >= m_bufferStart && end <= BufferEnd()) {
        std::memcpy(buffer, m_buffer + (m_position - m_bufferStart), static_cast<size_t>(length));
        count = length;
    } else {
        Flush();
        // With 100 bytes buffered from 0 in a 4096-byte buffer, a read of 50 at 90 ends at 140:
        // the tail is filled from 100 on, and bytes 90 to 139 are copied. Near the end of the
        // file, count comes out smaller.
        if (m_position >= m_bufferStart && m_position <= BufferEnd() && end <= int64_t{m_bufferStart} + m_bufferSize) {
            FillBufferTail();
            count = std::min(length, BufferEnd() - m_position);
            if (count > 0)
                std::memcpy(buffer, m_buffer + (m_position - m_bufferStart), static_cast<size_t>(count));
            else
                count = 0;
        } else if (length < m_bufferSize) {
            // The buffer restarts at the position: with bytes 0 to 4095 held, a read of 200 at
            // 4000 moves its start to 4000 and reads the last 96 again.
            SyncFilePosition(m_position);
            const int32_t n = m_bundle.ReadFile(m_handle, m_buffer, m_bufferSize);
            if (n < 0)
                Raise("Failed to read FileStream");
            m_bufferStart = m_position;
            m_bufferLength = n;
            count = std::min(length, n);
            std::memcpy(buffer, m_buffer, static_cast<size_t>(count));
        } else {
            // Requests of at least the buffer size go straight into the caller's memory; the
            // flushed buffer keeps its bytes and stays valid.
            SyncFilePosition(m_position);
            count = m_bundle.ReadFile(m_handle, buffer, length);
            if (count < 0)
                Raise("Failed to read FileStream");
        }
    }
    if (advance)
        m_position += count;
    return count;
}

void FileStream::Write(const void* buffer, int32_t length)
{
    QEL_ASSERT_MSG(buffer, "Qel::FileStream.Write(): buffer is NULL");
    QEL_ASSERT_MSG(CanWrite(), "Qel::FileStream.Write(): Trying to write data to read-only stream");
    if (length <= 0)
        return;
    const int64_t end = int64_t{m_position} + length;
    if (end >= TwoGigabytes)
        QEL_PANIC("FileStream does not support files over 2Gb");
    // The new bytes must overlap or directly follow the held ones, or a gap of undefined bytes
    // would be flushed later.
    if (m_bufferLength > 0 && m_position >= m_bufferStart && m_position <= BufferEnd() &&
        end <= int64_t{m_bufferStart} + m_bufferSize) {
        std::memcpy(m_buffer + (m_position - m_bufferStart), buffer, static_cast<size_t>(length));
        // Held bytes behind the written range survive: with 100 held from 0, 10 bytes at 50 keep
        // the length at 100, and at 95 they make it 105.
        m_bufferLength = std::max(m_bufferLength, static_cast<int32_t>(end - m_bufferStart));
        m_position = static_cast<int32_t>(end);
        m_dirty = true;
        return;
    }
    Flush();
    if (length < m_bufferSize) {
        std::memcpy(m_buffer, buffer, static_cast<size_t>(length));
        m_bufferStart = m_position;
        m_bufferLength = length;
        m_position = static_cast<int32_t>(end);
        m_dirty = true;
        return;
    }
    // Large writes bypass the buffer; its bytes may be overwritten, so it is dropped.
    DropBuffer();
    SyncFilePosition(m_position);
    if (m_bundle.WriteFile(m_handle, buffer, length) != length)
        Raise("Failed to write data to FileStream");
    m_position = static_cast<int32_t>(end);
}

void FileStream::WriteByte(uint8_t value)
{
    QEL_ASSERT_MSG(CanWrite(), "Qel::FileStream.WriteByte(): Trying to write data to read-only stream");
    const int32_t at = m_position - m_bufferStart;
    // A full buffer fails the last test; Write then flushes it and starts a new one with this
    // byte.
    if (m_bufferLength > 0 && at >= 0 && at <= m_bufferLength && at < m_bufferSize) {
        m_buffer[at] = value;
        m_bufferLength = std::max(m_bufferLength, at + 1);
        ++m_position;
        m_dirty = true;
        return;
    }
    Write(&value, 1);
}

void FileStream::Flush()
{
    if (!m_dirty)
        return;
    // The whole held range is written, not just the changed bytes, and it stays in the buffer for
    // later reads.
    SyncFilePosition(m_bufferStart);
    if (m_bundle.WriteFile(m_handle, m_buffer, m_bufferLength) != m_bufferLength)
        Raise("Failed to flush FileStream buffer");
    m_dirty = false;
}

int32_t FileStream::GetSize()
{
    // Unflushed bytes may reach past the file: 100 bytes in the file and a buffer ending at 110
    // give 110.
    return static_cast<int32_t>(std::max<int64_t>(FileSize(), BufferEnd()));
}

bool FileStream::IsEof()
{
    if (m_position < FileSize())
        return false;
    return m_position >= GetSize();
}

int32_t FileStream::Seek(int32_t offset, int32_t origin)
{
    int64_t target = offset;
    if (origin == FromCurrent)
        target += m_position;
    else if (origin == FromEnd)
        target += GetSize();
    if (target <= 0)
        target = 0;
    if (target >= TwoGigabytes)
        QEL_PANIC("FileStream does not support files over 2Gb");
    if (target > FileSize()) {
        if (CanWrite()) {
            // The file is extended with zero bytes up to the new position.
            Flush();
            // The size is asked again because the flush may have lengthened the file up to the
            // target.
            if (target > FileSize() && m_bundle.SeekFile(m_handle, target, 0) != target)
                Raise("Failed to synchronize FileStream position with file");
        } else {
            // A read-only stream stops at its end: seeking to 500 in a 300-byte file gives 300.
            target = FileSize();
        }
    }
    m_position = static_cast<int32_t>(target);
    return m_position;
}

void FileStream::SetSize(int32_t size)
{
    if (!CanWrite())
        QEL_PANIC("Qel::FileStream.SetSize(): failed to set FileStream size because it was created only for reading");
    size = std::max(size, 0);
    Flush();
    if (size == FileSize())
        return;
    const bool shrinking = size < FileSize();
    if (m_bundle.SeekFile(m_handle, size, 0) != size)
        Raise("Failed to set size of FileStream");
    // Clamped before DropBuffer, which takes the position as the buffer's new start.
    m_position = std::min(m_position, size);
    if (shrinking) {
        DropBuffer();
        if (!m_bundle.SetEndOfFile(m_handle))
            Raise("Failed to set size of FileStream");
    }
}

void FileStream::SetBufferSize(int32_t size)
{
    if (size == m_bufferSize)
        return;
    int32_t newSize;
    if (size < m_bufferSize) {
        Flush();
        DropBuffer();
        newSize = size <= MinBufferSize ? MinBufferSize : size & ~(MinBufferSize - 1);
    } else {
        // Clearing the low nine bits rounds down to a multiple of 512: 5000 becomes 4608.
        newSize = size >= MaxBufferSize ? MaxBufferSize : size & ~(MinBufferSize - 1);
    }
    if (newSize == m_bufferSize)
        return;
    // If the reallocation fails, the old buffer and its size stay in use.
    if (auto* grown = static_cast<uint8_t*>(MemoryManager::TryReallocate(m_buffer, static_cast<size_t>(newSize)))) {
        m_buffer = grown;
        m_bufferSize = newSize;
    }
}

} // namespace Qel
