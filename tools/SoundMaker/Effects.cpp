/*
 * Synthesizes the game's short sound effects and a few loops from sines, band-limited waves and
 * filtered noise. Each public function sets up an empty Sound, adds layers to it, through the
 * three helpers or in a sample loop of its own, and normalizes only after the last layer, so the
 * level is set on the finished mix. Where a seed is taken, one Random feeds the whole sound, so
 * adding, removing or reordering a draw changes everything drawn after it. Echoes come before the
 * normalizing, edge fades after it.
 */
#include "Effects.h"

#include <algorithm>
#include <cmath>

namespace SoundMaker::Effects {

namespace {

// Adds one bubble: a sine whose pitch rises as it rings out. Callers draw its values in statements of
// their own, the last argument first: the order of a call's arguments is the compiler's, and the sounds
// must come out the same from every build.
void AddBubble(Sound& sound, double start, double pitch, double seconds, double gain, float pan = 0.0f)
{
    const int64_t first = std::llround(start * sound.Rate());
    const int64_t frames = std::llround(seconds * sound.Rate());
    double phase = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / sound.Rate();
        // The pitch climbs in a straight line to 2.5 times its start: 500 Hz ends at 1250 Hz.
        const double f = pitch * (1.0 + 1.5 * t / seconds);
        // The phase counts cycles and is summed step by step because the pitch moves. Taking f * t
        // instead would sweep twice as fast and end at 4 times the starting pitch.
        phase += f / sound.Rate();
        const double amplitude = gain * DecayEnvelope(t, 0.002, seconds);
        sound.Add(first + i, float(amplitude * Wavetable::Sine().At(phase)), pan);
    }
}

// Adds a bell: partials at inharmonic ratios, the higher ones dying sooner.
void AddChime(Sound& sound, double start, double note, double seconds, double gain, double brightness,
              float pan = 0.0f)
{
    static const double Ratios[] = {1.0, 2.01, 2.76, 4.07, 5.40};
    static const double Weights[] = {1.0, 0.45, 0.35, 0.18, 0.10};
    const double base = NoteFrequency(note);
    const int64_t first = std::llround(start * sound.Rate());
    const int64_t frames = std::llround(seconds * sound.Rate());
    for (size_t p = 0; p < std::size(Ratios); ++p) {
        const double f = base * Ratios[p];
        // The ratios ascend, so once one partial comes too near half the sample rate, the rest
        // would too. Beyond that half they would fold back as false lower tones.
        if (f > sound.Rate() * 0.45)
            break;
        // Brightness scales only the partials above the fundamental; at 0 a plain sine is left.
        const double weight = Weights[p] * (p == 0 ? 1.0 : brightness);
        // The fifth partial's ring is seconds / 4.2, so a chime starts bright and ends on its
        // fundamental.
        const double ring = seconds / (1.0 + 0.8 * double(p));
        for (int64_t i = 0; i < frames; ++i) {
            const double t = double(i) / sound.Rate();
            const double amplitude = gain * weight * DecayEnvelope(t, 0.003, ring);
            // Each partial keeps one frequency, so f * t gives the phase without a running sum.
            sound.Add(first + i, float(amplitude * Wavetable::Sine().At(f * t)), pan);
        }
    }
}

// Noise through a band pass whose centre follows `centre(t)`, shaped by `level(t)`.
template <typename Centre, typename Level>
void AddNoise(Sound& sound, Random& random, double start, double seconds, double resonance, Centre centre,
              Level level, bool lowPass = false)
{
    Filter filter(sound.Rate(), centre(0.0), resonance);
    const int64_t first = std::llround(start * sound.Rate());
    const int64_t frames = std::llround(seconds * sound.Rate());
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / sound.Rate();
        // The cutoff is set anew before every step, so a centre that moves with t sweeps smoothly;
        // t counts from the start of the noise, not of the sound.
        filter.SetCutoff(centre(t));
        // One draw per frame: a change of length or sample rate also shifts whatever the caller
        // draws afterwards.
        filter.Step(float(random.Range(-1.0, 1.0)));
        sound.Add(first + i, float(level(t)) * (lowPass ? filter.Low() : filter.Band()));
    }
}

} // namespace

