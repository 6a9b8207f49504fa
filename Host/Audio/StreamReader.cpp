#include "Host/Audio/StreamReader.h"

#include <algorithm>
#include <cstring>

namespace Host::Audio {

namespace {
constexpr int kChunkFrames = 4096;
}

StreamReader::StreamReader(std::unique_ptr<Decoder> decoder, std::shared_ptr<Memory> memory, int capacityFrames)
    : m_decoder(std::move(decoder)),
      m_channels(m_decoder->Channels()),
      m_capacity(capacityFrames),
      m_ring(std::move(memory), static_cast<size_t>(capacityFrames) * m_decoder->Channels())
{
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
        if (seekTo < 0 && room < std::min(kChunkFrames, m_capacity / 4))
            return false;
    }
    bool ok = seekTo < 0 || m_decoder->Seek(seekTo);
    const int want = std::min(room, kChunkFrames);
    scratch.resize(static_cast<size_t>(want) * m_channels);
    int got = 0;
    if (ok && want > 0) {
        got = m_decoder->Read(scratch.data(), want);
        if (got == 0) {
            // End of the file: go on from its start, so a looping voice never waits at the seam.
            ok = m_decoder->Seek(0) && (got = m_decoder->Read(scratch.data(), want)) > 0;
        }
        ok = ok && got > 0;
    }
    std::lock_guard lock(m_lock);
    if (epoch != m_epoch)
        return true; // a seek arrived meanwhile; this chunk belongs to the old position
    if (!ok) {
        m_failed = true;
        m_ready.notify_all();
        return false;
    }
    for (int i = 0; i < got;) {
        const int tail = (m_head + m_count) % m_capacity;
        const int run = std::min(got - i, m_capacity - tail);
        std::memcpy(m_ring.data() + static_cast<size_t>(tail) * m_channels, scratch.data() + static_cast<size_t>(i) * m_channels,
                    static_cast<size_t>(run) * m_channels * sizeof(int16_t));
        m_count += run;
        i += run;
    }
    m_ready.notify_all();
    return true;
}

int StreamReader::Fetch(uint64_t from, int count, int16_t* out)
{
    std::lock_guard lock(m_lock);
    if (from < m_base || from >= m_base + static_cast<uint64_t>(m_count))
        return 0;
    const int offset = static_cast<int>(from - m_base);
    const int n = std::min(count, m_count - offset);
    for (int i = 0; i < n;) {
        const int at = (m_head + offset + i) % m_capacity;
        const int run = std::min(n - i, m_capacity - at);
        std::memcpy(out + static_cast<size_t>(i) * m_channels, m_ring.data() + static_cast<size_t>(at) * m_channels,
                    static_cast<size_t>(run) * m_channels * sizeof(int16_t));
        i += run;
    }
    return n;
}

void StreamReader::WaitFor(uint64_t end)
{
    std::unique_lock lock(m_lock);
    // Never wait for more than the ring can hold: the caller drops what it consumed first.
    end = std::min(end, m_base + static_cast<uint64_t>(m_capacity));
    m_ready.wait(lock, [&] { return m_failed || m_finished || m_base + static_cast<uint64_t>(m_count) >= end; });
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
