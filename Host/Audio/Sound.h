#pragma once
// A sound the mixer can play: either decoded once into memory, or a stream that every play
// decodes anew from its file. Shared by reference so that releasing it never frees data a voice
// is still reading.

#include "Host/Audio/Memory.h"

#include <cstdint>
#include <string>

namespace Host::Audio {

class Sound {
public:
    const std::string& Name() const { return m_name; }
    bool IsStream() const { return m_stream; }
    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    // A loaded sound's decoded frames; for a stream, the length its file claims (where a play
    // really ends is found by its decoder).
    int64_t Frames() const { return m_frames; }
    // Interleaved samples of a loaded sound; null for a stream.
    const int16_t* Samples() const { return m_samples.data(); }

private:
    friend class Mixer;
    std::string m_name;
    bool m_stream = false;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
    Block<int16_t> m_samples;
};

} // namespace Host::Audio
