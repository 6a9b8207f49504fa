#pragma once
// The decoded frames of one playing stream. The stream worker decodes ahead into a ring buffer;
// the mixer reads from it. Frames are numbered without end: after the last frame of the file the
// decoder starts again at the first, so a voice that loops keeps reading forward. Where that
// seam lies is what the decoder really produced, whatever length the file's header claims.

#include "Host/Audio/Decoder.h"
#include "Host/Audio/Memory.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Host::Audio {

class StreamReader {
public:
    using Opener = std::function<Result(std::unique_ptr<Decoder>&)>;

    StreamReader(std::unique_ptr<Decoder> decoder, std::shared_ptr<Memory> memory, int capacityFrames);
    // A stream whose decoder the worker opens before its first chunk, so that whoever starts the
    // play never waits on the file. A decoder that fails to open, or opens with other channels or
    // another rate than these, fails the stream.
    StreamReader(Opener opener, int channels, int rate, std::shared_ptr<Memory> memory, int capacityFrames);

    int Channels() const { return m_channels; }
    // False when the ring buffer could not be allocated.
    bool Valid() const { return static_cast<bool>(m_ring); }

    // Worker side: decodes one chunk when there is room; true when it did any work.
    bool Fill(std::vector<int16_t>& scratch);
    // How long, played at its rate, until the ring wants filling again: 0 at once, -1 never
    // (the stream is over).
    double SecondsUntilRefill() const;

    // Mixer side. Copies frames [from, from + count) that are already decoded, as floats, into
    // `left` and `right` (not touched for a mono stream); returns how many (fewer when the decoder
    // is behind). `length` receives Length() as it was for those frames: known whenever a frame
    // past the seam was copied. With `left` null it only counts them.
    int Fetch(uint64_t from, int count, float* left, float* right, int64_t& length);
    // Frames the file really decodes to, once the decoder has reached its end; -1 before.
    int64_t Length() const;
    // Whether frame `end - 1` is decoded (or as much as the ring holds), or the stream failed or
    // finished; WaitFor waits until it is.
    bool Decoded(uint64_t end) const;
    void WaitFor(uint64_t end);
    // Frames before `frame` are no longer needed.
    void Drop(uint64_t frame);
    // Restarts decoding at file frame `fileFrame`; returns the number that frame now has.
    uint64_t Seek(int64_t fileFrame);
    // The voice is done with the stream; the worker lets go of it.
    void Finish();
    bool Finished() const;
    bool Failed() const;

private:
    // Free frames the ring needs before the worker decodes into it.
    int TopUpRoom() const;
    // Worker side: the decoder, opened on first use; false when it cannot be had.
    bool OpenDecoder();

    Opener m_opener;                    // worker only; empty once used
    std::unique_ptr<Decoder> m_decoder; // used by the worker only, after construction
    int64_t m_fileFrame = 0;             // the decoder's position; worker only
    int64_t m_sinceSeek = 0;             // frames decoded since the start or the last seek; worker only
    const int m_channels;
    const int m_rate;
    const int m_capacity;
    Block<int16_t> m_ring;

    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    uint64_t m_base = 0;  // number of the first buffered frame
    int m_head = 0;       // ring position of that frame
    int m_count = 0;      // frames buffered
    int64_t m_seekTo = -1;
    uint64_t m_epoch = 0; // bumped by every seek; a chunk decoded before it is thrown away
    int64_t m_length = -1;
    uint64_t m_wanted = 0; // the frame number WaitFor waits to see decoded; 0 while none waits
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace Host::Audio
