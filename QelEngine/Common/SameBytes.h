#pragma once
// Equality of two short byte runs of the same length, for the readers' name comparisons: runs of
// 4 to 16 bytes compare as two overlapping words each, without a call of memcmp.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Qel {

namespace Detail {
template <class Word>
Word LoadWord(const char* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
} // namespace Detail

// True when the n bytes at a and at b are the same; reads no byte outside either run.
inline bool SameBytes(const char* a, const char* b, size_t n)
{
    using Detail::LoadWord;
    if (n >= 8 && n <= 16)
        return LoadWord<uint64_t>(a) == LoadWord<uint64_t>(b) &&
               LoadWord<uint64_t>(a + n - 8) == LoadWord<uint64_t>(b + n - 8);
    if (n >= 4 && n < 8)
        return LoadWord<uint32_t>(a) == LoadWord<uint32_t>(b) &&
               LoadWord<uint32_t>(a + n - 4) == LoadWord<uint32_t>(b + n - 4);
    return std::memcmp(a, b, n) == 0;
}

} // namespace Qel
