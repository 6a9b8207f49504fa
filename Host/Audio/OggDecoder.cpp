/*
 * Decodes Ogg Vorbis into interleaved 16-bit samples, mono or stereo, while libvorbisfile pulls
 * its bytes from a FileSource through C callbacks. Open hands out a decoder only once the
 * library's state is set up and the channel count and rate are fixed. Read holds later links of a
 * chained file to that format and stops at one that differs, until Seek clears the stop.
 */
#include "Host/Audio/OggDecoder.h"

#include "Host/Audio/Samples.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace Host::Audio {

struct OggDecoder::State {
    OggVorbis_File file{};
    bool open = false;
    bool ended = false; // reached a link in another format
};

namespace {

size_t ReadBytes(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const size_t want = size * count;
    const int64_t got = static_cast<FileSource*>(source)->Read(buffer, want > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(want));
    // Counts whole items, as fread does: 10 bytes at size 4 give 2. A failed read gives 0, just
    // like the end of the file.
    return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

int SeekBytes(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<FileSource*>(source);
    int64_t target = offset;
    // SEEK_SET leaves the offset as it is; SEEK_END with -100 in a 1000-byte file gives 900.
    if (whence == SEEK_CUR)
        target += static_cast<int64_t>(file->Position());
    else if (whence == SEEK_END)
        target += static_cast<int64_t>(file->Size());
    if (target < 0)
        return -1;
    return file->Seek(static_cast<uint64_t>(target)) == Result::Ok ? 0 : -1;
}

long TellBytes(void* source)
{
    return static_cast<long>(static_cast<FileSource*>(source)->Position());
}

} // namespace

OggDecoder::~OggDecoder()
{
    // Only an opened state is cleared here, since a failed ov_open_callbacks has already cleaned
    // up after itself.
    if (m_state && m_state->open)
        ov_clear(&m_state->file);
}

Result OggDecoder::Open(std::unique_ptr<FileSource> file, std::unique_ptr<Decoder>& out)
{
    std::unique_ptr<OggDecoder> decoder(new OggDecoder);
    decoder->m_file = std::move(file);
    decoder->m_state = std::make_unique<State>();
    // The file stays ours: vorbisfile gets no close function.
    const ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
    if (ov_open_callbacks(decoder->m_file.get(), &decoder->m_state->file, nullptr, 0, callbacks) < 0)
        return Result::Format;
    decoder->m_state->open = true;
    const vorbis_info* info = ov_info(&decoder->m_state->file, -1);
    // The total spans all links, so it can exceed what Read delivers when a later link changes
    // format.
    const ogg_int64_t frames = ov_pcm_total(&decoder->m_state->file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1 || info->rate > kMaxRate || frames <= 0)
        return Result::Format;
    decoder->m_channels = info->channels;
    decoder->m_rate = static_cast<int>(info->rate);
    decoder->m_frames = frames;
    out = std::move(decoder);
    return Result::Ok;
}

int OggDecoder::Read(int16_t* out, int frames)
{
    int done = 0;
    while (done < frames && !m_state->ended) {
        int section = 0;
        float** planes = nullptr;
        const long got = ov_read_float(&m_state->file, &planes, frames - done, &section);
        // A hole is a gap in the data, not the end: the next call carries on after it.
        if (got == OV_HOLE)
            continue;
        // Frames decoded before the error are handed over first; -1 means there were none.
        if (got < 0)
            return done ? done : -1;
        if (got == 0)
            break;
        const vorbis_info* info = ov_info(&m_state->file, section);
        if (!info || info->channels != m_channels || info->rate != m_rate) {
            // A chained stream that changes format: what plays ends where it changes.
            m_state->ended = true;
            break;
        }
        // Rounded to 16 bits here, a vector at a time, as libvorbisfile would one sample at a time.
        ToSixteenBits(planes[0], m_channels == 2 ? planes[1] : nullptr, got, out + done * m_channels);
        done += static_cast<int>(got);
    }
    return done;
}

bool OggDecoder::Seek(int64_t frame)
{
    // The target may lie before the link that ended playback.
    m_state->ended = false;
    return ov_pcm_seek(&m_state->file, frame) == 0;
}

} // namespace Host::Audio
