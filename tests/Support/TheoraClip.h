#pragma once
// Ogg Theora clips made by the tests themselves with libtheoraenc: a picture of any size (inside
// a coded frame padded to 16, at an offset when asked), 4:2:0, frames given pixel by pixel as
// Y'CbCr samples.

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QelTest {

struct YCbCr {
    uint8_t y, cb, cr;
};

struct ClipOptions {
    int width = 32;
    int height = 32;
    int frames = 10;
    int fpsNumerator = 25;
    int fpsDenominator = 1;
    // Where the picture sits in the coded frame.
    int pictureX = 0;
    int pictureY = 0;
    int quality = 63;
    int serial = 1;
};

// The sample of frame f at picture pixel (x, y); chroma is taken at the even pixels.
using ClipPixels = std::function<YCbCr(int frame, int x, int y)>;

inline void AppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

inline std::vector<uint8_t> EncodeTheoraClip(const ClipOptions& options, const ClipPixels& pixels)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = uint32_t((options.pictureX + options.width + 15) & ~15);
    info.frame_height = uint32_t((options.pictureY + options.height + 15) & ~15);
    info.pic_width = uint32_t(options.width);
    info.pic_height = uint32_t(options.height);
    info.pic_x = uint32_t(options.pictureX);
    info.pic_y = uint32_t(options.pictureY);
    info.fps_numerator = uint32_t(options.fpsNumerator);
    info.fps_denominator = uint32_t(options.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = options.quality;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);

    ogg_stream_state stream;
    ogg_stream_init(&stream, options.serial);
    std::vector<uint8_t> out;
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The first header alone on the first page, as the format asks.
        if (first)
            AppendPages(stream, out, true);
        first = false;
    }
    AppendPages(stream, out, true);
    th_comment_clear(&comment);

    const int w = int((options.pictureX + options.width + 15) & ~15);
    const int h = int((options.pictureY + options.height + 15) & ~15);
    std::vector<uint8_t> luma(size_t(w * h), 16), cb(size_t(w * h / 4), 128), cr(size_t(w * h / 4), 128);
    for (int f = 0; f < options.frames; ++f) {
        for (int y = 0; y < options.height; ++y) {
            for (int x = 0; x < options.width; ++x) {
                const YCbCr s = pixels(f, x, y);
                const int fx = options.pictureX + x, fy = options.pictureY + y;
                luma[size_t(fy * w + fx)] = s.y;
                if (fx % 2 == 0 && fy % 2 == 0) {
                    cb[size_t((fy / 2) * (w / 2) + fx / 2)] = s.cb;
                    cr[size_t((fy / 2) * (w / 2) + fx / 2)] = s.cr;
                }
            }
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {w, h, w, luma.data()};
        buffer[1] = {w / 2, h / 2, w / 2, cb.data()};
        buffer[2] = {w / 2, h / 2, w / 2, cr.data()};
        th_encode_ycbcr_in(encoder, buffer);
        const bool last = f + 1 == options.frames;
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // A page per frame, so that a cut in the file loses only the frames after it.
        AppendPages(stream, out, true);
    }
    AppendPages(stream, out, true);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

// A clip of one flat colour per frame.
inline std::vector<uint8_t> EncodeFlatClip(const ClipOptions& options, const std::function<YCbCr(int frame)>& colour)
{
    return EncodeTheoraClip(options, [&](int f, int, int) { return colour(f); });
}

// One packet of a clip's only logical stream.
struct ClipPacket {
    std::vector<uint8_t> bytes;
    int64_t granulepos = -1;
};

// The packets of a clip made by EncodeTheoraClip (one logical stream), in order.
inline std::vector<ClipPacket> SplitClip(const std::vector<uint8_t>& clip)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(clip.size()));
    std::copy(clip.begin(), clip.end(), buffer);
    ogg_sync_wrote(&sync, long(clip.size()));
    ogg_stream_state stream;
    bool started = false;
    std::vector<ClipPacket> packets;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.push_back({std::vector<uint8_t>(packet.packet, packet.packet + packet.bytes), packet.granulepos});
    }
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// Packets back into an Ogg stream: the first one alone on its page, the headers (the packets
// before headerCount) flushed, then a page per packet.
inline std::vector<uint8_t> JoinClip(const std::vector<ClipPacket>& packets, int headerCount = 3, int serial = 1)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(packets[i].bytes.data());
        packet.bytes = long(packets[i].bytes.size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        packet.granulepos = packets[i].granulepos;
        packet.packetno = ogg_int64_t(i);
        ogg_stream_packetin(&stream, &packet);
        if (i == 0 || int(i) + 1 >= headerCount)
            AppendPages(stream, out, true);
    }
    AppendPages(stream, out, true);
    ogg_stream_clear(&stream);
    return out;
}

// The clip (made by EncodeTheoraClip) with its headers whole and every frame replaced by one that
// the decoder refuses: a movie without a picture to show.
inline std::vector<uint8_t> WithoutFrames(const std::vector<uint8_t>& clip)
{
    std::vector<ClipPacket> packets = SplitClip(clip);
    for (size_t i = 3; i < packets.size(); ++i)
        packets[i].bytes = {0x00, 0x70};
    return JoinClip(packets);
}

inline std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace QelTest
