#include "Host/Audio/Resampler.h"

#include "Host/Audio/Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace Host::Audio {

namespace {

// Sinc lobes on each side of the position when the source rate is at most the output rate; a
// faster source gets proportionally more, as its filter is narrower in source frames.
constexpr int kHalfTaps = 16;
// The band kept flat: 20 kHz, or as much of a lower rate's band as 20 kHz is of 44.1 kHz.
constexpr double kPassBand = 20000.0;
constexpr double kPassShare = 20000.0 / 44100.0;
// Ratios with at most this many phases get one table row per phase; others a grid of rows,
// interpolated.
constexpr uint32_t kMaxExactPhases = 1024;
constexpr uint32_t kGridPhases = 256;

// Lobes on each side for a source `scale` times faster than the output (at least 1).
int HalfTapsFor(double scale)
{
    return static_cast<int>(std::ceil(kHalfTaps * scale - 1e-9));
}

constexpr int kCommonTaps = 2 * kHalfTaps;
constexpr int kMaxTaps = 8 * kCommonTaps; // at eight times the output rate

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1e-12 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// ---- kernels
//
// Output frames go in fours: each frame's taps are summed lane-wise, then the four partial sums
// are added across together, which costs far less than four separate horizontal sums.

typedef float Vec4 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Vec4 Load4(const float* p)
{
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store4(float* p, Vec4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lane i of the result is the sum of the lanes of argument i.
[[gnu::always_inline]] inline Vec4 Totals(Vec4 a, Vec4 b, Vec4 c, Vec4 d)
{
    const Vec4 ab = __builtin_shufflevector(a, b, 0, 4, 1, 5) + __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Vec4 cd = __builtin_shufflevector(c, d, 0, 4, 1, 5) + __builtin_shufflevector(c, d, 2, 6, 3, 7);
    return __builtin_shufflevector(ab, cd, 0, 1, 4, 5) + __builtin_shufflevector(ab, cd, 2, 3, 6, 7);
}

[[gnu::always_inline]] inline float Total(Vec4 v)
{
    return (v[0] + v[2]) + (v[1] + v[3]);
}

struct Job {
    const float* table;
    int taps;
    uint32_t up, down;
    bool interpolated;
    const float* left;
    const float* right; // null for mono
    int64_t at;
    uint32_t phase;
    int frames;
    float gainLeft, gainRight;
    float* out;
};

// Walks the positions of a job: the taps of each output frame, in turn.
struct Walker {
    explicit Walker(const Job& job) : job(job), whole(job.down / job.up), part(job.down % job.up), at(job.at), phase(job.phase) {}

    // The coefficients for the current position: a table row, or a blend of the two grid rows
    // around it.
    [[gnu::always_inline]] const float* Row(float* blend) const
    {
        if (!job.interpolated)
            return job.table + static_cast<size_t>(phase) * job.taps;
        const uint64_t grid = static_cast<uint64_t>(phase) * kGridPhases;
        const float* a = job.table + static_cast<size_t>(grid / job.up) * job.taps;
        const float* b = a + job.taps;
        const float t = static_cast<float>(grid % job.up) / static_cast<float>(job.up);
        for (int k = 0; k < job.taps; ++k)
            blend[k] = a[k] + (b[k] - a[k]) * t;
        return blend;
    }
    [[gnu::always_inline]] void Next()
    {
        phase += part;
        const uint32_t wrap = phase >= job.up;
        at += whole + wrap;
        phase -= wrap ? job.up : 0;
    }
    void Finish(Job& out) const
    {
        out.at = at;
        out.phase = phase;
    }

    const Job& job;
    const uint32_t whole, part;
    int64_t at;
    uint32_t phase;
};

// Four lanes: the portable kernel. Taps come in sixteens; kTaps is their count when fixed at
// compile time (the common case of sources at up to the output rate), else 0.
template <int kTaps>
[[gnu::always_inline]] inline Vec4 Dot4(const float* c, const float* x, int taps)
{
    if constexpr (kTaps != 0)
        taps = kTaps;
    Vec4 s0 = Load4(x) * Load4(c), s1 = Load4(x + 4) * Load4(c + 4);
    Vec4 s2 = Load4(x + 8) * Load4(c + 8), s3 = Load4(x + 12) * Load4(c + 12);
    for (int t = 16; t < taps; t += 16) {
        s0 += Load4(x + t) * Load4(c + t);
        s1 += Load4(x + t + 4) * Load4(c + t + 4);
        s2 += Load4(x + t + 8) * Load4(c + t + 8);
        s3 += Load4(x + t + 12) * Load4(c + t + 12);
    }
    return (s0 + s1) + (s2 + s3);
}

template <bool kStereo, int kTaps>
void MixPortable(Job& job)
{
    alignas(32) float blend[4][kMaxTaps];
    Walker walk(job);
    const Vec4 gains = {job.gainLeft, job.gainRight, job.gainLeft, job.gainRight};
    const float* right = kStereo ? job.right : job.left;
    int n = 0;
    for (; n + 4 <= job.frames; n += 4) {
        Vec4 l[4], r[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const float* c = walk.Row(blend[j]);
            l[j] = Dot4<kTaps>(c, job.left + walk.at, job.taps);
            if constexpr (kStereo)
                r[j] = Dot4<kTaps>(c, right + walk.at, job.taps);
            walk.Next();
        }
        const Vec4 ls = Totals(l[0], l[1], l[2], l[3]);
        const Vec4 rs = kStereo ? Totals(r[0], r[1], r[2], r[3]) : ls;
        float* out = job.out + 2 * n;
        Store4(out, Load4(out) + __builtin_shufflevector(ls, rs, 0, 4, 1, 5) * gains);
        Store4(out + 4, Load4(out + 4) + __builtin_shufflevector(ls, rs, 2, 6, 3, 7) * gains);
    }
    for (; n < job.frames; ++n) {
        const float* c = walk.Row(blend[0]);
        const float left = Total(Dot4<kTaps>(c, job.left + walk.at, job.taps));
        const float other = kStereo ? Total(Dot4<kTaps>(c, right + walk.at, job.taps)) : left;
        job.out[2 * n] += left * job.gainLeft;
        job.out[2 * n + 1] += other * job.gainRight;
        walk.Next();
    }
    walk.Finish(job);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight lanes with fused multiply-adds, for processors that have them.
#define QEL_WIDE __attribute__((target("avx2,fma")))
#define QEL_WIDE_INLINE __attribute__((target("avx2,fma"), always_inline))
typedef float Vec8 __attribute__((vector_size(32)));

QEL_WIDE_INLINE inline Vec8 Load8(const float* p)
{
    Vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int kTaps>
QEL_WIDE_INLINE inline Vec4 Dot8(const float* c, const float* x, int taps)
{
    if constexpr (kTaps != 0)
        taps = kTaps;
    Vec8 s0 = Load8(x) * Load8(c), s1 = Load8(x + 8) * Load8(c + 8);
    for (int t = 16; t < taps; t += 16) {
        s0 += Load8(x + t) * Load8(c + t);
        s1 += Load8(x + t + 8) * Load8(c + t + 8);
    }
    const Vec8 s = s0 + s1;
    return __builtin_shufflevector(s, s, 0, 1, 2, 3) + __builtin_shufflevector(s, s, 4, 5, 6, 7);
}

template <bool kStereo, int kTaps>
QEL_WIDE void MixWide(Job& job)
{
    alignas(32) float blend[4][kMaxTaps];
    Walker walk(job);
    const Vec4 gains = {job.gainLeft, job.gainRight, job.gainLeft, job.gainRight};
    const float* right = kStereo ? job.right : job.left;
    int n = 0;
    for (; n + 4 <= job.frames; n += 4) {
        Vec4 l[4], r[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const float* c = walk.Row(blend[j]);
            l[j] = Dot8<kTaps>(c, job.left + walk.at, job.taps);
            if constexpr (kStereo)
                r[j] = Dot8<kTaps>(c, right + walk.at, job.taps);
            walk.Next();
        }
        const Vec4 ls = Totals(l[0], l[1], l[2], l[3]);
        const Vec4 rs = kStereo ? Totals(r[0], r[1], r[2], r[3]) : ls;
        float* out = job.out + 2 * n;
        Store4(out, Load4(out) + __builtin_shufflevector(ls, rs, 0, 4, 1, 5) * gains);
        Store4(out + 4, Load4(out + 4) + __builtin_shufflevector(ls, rs, 2, 6, 3, 7) * gains);
    }
    for (; n < job.frames; ++n) {
        const float* c = walk.Row(blend[0]);
        const float left = Total(Dot8<kTaps>(c, job.left + walk.at, job.taps));
        const float other = kStereo ? Total(Dot8<kTaps>(c, right + walk.at, job.taps)) : left;
        job.out[2 * n] += left * job.gainLeft;
        job.out[2 * n + 1] += other * job.gainRight;
        walk.Next();
    }
    walk.Finish(job);
}

bool HasWideKernel()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#else
bool HasWideKernel()
{
    return false;
}
#endif

} // namespace

Resampler::~Resampler() = default;

std::shared_ptr<const Resampler> Resampler::Create(int rate, int outputRate, const std::shared_ptr<Memory>& memory)
{
    if (rate < 1 || rate > kMaxRate || outputRate < 1 || rate > int64_t{8} * outputRate)
        return nullptr; // the tables are sized for at most eight source frames per output frame
    std::shared_ptr<Resampler> resampler(new Resampler);
    resampler->m_rate = rate;
    if (rate == outputRate)
        return resampler; // one tap, one phase: the samples as they are

    const int common = std::gcd(rate, outputRate);
    resampler->m_up = static_cast<uint32_t>(outputRate / common);
    resampler->m_down = static_cast<uint32_t>(rate / common);
    const double scale = std::max(1.0, static_cast<double>(rate) / outputRate);
    const int half = HalfTapsFor(scale);
    resampler->m_taps = (2 * half + 15) / 16 * 16; // whole sixteens for the vector loops
    resampler->m_before = half - 1;
    resampler->m_interpolated = resampler->m_up > kMaxExactPhases;
    resampler->m_rows = resampler->m_interpolated ? kGridPhases + 1 : resampler->m_up;
    resampler->m_wide = HasWideKernel();

    const int taps = resampler->m_taps;
    resampler->m_table = Block<float>(memory, static_cast<size_t>(resampler->m_rows) * taps);
    if (!resampler->m_table)
        return nullptr;

    // Cut off at the lower of the two Nyquist frequencies, in cycles per source frame, with the
    // transition band centred there and reaching down to the top of the pass band. The window's
    // shape is the strongest that keeps the pass band flat (Kaiser's estimates).
    const double cutoff = 0.5 / scale;
    const double lower = std::min(rate, outputRate);
    const double pass = std::min(kPassBand, kPassShare * lower) / lower;
    const double attenuation = 14.36 * 2.0 * (0.5 - pass) * (2 * kHalfTaps) + 7.95;
    const double beta = attenuation > 50.0 ? 0.1102 * (attenuation - 8.7)
                                           : 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
    const double pi = std::acos(-1.0);
    const double norm = BesselI0(beta);
    const double phases = resampler->m_interpolated ? kGridPhases : resampler->m_up;
    for (uint32_t row = 0; row < resampler->m_rows; ++row) {
        float* c = resampler->m_table.data() + static_cast<size_t>(row) * taps;
        const double offset = row / phases; // of the position past its whole frame
        double sum = 0.0;
        std::vector<double> values(static_cast<size_t>(taps));
        for (int k = 0; k < taps; ++k) {
            const double t = offset + resampler->m_before - k; // source frames from the position to tap k
            const double x = t / half;
            double value = 0.0;
            if (x > -1.0 && x < 1.0) {
                const double window = BesselI0(beta * std::sqrt(1.0 - x * x)) / norm;
                const double arg = 2.0 * cutoff * t;
                const double sinc = arg == 0.0 ? 1.0 : std::sin(pi * arg) / (pi * arg);
                value = 2.0 * cutoff * sinc * window;
            }
            values[k] = value;
            sum += value;
        }
        // Every phase passes a constant unchanged.
        for (int k = 0; k < taps; ++k)
            c[k] = static_cast<float>(values[k] / sum);
    }
    return resampler;
}

int64_t Resampler::Span(uint32_t phase, int frames) const
{
    if (frames <= 0)
        return 0;
    return static_cast<int64_t>((phase + static_cast<uint64_t>(frames - 1) * m_down) / m_up) + m_taps;
}

int Resampler::Feedable(int64_t at, uint32_t phase, int64_t available, int limit) const
{
    const int64_t room = available - m_taps - at; // whole frames the position may still move on
    if (room < 0 || limit <= 0)
        return 0;
    const int64_t frames = ((room + 1) * static_cast<int64_t>(m_up) - 1 - phase) / m_down + 1;
    return static_cast<int>(std::min<int64_t>(frames, limit));
}

int64_t Resampler::OutputsToAdvance(int64_t frames, uint32_t phase) const
{
    if (frames <= 0)
        return 0;
    frames = std::min<int64_t>(frames, int64_t{1} << 40);
    const int64_t need = frames * static_cast<int64_t>(m_up) - phase;
    return (need + m_down - 1) / m_down;
}

int64_t Resampler::MaxSpan(int outputRate, int frames)
{
    const int64_t step = (kMaxRate + outputRate - 1) / outputRate;
    return static_cast<int64_t>(std::max(frames - 1, 0)) * step + 1 + kMaxTaps;
}

void Resampler::Skip(int64_t& at, uint32_t& phase, int frames) const
{
    if (frames <= 0)
        return;
    const uint64_t moved = phase + static_cast<uint64_t>(frames) * m_down;
    at += static_cast<int64_t>(moved / m_up);
    phase = static_cast<uint32_t>(moved % m_up);
}

void Resampler::Mix(const float* left, const float* right, int64_t& at, uint32_t& phase, int frames, float gainLeft,
                    float gainRight, float* out) const
{
    if (frames <= 0)
        return;
    if (PassThrough()) {
        const float* l = left + at;
        const float* r = (right ? right : left) + at;
        for (int n = 0; n < frames; ++n) {
            out[2 * n] += l[n] * gainLeft;
            out[2 * n + 1] += r[n] * gainRight;
        }
        at += frames;
        return;
    }
    Job job{m_table.data(), m_taps, m_up, m_down, m_interpolated, left, right, at, phase, frames, gainLeft, gainRight, out};
    const bool common = m_taps == kCommonTaps;
#if defined(__x86_64__) || defined(__i386__)
    if (m_wide) {
        if (right)
            common ? MixWide<true, kCommonTaps>(job) : MixWide<true, 0>(job);
        else
            common ? MixWide<false, kCommonTaps>(job) : MixWide<false, 0>(job);
        at = job.at;
        phase = job.phase;
        return;
    }
#endif
    if (right)
        common ? MixPortable<true, kCommonTaps>(job) : MixPortable<true, 0>(job);
    else
        common ? MixPortable<false, kCommonTaps>(job) : MixPortable<false, 0>(job);
    at = job.at;
    phase = job.phase;
}

} // namespace Host::Audio
