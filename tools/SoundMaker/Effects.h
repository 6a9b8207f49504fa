#pragma once
// The game's sound effects, each a few lines over the synthesiser. Every recipe takes its own
// seed, so variants of one effect differ and each is the same on every run.

#include "Synth.h"

namespace SoundMaker::Effects {

constexpr int Rate = 22050;

// Bubbles rising: `count` bubbles around `pitch` Hz.
Sound Bubbles(uint64_t seed, int count, double pitch, double seconds);
// A soft bell on MIDI note `note` that rings for `seconds`.
Sound Chime(double note, double seconds, double brightness = 1.0);
// Chimes one after another, `step` seconds apart.
Sound ChimeRun(const std::vector<double>& notes, double step, double ring);
// A button press: a click of filtered noise with a small bubble; `pitch` shifts both.
Sound Click(uint64_t seed, double pitch);
// A creature's growl: a low buzz with vibrato through a closing filter.
Sound Growl(uint64_t seed, double pitch);
// A squeak sliding up and away (a creature fleeing).
Sound Squeak(uint64_t seed);
// Slow low bubbles (a creature idling).
Sound Gurgle(uint64_t seed);
// Two quick rising notes (a friend set free).
Sound Chirp(uint64_t seed);
// A bubbly pop with a small bell (a friend joining the train).
Sound Pop(uint64_t seed);
// A warbling tone falling away (a friend lost).
Sound FallAway(uint64_t seed);
// Two alternating tones.
Sound Alert();
// A falling whoosh with a wobble (a thief taking friends).
Sound Steal(uint64_t seed);
// Low rumbling water with bursts of bubbles (a geyser erupting).
Sound Rumble(uint64_t seed, double seconds);
// A heavy thud.
Sound Slam(uint64_t seed, double pitch);
// A seamless loop of grinding stone.
Sound Grind(uint64_t seed, double seconds);
// A creaking sweep (coral barbs growing).
Sound Creak(uint64_t seed, bool rising);
// A rush of water.
Sound Whoosh(uint64_t seed, double seconds);
// A seamless loop: the hum of the friends' glowing ring.
Sound GlowHum(double seconds);
// A seamless loop: the sea's background of water and far bubbles.
Sound AmbientWater(uint64_t seed, double seconds);

} // namespace SoundMaker::Effects
