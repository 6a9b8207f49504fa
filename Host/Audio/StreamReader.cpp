#include "Host/Audio/StreamReader.h"

#include "Host/Audio/Samples.h"

#include <algorithm>
#include <cstring>

namespace Host::Audio {

namespace {
// The worker decodes this many frames at a time, and tops a ring up until less than that (or an
// eighth of it) is free; it comes back once a quarter of the ring has been played.
constexpr int kChunkFrames = 4096;
}

StreamReader::StreamReader(std::unique_ptr<Decoder> decoder, std::shared_ptr<Memory> memory, int capacityFrames)
    : m_decoder(std::move(decoder)),
      m_channels(m_decoder->Channels()),
      m_rate(m_decoder->Rate()),
      m_capacity(capacityFrames),
      m_ring(std::move(memory), static_cast<size_t>(capacityFrames) * m_decoder->Channels())
{
}

StreamReader::StreamReader(Opener opener, int channels, int rate, std::shared_ptr<Memory> memory, int capacityFrames)
    : m_opener(std::move(opener)),
      m_channels(channels),
      m_rate(rate),
      m_capacity(capacityFrames),
      m_ring(std::move(memory), static_cast<size_t>(capacityFrames) * static_cast<size_t>(channels))
{
}

bool StreamReader::OpenDecoder()
{
    if (m_decoder)
        return true;
    if (!m_opener)
        return false;
    const Opener opener = std::move(m_opener);
    m_opener = nullptr;
    std::unique_ptr<Decoder> decoder;
    if (opener(decoder) != Result::Ok || !decoder || decoder->Channels() != m_channels || decoder->Rate() != m_rate)
        return false;
    m_decoder = std::move(decoder);
    return true;
}

int StreamReader::TopUpRoom() const
{
    return std::min(kChunkFrames, m_capacity / 8);
}

double StreamReader::SecondsUntilRefill() const
{
    std::lock_guard lock(m_lock);
    if (m_finished || m_failed)
        return -1;
    if (m_seekTo >= 0)
        return 0;
    const int toPlay = m_capacity / 4 - (m_capacity - m_count); // before a quarter of the ring is free
    return std::max(toPlay, 0) / static_cast<double>(m_rate);
}

bool StreamReader::Fill(std::vector<int16_t>& scratch)
{
    int64_t seekTo;
    uint64_t epoch;
    int room;
    {
        std::lock_guard lock(m_lock);
        if (m_finished || m_failed)
            return false;
        seekTo = m_seekTo;
        m_seekTo = -1;
        epoch = m_epoch;
        room = m_capacity - m_count;
        if (seekTo < 0 && room < TopUpRoom())
            return false;
    }
    if (!OpenDecoder()) {
        std::lock_guard lock(m_lock);
        m_failed = true;
        m_ready.notify_all();
        return false;
    }
    bool ok = true;
    if (seekTo >= 0) {
        ok = m_decoder->Seek(seekTo);
        m_fileFrame = seekTo;
        m_sinceSeek = 0;
    }
    const int want = std::min(room, kChunkFrames);
    scratch.resize(static_cast<size_t>(want) * m_channels);
    int got = 0;
    int64_t length = -1;
    while (ok && got < want) {
        const int n = m_decoder->Read(scratch.data() + static_cast<size_t>(got) * m_channels, want - got);
        if (n > 0) {
            got += n;
            m_fileFrame += n;
            m_sinceSeek += n;
            continue;
        }
        // The real end of the file: go on from its start, so a looping voice never waits at the
        // seam. An error, or an end with nothing decoded since the start or the last seek (which
        // went past the end), fails the stream.
        ok = n == 0 && m_sinceSeek > 0;
        if (ok && length < 0)
            length = m_fileFrame;
        ok = ok && m_decoder->Seek(0);
        m_fileFrame = 0;
        m_sinceSeek = 0;
    }
    std::lock_guard lock(m_lock);
    if (m_length < 0 && length >= 0)
        m_length = length; // set before any frame past the seam is visible
    if (epoch != m_epoch)
        return true; // a seek arrived meanwhile; this chunk belongs to the old position
    for (int i = 0; i < got;) {
        const int tail = (m_head + m_count) % m_capacity;
        const int run = std::min(got - i, m_capacity - tail);
        std::memcpy(m_ring.data() + static_cast<size_t>(tail) * m_channels, scratch.data() + static_cast<size_t>(i) * m_channels,
                    static_cast<size_t>(run) * m_channels * sizeof(int16_t));
        m_count += run;
        i += run;
    }
    if (!ok)
        m_failed = true; // what was decoded before the failure still plays
    if (!ok || (m_wanted && m_base + static_cast<uint64_t>(m_count) >= m_wanted))
        m_ready.notify_all();
    return ok;
}

int StreamReader::Fetch(uint64_t from, int count, float* left, float* right, int64_t& length)
{
    std::lock_guard lock(m_lock);
    length = m_length;
    if (from < m_base || from >= m_base + static_cast<uint64_t>(m_count))
        return 0;
    const int offset = static_cast<int>(from - m_base);
    const int n = std::min(count, m_count - offset);
    for (int i = 0; left && i < n;) {
        const int at = (m_head + offset + i) % m_capacity;
        const int run = std::min(n - i, m_capacity - at);
        ToFloats(m_ring.data() + static_cast<size_t>(at) * m_channels, m_channels, run, left + i, right + i);
        i += run;
    }
    return n;
}

bool StreamReader::Decoded(uint64_t end) const
{
    std::lock_guard lock(m_lock);
    return m_failed || m_finished || m_base + static_cast<uint64_t>(m_count) >= std::min(end, m_base + static_cast<uint64_t>(m_capacity));
}

void StreamReader::WaitFor(uint64_t end)
{
    std::unique_lock lock(m_lock);
    // Never wait for more than the ring can hold: the caller drops what it consumed first.
    const uint64_t full = m_base + static_cast<uint64_t>(m_capacity);
    end = std::min(end, full);
    auto ready = [&](uint64_t frame) { return m_failed || m_finished || m_base + static_cast<uint64_t>(m_count) >= frame; };
    if (ready(end))
        return;
    // Having to wait at all, wait for half a ring more (as far as the worker fills it), so that
    // the next blocks find their frames decoded rather than waking the two threads block by block.
    const uint64_t filled = full - static_cast<uint64_t>(TopUpRoom());
    m_wanted = std::max(end, std::min(end + static_cast<uint64_t>(m_capacity / 2), filled));
    m_ready.wait(lock, [&] { return ready(m_wanted); });
    m_wanted = 0;
}

void StreamReader::Drop(uint64_t frame)
{
    std::lock_guard lock(m_lock);
    if (frame <= m_base)
        return;
    const int n = static_cast<int>(std::min<uint64_t>(frame - m_base, static_cast<uint64_t>(m_count)));
    m_head = (m_head + n) % m_capacity;
    m_count -= n;
    m_base += static_cast<uint64_t>(n);
}

uint64_t StreamReader::Seek(int64_t fileFrame)
{
    std::lock_guard lock(m_lock);
    m_base += static_cast<uint64_t>(m_count);
    m_count = 0;
    m_head = 0;
    m_seekTo = fileFrame;
    ++m_epoch;
    return m_base;
}

void StreamReader::Finish()
{
    std::lock_guard lock(m_lock);
    m_finished = true;
    m_ready.notify_all();
}

int64_t StreamReader::Length() const
{
    std::lock_guard lock(m_lock);
    return m_length;
}

bool StreamReader::Finished() const
{
    std::lock_guard lock(m_lock);
    return m_finished;
}

bool StreamReader::Failed() const
{
    std::lock_guard lock(m_lock);
    return m_failed;
}

} // namespace Host::Audio
