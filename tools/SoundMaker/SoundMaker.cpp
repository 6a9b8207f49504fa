// SoundMaker: synthesises every sound and tune of the demo data into Ogg Vorbis files.
//
//   SoundMaker --out FOLDER [--stamp FILE]
//
// Writes the files below under FOLDER (the game's folder: "Data/Sound/...", "Data/Music/..."),
// then touches the stamp file when one is given, so a build can depend on the whole set. Every
// sound has its own fixed seed, so two runs write the same bytes.

#include "Effects.h"
#include "Music.h"
#include "OggWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SoundMaker;

// One output file and the recipe for it. The recipe is stored, not run, so that the costly
// synthesis happens later on the worker threads; it must therefore own whatever it needs. `path`
// is relative to the output folder.
struct Entry {
    std::string path;
    std::function<Sound()> make;
    // The encoder quality for effects; TuneList overrides it for music.
    float quality = 0.1f;
};

// The sound-group folders hold a few takes of each creature or friend sound; the sound manager
// picks one at random.
void AddGroup(std::vector<Entry>& list, const std::string& folder, int takes,
              const std::function<Sound(uint64_t)>& make, uint64_t seed)
{
    // Takes count from 1 and get neighbouring seeds: group seed 31 gives 3101, 3102 and 3103.
    // Groups with different seeds stay apart as long as a group has fewer than 100 takes. The
    // lambda copies `make`, since the caller's function may be a temporary that is gone before the
    // recipe runs.
    for (int take = 1; take <= takes; ++take)
        list.push_back({"Data/Sound/" + folder + "/" + folder + std::to_string(take) + ".ogg",
                        [make, seed, take] { return make(seed * 100 + uint64_t(take)); }});
}

// Lists the effects in a fixed order. The position decides the stream serial number, so inserting
// an entry changes the bytes of those after it even though their sound stays the same; appending
// at the end leaves the others alone.
std::vector<Entry> EffectList()
{
    using namespace SoundMaker::Effects;
    std::vector<Entry> list = {
        {"Data/Sound/button_push.ogg", [] { return Click(11, 1.0); }},
        {"Data/Sound/ButtonMenuPush.ogg", [] { return Click(12, 0.75); }},
        {"Data/Sound/glow.ogg", [] { return GlowHum(2.0); }},
        {"Data/Sound/alert.ogg", [] { return Alert(); }},
        {"Data/Sound/StealFriends.ogg", [] { return Steal(13); }},
        {"Data/Sound/DragonFishStealFriend.ogg", [] { return Steal(14); }},
        {"Data/Sound/AmbientBubblesUnderwaterLoop.ogg", [] { return AmbientWater(15, 8.0); }},
        {"Data/Sound/CoinTake.ogg", [] { return ChimeRun({88, 95}, 0.06, 0.35); }},
        {"Data/Sound/ExitTouch.ogg", [] { return ChimeRun({72, 76, 79, 84, 88}, 0.07, 0.8); }},
        {"Data/Sound/HouseOpen.ogg", [] { return ChimeRun({67, 74, 79}, 0.1, 0.6); }},
        {"Data/Sound/AvatarBoost.ogg", [] { return Whoosh(16, 0.35); }},
        {"Data/Sound/AvatarHurt.ogg", [] { return Slam(17, 1.6); }},
        {"Data/Sound/Bubbles.ogg", [] { return Bubbles(18, 5, 600, 0.6); }},
        // Presets: the geyser and the crushers' visuals.
        {"Data/Sound/Geyser/eruption.ogg", [] { return Rumble(21, 2.5); }},
        {"Data/Sound/Crusher/slam.ogg", [] { return Slam(22, 1.0); }},
        {"Data/Sound/Crusher/grind.ogg", [] { return Grind(23, 1.6); }},
        {"Data/Sound/HammerFish/swing.ogg", [] { return Whoosh(24, 0.5); }},
        {"Data/Sound/HammerFish/hit.ogg", [] { return Slam(25, 1.3); }},
        {"Data/Sound/Coral/grow.ogg", [] { return Creak(26, true); }},
        {"Data/Sound/Coral/shrink.ogg", [] { return Creak(27, false); }},
        {"Data/Sound/Crystal/ring.ogg", [] { return Chime(86, 1.2, 1.3); }},
        {"Data/Sound/Crystal/ringSmall.ogg", [] { return Chime(93, 0.9, 1.3); }},
        {"Data/Sound/Crystal/ringLarge.ogg", [] { return Chime(74, 1.8, 1.3); }},
        {"Data/Sound/Crystal/slide.ogg", [] { return Grind(28, 1.2); }},
    };
    // Growl also wants a pitch, so it is wrapped to fit the seed-only signature that AddGroup
    // expects.
    AddGroup(list, "MonsterAttack", 3, [](uint64_t seed) { return Growl(seed, 1.0); }, 31);
    AddGroup(list, "MosterGetAway", 3, Squeak, 32);
    AddGroup(list, "MonsterIdle", 3, Gurgle, 33);
    AddGroup(list, "FriendGet", 3, Chirp, 34);
    AddGroup(list, "FriendAdd", 3, Pop, 35);
    AddGroup(list, "FriendLost", 3, FallAway, 36);

    // A friends' house rings one step higher for each friend brought in (up to 14).
    const int steps[] = {0, 2, 4, 7, 9};
    for (int n = 1; n <= 14; ++n) {
        // Five steps make an octave, then the pattern repeats 12 semitones higher: n = 1 gives
        // note 67, n = 5 gives 76, n = 6 gives 79 and n = 14 gives 98.
        const double note = 67 + steps[(n - 1) % 5] + 12 * ((n - 1) / 5);
        list.push_back({"Data/Sound/Indahouse/Indahouse" + std::to_string(n) + ".ogg",
                        [note] { return Chime(note, 0.9, 0.8); }});
    }
    // Helper upgrades: one, two and three rising chimes.
    for (int level = 1; level <= 3; ++level) {
        list.push_back({"Data/Sound/Upgrade" + std::to_string(level) + ".ogg", [level] {
                            std::vector<double> notes;
                            // The bound is inclusive, so level 1 plays 72 and 76, and level 3
                            // plays 72, 76, 80 and 85. The extra semitone on the fourth note makes
                            // it 13 above the first.
                            for (int i = 0; i <= level; ++i)
                                notes.push_back(72 + 4 * i + (i == 3 ? 1 : 0));
                            return ChimeRun(notes, 0.09, 0.7);
                        }});
    }
    return list;
}

