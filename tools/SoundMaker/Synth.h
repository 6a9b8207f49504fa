#pragma once
// The small synthesiser the sound maker builds every effect and tune with: a seeded random
// generator, band-limited wavetables, envelopes, filters, an echo, and a sound buffer that can
// wrap around its end so that looping sounds join without a seam.
//
// Everything is plain float arithmetic in a fixed order, so one recipe gives the same samples on
// every run.

#include <cstdint>
#include <vector>

namespace SoundMaker {

constexpr double Pi = 3.14159265358979323846;

// PCG32: small, fast, and the same numbers everywhere (the standard distributions are not).
class Random {
public:
    explicit Random(uint64_t seed);
    uint32_t Next();
    // Uniform in [0, 1).
    double Unit();
    double Range(double low, double high) { return low + (high - low) * Unit(); }
    int Below(int count) { return count > 0 ? int(Next() % uint32_t(count)) : 0; }

private:
    uint64_t m_state = 0;
};

// One cycle of a waveform, sampled at 2048 points and read with linear interpolation. The
// harmonics stop well below the Nyquist frequency of the notes it is used for.
class Wavetable {
public:
    static constexpr int Size = 2048;

    // amplitudes[k] is the weight of harmonic k + 1.
    explicit Wavetable(const std::vector<double>& amplitudes);
    static const Wavetable& Sine();
    // Band-limited saw and square: 1/k over `harmonics` harmonics (odd only for the square).
    static Wavetable Saw(int harmonics);
    static Wavetable Square(int harmonics);

    // phase in cycles; any value (only its fraction counts).
    float At(double phase) const;

private:
    std::vector<float> m_samples;
};

// A mono or stereo buffer at a sample rate. Writes past the end wrap to the start when the buffer
// loops, so the tail of a note near the end sounds at the start of the next pass.
class Sound {
public:
    Sound(int rate, int channels, double seconds, bool loops);

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    bool Loops() const { return m_loops; }
    int64_t Frames() const { return int64_t(m_left.size()); }
    double Seconds() const { return double(Frames()) / m_rate; }
    const std::vector<float>& Left() const { return m_left; }
    const std::vector<float>& Right() const { return m_channels == 2 ? m_right : m_left; }

    // Adds a sample at frame `frame` (wrapped or dropped past the end) with a pan in -1..1.
    void Add(int64_t frame, float value, float pan = 0.0f);
    // Mixes another sound in from `frame`, scaled.
    void Mix(const Sound& other, int64_t frame, float gain, float pan = 0.0f);

    // Feedback echo: `delay` seconds, each repeat `feedback` of the last, damped by a low pass.
    // A looping sound is processed twice round, so the echoes of its end reach its start.
    void Echo(double delay, float feedback, float mix, double damping);
    // Scales the largest magnitude to `peak` (nothing for silence).
    void Normalize(float peak);
    // Fades the first and last `seconds` (one-shot sounds only: a loop must keep its edges).
    void FadeEdges(double seconds);

private:
    int m_rate;
    int m_channels;
    bool m_loops;
    std::vector<float> m_left;
    std::vector<float> m_right;
    // The gains of the last pan asked for.
    float m_pan = 0.0f;
    float m_leftGain = 1.0f;
    float m_rightGain = 1.0f;
};

// Attack, decay to a sustain level, hold, release; all in seconds.
struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1.0;
    double release = 0.1;

    // Amplitude at `t` seconds of a note held for `held` seconds.
    double At(double t, double held) const;
    double Length(double held) const { return held + release; }
};

// Exponential decay to 1/1000 (-60 dB) over `seconds`, after a short linear attack.
double DecayEnvelope(double t, double attack, double seconds);

// Two-pole state-variable filter (Chamberlin), used as a low pass or band pass.
class Filter {
public:
    Filter(int rate, double cutoff, double resonance);
    void SetCutoff(double cutoff);
    // Feeds one sample; the outputs of this step are then read below.
    void Step(float input);
    float Low() const { return m_low; }
    float Band() const { return m_band; }
    float High() const { return m_high; }

private:
    int m_rate;
    double m_f = 0;
    double m_q;
    float m_low = 0, m_band = 0, m_high = 0;
};

// MIDI note number to frequency (69 = 440 Hz).
double NoteFrequency(double note);

} // namespace SoundMaker
