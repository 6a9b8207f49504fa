// Plays an arbitrary level with the game's own classes, steered by a script: the input is a ".vql"
// file, optionally followed by a line "@@script" and the script's bytes. The level starts in the
// game tests' harness (the tests' scene libraries, a recording in-game screen; a headless device)
// and runs 10 ms frames; each script byte holds the arrow keys for a run of frames, so creatures
// wake, friends join the avatar's train and swim into their house, enemies bite, blockers push.
// The byte 0xFF saves a checkpoint there and goes on in the level restored from it, which must
// save the same text. The level is drawn after the script. A syntax or content error is the
// expected outcome for bad input (the fatal path throws here instead of ending the process); a
// crash, a hang, a leak, undefined behaviour or a checkpoint that does not read back is a failure.
//
// Run with FUZZ_MAKE_SEEDS set to a folder, the target writes seeds there and ends: small caves
// with stems, a friends' house and an exit, each with the script that plays it through (found by
// steering at each goal in turn, as a player would), so that a run starts from levels that reach
// the house and the exit.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "support/LevelPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

// The seeds ---------------------------------------------------------------------------------------

std::string Placed(const char* name, Qel::Vector2 at, const std::string& more = {})
{
    return Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n\t\tName \"%s\"\n", double(at.x), double(at.y), name) + more;
}

// A closed cave of width x height units round the objects.
std::string Cave(int width, int height, const std::vector<std::string>& objects)
{
    GameTest::TestLevel text;
    std::vector<std::string> corners(size_t(height + 2), "#" + std::string(size_t(width), '.') + "#");
    corners.front() = corners.back() = std::string(size_t(width + 2), '#');
    text.Corners(corners);
    text.PlaceAvatar({3, 3});
    for (size_t i = 0; i + 1 < objects.size(); i += 2)
        text.FileObject(objects[i], objects[i + 1]);
    return text.LevelText();
}

// Plays the level by steering at each goal in turn until it is met, and writes down the keys of
// every frame as a script.
class Recorder {
public:
    explicit Recorder(const std::string& levelText) : m_level(levelText)
    {
        if (!m_player.Start(levelText))
            std::abort();
    }

    Level& level() { return *m_player.test.level; }
    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(level().FindObject(name));
    }

    // Steers at what target gives until done holds; false when the frames run out.
    bool SwimUntil(const std::function<Qel::Vector2()>& target, const std::function<bool()>& done)
    {
        while (m_frames < MaxFrames) {
            if (done())
                return true;
            int keys[2] = {0, 0};
            if (target) {
                const Qel::Vector2 to = target() - m_player.test.Avatar().GetPosition();
                keys[0] = to.x > 0.2f ? 2 : to.x < -0.2f ? 1 : 0;
                keys[1] = to.y > 0.2f ? 2 : to.y < -0.2f ? 1 : 0;
            }
            const uint8_t byte = ScriptByte(keys[0], keys[1], 1);
            const uint8_t last = m_script.empty() ? CheckpointByte : static_cast<uint8_t>(m_script.back());
            if (last != CheckpointByte && (last & 0x0F) == byte && (last >> 4) < 15)
                m_script.back() = static_cast<char>(last + 0x10);
            else
                m_script.push_back(static_cast<char>(byte));
            m_player.Hold(0, keys[0]);
            m_player.Hold(1, keys[1]);
            m_player.test.Frame(10);
            ++m_frames;
        }
        return done();
    }

    void Checkpoint()
    {
        m_player.SaveAndRestore();
        m_script.push_back(static_cast<char>(CheckpointByte));
    }

    std::string Seed() const { return m_level + std::string(ScriptMarker) + m_script; }
    int Frames() const { return m_frames; }

private:
    std::string m_level;
    Player m_player;
    std::string m_script;
    int m_frames = 0;
};

void WriteSeed(const std::filesystem::path& folder, const char* name, const std::string& seed)
{
    std::ofstream out(folder / name, std::ios::binary);
    out << seed;
    if (!out.good())
        std::exit(1);
}

void MakeSeeds(const std::filesystem::path& folder)
{
    // Two stems home, then the exit; the second time with a checkpoint between the stems.
    for (bool checkpoint : {false, true}) {
        Recorder play(Cave(12, 8,
                           {"Stem", Placed("first", {6, 3}, "\t\tGoal \"Take it home\"\n"), "Stem",
                            Placed("second", {5, 7}), "FriendsHouse", Placed("house", {10, 6}, "\t\tOrder 1\n\t\tCount 2\n"),
                            "Exit", Placed("exit", {12, 3}, "\t\tOrder 2\n")}));
        bool played = true;
        for (const char* name : {"first", "second"}) {
            played = played && play.SwimUntil([&] { return play.Find<Stem>(name)->GetPosition(); },
                                              [&] { return play.Find<Stem>(name)->IsInTrain(); });
            if (checkpoint && played && std::string_view(name) == "first")
                play.Checkpoint();
        }
        auto* house = play.Find<FriendsHouse>("house");
        played = played && play.SwimUntil([&] { return house->GetPosition(); }, [&] { return house->GetFriendsSent() == 2; });
        played = played && play.SwimUntil(nullptr, [&] { return house->IsFilled(); });
        auto* exit = play.Find<Exit>("exit");
        played = played && play.SwimUntil([&] { return exit->GetPosition(); }, [&] { return play.level().IsFinished(); });
        if (!played) {
            std::fprintf(stderr, "the seed level was not played through (%d frames, %d friends sent, avatar at %g %g)\n",
                         play.Frames(), house->GetFriendsSent(), double(play.level().GetAvatar()->GetPosition().x),
                         double(play.level().GetAvatar()->GetPosition().y));
            std::exit(1);
        }
        WriteSeed(folder, checkpoint ? "stems-home-checkpoint" : "stems-home", play.Seed());
    }
    // Creatures of the base class, a blocker and a roam attractor to swim round, without a script.
    WriteSeed(folder, "creatures",
              Cave(10, 6, {"Creature", Placed("crab", {6, 4}), "Creature", Placed("fish", {3, 5}), "DefaultBoxBlocker",
                           Placed("gate", {8, 3}), "RoamAttractor", Placed("shell", {5, 5})}) +
                  std::string(ScriptMarker) + std::string(1, char(ScriptByte(2, 2, 16))) +
                  std::string(1, char(ScriptByte(2, 0, 16))) + std::string(1, char(ScriptByte(1, 1, 16))));
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Fuzz::Device();
    if (const char* folder = Fuzz::SeedFolder()) {
        Fuzz::MakeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

namespace Fuzz {
int PlayInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::PlayInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::PlayInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(Fuzz::ScriptMarker);
    const std::string level(input.substr(0, marker));
    const std::string_view script =
        marker == std::string_view::npos ? std::string_view() : input.substr(marker + Fuzz::ScriptMarker.size());
    {
        Fuzz::Player player;
        if (!player.Start(level))
            Fuzz::SeedRefused("LevelPlayFuzzer", "the level ended with an error");
        else if (!player.Run(script))
            Fuzz::SeedRefused("LevelPlayFuzzer", "the level ended with an error while it played");
        player.test.level.reset();
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
