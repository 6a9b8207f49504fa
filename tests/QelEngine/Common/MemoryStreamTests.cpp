/*
 * Checks the memory stream against small byte strings whose results can be worked out by hand:
 * capacity, seeking, partial reads, growth on writing, and copying from another stream or a
 * standard input stream. Each test builds its own streams, so no state passes between tests.
 * Inside a test the order of calls matters, because reads, writes and seeks share one position and
 * later expectations count from where earlier calls left it.
 */
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using namespace Qel;

namespace {

std::string Contents(MemoryStream& s)
{
    // The length comes from the size, so zero bytes inside the data are kept and spare capacity
    // behind it is left out.
    return std::string(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetSize()));
}

} // namespace

TEST(MemoryStreamTest, InitialCapacityLeavesRoomBehindTheSize)
{
    struct Case {
        int32_t size;
        int32_t capacity;
    };
    // The cases fit twice the size rounded up to a multiple of 1024: 512 gives 1024, while 513
    // needs 1026 and so gets 2048.
    for (const Case& c : {Case{0, 0}, Case{1, 1024}, Case{512, 2048 - 1024}, Case{513, 2048}, Case{1024, 2048}}) {
        MemoryStream s(c.size, 0);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.size;
        EXPECT_EQ(s.GetSize(), c.size);
        EXPECT_EQ(s.GetPosition(), 0);
    }
    // A stream built over existing bytes gets no spare room: three bytes, capacity 3.
    MemoryStream copy("abc", 3, 0);
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(Contents(copy), "abc");
}

TEST(MemoryStreamTest, SeekClampsWithoutAutoResizeAndGrowsWithIt)
{
    MemoryStream fixed("0123456789", 10, 0);
    EXPECT_EQ(fixed.Seek(20, Stream::FromStart), 10);
    EXPECT_EQ(fixed.Seek(-3, Stream::FromEnd), 7);
    EXPECT_EQ(fixed.Seek(-100, Stream::FromCurrent), 0);
    EXPECT_EQ(fixed.Seek(4, Stream::FromCurrent), 4);
    EXPECT_EQ(fixed.GetSize(), 10);

    // With auto resize a seek past the end enlarges the stream itself: 4 + 10 = 14 bytes, all
    // zero.
    MemoryStream growing(4, MemoryStream::ZeroContents | MemoryStream::AutoResize | MemoryStream::ZeroGrowth);
    EXPECT_EQ(growing.Seek(10, Stream::FromEnd), 14);
    EXPECT_EQ(growing.GetSize(), 14);
    EXPECT_EQ(Contents(growing), std::string(14, '\0'));
}

