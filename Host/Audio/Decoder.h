#pragma once
// Decoders turn an Ogg Vorbis or WAV file into interleaved 16-bit frames (mono or stereo).

#include "Host/Audio/Callbacks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Host::Audio {

// The highest sample rate a sound may have.
constexpr int kMaxRate = 384000;

class Decoder {
public:
    virtual ~Decoder() = default;

    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    // The length the file claims. It need not be what decodes: a damaged or crafted file may
    // claim far more or fewer frames, so nothing may be sized from it.
    int64_t Frames() const { return m_frames; }

    // Decodes up to `frames` frames into `out` (Channels() samples each): the count decoded,
    // 0 at the end of the data, -1 on an error.
    virtual int Read(int16_t* out, int frames) = 0;
    // Moves to a frame; false on failure (for instance past the end).
    virtual bool Seek(int64_t frame) = 0;

protected:
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
};

// Opens `name` through the callbacks and picks the decoder by the file's signature.
Result OpenDecoder(const FileCallbacks& callbacks, const std::string& name, std::unique_ptr<Decoder>& out);

// How many times OpenDecoder ran on the calling thread, whatever its result: the cost of opening a
// sound (its file, its headers, a Vorbis stream's tables) falls on the thread that opens it.
int64_t DecodersOpenedOnThisThread();

} // namespace Host::Audio
