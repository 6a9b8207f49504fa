/*
 * Builds the convenience operations of a byte stream on the few that a concrete stream must
 * supply. Single bytes go through Read with length 1 and text goes through Write. The two copy
 * methods move data in blocks and put the source back where it was.
 */
#include "QelEngine/Common/Stream.h"

#include "QelEngine/Common/Log.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>

namespace Qel {

namespace {
constexpr int32_t CopyChunkSize = 32768;
constexpr const char* CopyFailed = "Failed to copy data from stream";
} // namespace

// An empty stream is at its end from the start.
bool Stream::IsEof()
{
    return GetPosition() >= GetSize();
}

bool Stream::ReadByte(uint8_t& out)
{
    return Read(&out, 1, true) == 1;
}

bool Stream::PeekByte(uint8_t& out)
{
    return Read(&out, 1, false) == 1;
}

// A data byte of 0xFF gives the same result as the end; ReadByte tells the two apart.
char Stream::ReadChar()
{
    uint8_t value = 0;
    return ReadByte(value) ? static_cast<char>(value) : EndOfStreamChar;
}

char Stream::PeekChar()
{
    uint8_t value = 0;
    return PeekByte(value) ? static_cast<char>(value) : EndOfStreamChar;
}

void Stream::WriteByte(uint8_t value)
{
    Write(&value, 1);
}

void Stream::Flush()
{
}

void Stream::WriteText(const char* text)
{
    // Null writes nothing.
    if (text)
        Write(text, static_cast<int32_t>(std::strlen(text)));
}

void Stream::WriteString(const std::string& text)
{
    // Goes by size, so embedded NUL characters are written too.
    Write(text.data(), static_cast<int32_t>(text.size()));
}

int32_t Stream::CopyFrom(Stream& source, int32_t count, bool rewind)
{
    const int32_t start = source.GetPosition();
    const int32_t available = source.GetSize() - start;
    // With 60 bytes left in the source, a count of 100 copies 60.
    const int32_t n = std::min(count, available);
    if (n <= 0)
        return available;

    auto chunk = std::make_unique<uint8_t[]>(static_cast<size_t>(std::min(n, CopyChunkSize)));
    // A copy of 70000 bytes moves 32768, 32768 and then 4464.
    for (int32_t left = n; left > 0;) {
        const int32_t part = std::min(left, CopyChunkSize);
        if (source.Read(chunk.get(), part, true) != part) {
            // The source is put back before the panic, but blocks already written stay written.
            source.Seek(start, FromStart);
            if (rewind)
                Seek(0, FromStart);
            QEL_PANIC(CopyFailed);
        }
        Write(chunk.get(), part);
        left -= part;
    }
    const int32_t restored = source.Seek(start, FromStart);
    if (rewind)
        return Seek(0, FromStart);
    return restored;
}

int32_t Stream::CopyFromStdStream(std::istream& source, int32_t count, bool rewind)
{
    if (!source)
        QEL_PANIC(CopyFailed);
    const std::streamoff start = source.tellg();
    // The size is found by seeking to the end and back.
    if (start < 0 || !source.seekg(0, std::ios::end))
        QEL_PANIC(CopyFailed);
    const std::streamoff end = source.tellg();
    if (end < 0 || !source.seekg(start, std::ios::beg))
        QEL_PANIC(CopyFailed);

    // Computed in 64 bits, because the source may hold more than an int32_t can count.
    const int64_t n = std::min<int64_t>(count, end - start);
    if (n <= 0)
        return static_cast<int32_t>(std::min<int64_t>(end - start, INT32_MAX));
    {
        auto chunk = std::make_unique<char[]>(static_cast<size_t>(std::min<int64_t>(n, CopyChunkSize)));
        for (int64_t left = n; left > 0;) {
            const int32_t part = static_cast<int32_t>(std::min<int64_t>(left, CopyChunkSize));
            if (!source.read(chunk.get(), part) || source.gcount() != part) {
                if (rewind)
                    Seek(0, FromStart);
                QEL_PANIC(CopyFailed);
            }
            Write(chunk.get(), part);
            left -= part;
        }
    }
    // Flags must be cleared first: seekg does nothing on a stream marked as failed.
    source.clear();
    source.seekg(start, std::ios::beg);
    if (rewind)
        return Seek(0, FromStart);
    return static_cast<int32_t>(start);
}

const uint8_t* Stream::GetBytesAt(int32_t, int32_t& available)
{
    // Reports no block in memory, so the caller has to use Read.
    available = 0;
    return nullptr;
}

} // namespace Qel