// Scatters count bubbles over the first 60 percent of the sound. The longest lasts 0.12 s, so from
// 0.3 s of length upwards the last one still ends inside: 0.18 + 0.12 = 0.3.
Sound Bubbles(uint64_t seed, int count, double pitch, double seconds)
{
    Random random(seed);
    Sound sound(Rate, 1, seconds, false);
    for (int b = 0; b < count; ++b) {
        // The first bubble starts at once, so the effect answers without delay; it takes no draw
        // for its start.
        const double start = b == 0 ? 0.0 : random.Range(0.0, seconds * 0.6);
        const double length = random.Range(0.05, 0.12);
        const double gain = random.Range(0.5, 1.0);
        AddBubble(sound, start, pitch * random.Range(0.75, 1.35), length, gain);
    }
    sound.Normalize(0.8f);
    return sound;
}

Sound Chime(double note, double seconds, double brightness)
{
    Sound sound(Rate, 1, seconds, false);
    AddChime(sound, 0.0, note, seconds, 1.0, brightness);
    sound.Normalize(0.7f);
    sound.FadeEdges(0.002);
    return sound;
}

Sound ChimeRun(const std::vector<double>& notes, double step, double ring)
{
    // The last note starts one step before step * size, which leaves a spare step after its ring
    // for the echo. Four notes at a step of 0.1 with a ring of 0.5 make 0.9 s, and the last note
    // ends at 0.8.
    Sound sound(Rate, 1, step * double(notes.size()) + ring, false);
    for (size_t i = 0; i < notes.size(); ++i)
        AddChime(sound, step * double(i), notes[i], ring, 1.0, 0.8);
    sound.Echo(0.11, 0.3f, 0.4f, 2500);
    sound.Normalize(0.75f);
    sound.FadeEdges(0.002);
    return sound;
}

// A 0.03 s tick of noise gives the attack and a short bubble the body; pitch scales both, so they
// stay in proportion.
Sound Click(uint64_t seed, double pitch)
{
    Random random(seed);
    Sound sound(Rate, 1, 0.16, false);
    AddNoise(
        sound, random, 0.0, 0.03, 3.0, [pitch](double) { return 1800.0 * pitch; },
        [](double t) { return DecayEnvelope(t, 0.001, 0.03); });
    AddBubble(sound, 0.01, 500.0 * pitch, 0.09, 0.6);
    sound.Normalize(0.7f);
    return sound;
}

Sound Growl(uint64_t seed, double pitch)
{
    Random random(seed);
    // The length is drawn first because the buffer, the pitch drop and the envelope all depend on
    // it.
    const double seconds = random.Range(0.45, 0.7);
    Sound sound(Rate, 1, seconds, false);
    const Wavetable saw = Wavetable::Saw(24);
    Filter filter(Rate, 1200, 2.5);
    const double base = 70.0 * pitch * random.Range(0.85, 1.15);
    const double wobble = random.Range(5.0, 9.0);
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        // The pitch wobbles by 8 percent either way while sinking by a quarter over the sound.
        const double f = base * (1.0 + 0.08 * std::sin(2 * Pi * wobble * t)) * (1.0 - 0.25 * t / seconds);
        phase += f / Rate;
        // The cutoff follows a decay between 300 and 1800 Hz, so the growl opens quickly and then
        // grows duller.
        filter.SetCutoff(300 + 1500 * DecayEnvelope(t, 0.04, seconds));
        filter.Step(saw.At(phase) + 0.3f * float(random.Range(-1.0, 1.0)));
        // The release starts 0.2 s before the end and lasts 0.2 s, so the sound fades out just as
        // the buffer ends. Change both numbers together.
        sound.Add(i, float(Envelope{0.04, 0.1, 0.8, 0.2}.At(t, seconds - 0.2)) * filter.Low());
    }
    sound.Normalize(0.8f);
    return sound;
}

