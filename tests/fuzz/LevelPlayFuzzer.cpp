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

#include "FuzzSupport.h"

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

constexpr std::string_view ScriptMarker = "\n@@script\n";
// Frames one input may run: ten seconds of play.
constexpr int MaxFrames = 1000;
constexpr uint8_t CheckpointByte = 0xFF;

// The arrow keys of one axis: none, the lower direction, the higher one.
constexpr const char* Keys[2][3] = {{nullptr, "LEFT_ARROW", "RIGHT_ARROW"}, {nullptr, "UP_ARROW", "DOWN_ARROW"}};

// One script byte: bits 0-1 the horizontal key, bits 2-3 the vertical one (3 counts as none),
// bits 4-7 the frames it holds for, less one.
uint8_t ScriptByte(int horizontal, int vertical, int frames)
{
    return static_cast<uint8_t>(horizontal | (vertical << 2) | ((frames - 1) << 4));
}

// The game's tuning for a small cave, as the play-through tests have it.
void Tune()
{
    g_vars.CreatureActivateDistance = 6.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.BringFriendScore = 100;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
}

// The headless device and the system font (score popups are text), the process's while it
// runs: made once, as a device per input would cost more than most inputs.
HeadlessDevice& Device()
{
    static HeadlessDevice* device = [] {
        auto* made = new HeadlessDevice(32, 32);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        return made;
    }();
    return *device;
}

// A level in the harness, and the keys the script holds.
class Player {
public:
    Player() { Tune(); }

    // False when the level does not start (the fatal path threw).
    bool Start(const std::string& levelText)
    {
        GameTest::TestLevel::WriteFile(GameTest::TestLevel::LevelPath(), levelText);
        try {
            test.level = std::make_unique<Level>();
            test.level->Start(GameTest::TestLevel::LevelPath(), HelperState());
        } catch (const FatalError&) {
            test.level.reset();
            Qel::Actor::DeleteQueuedActors();
            return false;
        }
        return true;
    }

    void Hold(int axis, int direction)
    {
        const char* key = Keys[axis][direction % 3];
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, m_held[axis]));
        if (key)
            test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key));
        m_held[axis] = key;
    }

    // Saves a checkpoint and goes on in the level restored from it; the restored level saves the
    // same text.
    void SaveAndRestore()
    {
        Hold(0, 0);
        Hold(1, 0);
        const std::string saved = Save(*test.level);
        Qel::MemoryStream in(saved.data(), int32_t(saved.size()), 0);
        std::string error;
        std::unique_ptr<Level> restored;
        try {
            restored = ReadLevelCheckpoint(in, error);
        } catch (const FatalError&) {
            std::fprintf(stderr, "a checkpoint of the game's own does not read\n");
            std::abort();
        }
        if (!restored || Save(*restored) != saved) {
            std::fprintf(stderr, "a checkpoint of the game's own does not read back: %s\n", error.c_str());
            std::abort();
        }
        test.level = std::move(restored);
    }

    // Runs the script; false when the level ended the game with an error.
    bool Run(std::string_view script)
    {
        int frames = 0;
        try {
            for (char c : script) {
                const auto b = static_cast<uint8_t>(c);
                if (b == CheckpointByte) {
                    SaveAndRestore();
                    continue;
                }
                Hold(0, b & 3);
                Hold(1, (b >> 2) & 3);
                for (int i = 0; i <= (b >> 4) && frames < MaxFrames; ++i, ++frames)
                    test.Frame(10);
                if (frames >= MaxFrames)
                    break;
            }
            Draw();
        } catch (const FatalError&) {
            return false;
        }
        return true;
    }

    void Draw()
    {
        Level& level = *test.level;
        Qel::DX8Renderer& renderer = Device().renderer;
        level.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
        level.RenderStandalone();
        renderer.EndRenderFrame();
        level.ReleaseResources();
    }

    static std::string Save(Level& level)
    {
        Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, out);
        return Bytes(out);
    }

    GameTest::TestLevel test;

private:
    const char* m_held[2] = {nullptr, nullptr};
};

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
