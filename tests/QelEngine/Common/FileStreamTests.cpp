/*
 * Runs a buffered file stream over a folder bundle in a temporary directory and compares what it
 * returns, and what ends up on disk, with strings held in memory. Reads, writes, seeks and size
 * changes act on one position, so the tests mix them in orders that would expose stale or
 * misplaced bytes. Writers live in an inner block: leaving it destroys the stream, and only then
 * is the file's content checked.
 */
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PlainBundle.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

using namespace Qel;
using QelTest::TempFolder;

namespace {

// The i / 251 term keeps the bytes from repeating every 256, so data taken from the wrong buffer
// shows up: byte 0 is 0, but byte 4096 is 16 (4096 * 31 ends in 0x00, and 4096 / 251 is 16).
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return text;
}

class FileStreamTest : public ::testing::Test {
protected:
    // The bundle is built from temp's path, so temp must stay declared before it.
    TempFolder temp;
    PlainBundle bundle{temp.Path()};
};

} // namespace

TEST_F(FileStreamTest, ByteReadsPeeksAndSeeksBackAcrossBufferBoundaries)
{
    const std::string data = Pattern(10000);
    temp.Write("data.bin", data);
    FileStream s("data.bin", 5, bundle);
    EXPECT_EQ(s.GetBufferSize(), 4096);
    EXPECT_EQ(s.GetSize(), 10000);
    std::string got;
    while (!s.IsEof()) {
        // A peek must not advance: the read that follows has to return the same byte, also where
        // the buffer is refilled.
        const char peeked = s.PeekChar();
        if (s.GetPosition() % 1000 == 500) { // look ahead and come back, as the lexer does
            s.Seek(2, Stream::FromCurrent);
            s.Seek(-2, Stream::FromCurrent);
        }
        const char c = s.ReadChar();
        ASSERT_EQ(peeked, c) << s.GetPosition();
        got += c;
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(s.ReadChar(), Stream::EndOfStreamChar);
    // At the end ReadChar gives a marker character, while PeekByte reports it through its return
    // value.
    uint8_t b = 0;
    EXPECT_FALSE(s.PeekByte(b));
}

TEST_F(FileStreamTest, BlockReadsOfEverySizeClass)
{
    const std::string data = Pattern(50000);
    temp.Write("data.bin", data);
    FileStream s("data.bin", 1, bundle);
    struct Step {
        int32_t seek;
        int32_t length;
    };
    // Offset and length. The reads continue the last one, step back a little (4090 after 4110),
    // ask for exactly 4096 bytes, exceed that size, run past the end and finally take the whole
    // file.
    const Step steps[] = {
        {0, 100}, {100, 4000}, {4100, 10}, {4090, 20}, {5000, 4096}, {9000, 20000}, {49990, 100}, {3, 1}, {0, 50000},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(s.Seek(step.seek, Stream::FromStart), step.seek);
        std::string peeked(static_cast<size_t>(step.length), '\0');
        // With false the read is a peek: it delivers the bytes but leaves the position, so the
        // second read must return the same.
        const int32_t n = s.Read(peeked.data(), step.length, false);
        ASSERT_EQ(s.GetPosition(), step.seek);
        std::string buf(static_cast<size_t>(step.length), '\0');
        const int32_t m = s.Read(buf.data(), step.length, true);
        // Reads are cut at the end of the file: 100 bytes at 49990 give 10.
        const int32_t expected = std::min(step.length, 50000 - step.seek);
        ASSERT_EQ(n, expected) << step.seek;
        ASSERT_EQ(m, expected) << step.seek;
        EXPECT_EQ(buf.substr(0, m), data.substr(static_cast<size_t>(step.seek), static_cast<size_t>(m))) << step.seek;
        EXPECT_EQ(peeked, buf);
        EXPECT_EQ(s.GetPosition(), step.seek + m);
    }
}

TEST_F(FileStreamTest, BufferedWritesAcrossBoundariesReachTheFile)
{
    const std::string data = Pattern(70000);
    {
        FileStream s("out/new.bin", 98, bundle);
        size_t at = 0;
        // The pieces add up to 57575 and mix tiny writes with ones at or just below powers of two;
        // the remaining 12425 bytes go in singly.
        for (size_t piece : {1u, 700u, 4095u, 3u, 20000u, 9u, 16384u, 16383u}) {
            s.Write(data.data() + at, static_cast<int32_t>(piece));
            at += piece;
        }
        while (at < data.size())
            s.WriteByte(static_cast<uint8_t>(data[at++]));
        // The size must include bytes still waiting in the buffer.
        EXPECT_EQ(s.GetSize(), 70000);
        // Read back through the same stream before anything was flushed explicitly.
        s.Seek(4000, Stream::FromStart);
        std::string back(9000, '\0');
        EXPECT_EQ(s.Read(back.data(), 9000, true), 9000);
        EXPECT_EQ(back, data.substr(4000, 9000));
    }
    EXPECT_EQ(temp.Read("out/new.bin"), data);
}

TEST_F(FileStreamTest, OverwritesInsideTheFileKeepTheRest)
{
    temp.Write("f.bin", std::string(40000, 'a'));
    {
        FileStream s("f.bin", 3, bundle);
        s.Seek(10, Stream::FromStart);
        s.WriteText("bbb");
        // A large write over the buffered range must not leave stale bytes behind.
        s.Seek(0, Stream::FromStart);
        // This one-byte read makes the stream buffer old bytes from the start of the file, which
        // the large write at 5 then overlaps.
        char c = 0;
        s.Read(&c, 1, true);
        s.Seek(5, Stream::FromStart);
        s.Write(std::string(20000, 'c').data(), 20000);
        s.Seek(0, Stream::FromStart);
        std::string head(30, '\0');
        s.Read(head.data(), 30, true);
        EXPECT_EQ(head, "aaaaa" + std::string(25, 'c'));
    }
    EXPECT_EQ(temp.Read("f.bin"), "aaaaa" + std::string(20000, 'c') + std::string(40000 - 20005, 'a'));
}

TEST_F(FileStreamTest, SeekingPastTheEnd)
{
    temp.Write("r.bin", "12345");
    FileStream reader("r.bin", 5, bundle);
    // A reader cannot move outside the file: the target is clamped to 0 and the size, here 5.
    EXPECT_EQ(reader.Seek(100, Stream::FromStart), 5);
    EXPECT_EQ(reader.Seek(-100, Stream::FromEnd), 0);
    EXPECT_TRUE(reader.Seek(0, Stream::FromEnd) == 5 && reader.IsEof());

    {
        FileStream writer("w.bin", 98, bundle);
        writer.WriteText("0123456789");
        EXPECT_EQ(writer.GetSize(), 10); // still in the buffer
        // A writable stream grows instead: 10 + 10 gives 20, and the gap from 10 to 19 reads as
        // zeros.
        EXPECT_EQ(writer.Seek(10, Stream::FromEnd), 20);
        writer.WriteByte('!');
        writer.Seek(8, Stream::FromStart);
        // Filled with 'x' so that the zeros can only come from the stream.
        std::string gap(13, 'x');
        EXPECT_EQ(writer.Read(gap.data(), 13, true), 13);
        EXPECT_EQ(gap, "89" + std::string(10, '\0') + "!");
    }
    EXPECT_EQ(temp.Read("w.bin"), "0123456789" + std::string(10, '\0') + "!");
}

TEST_F(FileStreamTest, SetSizeAndBufferSize)
{
    {
        FileStream s("s.bin", 98, bundle);
        s.WriteText("abcdefgh");
        // Cutting 8 bytes to 3 pulls the position back to the new end. Growing to 6 leaves it at
        // 3, which is why the later "Z" lands right after "abc".
        s.SetSize(3);
        EXPECT_EQ(s.GetSize(), 3);
        EXPECT_EQ(s.GetPosition(), 3);
        s.SetSize(6);
        EXPECT_EQ(s.GetSize(), 6);
        // Sizes are rounded down to a multiple of 512 and kept between 512 and 32768: 5000 becomes
        // 9 * 512 = 4608.
        s.SetBufferSize(1000);
        EXPECT_EQ(s.GetBufferSize(), 512);
        s.SetBufferSize(100);
        EXPECT_EQ(s.GetBufferSize(), 512);
        s.SetBufferSize(5000);
        EXPECT_EQ(s.GetBufferSize(), 4608);
        s.SetBufferSize(1 << 20);
        EXPECT_EQ(s.GetBufferSize(), 32768);
        s.WriteText("Z");
    }
    EXPECT_EQ(temp.Read("s.bin"), std::string("abcZ\0\0", 6));
    FileStream writeOnly("wo.bin", 0x22, bundle);
    EXPECT_EQ(writeOnly.GetBufferSize(), 16384);
}

TEST_F(FileStreamTest, ShrinkingBelowTheBufferedBytesMovesTheEnd)
{
    const std::string data = Pattern(30000);
    {
        FileStream s("cut.bin", 98, bundle);
        s.Write(data.data(), static_cast<int32_t>(data.size()));
        s.Seek(20000, Stream::FromStart);
        uint8_t byte = 0;
        ASSERT_TRUE(s.ReadByte(byte)); // the buffer now holds bytes from 20000 on
        // The cut lies far below the buffered range and the position of 20001, so both must give
        // way or "Z" would not land at 100.
        s.SetSize(100);
        EXPECT_EQ(s.GetSize(), 100);
        EXPECT_EQ(s.GetPosition(), 100);
        EXPECT_TRUE(s.IsEof());
        EXPECT_EQ(s.Seek(0, Stream::FromEnd), 100);
        s.WriteText("Z");
        EXPECT_EQ(s.GetSize(), 101);
    }
    EXPECT_EQ(temp.Read("cut.bin"), data.substr(0, 100) + "Z");
}

TEST_F(FileStreamTest, CopyBetweenFileAndMemory)
{
    const std::string data = Pattern(100000);
    temp.Write("in.bin", data);
    FileStream in("in.bin", 5, bundle);
    MemoryStream memory(0, MemoryStream::AutoResize);
    // The limit is far above 100000, so the copy stops at the end of the source.
    EXPECT_EQ(memory.CopyFrom(in, 1 << 30, true), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.GetData()), 100000), data);
    {
        FileStream out("copy.bin", 98, bundle);
        out.CopyFrom(memory, 1 << 30, false);
    }
    EXPECT_EQ(temp.Read("copy.bin"), data);
}

TEST_F(FileStreamTest, FatalMisuse)
{
    // The file must exist, so that the later deaths come from the write or resize and not from
    // opening. Each statement dies in a child process and leaves this one running.
    temp.Write("r.bin", "x");
    EXPECT_DEATH(FileStream("missing.bin", 5, bundle),
                 "Failed to create file stream \\(\"missing.bin\"\\)\\. File or directory not found");
    EXPECT_DEATH(
        {
            FileStream s("r.bin", 5, bundle);
            s.WriteByte(1);
        },
        "Qel::FileStream.WriteByte\\(\\): Trying to write data to read-only stream");
    EXPECT_DEATH(
        {
            FileStream s("r.bin", 5, bundle);
            s.Write("ab", 2);
        },
        "Qel::FileStream.Write\\(\\): Trying to write data to read-only stream");
    EXPECT_DEATH(
        {
            FileStream s("r.bin", 5, bundle);
            s.SetSize(0);
        },
        "created only for reading");
}