Sound Squeak(uint64_t seed)
{
    Random random(seed);
    const double seconds = random.Range(0.25, 0.4);
    Sound sound(Rate, 1, seconds, false);
    const double from = random.Range(500.0, 700.0);
    const double to = from * random.Range(2.0, 2.8);
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        // The glide is geometric, even to the ear: from 600 to 1200 Hz it passes about 849 Hz
        // halfway. A 28 Hz vibrato of 3 percent lies on top.
        const double f = from * std::pow(to / from, t / seconds) * (1.0 + 0.03 * std::sin(2 * Pi * 28 * t));
        phase += f / Rate;
        sound.Add(i, float(Envelope{0.01, 0.05, 0.7, 0.12}.At(t, seconds - 0.12) * Wavetable::Sine().At(phase)));
    }
    sound.Normalize(0.6f);
    return sound;
}

Sound Gurgle(uint64_t seed)
{
    Random random(seed);
    Sound sound(Rate, 1, 0.9, false);
    const int count = 4 + random.Below(3);
    for (int b = 0; b < count; ++b) {
        // Declarators in one statement are initialized from left to right, so these draws have a
        // fixed order, unlike draws made inside a call's arguments.
        const double gain = random.Range(0.5, 1.0), length = random.Range(0.1, 0.18);
        const double pitch = random.Range(140.0, 260.0), start = 0.12 * b + random.Range(0.0, 0.05);
        AddBubble(sound, start, pitch, length, gain);
    }
    sound.Echo(0.07, 0.35f, 0.5f, 900);
    sound.Normalize(0.7f);
    sound.FadeEdges(0.002);
    return sound;
}

Sound Chirp(uint64_t seed)
{
    Random random(seed);
    Sound sound(Rate, 1, 0.5, false);
    const double note = 76 + random.Below(5);
    AddChime(sound, 0.0, note, 0.3, 0.8, 0.5);
    // The second note follows 0.09 s later, 5 or 7 notes higher, and ends at 0.44 s, inside the
    // buffer.
    AddChime(sound, 0.09, note + (random.Below(2) ? 5 : 7), 0.35, 0.8, 0.5);
    AddBubble(sound, 0.0, 700, 0.08, 0.4);
    sound.Normalize(0.7f);
    sound.FadeEdges(0.002);
    return sound;
}

Sound Pop(uint64_t seed)
{
    Random random(seed);
    Sound sound(Rate, 1, 0.4, false);
    AddBubble(sound, 0.0, random.Range(350.0, 500.0), 0.07, 1.0);
    AddChime(sound, 0.03, 84 + random.Below(4) * 2, 0.3, 0.35, 0.3);
    sound.Normalize(0.7f);
    sound.FadeEdges(0.002);
    return sound;
}

Sound FallAway(uint64_t seed)
{
    Random random(seed);
    const double seconds = 0.7;
    Sound sound(Rate, 1, seconds, false);
    const double from = NoteFrequency(74 + random.Below(4));
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        // Falls by exactly half, one octave, over the length, with a slow 7 Hz wobble.
        const double f = from * std::pow(0.5, t / seconds) * (1.0 + 0.02 * std::sin(2 * Pi * 7 * t));
        phase += f / Rate;
        sound.Add(i, float(Envelope{0.02, 0.2, 0.6, 0.3}.At(t, seconds - 0.3) * Wavetable::Sine().At(phase)));
    }
    sound.Echo(0.13, 0.3f, 0.4f, 1500);
    sound.Normalize(0.6f);
    return sound;
}

