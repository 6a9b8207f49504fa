/*
 * Reads an Ogg file through a callback, picks out its first Theora stream and decodes that stream
 * one frame per call. The constructor runs all of the header reading and leaves behind either a
 * decoder or an error text. After that each DecodeNextFrame pulls a packet from the stream, which
 * pulls pages from the shared sync buffer, which in turn is refilled by the callback. The first
 * video packet met while reading headers stays queued in its stream, so that the first decode call
 * finds it there.
 */
#include "Host/Video/TheoraDecoder.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <map>

namespace Host::Video {

namespace {

constexpr long ReadSize = 4096;

// One logical stream of the file.
struct LogicalStream {
    explicit LogicalStream(int serial) { ogg_stream_init(&state, serial); }
    ~LogicalStream() { ogg_stream_clear(&state); }
    LogicalStream(const LogicalStream&) = delete;
    LogicalStream& operator=(const LogicalStream&) = delete;

    ogg_stream_state state{};
};

} // namespace

struct TheoraDecoder::State {
    State()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~State()
    {
        // The theora pointer refers into this map and dangles from here on; nothing below uses it.
        streams.clear();
        ogg_sync_clear(&sync);
        if (decoder)
            th_decode_free(decoder);
        // th_decode_alloc does not take over the setup data, so it is freed here whether or not a
        // decoder was made.
        if (setup)
            th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }

