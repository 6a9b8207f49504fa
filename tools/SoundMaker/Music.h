#pragma once
// The game's music: short pieces in a few voices (a pad, a bass, an arpeggio of bells and soft
// percussion), rendered round a loop so that each plays on without a seam.

#include "Synth.h"

#include <vector>

namespace SoundMaker::Music {

constexpr int Rate = 22050;

struct Song {
    uint64_t seed = 1;
    double tempo = 90;            // beats a minute
    int beatsPerBar = 4;
    int root = 50;                // MIDI note of the key's tonic (in the bass octave)
    std::vector<int> scale;       // semitones above the tonic
    std::vector<int> chords;      // scale degree (0-based) of each bar's chord; the song repeats them
    int bars = 8;
    bool loops = true;
    int arpeggio = 0;             // 0 none, 1 rising eighths, 2 up and down sixteenths, 3 sparse bells
    int drums = 0;                // 0 none, 1 soft pulse, 2 driving
    double padLevel = 0.5;
    double bassLevel = 0.6;
    double arpLevel = 0.35;
    double brightness = 1.0;      // the pad's filter opening
    double echo = 0.3;            // echo mix
};

Sound Render(const Song& song);

// The scales the songs use.
std::vector<int> Minor();
std::vector<int> Dorian();
std::vector<int> Major();
std::vector<int> Lydian();

} // namespace SoundMaker::Music