TEST(MemoryStreamTest, ReadsArePartialAtTheEndAndPeekDoesNotMove)
{
    MemoryStream s("hello", 5, 0);
    char buf[8] = {};
    // The last argument says whether the position moves, so the next read gets the same three
    // bytes again.
    EXPECT_EQ(s.Read(buf, 3, false), 3);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.Read(buf, 3, true), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    EXPECT_EQ(s.Read(buf, 8, true), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(s.Read(buf, 8, true), 0);
    EXPECT_EQ(s.Read(buf, -1, true), 0);
    EXPECT_TRUE(s.IsEof());
}

TEST(MemoryStreamTest, EndOfDataCharIsToldApartFromAStoredFFOnlyByIsEof)
{
    const uint8_t bytes[] = {'a', 0xFF};
    MemoryStream s(bytes, 2, 0);
    EXPECT_EQ(s.PeekChar(), 'a');
    EXPECT_EQ(s.ReadChar(), 'a');
    EXPECT_FALSE(s.IsEof());
    // The stored 0xFF equals the end marker, so only the IsEof call before this read shows that a
    // byte was still there; afterwards it is true either way.
    EXPECT_EQ(s.ReadChar(), Stream::EndOfStreamChar);
    EXPECT_TRUE(s.IsEof());
    EXPECT_EQ(s.ReadChar(), Stream::EndOfStreamChar);
    EXPECT_EQ(s.PeekChar(), Stream::EndOfStreamChar);
    uint8_t b = 0;
    EXPECT_FALSE(s.ReadByte(b));
    EXPECT_FALSE(s.PeekByte(b));
}

TEST(MemoryStreamTest, WritesGrowByTheGrowthRule)
{
    MemoryStream s(0, MemoryStream::AutoResize);
    s.WriteByte('x');
    EXPECT_EQ(s.GetCapacity(), 1024);
    // 1 + 1024 = 1025 bytes are needed, and doubling 1024 to 2048 covers them.
    s.Write(std::string(1024, 'y').data(), 1024);
    EXPECT_EQ(s.GetCapacity(), 2048);
    EXPECT_EQ(s.GetSize(), 1025);
    s.Write(std::string(5000, 'z').data(), 5000); // doubling is not enough: the needed size wins
    EXPECT_EQ(s.GetCapacity(), 6025);
    // Writing at the start overwrites and inserts nothing: five bytes change, the sixth is still a
    // 'y' and the size stays 6025.
    s.Seek(0, Stream::FromStart);
    s.WriteText("ab");
    s.WriteString(std::string("c\0d", 3));
    EXPECT_EQ(s.GetPosition(), 5);
    EXPECT_EQ(Contents(s).substr(0, 6), std::string("abc\0dy", 6));
    EXPECT_EQ(s.GetSize(), 6025);
}

TEST(MemoryStreamTest, SetSizeZeroesNewBytesAndClampsThePosition)
{
    MemoryStream s("abcdef", 6, MemoryStream::ZeroGrowth);
    s.Seek(5, Stream::FromStart);
    s.SetSize(3);
    EXPECT_EQ(s.GetPosition(), 3);
    EXPECT_EQ(s.GetCapacity(), 3);
    s.SetSize(5);
    EXPECT_EQ(Contents(s), std::string("abc\0\0", 5));
    s.SetSize(-4);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST(MemoryStreamDeathTest, WritingPastAFixedEndIsFatal)
{
    // The position equals the size of 2, and without auto resize that size is the limit.
    MemoryStream s(2, 0);
    s.Seek(2, Stream::FromStart);
    EXPECT_EXIT(s.WriteByte(1), testing::ExitedWithCode(1),
                "Failed to write data to MemoryStream: end of stream reached, and auto resize is not allowed");
}

TEST(StreamCopyTest, CopyFromCopiesWhatRemainsAndRestoresTheSource)
{
    MemoryStream source("0123456789", 10, 0);
    source.Seek(6, Stream::FromStart);
    MemoryStream target(0, MemoryStream::AutoResize);
    target.WriteText("ab");
    // The request for 100 is cut to the four bytes left. The result is not a byte count: four
    // bytes are copied and 6 comes back.
    EXPECT_EQ(target.CopyFrom(source, 100, false), 6);
    EXPECT_EQ(source.GetPosition(), 6);
    EXPECT_EQ(Contents(target), "ab6789");
    EXPECT_EQ(target.GetPosition(), 6);

    EXPECT_EQ(target.CopyFrom(source, 2, true), 0);
    EXPECT_EQ(target.GetPosition(), 0);
    EXPECT_EQ(Contents(target), "ab678967");

    source.Seek(0, Stream::FromEnd);
    EXPECT_EQ(target.CopyFrom(source, 5, false), 0); // nothing left: size minus position
}

TEST(StreamCopyTest, CopyFromSpansSeveralChunks)
{
    std::string big(100000, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    MemoryStream source(big.data(), static_cast<int32_t>(big.size()), 0);
    MemoryStream target(0, MemoryStream::AutoResize);
    target.CopyFrom(source, INT32_MAX, true);
    EXPECT_EQ(Contents(target), big);
}

TEST(StreamCopyTest, CopyFromStdStreamRestoresTheInputPosition)
{
    std::istringstream in("abcdefgh");
    in.seekg(2);
    MemoryStream target(0, MemoryStream::AutoResize);
    EXPECT_EQ(target.CopyFromStdStream(in, 3, false), 2);
    EXPECT_EQ(Contents(target), "cde");
    EXPECT_EQ(in.tellg(), 2);
    // The input is back at offset 2, so "cdefgh" follows the "cde" already in the target.
    EXPECT_EQ(target.CopyFromStdStream(in, 100, true), 0);
    EXPECT_EQ(Contents(target), "cdecdefgh");
}