    ogg_sync_state sync{};
    std::map<int, std::unique_ptr<LogicalStream>> streams;
    // Points into streams and owns nothing. The entry it names must outlive the decoding, which is
    // why ReadHeaders spares it when it erases the others.
    LogicalStream* theora = nullptr;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_int64_t granule = -1;
};

TheoraDecoder::TheoraDecoder(ReadFunction read) : m_read(std::move(read)), m_state(std::make_unique<State>())
{
    ReadHeaders();
}

TheoraDecoder::~TheoraDecoder() = default;

bool TheoraDecoder::HasVideo() const
{
    return m_state->decoder != nullptr;
}

// Yields the next whole page of any logical stream, reading more of the file only when the sync
// buffer holds none. The argument is an ogg_page passed as void, which keeps libogg out of the
// header.
bool TheoraDecoder::ReadPage(void* pageOut)
{
    auto* page = static_cast<ogg_page*>(pageOut);
    for (;;) {
        const int taken = ogg_sync_pageout(&m_state->sync, page);
        if (taken > 0)
            return true;
        if (taken < 0)
            continue; // bytes that are no page were skipped
        // Tested only after the buffer has run dry, so pages that were read before the end of the
        // file are still delivered.
        if (m_endOfFile)
            return false;
        char* buffer = ogg_sync_buffer(&m_state->sync, ReadSize);
        if (!buffer) {
            m_error = "out of memory";
            return false;
        }
        const int64_t got = m_read(buffer, size_t(ReadSize));
        if (got < 0)
            m_error = "read error";
        // An error ends the input just as the end of the file does, and the callback is not asked
        // again.
        if (got <= 0) {
            m_endOfFile = true;
            continue;
        }
        // The count is capped at what was asked for, so that a callback reporting more cannot move
        // the sync state past its buffer.
        ogg_sync_wrote(&m_state->sync, long(got > ReadSize ? ReadSize : got));
    }
}

void TheoraDecoder::ReadHeaders()
{
    State& s = *m_state;
    ogg_page page;
    ogg_packet packet;
    bool complete = false;
    while (!complete && ReadPage(&page)) {
        const int serial = ogg_page_serialno(&page);
        // A stream is opened only by its beginning-of-stream page. Pages of a serial that was
        // never opened, or that came after the limit was reached, are dropped below.
        if (ogg_page_bos(&page) && !s.streams.count(serial) && int(s.streams.size()) < MaxLogicalStreams)
            s.streams.emplace(serial, std::make_unique<LogicalStream>(serial));
        const auto found = s.streams.find(serial);
        if (found == s.streams.end())
            continue;
        LogicalStream* stream = found->second.get();
        if (ogg_stream_pagein(&stream->state, &page) != 0)
            continue;
        while (!complete) {
            // Peeking leaves the packet in place. Taking it out at once would lose the first video
            // packet, which is recognised only when th_decode_headerin returns 0.
            const int peeked = ogg_stream_packetpeek(&stream->state, &packet);
            if (peeked == 0)
                break;
            if (peeked > 0 && (!s.theora || s.theora == stream)) {
                // Until a Theora stream is found every stream's packets are tried here; those of
                // other codecs give TH_ENOTFORMAT and are simply taken out.
                const int result = th_decode_headerin(&s.info, &s.comment, &s.setup, &packet);
                if (result > 0) {
                    s.theora = stream;
                } else if (result == 0) {
                    // The first video packet: it stays in the stream for decoding.
                    complete = s.theora == stream;
                    if (complete)
                        break;
                } else if (result != TH_ENOTFORMAT && s.theora == stream) {
                    m_error = "damaged video headers";
                    return;
                }
            }
            // Header packets, packets of other streams and holes in the data are taken out.
            ogg_stream_packetout(&stream->state, &packet);
        }
    }
    if (!complete) {
        if (m_error.empty())
            m_error = s.theora ? "incomplete video headers" : "no video stream";
        return;
    }
    // The sizes are checked before the decoder is made, so a refused picture never has frame
    // buffers allocated for it.
    if (!CheckInfo())
        return;
    s.decoder = th_decode_alloc(&s.info, s.setup);
    if (!s.decoder) {
        m_error = "video headers the decoder refuses";
        return;
    }
    int maximum = 0;
    th_decode_ctl(s.decoder, TH_DECCTL_GET_PPLEVEL_MAX, &maximum, sizeof(maximum));
    // Level 0 switches the decoder's post-processing off.
    int level = 0;
    th_decode_ctl(s.decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
    // Pages of the other streams are of no use from here on.
    for (auto it = s.streams.begin(); it != s.streams.end();)
        it = it->second.get() == s.theora ? std::next(it) : s.streams.erase(it);
}

bool TheoraDecoder::CheckInfo()
{
    const th_info& i = m_state->info;
    const auto within = [](ogg_uint32_t v) { return v > 0 && v <= ogg_uint32_t(MaxSide); };
    if (!within(i.frame_width) || !within(i.frame_height) || !within(i.pic_width) || !within(i.pic_height) ||
        i.pic_x > i.frame_width - i.pic_width || i.pic_y > i.frame_height - i.pic_height) {
        m_error = "video picture of an unsupported size";
        return false;
    }
    m_info.frameWidth = int(i.frame_width);
    m_info.frameHeight = int(i.frame_height);
    m_info.pictureX = int(i.pic_x);
    m_info.pictureY = int(i.pic_y);
    m_info.pictureWidth = int(i.pic_width);
    m_info.pictureHeight = int(i.pic_height);
    switch (i.pixel_fmt) {
    case TH_PF_420: m_info.chroma = Chroma::Subsampled420; break;
    case TH_PF_422: m_info.chroma = Chroma::Subsampled422; break;
    case TH_PF_444: m_info.chroma = Chroma::Full444; break;
    default: m_info.chroma = Chroma::Unknown; break;
    }
    // A rate of 30000 over 1001 gives about 29.97; a zero denominator gives 0 instead of a
    // division.
    m_info.framesPerSecond = i.fps_denominator ? double(i.fps_numerator) / double(i.fps_denominator) : 0.0;
    return true;
}

// Drains the packets already queued before reading another page. It needs s.theora to be set,
// which the decoder test in DecodeNextFrame guarantees.
bool TheoraDecoder::ReadPacket(void* packetOut)
{
    auto* packet = static_cast<ogg_packet*>(packetOut);
    State& s = *m_state;
    ogg_page page;
    for (;;) {
        const int taken = ogg_stream_packetout(&s.theora->state, packet);
        if (taken > 0)
            return true;
        // A hole in the data (a lost page) is passed over; the decoder copes with the gap.
        if (taken < 0)
            continue;
        if (!ReadPage(&page))
            return false;
        if (ogg_page_serialno(&page) == s.theora->state.serialno)
            ogg_stream_pagein(&s.theora->state, &page);
    }
}

bool TheoraDecoder::DecodeNextFrame()
{
    State& s = *m_state;
    if (!s.decoder || !m_error.empty())
        return false;
    ogg_packet packet;
    // A packet the decoder refuses is passed over (the picture may show the damage until the
    // next key frame); the stream goes on to its end.
    while (ReadPacket(&packet)) {
        ogg_int64_t granule = -1;
        const int result = th_decode_packetin(s.decoder, &packet, &granule);
        th_ycbcr_buffer buffer;
        // TH_DUPFRAME is a success: the packet repeats the previous picture, and it is delivered
        // and counted as a frame of its own.
        if ((result != 0 && result != TH_DUPFRAME) || th_decode_ycbcr_out(s.decoder, buffer) != 0) {
            ++m_damagedPackets;
            continue;
        }
        // The planes point into the decoder's own memory; no samples are copied.
        for (int p = 0; p < 3; ++p)
            m_frame.planes[p] = {buffer[p].width, buffer[p].height, buffer[p].stride, buffer[p].data};
        s.granule = granule;
        m_frameTime = th_granule_time(s.decoder, granule);
        ++m_framesDecoded;
        return true;
    }
    return false;
}

// Damaged packets are reported only while m_error is empty. They are not stored in m_error,
// because DecodeNextFrame stops for good once that holds text.
const std::string& TheoraDecoder::GetError() const
{
    static const std::string damaged = "damaged video data";
    return m_error.empty() && m_damagedPackets > 0 ? damaged : m_error;
}

} // namespace Host::Video
