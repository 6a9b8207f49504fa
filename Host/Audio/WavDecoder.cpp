/*
 * Walks a RIFF file's chunks until the sample data, then hands out its frames as interleaved
 * 16-bit samples, whatever the stored width. Open gives out a decoder only once the format and
 * data chunks have both been accepted, and leaves the file at the first sample, so Read can follow
 * without a Seek. Read and Seek share m_position, counted in frames, which caps how much Read may
 * still take.
 */
#include "Host/Audio/WavDecoder.h"

#include "Host/Os/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Host::Audio {

namespace {

using Host::Os::LoadLE16;
using Host::Os::LoadLE32;

bool ReadExact(FileSource& file, void* buffer, uint32_t size)
{
    return file.Read(buffer, size) == size;
}

int16_t FromFloat(float value)
{
    // Only NaN differs from itself; clamp would let it through and lrint has no defined result for
    // it.
    if (!(value == value))
        return 0;
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(std::lrint(scaled));
}

} // namespace

Result WavDecoder::Open(std::unique_ptr<FileSource> file, std::unique_ptr<Decoder>& out)
{
    uint8_t header[12];
    if (!ReadExact(*file, header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return Result::Format;
    std::unique_ptr<WavDecoder> decoder(new WavDecoder);
    bool haveFormat = false;
    int channels = 0, format = 0, bits = 0;
    uint32_t rate = 0;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadExact(*file, chunk, 8))
            return Result::Format;
        const uint32_t size = LoadLE32(chunk + 4);
        const uint64_t body = file->Position();
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[40] = {};
            // At most 40 bytes are kept; the seek below, reckoned from body, skips the rest of a
            // longer chunk.
            if (size < 16 || !ReadExact(*file, fmt, std::min<uint32_t>(size, sizeof fmt)))
                return Result::Format;
            format = LoadLE16(fmt);
            channels = LoadLE16(fmt + 2);
            rate = LoadLE32(fmt + 4);
            bits = LoadLE16(fmt + 14);
            if (format == 0xFFFE && size >= 26)
                format = LoadLE16(fmt + 24); // the sub-format's first two bytes carry the plain format tag
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Result::Format;
            const bool isFloat = format == 3 && bits == 32;
            const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if ((!isFloat && !isPcm) || channels < 1 || channels > 2 || rate < 1 || rate > 384000)
                return Result::Format;
            decoder->m_channels = channels;
            decoder->m_rate = static_cast<int>(rate);
            decoder->m_bits = bits;
            decoder->m_float = isFloat;
            decoder->m_frameBytes = channels * bits / 8;
            decoder->m_dataOffset = body;
            // The chunk may claim more than the file holds, so the smaller size counts: 1000
            // claimed with 402 left, in 4-byte frames, gives 100 frames.
            const uint64_t available = file->Size() > body ? file->Size() - body : 0;
            decoder->m_frames = static_cast<int64_t>(std::min<uint64_t>(size, available) / decoder->m_frameBytes);
            if (decoder->m_frames <= 0)
                return Result::Format;
            decoder->m_file = std::move(file);
            out = std::move(decoder);
            return Result::Ok;
        }
        // Chunks are padded to an even length: a size of 5 takes 6 bytes. The sum is 64-bit, so a
        // huge size cannot wrap round to an earlier offset.
        const uint64_t next = body + size + (size & 1);
        if (next > file->Size() || file->Seek(next) != Result::Ok)
            return Result::Format;
    }
}

int WavDecoder::Read(int16_t* out, int frames)
{
    frames = static_cast<int>(std::min<int64_t>(frames, m_frames - m_position));
    if (frames <= 0)
        return 0;
    m_raw.resize(static_cast<size_t>(frames) * m_frameBytes);
    const int64_t got = m_file->Read(m_raw.data(), static_cast<uint32_t>(m_raw.size()));
    if (got < 0)
        return -1;
    const int done = static_cast<int>(got / m_frameBytes);
    const uint8_t* p = m_raw.data();
    for (int i = 0; i < done * m_channels; ++i) {
        switch (m_bits) {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 255 becomes 32512.
        case 8: out[i] = static_cast<int16_t>((p[0] - 128) * 256); p += 1; break;
        case 16: out[i] = static_cast<int16_t>(LoadLE16(p)); p += 2; break;
        // The upper two of three little-endian bytes; the lowest is dropped, not rounded.
        case 24: out[i] = static_cast<int16_t>(LoadLE16(p + 1)); p += 3; break;
        default:
            if (m_float) {
                out[i] = FromFloat(Host::Os::LoadLEFloat(p));
            } else {
                out[i] = static_cast<int16_t>(LoadLE16(p + 2));
            }
            p += 4;
        }
    }
    m_position += done;
    return done;
}

bool WavDecoder::Seek(int64_t frame)
{
    // The end itself is allowed: a Read from there returns 0.
    if (frame < 0 || frame > m_frames)
        return false;
    if (m_file->Seek(m_dataOffset + static_cast<uint64_t>(frame) * m_frameBytes) != Result::Ok)
        return false;
    // Set only after the file has moved, so a failed seek keeps the old count.
    m_position = frame;
    return true;
}

} // namespace Host::Audio