// Describes the tunes as Song values. Fields left out keep the defaults from Music.h, and the
// named ones have to follow the order in which Song declares them.
std::vector<Entry> TuneList()
{
    using namespace SoundMaker::Music;
    // Copies the song into the recipe, because Render runs long after this function has returned.
    auto song = [](Song s) { return [s] { return Render(s); }; };
    std::vector<Entry> list;
    // The five in-game tunes, one for each level of a stage in turn.
    list.push_back({"Data/Music/VQ ingame1.ogg",
                    song({.seed = 101, .tempo = 84, .root = 38, .scale = Dorian(), .chords = {0, 0, 3, 4, 0, 5, 3, 4},
                          .bars = 8, .arpeggio = 1, .drums = 1})});
    list.push_back({"Data/Music/VQ ingame2.ogg",
                    song({.seed = 102, .tempo = 92, .root = 45, .scale = Minor(), .chords = {0, 5, 2, 6},
                          .bars = 8, .arpeggio = 2, .drums = 1, .arpLevel = 0.25})});
    list.push_back({"Data/Music/VQ ingame3.ogg",
                    song({.seed = 103, .tempo = 76, .root = 41, .scale = Lydian(), .chords = {0, 1, 0, 4},
                          .bars = 8, .arpeggio = 3, .drums = 0, .arpLevel = 0.45, .brightness = 1.3})});
    list.push_back({"Data/Music/VQ ingame4.ogg",
                    song({.seed = 104, .tempo = 100, .root = 40, .scale = Minor(), .chords = {0, 3, 6, 2, 5, 3, 4, 4},
                          .bars = 8, .arpeggio = 1, .drums = 1})});
    list.push_back({"Data/Music/VQ ingame5.ogg",
                    song({.seed = 105, .tempo = 88, .root = 43, .scale = Major(), .chords = {0, 4, 5, 3},
                          .bars = 8, .arpeggio = 2, .drums = 1, .arpLevel = 0.22, .echo = 0.4})});
    // At 132 beats a minute a bar lasts about 1.8 seconds, so the eight bars loop after roughly
    // 14.5.
    list.push_back({"Data/Music/VQ Boss fight new.ogg",
                    song({.seed = 106, .tempo = 132, .root = 40, .scale = Minor(), .chords = {0, 0, 5, 6},
                          .bars = 8, .arpeggio = 2, .drums = 2, .padLevel = 0.35, .bassLevel = 0.7, .arpLevel = 0.25,
                          .brightness = 1.6, .echo = 0.2})});
    // The one tune here that does not loop: two bars of 2 seconds plus Render's 2.5-second tail
    // give 6.5 seconds.
    list.push_back({"Data/Music/HelperJingle.ogg",
                    song({.seed = 107, .tempo = 120, .root = 48, .scale = Major(), .chords = {0, 4}, .bars = 2,
                          .loops = false, .arpeggio = 2, .drums = 0, .arpLevel = 0.4, .echo = 0.35})});
    list.push_back({"Data/Music/RecapScreen.ogg",
                    song({.seed = 108, .tempo = 80, .root = 45, .scale = Major(), .chords = {0, 3, 5, 4},
                          .bars = 8, .arpeggio = 3, .drums = 1, .arpLevel = 0.4})});
    list.push_back({"Data/Music/Title.ogg",
                    song({.seed = 109, .tempo = 70, .root = 38, .scale = Dorian(), .chords = {0, 6, 3, 4},
                          .bars = 8, .arpeggio = 3, .drums = 0, .padLevel = 0.6, .arpLevel = 0.4, .echo = 0.45})});
    // Tunes are much longer than effects, so they take a lower quality to keep the files small.
    for (Entry& entry : list)
        entry.quality = 0.0f;
    return list;
}

