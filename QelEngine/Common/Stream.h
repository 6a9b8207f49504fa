#pragma once
// The engine's byte stream: positioned reads and writes with one byte of look-ahead.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Qel {

class Stream {
public:
    enum SeekOrigin : int32_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    // What ReadChar and PeekChar return at the end of the data.
    static constexpr char EndOfStreamChar = static_cast<char>(0xFF);

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    virtual int32_t GetSize() = 0;
    virtual void SetSize(int32_t size) = 0;
    virtual int32_t GetPosition() = 0;
    virtual bool IsEof();
    // Returns the new position.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    // Returns the number of bytes read; advance false reads without moving.
    virtual int32_t Read(void* buffer, int32_t length, bool advance) = 0;
    virtual bool ReadByte(uint8_t& out);
    virtual bool PeekByte(uint8_t& out);
    // The next byte, or EndOfStreamChar at the end.
    virtual char ReadChar();
    virtual char PeekChar();
    virtual void Write(const void* buffer, int32_t length) = 0;
    virtual void WriteByte(uint8_t value);
    virtual void Flush();
    // Copies up to count bytes from the input's current position to this stream's position and
    // restores the input's position. With rewind this stream ends at 0 and 0 is returned;
    // otherwise the input's restored position.
    virtual int32_t CopyFromStdStream(std::istream& source, int32_t count, bool rewind);
    // As above from another stream; without rewind returns the source's restored position (its
    // size minus its position when nothing was copied).
    virtual int32_t CopyFrom(Stream& source, int32_t count, bool rewind);
    // The bytes from position to the end, when the stream keeps them in memory in one block, so
    // that a reader can use them in place; null otherwise (the default). They stay valid until
    // the stream is written to, resized or destroyed.
    virtual const uint8_t* GetBytesAt(int32_t position, int32_t& available);

    // Writes the characters of a NUL-terminated text, without the terminator.
    void WriteText(const char* text);
    void WriteString(const std::string& text);
};

} // namespace Qel
