/*
 * Builds a song as one stereo Sound by adding single notes and hits on top of each other, bar
 * after bar. Render picks the bar's chord, Degree turns scale degrees into MIDI notes, and the Add
 * functions lay pad, bass, bells and percussion at times in seconds. Echo and level are applied
 * once, to the finished sum. One Random seeded from the song serves arpeggio and percussion in
 * turn, so an added or dropped draw changes the random values after it.
 */
#include "Music.h"

#include <cmath>

namespace SoundMaker::Music {

namespace {

// The note of scale degree `degree` (any value) above the MIDI note `tonic`.
int Degree(const Song& song, int tonic, int degree)
{
    const int size = int(song.scale.size());
    // Rounds down for negative degrees too, where plain division rounds towards zero. With seven
    // notes, degree -1 gives octave -1 and index 6, and degree 8 gives octave 1 and index 1. The
    // scale must not be empty.
    const int octave = degree >= 0 ? degree / size : -((-degree + size - 1) / size);
    return tonic + song.scale[size_t(degree - octave * size)] + 12 * octave;
}

// A soft filtered saw, two voices detuned and spread apart.
void AddPadNote(Sound& out, const Song& song, double start, double held, int note, double gain)
{
    // Built once on the first call and then only read; C++ guards the construction, so songs
    // rendering on several threads can share it.
    static const Wavetable saw = Wavetable::Saw(10);
    const Envelope envelope{held * 0.3, held * 0.3, 0.8, 0.8};
    const int64_t first = std::llround(start * Rate);
    const int64_t frames = std::llround(envelope.Length(held) * Rate);
    for (int voice = 0; voice < 2; ++voice) {
        // The voices lie 0.12 semitones apart, so at 220 Hz they beat about 1.5 times a second.
        const double f = NoteFrequency(note + (voice ? 0.06 : -0.06));
        Filter filter(Rate, 700 * song.brightness, 0.9);
        const float pan = voice ? 0.45f : -0.45f;
        for (int64_t i = 0; i < frames; ++i) {
            const double t = double(i) / Rate;
            filter.Step(saw.At(f * t + 0.37 * voice));
            out.Add(first + i, float(gain * envelope.At(t, held)) * filter.Low(), pan);
        }
    }
}

// A round plucked bass: a sine with a little of its octave, dying over `ring` seconds.
void AddBassNote(Sound& out, double start, double ring, int note, double gain)
{
    const double f = NoteFrequency(note);
    const int64_t first = std::llround(start * Rate);
    // At 1.5 times `ring` the decay is down to about 1/30000, so stopping there makes no click.
    const int64_t frames = std::llround(ring * 1.5 * Rate);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / Rate;
        const double v = Wavetable::Sine().At(f * t) + 0.3 * Wavetable::Sine().At(2 * f * t);
        out.Add(first + i, float(gain * DecayEnvelope(t, 0.006, ring) * v));
    }
}

// A mallet bell: a sine with a touch of its third harmonic.
void AddBellNote(Sound& out, double start, int note, double gain, float pan)
{
    const double f = NoteFrequency(note);
    const int64_t first = std::llround(start * Rate);
    const int64_t frames = std::llround(0.9 * Rate);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / Rate;
        // The harmonic has its own short decay on top of the note's, so it colours the strike and
        // then leaves a plain sine.
        const double v = Wavetable::Sine().At(f * t) + 0.25 * DecayEnvelope(t, 0.001, 0.15) * Wavetable::Sine().At(3 * f * t);
        out.Add(first + i, float(gain * DecayEnvelope(t, 0.002, 0.7) * v), pan);
    }
}

void AddKick(Sound& out, double start, double gain)
{
    const int64_t first = std::llround(start * Rate);
    double phase = 0;
    for (int64_t i = 0; i < std::llround(0.3 * Rate); ++i) {
        const double t = double(i) / Rate;
        // The pitch falls from 115 Hz towards 45 Hz, so the phase is summed frame by frame;
        // frequency times t holds only for a steady pitch.
        phase += (45.0 + 70.0 * std::exp(-t * 30)) / Rate;
        out.Add(first + i, float(gain * DecayEnvelope(t, 0.002, 0.28)) * Wavetable::Sine().At(phase));
    }
}

// Noise through a band pass: a shaker (high) or a soft snare (lower, longer).
void AddNoiseHit(Sound& out, Random& random, double start, double centre, double ring, double gain, float pan)
{
    Filter filter(Rate, centre, 1.2);
    const int64_t first = std::llround(start * Rate);
    for (int64_t i = 0; i < std::llround(ring * 1.2 * Rate); ++i) {
        const double t = double(i) / Rate;
        filter.Step(float(random.Range(-1.0, 1.0)));
        out.Add(first + i, float(gain * DecayEnvelope(t, 0.001, ring)) * filter.Band(), pan);
    }
}

} // namespace

