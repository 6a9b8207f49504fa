/*
 * Converts audio between interleaved 16-bit samples and separate float channels. Each function
 * takes whole groups of frames in a vector loop, then a scalar loop carries on from the same index
 * for the rest, or for everything where the vector loop is not compiled in. Both loops must treat
 * a sample alike, or the result would depend on where a block ends.
 */
#include "Host/Audio/Samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Host::Audio {

namespace {
typedef int16_t Short8 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
constexpr float kScale = 1.0f / 32768.0f;

[[gnu::always_inline]] inline void Store(float* to, Int4 v)
{
    const Float4 f = __builtin_convertvector(v, Float4) * kScale;
    std::memcpy(to, &f, sizeof f);
}
} // namespace

void ToFloats(const int16_t* samples, int channels, int64_t frames, float* left, float* right)
{
    int64_t i = 0;
    // Samples widen to 32 bits by shifts within 32-bit lanes, which every vector unit has.
    if constexpr (std::endian::native == std::endian::little) {
        if (channels == 2) {
            for (; i + 4 <= frames; i += 4) {
                Int4 pairs; // a frame a lane: the left sample in the low half, the right in the high one
                std::memcpy(&pairs, samples + 2 * i, sizeof pairs);
                // A left sample of -2 and a right one of 3 make the lane 0x0003FFFE. Shifting up
                // drops the right sample and puts the left one's sign bit on top, so the
                // arithmetic shift back gives -2.
                Store(left + i, (pairs << 16) >> 16);
                Store(right + i, pairs >> 16);
            }
        } else {
            const Short8 zero = {};
            for (; i + 8 <= frames; i += 8) {
                Short8 v;
                std::memcpy(&v, samples + i, sizeof v);
                // Each sample lands in the high half of a lane above a zero low half, so the shift
                // down extends its sign.
                Store(left + i, reinterpret_cast<Int4>(__builtin_shufflevector(zero, v, 0, 8, 1, 9, 2, 10, 3, 11)) >> 16);
                Store(left + i + 4, reinterpret_cast<Int4>(__builtin_shufflevector(zero, v, 4, 12, 5, 13, 6, 14, 7, 15)) >> 16);
            }
        }
    }
    if (channels == 2) {
        for (; i < frames; ++i) {
            left[i] = samples[2 * i] * kScale;
            right[i] = samples[2 * i + 1] * kScale;
        }
    } else {
        for (; i < frames; ++i)
            left[i] = samples[i] * kScale;
    }
}

void ToSixteenBits(const float* left, const float* right, int64_t frames, int16_t* out)
{
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    // max() gives its second operand when the first is a NaN; the conversion rounds as the
    // processor is set to, to nearest by default, as lrint does.
    auto convert = [&](const float* p) {
        // Clipping must come before the conversion: a float beyond the 32-bit range converts to
        // the most negative integer, which would turn a huge positive peak into -32768.
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(p), scale), low), high));
    };
    if (right) {
        for (; i + 4 <= frames; i += 4) {
            const __m128i l = convert(left + i);
            const __m128i r = convert(right + i);
            const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
        }
    } else {
        for (; i + 8 <= frames; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(convert(left + i), convert(left + i + 4)));
    }
#endif
    auto one = [](float value) {
        const float scaled = value * 32768.0f;
        // The negated comparison also catches a NaN, which compares false, and so matches the
        // vector path.
        if (!(scaled > -32768.0f))
            return int16_t{-32768};
        return static_cast<int16_t>(std::lrint(std::min(scaled, 32767.0f)));
    };
    for (; i < frames; ++i) {
        if (right) {
            out[2 * i] = one(left[i]);
            out[2 * i + 1] = one(right[i]);
        } else {
            out[i] = one(left[i]);
        }
    }
}

} // namespace Host::Audio
