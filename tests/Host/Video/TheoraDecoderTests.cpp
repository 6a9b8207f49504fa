// Theora video out of Ogg files the tests encode: the picture region inside the coded frame,
// frame times, other logical streams passed over, and files that are damaged, cut short or
// claim a picture too large.

#include "Host/Video/TheoraDecoder.h"

#include "Support/TheoraClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Host::Video::TheoraDecoder;
using QelTest::ClipOptions;
using QelTest::YCbCr;

// A decoder reading from bytes in memory, in small pieces.
struct MemoryClip {
    explicit MemoryClip(std::vector<uint8_t> data, size_t piece = 1000) : bytes(std::move(data)), pieceSize(piece) {}

    std::unique_ptr<TheoraDecoder> Open()
    {
        position = 0;
        return std::make_unique<TheoraDecoder>([this](void* buffer, size_t size) -> int64_t {
            const size_t n = std::min({size, pieceSize, bytes.size() - position});
            if (n > 0)
                std::memcpy(buffer, bytes.data() + position, n);
            position += n;
            return int64_t(n);
        });
    }

    std::vector<uint8_t> bytes;
    size_t pieceSize;
    size_t position = 0;
};

// Frame f is a flat grey of luma 40 + 10 f.
std::vector<uint8_t> GreyClip(ClipOptions options)
{
    return QelTest::EncodeFlatClip(options, [](int f) { return YCbCr{uint8_t(40 + 10 * f), 128, 128}; });
}

TEST(TheoraDecoderTest, DecodesThePictureRegionAndFrameTimes)
{
    ClipOptions options;
    options.width = 40;
    options.height = 22;
    options.pictureX = 6;
    options.pictureY = 4;
    options.frames = 6;
    options.fpsNumerator = 20;
    // Left of x = 20 dark, right of it bright; the frame number in the chroma.
    MemoryClip clip(QelTest::EncodeTheoraClip(options, [](int f, int x, int) {
        return YCbCr{uint8_t(x < 20 ? 50 : 200), uint8_t(100 + f * 5), 128};
    }));
    std::unique_ptr<TheoraDecoder> decoder = clip.Open();
    ASSERT_TRUE(decoder->HasVideo()) << decoder->GetError();
    const Host::Video::Info& info = decoder->GetInfo();
    EXPECT_EQ(info.frameWidth, 48);
    EXPECT_EQ(info.frameHeight, 32);
    EXPECT_EQ(info.pictureX, 6);
    EXPECT_EQ(info.pictureY, 4);
    EXPECT_EQ(info.pictureWidth, 40);
    EXPECT_EQ(info.pictureHeight, 22);
    EXPECT_EQ(info.chroma, Host::Video::Chroma::Subsampled420);
    EXPECT_DOUBLE_EQ(info.framesPerSecond, 20.0);

    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(decoder->DecodeNextFrame()) << f;
        // Shown until the end of its twentieth of a second.
        EXPECT_NEAR(decoder->GetFrameTime(), (f + 1) / 20.0, 1e-9) << f;
        const Host::Video::Plane& luma = decoder->GetFrame().planes[0];
        EXPECT_EQ(luma.width, 48);
        EXPECT_NEAR(luma.Row(info.pictureY + 10)[info.pictureX + 19], 50, 3) << f;
        EXPECT_NEAR(luma.Row(info.pictureY + 10)[info.pictureX + 20], 200, 3) << f;
        const Host::Video::Plane& cb = decoder->GetFrame().planes[1];
        EXPECT_NEAR(cb.Row((info.pictureY + 10) / 2)[(info.pictureX + 10) / 2], 100 + f * 5, 3) << f;
    }
    EXPECT_FALSE(decoder->DecodeNextFrame());
    EXPECT_EQ(decoder->GetError(), "");
    EXPECT_EQ(decoder->GetFramesDecoded(), 6);
}