// Makes and writes the sounds on a few threads; each sound depends only on its own recipe and its
// place in the list (its stream serial number), so the order of work changes nothing.
void WriteAll(const std::vector<Entry>& list, const std::string& out)
{
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::string failure;
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread. Every worker stops at its
        // first index past the end, so `next` finishes above the list size, which does no harm.
        for (size_t i; (i = next++) < list.size();) {
            try {
                // Making the sound sits inside the try as well, because an exception leaving a
                // thread's function would end the program. Serial numbers start at 1.
                WriteOgg(out + "/" + list[i].path, list[i].make(), list[i].quality, int(i) + 1);
            } catch (const std::exception& error) {
                // Only the first failure recorded is kept for the report; the workers still go on
                // with the remaining entries.
                const std::lock_guard<std::mutex> lock(failureLock);
                if (failure.empty())
                    failure = error.what();
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, and the clamp turns that into
    // one worker.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: a count of 4 adds three threads.
    for (unsigned t = 1; t < count; ++t)
        threads.emplace_back(work);
    work();
    // After the joins no worker is left, so `failure` can be read without the lock.
    for (std::thread& thread : threads)
        thread.join();
    if (!failure.empty())
        throw std::runtime_error(failure);
}

} // namespace

// Returns 0 only when every sound, and the stamp if asked for, has been written; wrong usage and
// failures return 1.
int main(int argc, char** argv)
{
    std::string out;
    std::string stamp;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option given last, with no value after it, fails this test and ends up in the
        // unknown-option branch. If an option is repeated, the last value counts.
        if (option == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (option == "--stamp" && i + 1 < argc) {
            stamp = argv[++i];
        } else {
            std::fprintf(stderr, "SoundMaker: unknown option %s\nusage: SoundMaker --out FOLDER [--stamp FILE]\n",
                         option.c_str());
            return 1;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: SoundMaker --out FOLDER [--stamp FILE]\n");
        return 1;
    }
    try {
        // The long tunes first, so the threads finish together.
        std::vector<Entry> list = TuneList();
        // Effects follow the nine tunes, so the first effect gets serial number 10. Changing the
        // number of tunes shifts the serial of every effect.
        for (Entry& effect : EffectList())
            list.push_back(std::move(effect));
        WriteAll(list, out);
        // Reached only when WriteAll has not thrown, so a failed run leaves the stamp untouched
        // and a build will try again.
        if (!stamp.empty()) {
            std::FILE* file = std::fopen(stamp.c_str(), "wb");
            if (!file || std::fclose(file) != 0)
                throw std::runtime_error(stamp + ": cannot be written");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "SoundMaker: %s\n", error.what());
        return 1;
    }
    return 0;
}
