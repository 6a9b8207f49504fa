#include "QelEngine/Common/Random.h"

#include "QelEngine/Common/Crc32.h"

#include "Host/Os/Thread.h"
#include "Host/Os/Time.h"

#include <atomic>

namespace Qel {

namespace {

std::atomic<uint32_t> g_streams[RandomStreamCount];

std::atomic<uint32_t>& StreamState(int stream)
{
    return g_streams[static_cast<unsigned>(stream) & (RandomStreamCount - 1)];
}

// Advances the stream once and returns the new state.
uint32_t Draw(int stream)
{
    std::atomic<uint32_t>& state = StreamState(stream);
    uint32_t x = state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = x * 214013u + 2531011u;
    } while (!state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return next;
}

} // namespace

float RandomFloat(int stream)
{
    return static_cast<float>(Draw(stream) >> 16) / 65535.0f;
}

int RandomInt(int range, int stream)
{
    if (range <= 0)
        return 0;
    const uint32_t x = Draw(stream);
    if (range < 65535)
        return static_cast<int>(((x >> 16) * static_cast<uint32_t>(range)) >> 16);
    // Wider ranges take the whole state, so every value below the range can occur and none
    // reaches it.
    return static_cast<int>((static_cast<uint64_t>(x) * static_cast<uint64_t>(range)) >> 32);
}

uint32_t MakeRandomSeed()
{
    const uint32_t ticks = Host::Os::Milliseconds();
    return Crc32(Host::Os::CurrentThreadId(), &ticks, sizeof ticks);
}

void SetRandomSeed(uint32_t seed, int stream)
{
    StreamState(stream).store(seed, std::memory_order_relaxed);
}

} // namespace Qel
