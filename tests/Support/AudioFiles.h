/*
 * Builds audio files in memory as byte vectors and puts them on disk. A test makes samples with
 * MonoSamples or its own loop, turns them into bytes with WavBytes, or gets an encoded tone
 * straight from OggSineBytes, then hands the bytes to TempFolder::Write, which returns the path to
 * load. The folder must outlive each use of that path, since its destructor deletes the files.
 * Nothing is shared between calls.
 */
#pragma once
// Sound files written by the tests themselves: WAV with exact sample values, Ogg Vorbis sines.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace TestAudio {

// Appends the low `bytes` bytes of value, lowest first, whatever the host's byte order: 44100
// (0xAC44) in 2 bytes gives 44 AC. At most 4 bytes, as a 32-bit value can't be shifted further.
inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// 16-bit PCM WAV bytes; `samples` is interleaved.
inline std::vector<uint8_t> WavBytes(int rate, int channels, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's head make 36. 200 samples are 400 data bytes, so 436 here and a file of 444.
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<uint32_t>(channels), 2);
    PutLe(out, static_cast<uint32_t>(rate), 4);
    PutLe(out, static_cast<uint32_t>(rate * channels * 2), 4);
    PutLe(out, static_cast<uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    // Through uint16_t a negative sample keeps its two's complement bits: -2 is written as FE FF.
    for (int16_t s : samples)
        PutLe(out, static_cast<uint16_t>(s), 2);
    return out;
}

// Ogg Vorbis bytes of a sine: `frequency` Hz, `amplitude` (0..1), `seconds` long.
inline std::vector<uint8_t> OggSineBytes(int rate, int channels, double frequency, double seconds, float amplitude = 0.5f)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.5f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // A page points into the stream's own storage, so its bytes are copied out before the next
    // call on the stream.
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushed rather than paged out, because Vorbis audio must begin on a fresh page after the
    // headers.
    while (ogg_stream_flush(&stream, &page))
        emit(page);
    const long total = std::lround(seconds * rate);
    const double pi = std::acos(-1.0);
    // Runs once more when done equals total: that pass submits 0 samples, which tells the encoder
    // the stream has ended, and adds 1 to leave the loop. For 4410 frames: four blocks of 1024,
    // one of 314, then the end mark.
    for (long done = 0; done <= total;) {
        const long n = std::min<long>(1024, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = amplitude * static_cast<float>(std::sin(2 * pi * frequency * static_cast<double>(done + i) / rate));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    emit(page);
            }
        }
    }
    // Writes out packets still waiting in a partly filled page.
    while (ogg_stream_flush(&stream, &page))
        emit(page);
    // The info is cleared last, since the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A fresh folder under the temporary directory, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("qel-audio-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteFile(Path(name), bytes);
        return Path(name);
    }

private:
    std::filesystem::path m_path;
};

// Samples sample[i] = f(i) for a mono sound.
inline std::vector<int16_t> MonoSamples(int frames, const std::function<int16_t(int)>& f)
{
    // frames must not be negative: the cast would turn it into a huge size.
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[i] = f(i);
    return samples;
}

} // namespace TestAudio
