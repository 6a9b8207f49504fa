#pragma once
// Band-limited rate conversion to the mixer's rate: a Kaiser-windowed sinc, tabulated once per
// source rate as a polyphase filter. A source at the mixer's own rate passes through untouched.
//
// The source position of an output frame is a whole frame and a phase, a fraction in units of
// 1/Up(); every output frame moves it on by Down()/Up() frames, so the rate ratio is exact. The
// output frame at position p reads Taps() source frames, from floor(p) - Before() on. Callers keep
// the source frames as floats in a window (one array per channel) and pass window indices.

#include "Host/Audio/Memory.h"

#include <cstdint>
#include <memory>

namespace Host::Audio {

class Resampler {
public:
    // Null when a rate is out of range (above kMaxRate) or the table cannot be allocated.
    static std::shared_ptr<const Resampler> Create(int rate, int outputRate, const std::shared_ptr<Memory>& memory);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int Rate() const { return m_rate; }
    uint32_t Up() const { return m_up; }
    uint32_t Down() const { return m_down; }
    int Taps() const { return m_taps; }
    int Before() const { return m_before; }
    bool PassThrough() const { return m_taps == 1; }

    // Window frames read by `frames` output frames from phase `phase`: from the first frame's
    // floor(p) - Before() to the last one's last tap.
    int64_t Span(uint32_t phase, int frames) const;
    // How many of up to `limit` output frames, the first reading from window index `at` at phase
    // `phase`, find all their taps below window index `available`.
    int Feedable(int64_t at, uint32_t phase, int64_t available, int limit) const;
    // Output frames after which the position has moved at least `frames` whole frames on.
    int64_t OutputsToAdvance(int64_t frames, uint32_t phase) const;
    // Largest Span of `frames` output frames over every rate this class accepts at `outputRate`.
    static int64_t MaxSpan(int outputRate, int frames);

    // Moves `at` and `phase` on as Mix would for `frames` output frames, reading nothing.
    void Skip(int64_t& at, uint32_t& phase, int frames) const;
    // Adds `frames` output frames, scaled by the gains, to interleaved stereo `out`. `right` is
    // null for a mono source. `at` (window index of the first tap) and `phase` move on.
    void Mix(const float* left, const float* right, int64_t& at, uint32_t& phase, int frames, float gainLeft,
             float gainRight, float* out) const;

private:
    Resampler() = default;

    int m_rate = 0;
    uint32_t m_up = 1;
    uint32_t m_down = 1;
    int m_taps = 1;
    int m_before = 0;
    // Phases in the table: Up() when the ratio is simple enough to tabulate every phase (each
    // output frame then takes one row); otherwise a fixed grid, interpolated between rows.
    uint32_t m_rows = 1;
    bool m_interpolated = false;
    bool m_wide = false; // the processor runs the wide kernel
    Block<float> m_table;
};

} // namespace Host::Audio