// Four beeps alternate 880 and 660 Hz. Each fills 0.18 s of a 0.2 s slot, leaving a short gap.
// Nothing is random here, so no seed is needed.
Sound Alert()
{
    Sound sound(Rate, 1, 0.8, false);
    const Wavetable square = Wavetable::Square(9);
    for (int n = 0; n < 4; ++n) {
        const double f = n % 2 ? 660.0 : 880.0;
        const int64_t first = std::llround(0.2 * n * Rate);
        for (int64_t i = 0; i < std::llround(0.18 * Rate); ++i) {
            const double t = double(i) / Rate;
            sound.Add(first + i, 0.5f * float(Envelope{0.005, 0.05, 0.6, 0.04}.At(t, 0.14)) * square.At(f * t));
        }
    }
    sound.Normalize(0.6f);
    return sound;
}

// Noise sweeping down from 2400 to 360 Hz covers a quieter tone that falls from 600 to 240 Hz with
// a quick wobble.
Sound Steal(uint64_t seed)
{
    Random random(seed);
    const double seconds = 0.8;
    Sound sound(Rate, 1, seconds, false);
    AddNoise(
        sound, random, 0.0, seconds, 4.0, [seconds](double t) { return 2400.0 * std::pow(0.15, t / seconds); },
        [seconds](double t) { return Envelope{0.1, 0.2, 0.7, 0.4}.At(t, seconds - 0.4); });
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        phase += (600.0 * std::pow(0.4, t / seconds) * (1 + 0.1 * std::sin(2 * Pi * 11 * t))) / Rate;
        sound.Add(i, 0.3f * float(DecayEnvelope(t, 0.02, seconds)) * Wavetable::Sine().At(phase));
    }
    sound.Normalize(0.7f);
    return sound;
}

// Needs more than 0.6 s, since the noise's release begins 0.6 s before the end. The bubbles start
// at least 0.2 s before the end and last at most 0.14 s, so they finish in time.
Sound Rumble(uint64_t seed, double seconds)
{
    Random random(seed);
    Sound sound(Rate, 1, seconds, false);
    AddNoise(
        sound, random, 0.0, seconds, 0.8, [](double) { return 180.0; },
        [seconds](double t) { return 3.0 * Envelope{0.15, 0.3, 0.7, 0.6}.At(t, seconds - 0.6); }, true);
    for (int b = 0; b < 14; ++b) {
        const double gain = random.Range(0.2, 0.5), length = random.Range(0.06, 0.14);
        const double pitch = random.Range(150.0, 450.0), start = random.Range(0.05, seconds - 0.2);
        AddBubble(sound, start, pitch, length, gain);
    }
    sound.Normalize(0.8f);
    sound.FadeEdges(0.003);
    return sound;
}

Sound Slam(uint64_t seed, double pitch)
{
    Random random(seed);
    Sound sound(Rate, 1, 0.5, false);
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        // The thump's pitch shrinks to 0.45 of itself every 0.15 s: at pitch 1 it goes from 110 to
        // 49.5 Hz in that time and keeps sinking while it decays.
        phase += (110.0 * pitch * std::pow(0.45, t / 0.15)) / Rate;
        sound.Add(i, float(DecayEnvelope(t, 0.002, 0.4)) * Wavetable::Sine().At(phase));
    }
    AddNoise(
        sound, random, 0.0, 0.12, 1.0, [pitch](double) { return 900.0 * pitch; },
        [](double t) { return 1.5 * DecayEnvelope(t, 0.001, 0.1); }, true);
    sound.Normalize(0.85f);
    return sound;
}

Sound Grind(uint64_t seed, double seconds)
{
    // Overlapping grains of filtered noise, Hann-windowed at half overlap (their windows add up to
    // one), placed round the loop so that its end flows into its start.
    Random random(seed);
    Sound sound(Rate, 1, seconds, true);
    const double grain = 0.2;
    // The small margin absorbs rounding: ten additions of 0.1 give slightly less than 1.0, and
    // without it a one-second loop would get an eleventh grain on top of the first. The length
    // should be a multiple of 0.1 s, or the windows don't add up evenly at the seam.
    for (double start = 0; start < seconds - 1e-9; start += grain / 2) {
        Sound piece(Rate, 1, grain, false);
        AddNoise(
            piece, random, 0.0, grain, 2.0, [](double) { return 420.0; },
            [grain](double t) { return 0.5 - 0.5 * std::cos(2 * Pi * t / grain); });
        sound.Mix(piece, std::llround(start * Rate), 1.0f);
    }
    sound.Normalize(0.6f);
    return sound;
}