TEST(TheoraDecoderTest, OtherLogicalStreamsArePassedOver)
{
    // A stream of something else begins first, interleaved with the video's pages.
    ogg_stream_state other;
    ogg_stream_init(&other, 77);
    std::vector<uint8_t> bytes;
    std::vector<unsigned char> header = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0};
    ogg_packet packet{};
    packet.packet = header.data();
    packet.bytes = long(header.size());
    packet.b_o_s = 1;
    ogg_stream_packetin(&other, &packet);
    QelTest::AppendPages(other, bytes, true);
    ClipOptions options;
    options.frames = 3;
    const std::vector<uint8_t> video = GreyClip(options);
    bytes.insert(bytes.end(), video.begin(), video.end());
    packet.b_o_s = 0;
    packet.packetno = 1;
    ogg_stream_packetin(&other, &packet);
    QelTest::AppendPages(other, bytes, true);
    ogg_stream_clear(&other);

    MemoryClip clip(bytes, 333);
    std::unique_ptr<TheoraDecoder> decoder = clip.Open();
    ASSERT_TRUE(decoder->HasVideo()) << decoder->GetError();
    int frames = 0;
    while (decoder->DecodeNextFrame())
        ++frames;
    EXPECT_EQ(frames, 3);
}

TEST(TheoraDecoderTest, FilesWithoutUsableVideoSayWhy)
{
    ClipOptions options;
    options.frames = 4;
    const std::vector<uint8_t> good = GreyClip(options);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7919 >> 3);
    // The identification header claiming a coded frame 8192 pixels wide (512 macroblocks).
    std::vector<QelTest::ClipPacket> packets = QelTest::SplitClip(good);
    ASSERT_GE(packets.size(), 4u);
    packets[0].bytes[10] = 0x02;
    packets[0].bytes[11] = 0x00;
    const std::vector<uint8_t> huge = QelTest::JoinClip(packets);

    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"cut inside the headers", std::vector<uint8_t>(good.begin(), good.begin() + 120)},
        {"a picture too large", huge},
    };
    for (const auto& [what, bytes] : cases) {
        MemoryClip clip(bytes);
        std::unique_ptr<TheoraDecoder> decoder = clip.Open();
        EXPECT_FALSE(decoder->HasVideo()) << what;
        EXPECT_NE(decoder->GetError(), "") << what;
        EXPECT_FALSE(decoder->DecodeNextFrame()) << what;
    }
}

TEST(TheoraDecoderTest, DamagedOrMissingDataEndsTheVideo)
{
    ClipOptions options;
    options.frames = 12;
    const std::vector<uint8_t> good = GreyClip(options);

    // Cut in the middle of the frames: the frames before the cut play.
    MemoryClip cut(std::vector<uint8_t>(good.begin(), good.end() - 160));
    std::unique_ptr<TheoraDecoder> decoder = cut.Open();
    ASSERT_TRUE(decoder->HasVideo());
    int frames = 0;
    while (decoder->DecodeNextFrame())
        ++frames;
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 12);

    // Bytes flipped all over the frames' pages: pages fail their checksum and are passed over.
    std::vector<uint8_t> flipped = good;
    for (size_t i = 3400; i < flipped.size(); i += 37)
        flipped[i] ^= 0x5A;
    MemoryClip damaged(flipped);
    decoder = damaged.Open();
    frames = 0;
    while (decoder->DecodeNextFrame() && frames < 100)
        ++frames;
    EXPECT_LE(frames, 12);

    // Frame packets the decoder refuses (an intra frame with reserved bits set) are passed over.
    std::vector<QelTest::ClipPacket> packets = QelTest::SplitClip(good);
    for (size_t i = 5; i < packets.size(); i += 2)
        packets[i].bytes = {0x00, 0x70};
    MemoryClip refused(QelTest::JoinClip(packets));
    decoder = refused.Open();
    ASSERT_TRUE(decoder->HasVideo()) << decoder->GetError();
    frames = 0;
    while (decoder->DecodeNextFrame())
        ++frames;
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(decoder->GetDamagedPackets(), 5);
    EXPECT_EQ(decoder->GetError(), "damaged video data");
}

} // namespace
