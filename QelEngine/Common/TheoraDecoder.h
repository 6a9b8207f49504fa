#pragma once
// The video of an Ogg Theora movie read from an engine stream: the headers are read when it is
// made, then frames are decoded one at a time into a Y'CbCr image. Only the video is decoded;
// other streams of the file (sound) are passed over.

#include "QelEngine/Common/YCbCrConversion.h"

#include <memory>
#include <string>

namespace Host::Video { class TheoraDecoder; }

namespace Qel {

class Stream;

class TheoraDecoder {
public:
    // Reads from the stream's current position; the stream must outlive the decoder.
    explicit TheoraDecoder(Stream& stream);
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    // Whether a Theora stream with complete headers was found and can be decoded.
    bool HasVideo() const;
    // Whether the chroma planes are at half resolution both ways, the only layout converted.
    bool IsSubsampled420() const;
    // The size of the picture shown (the coded frame may be larger).
    int GetFrameWidth() const;
    int GetFrameHeight() const;

    // False at the end of the video, and on data that cannot be decoded.
    bool DecodeNextFrame();
    // Seconds up to which the last decoded frame is shown; -1 when unknown.
    double GetFrameTime() const;
    // The last decoded frame; valid until the next DecodeNextFrame.
    const YCbCrImage& GetFrame() const { return m_frame; }
    // What went wrong; empty while nothing did.
    const std::string& GetError() const;

private:
    std::unique_ptr<Host::Video::TheoraDecoder> m_decoder;
    YCbCrImage m_frame;
};

} // namespace Qel
