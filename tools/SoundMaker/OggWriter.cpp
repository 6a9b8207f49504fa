/*
 * Encodes a whole Sound to Ogg Vorbis in memory, then writes the bytes to a file in one go.
 * Encoder feeds samples to libvorbis in chunks; Drain moves finished blocks on as packets into the
 * Ogg stream, and Emit appends each completed page to the byte buffer. The headers must go in
 * before any audio, and the end of the audio must be signalled before the last pages are flushed.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace SoundMaker {

namespace {

// The encoder's state, cleared in reverse order of construction whatever happens.
class Encoder {
public:
    Encoder(const Sound& sound, float quality, int serial)
    {
        vorbis_info_init(&m_info);
        if (vorbis_encode_init_vbr(&m_info, sound.Channels(), sound.Rate(), quality) != 0) {
            // The destructor does not run when the constructor throws, so the one structure set up
            // so far is cleared here.
            vorbis_info_clear(&m_info);
            throw std::runtime_error("the encoder refuses this rate, channel count or quality");
        }
        vorbis_comment_init(&m_comment);
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, serial);
    }
    ~Encoder()
    {
        ogg_stream_clear(&m_stream);
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Good for one call per Encoder: it ends the stream and moves the collected bytes out.
    std::vector<unsigned char> Encode(const Sound& sound)
    {
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comment, &code);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comment);
        ogg_stream_packetin(&m_stream, &code);
        // The headers end a page of their own, so audio starts on a fresh page.
        while (ogg_stream_flush(&m_stream, &m_page))
            Emit();

        constexpr int64_t Chunk = 1024;
        for (int64_t done = 0; done < sound.Frames(); done += Chunk) {
            // The last chunk takes what is left: 5000 frames go in as four chunks of 1024 and one
            // of 904.
            const int64_t n = std::min(Chunk, sound.Frames() - done);
            float** buffer = vorbis_analysis_buffer(&m_dsp, int(n));
            for (int64_t i = 0; i < n; ++i) {
                buffer[0][i] = std::clamp(sound.Left()[size_t(done + i)], -1.0f, 1.0f);
                if (sound.Channels() == 2)
                    buffer[1][i] = std::clamp(sound.Right()[size_t(done + i)], -1.0f, 1.0f);
            }
            vorbis_analysis_wrote(&m_dsp, int(n));
            Drain();
        }
        // Zero frames tells libvorbis that the input has ended, which lets the following Drain
        // fetch the remaining blocks and mark the last packet.
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain();
        // Unlike pageout, which waits until a page is full enough, flush also forces out a partly
        // filled one.
        while (ogg_stream_flush(&m_stream, &m_page))
            Emit();
        return std::move(m_bytes);
    }

private:
    void Drain()
    {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            // No packet is passed because the bitrate manager takes the block over and hands out
            // its packets below.
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet)) {
                ogg_stream_packetin(&m_stream, &packet);
                while (ogg_stream_pageout(&m_stream, &m_page))
                    Emit();
            }
        }
    }
    void Emit()
    {
        m_bytes.insert(m_bytes.end(), m_page.header, m_page.header + m_page.header_len);
        m_bytes.insert(m_bytes.end(), m_page.body, m_page.body + m_page.body_len);
    }

    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    // Its pointers lead into memory held by m_stream, so Emit copies the page before the stream is
    // used again.
    ogg_page m_page;
    std::vector<unsigned char> m_bytes;
};

} // namespace

void WriteOgg(const std::string& path, const Sound& sound, float quality, int serial)
{
    // Encoding finishes before the file is opened, so a refused sound leaves an existing file as
    // it was.
    std::vector<unsigned char> bytes;
    try {
        Encoder encoder(sound, quality, serial);
        bytes = encoder.Encode(sound);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error(path + ": cannot be written");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; it can
    // also report buffered data that failed to reach the disk.
    if (std::fclose(out) != 0 || !written)
        throw std::runtime_error(path + ": cannot be written");
}

} // namespace SoundMaker