Sound Creak(uint64_t seed, bool rising)
{
    Random random(seed);
    const double seconds = 0.6;
    Sound sound(Rate, 1, seconds, false);
    const Wavetable saw = Wavetable::Saw(30);
    Filter filter(Rate, 800, 6.0);
    double phase = 0;
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        const double u = rising ? t / seconds : 1.0 - t / seconds;
        // The pitch is redrawn between 45 and 65 Hz on every frame, so the phase advances
        // unevenly.
        phase += (45.0 + 20.0 * random.Unit()) / Rate; // a rough, ticking buzz
        filter.SetCutoff(500 + 1400 * u);
        filter.Step(saw.At(phase));
        sound.Add(i, float(Envelope{0.05, 0.1, 0.8, 0.2}.At(t, seconds - 0.2)) * filter.Band());
    }
    sound.Normalize(0.6f);
    return sound;
}

// One half sine drives both centre and level: the noise rises from 400 to 2000 Hz at the middle
// and back, silent at both ends, so no edge fade is needed.
Sound Whoosh(uint64_t seed, double seconds)
{
    Random random(seed);
    Sound sound(Rate, 1, seconds, false);
    AddNoise(
        sound, random, 0.0, seconds, 1.5, [seconds](double t) { return 400.0 + 1600.0 * std::sin(Pi * t / seconds); },
        [seconds](double t) { return std::sin(Pi * t / seconds); });
    sound.Normalize(0.7f);
    return sound;
}

Sound GlowHum(double seconds)
{
    // Every partial makes a whole number of cycles in the loop, so the loop has no seam.
    Sound sound(Rate, 1, seconds, true);
    const double partials[][2] = {{220.0, 1.0}, {330.0, 0.5}, {440.5, 0.35}, {661.0, 0.2}};
    for (int64_t i = 0; i < sound.Frames(); ++i) {
        const double t = double(i) / Rate;
        // The tremolo makes four whole cycles in the loop whatever its length, so it meets itself
        // at the seam too.
        const double tremolo = 0.8 + 0.2 * std::sin(2 * Pi * 2.0 / seconds * t * 2);
        double sum = 0;
        for (const auto& p : partials)
            sum += p[1] * Wavetable::Sine().At(std::round(p[0] * seconds) / seconds * t);
        sound.Add(i, float(sum * tremolo));
    }
    sound.Normalize(0.5f);
    return sound;
}

Sound AmbientWater(uint64_t seed, double seconds)
{
    Random random(seed);
    Sound sound(Rate, 1, seconds, true);
    const double grain = 0.5;
    // Built like Grind, with grains every 0.25 s, so the length should be a multiple of that. No
    // edge fade follows, as it would leave a dip at each repeat.
    for (double start = 0; start < seconds - 1e-9; start += grain / 2) {
        Sound piece(Rate, 1, grain, false);
        AddNoise(
            piece, random, 0.0, grain, 0.7, [](double) { return 260.0; },
            [grain](double t) { return 0.5 - 0.5 * std::cos(2 * Pi * t / grain); }, true);
        sound.Mix(piece, std::llround(start * Rate), 1.0f);
    }
    // Bringing the water to a known level first makes the bubble gains below relative to it; the
    // second normalizing sets the level of the mix.
    sound.Normalize(0.5f);
    const int bubbles = int(seconds * 3);
    for (int b = 0; b < bubbles; ++b) {
        const double gain = random.Range(0.05, 0.2), length = random.Range(0.04, 0.1);
        const double pitch = random.Range(300.0, 900.0), start = random.Range(0.0, seconds);
        AddBubble(sound, start, pitch, length, gain);
    }
    sound.Normalize(0.6f);
    return sound;
}

} // namespace SoundMaker::Effects
