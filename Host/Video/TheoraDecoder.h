#pragma once
// Theora video out of an Ogg file, through libogg and libtheora: the file is read in pieces
// through a read function, the first Theora logical stream is found and its headers read, and
// frames are decoded one at a time into Y'CbCr planes. Other logical streams (sound) are passed
// over. Damaged data ends the stream with an error instead of being decoded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Host::Video {

// One plane of samples; rows are stride bytes apart (the stride may be negative).
struct Plane {
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint8_t* data = nullptr;

    const uint8_t* Row(int y) const { return data + ptrdiff_t(y) * stride; }
};

// A decoded frame: the luma plane and the Cb and Cr planes, each of the whole coded frame.
struct Frame {
    Plane planes[3];
};

enum class Chroma { Subsampled420, Subsampled422, Full444, Unknown };

struct Info {
    // The coded frame, a multiple of 16 each way.
    int frameWidth = 0;
    int frameHeight = 0;
    // The picture shown, inside the coded frame, measured from its top-left corner.
    int pictureX = 0;
    int pictureY = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    Chroma chroma = Chroma::Unknown;
    // 0 when the stream does not say.
    double framesPerSecond = 0.0;
};

class TheoraDecoder {
public:
    // Bytes into buffer, at most size: the count read, 0 at the end, negative on an error.
    using ReadFunction = std::function<int64_t(void* buffer, size_t size)>;

    // Pictures and coded frames larger than this each way are refused.
    static constexpr int MaxSide = 4096;
    // Logical streams beyond this many in one file are passed over.
    static constexpr int MaxLogicalStreams = 64;

    // Reads up to the first video packet: afterwards HasVideo tells whether a Theora stream with
    // complete headers was found and a decoder made for it.
    explicit TheoraDecoder(ReadFunction read);
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    bool HasVideo() const;
    const Info& GetInfo() const { return m_info; }

    // Decodes the next frame: false at the end of the stream. Packets that cannot be decoded are
    // passed over (GetError then says so).
    bool DecodeNextFrame();
    // The time in seconds up to which the last decoded frame is shown; -1 when its position in
    // the stream is unknown.
    double GetFrameTime() const { return m_frameTime; }
    // The frame last decoded; valid until the next call.
    const Frame& GetFrame() const { return m_frame; }
    int64_t GetFramesDecoded() const { return m_framesDecoded; }
    int64_t GetDamagedPackets() const { return m_damagedPackets; }

    // What went wrong: unusable headers, a read error, or damaged packets passed over. Empty
    // while nothing did.
    const std::string& GetError() const;

private:
    struct State;

    void ReadHeaders();
    bool ReadPage(void* page);
    bool ReadPacket(void* packet);
    bool CheckInfo();

    ReadFunction m_read;
    std::unique_ptr<State> m_state;
    Info m_info;
    Frame m_frame;
    double m_frameTime = -1.0;
    int64_t m_framesDecoded = 0;
    int64_t m_damagedPackets = 0;
    bool m_endOfFile = false;
    std::string m_error;
};

} // namespace Host::Video
