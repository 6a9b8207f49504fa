/*
 * Provides the building blocks for the effects and music: a seeded random source, single-cycle
 * wavetables, envelopes, a resonant filter and the Sound buffer they are mixed into. A voice
 * typically reads a table or noise, shapes it with a filter and an envelope, and passes each frame
 * to Sound::Add. Whole-buffer steps such as Echo, Normalize and FadeEdges work in place, so they
 * belong after the mixing. Phases are counted in cycles and times in seconds.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace SoundMaker {

Random::Random(uint64_t seed) : m_state(seed * 6364136223846793005ULL + 1442695040888963407ULL)
{
    // Discards the first output, so the first number handed out comes from a state that has been
    // stepped once more.
    Next();
}

uint32_t Random::Next()
{
    const uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint32_t shifted = uint32_t(((old >> 18) ^ old) >> 27);
    const uint32_t rotation = uint32_t(old >> 59);
    // The mask covers a rotation of 0, where shifting a 32-bit value by 32 would be undefined.
    return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
}

double Random::Unit()
{
    // Divides by 2^32, so the result can be 0 but stays below 1.
    return double(Next()) / 4294967296.0;
}

Wavetable::Wavetable(const std::vector<double>& amplitudes) : m_samples(Size + 1)
{
    double peak = 0;
    std::vector<double> values(Size);
    for (int i = 0; i < Size; ++i) {
        double sum = 0;
        for (size_t k = 0; k < amplitudes.size(); ++k)
            sum += amplitudes[k] * std::sin(2 * Pi * double(k + 1) * i / Size);
        values[size_t(i)] = sum;
        peak = std::max(peak, std::fabs(sum));
    }
    // Scales the loudest sample to 1; a table of zeros stays silent instead of dividing by zero.
    for (int i = 0; i < Size; ++i)
        m_samples[size_t(i)] = float(peak > 0 ? values[size_t(i)] / peak : 0);
    // The extra sample repeats the first, so At can interpolate past the last slot without
    // wrapping.
    m_samples[Size] = m_samples[0];
}

const Wavetable& Wavetable::Sine()
{
    static const Wavetable sine({1.0});
    return sine;
}

Wavetable Wavetable::Saw(int harmonics)
{
    std::vector<double> amplitudes;
    for (int k = 1; k <= harmonics; ++k)
        amplitudes.push_back(1.0 / k);
    return Wavetable(amplitudes);
}

Wavetable Wavetable::Square(int harmonics)
{
    std::vector<double> amplitudes;
    // Even harmonics are pushed as zeros, since the position in the list decides the harmonic
    // number.
    for (int k = 1; k <= harmonics; ++k)
        amplitudes.push_back(k % 2 ? 1.0 / k : 0.0);
    return Wavetable(amplitudes);
}

float Wavetable::At(double phase) const
{
    const double position = (phase - std::floor(phase)) * Size;
    // A tiny negative phase can round up to a full cycle; the clamp then lands on the repeated
    // sample instead of reading past it.
    const int index = std::min(int(position), Size - 1);
    const float fraction = float(position - index);
    return m_samples[size_t(index)] + (m_samples[size_t(index) + 1] - m_samples[size_t(index)]) * fraction;
}

// Even zero seconds gives one frame. A mono sound leaves the right channel empty, which Echo and
// FadeEdges check for.
Sound::Sound(int rate, int channels, double seconds, bool loops)
    : m_rate(rate)
    , m_channels(channels)
    , m_loops(loops)
    , m_left(size_t(std::max<int64_t>(1, std::llround(seconds * rate))))
    , m_right(channels == 2 ? m_left.size() : 0)
{
}

void Sound::Add(int64_t frame, float value, float pan)
{
    const int64_t frames = Frames();
    if (frame < 0 || frame >= frames) {
        if (!m_loops)
            return;
        // The second modulo handles negative frames: with 100 frames, -30 becomes 70 and 250
        // becomes 50.
        frame = ((frame % frames) + frames) % frames;
    }
    if (m_channels == 1) {
        m_left[size_t(frame)] += value;
        return;
    }
    // The gains are kept between calls, so a voice with a steady pan pays for the sine and cosine
    // once.
    if (pan != m_pan) {
        // Equal-power pan, unity in the centre.
        const double angle = (std::clamp(double(pan), -1.0, 1.0) + 1) * Pi / 4;
        m_pan = pan;
        m_leftGain = float(std::cos(angle) * std::sqrt(2.0));
        m_rightGain = float(std::sin(angle) * std::sqrt(2.0));
    }
    m_left[size_t(frame)] += value * m_leftGain;
    m_right[size_t(frame)] += value * m_rightGain;
}

// `pan` matters only for a mono sound going into a stereo one; a mono target takes just the left
// channel of `other`.
void Sound::Mix(const Sound& other, int64_t frame, float gain, float pan)
{
    for (int64_t i = 0; i < other.Frames(); ++i) {
        if (other.Channels() == 1 || m_channels == 1) {
            Add(frame + i, other.Left()[size_t(i)] * gain, pan);
        } else {
            Add(frame + i, other.Left()[size_t(i)] * gain, -1.0f);
            Add(frame + i, other.Right()[size_t(i)] * gain, 1.0f);
        }
    }
}

void Sound::Echo(double delay, float feedback, float mix, double damping)
{
    const int64_t frames = Frames();
    const int64_t length = std::max<int64_t>(1, std::llround(delay * m_rate));
    // The share of the old value kept by the low pass on the echoes, about 0.6 for 1800 Hz at
    // 22050. It sits inside the feedback, so each repeat is duller.
    const float keep = float(std::exp(-2 * Pi * damping / m_rate));
    for (std::vector<float>* channel : {&m_left, &m_right}) {
        if (channel->empty())
            continue;
        const std::vector<float> dry = *channel;
        std::vector<float> line(size_t(length), 0.0f);
        std::vector<float> wet(dry.size(), 0.0f);
        float smooth = 0;
        // In a loop, the first pass leaves its echoes in the line, and the second starts with them
        // and overwrites `wet`.
        const int passes = m_loops ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            for (int64_t i = 0; i < frames; ++i) {
                const size_t slot = size_t(i % length);
                const float delayed = line[slot];
                smooth = smooth * keep + delayed * (1 - keep);
                line[slot] = dry[size_t(i)] + smooth * feedback;
                wet[size_t(i)] = smooth;
            }
        }
        for (int64_t i = 0; i < frames; ++i)
            (*channel)[size_t(i)] = dry[size_t(i)] + wet[size_t(i)] * mix;
    }
}

void Sound::Normalize(float peak)
{
    float largest = 0;
    for (float v : m_left)
        largest = std::max(largest, std::fabs(v));
    for (float v : m_right)
        largest = std::max(largest, std::fabs(v));
    if (largest <= 0)
        return;
    // One factor for both channels keeps the stereo balance; quiet sounds are raised as well as
    // loud ones lowered.
    const float scale = peak / largest;
    for (float& v : m_left)
        v *= scale;
    for (float& v : m_right)
        v *= scale;
}

void Sound::FadeEdges(double seconds)
{
    // At most half the sound, so the two fades never overlap.
    const int64_t frames = std::min<int64_t>(Frames() / 2, std::llround(seconds * m_rate));
    for (int64_t i = 0; i < frames; ++i) {
        const float gain = float(i) / float(frames);
        for (std::vector<float>* channel : {&m_left, &m_right}) {
            if (channel->empty())
                continue;
            (*channel)[size_t(i)] *= gain;
            (*channel)[channel->size() - 1 - size_t(i)] *= gain;
        }
    }
}

double Envelope::At(double t, double held) const
{
    if (t < 0)
        return 0;
    auto level = [this](double time) {
        if (time < attack)
            return attack > 0 ? time / attack : 1.0;
        if (time < attack + decay)
            return 1.0 - (1.0 - sustain) * (time - attack) / decay;
        return sustain;
    };
    if (t < held)
        return level(t);
    if (release <= 0 || t >= held + release)
        return 0;
    // The release starts from the level actually reached, so a note let go halfway through its
    // attack fades from 0.5 without a jump.
    return level(held) * (1.0 - (t - held) / release);
}

double DecayEnvelope(double t, double attack, double seconds)
{
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    // The level falls to a thousandth, 60 dB down, `seconds` after the attack ends.
    return std::exp(-6.907755 * (t - attack) / seconds); // ln(1000)
}

Filter::Filter(int rate, double cutoff, double resonance) : m_rate(rate), m_q(1.0 / std::max(0.5, resonance))
{
    SetCutoff(cutoff);
}

void Filter::SetCutoff(double cutoff)
{
    // Run at twice the rate (two steps per sample) so the filter stays stable up to a third of
    // the sample rate.
    const double limited = std::clamp(cutoff, 10.0, m_rate / 3.0);
    // At the highest cutoff allowed this comes to 2 * sin(Pi / 6), which is 1.
    m_f = 2 * std::sin(Pi * limited / (2.0 * m_rate));
}

void Filter::Step(float input)
{
    // The order matters: low uses the previous band, high the new low, and band the new high. The
    // state carries over between calls, so separate voices need separate filters.
    for (int i = 0; i < 2; ++i) {
        m_low += float(m_f) * m_band;
        m_high = input - m_low - float(m_q) * m_band;
        m_band += float(m_f) * m_high;
    }
}

double NoteFrequency(double note)
{
    // Note 69 is 440 Hz and 12 notes double it, so 57 gives 220; fractions are allowed, which the
    // pad's detuning relies on.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

} // namespace SoundMaker
