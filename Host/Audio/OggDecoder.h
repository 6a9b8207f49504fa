#pragma once
// Ogg Vorbis through libvorbisfile, reading through a FileSource.

#include "Host/Audio/Decoder.h"
#include "Host/Audio/FileSource.h"

namespace Host::Audio {

class OggDecoder final : public Decoder {
public:
    ~OggDecoder() override;
    // Takes the opened file; Format when it is not a playable Ogg Vorbis stream.
    static Result Open(std::unique_ptr<FileSource> file, std::unique_ptr<Decoder>& out);

    int Read(int16_t* out, int frames) override;
    bool Seek(int64_t frame) override;

private:
    OggDecoder() = default;
    std::unique_ptr<FileSource> m_file;
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Host::Audio
