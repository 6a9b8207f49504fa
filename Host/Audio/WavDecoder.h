#pragma once
// RIFF WAVE files: PCM of 8, 16, 24 or 32 bits and 32-bit float, mono or stereo.

#include "Host/Audio/Decoder.h"
#include "Host/Audio/FileSource.h"

#include <vector>

namespace Host::Audio {

class WavDecoder final : public Decoder {
public:
    // Takes the opened file; Format when it is not a playable WAV file.
    static Result Open(std::unique_ptr<FileSource> file, std::unique_ptr<Decoder>& out);

    int Read(int16_t* out, int frames) override;
    bool Seek(int64_t frame) override;

private:
    WavDecoder() = default;
    std::unique_ptr<FileSource> m_file;
    uint64_t m_dataOffset = 0;
    int m_bits = 0;
    bool m_float = false;
    int m_frameBytes = 0;
    int64_t m_position = 0;
    std::vector<uint8_t> m_raw;
};

} // namespace Host::Audio