std::vector<int> Minor() { return {0, 2, 3, 5, 7, 8, 10}; }
std::vector<int> Dorian() { return {0, 2, 3, 5, 7, 9, 10}; }
std::vector<int> Major() { return {0, 2, 4, 5, 7, 9, 11}; }
std::vector<int> Lydian() { return {0, 2, 4, 6, 7, 9, 11}; }

Sound Render(const Song& song)
{
    Random random(song.seed);
    const double beat = 60.0 / song.tempo;
    const double bar = beat * song.beatsPerBar;
    const double length = bar * song.bars;
    // A loop is exactly its bars long, while a single piece gets 2.5 seconds more for the last
    // notes and echoes to die away.
    Sound out(Rate, 2, song.loops ? length : length + 2.5, song.loops);

    for (int b = 0; b < song.bars; ++b) {
        const int degree = song.chords[size_t(b) % song.chords.size()];
        const double start = b * bar;
        // Every other scale degree makes a triad: degree 4 in Major gives 7, 11 and 14 semitones
        // above the tonic.
        const int chord[3] = {Degree(song, song.root + 12, degree), Degree(song, song.root + 12, degree + 2),
                              Degree(song, song.root + 12, degree + 4)};

        if (song.padLevel > 0) {
            for (int note : chord)
                AddPadNote(out, song, start, bar, note, song.padLevel / 3);
            AddPadNote(out, song, start, bar, chord[0] + 12, song.padLevel / 5);
        }

        if (song.bassLevel > 0) {
            int bass = Degree(song, song.root, degree);
            // Keeps the bass near the root: degree 6 in Minor, 10 semitones up, is played 2 below
            // instead.
            if (bass > song.root + 7)
                bass -= 12;
            const int hits = song.drums == 2 ? song.beatsPerBar * 2 : 2;
            for (int h = 0; h < hits; ++h) {
                const double at = song.drums == 2 ? h * beat / 2 : h * bar / 2;
                const int note = song.drums == 2 && h % 4 == 3 ? bass + 12 : bass;
                AddBassNote(out, start + at, song.drums == 2 ? beat * 0.4 : beat * 1.2, note, song.bassLevel);
            }
        }

        if (song.arpeggio > 0 && song.arpLevel > 0) {
            const int steps = song.arpeggio == 2 ? song.beatsPerBar * 4 : song.beatsPerBar * 2;
            const double step = bar / steps;
            for (int s = 0; s < steps; ++s) {
                int index = s % 6;
                // Indices 3 to 5 are the chord an octave up, so this pattern runs 0 1 2 3 3 2 1 0.
                if (song.arpeggio == 2)
                    index = s % 8 < 4 ? s % 4 : 3 - s % 4;
                // The pattern is tested first, so the other arpeggios use up no draw here.
                if (song.arpeggio == 3 && random.Unit() < 0.55)
                    continue;
                const int note = chord[index % 3] + 12 * (1 + index / 3);
                const double gain = song.arpLevel * (s % 2 ? 0.7 : 1.0) * random.Range(0.85, 1.0);
                AddBellNote(out, start + s * step, note, gain, s % 2 ? 0.4f : -0.4f);
            }
        }

        if (song.drums > 0) {
            for (int k = 0; k < song.beatsPerBar; ++k) {
                const double at = start + k * beat;
                if (song.drums == 2 || k == 0)
                    AddKick(out, at, k == 0 ? 0.9 : 0.7);
                if (song.drums == 2 && k % 2 == 1)
                    AddNoiseHit(out, random, at, 1400, 0.12, 0.8, 0.1f);
                const int ticks = song.drums == 2 ? 4 : 2;
                // Tick 0 is left to the kick and snare; the soft pulse plays just the half-beat
                // tick.
                for (int t = 1; t < ticks; t += song.drums == 2 ? 1 : 2)
                    AddNoiseHit(out, random, at + t * beat / ticks, 5000, 0.03, 0.35 * random.Range(0.6, 1.0),
                                t % 2 ? 0.3f : -0.3f);
            }
        }
    }

    out.Echo(beat * 0.75, 0.35f, float(song.echo), 1800);
    // Comes after the echo, which changes the peak. The fade is kept from loops, as it would leave
    // a dip at the seam.
    out.Normalize(0.8f);
    if (!song.loops)
        out.FadeEdges(0.01);
    return out;
}

} // namespace SoundMaker::Music
