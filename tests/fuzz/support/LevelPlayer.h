#pragma once
// A level of the game tests' harness played by a script of arrow keys and checkpoints, for the
// fuzz targets that play what they read (tests/fuzz/LevelPlayFuzzer.cpp says how the script reads).

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace Fuzz {

inline constexpr std::string_view ScriptMarker = "\n@@script\n";
// Frames one input may run: ten seconds of play.
constexpr int MaxFrames = 1000;
constexpr uint8_t CheckpointByte = 0xFF;

// The arrow keys of one axis: none, the lower direction, the higher one.
constexpr const char* Keys[2][3] = {{nullptr, "LEFT_ARROW", "RIGHT_ARROW"}, {nullptr, "UP_ARROW", "DOWN_ARROW"}};

// One script byte: bits 0-1 the horizontal key, bits 2-3 the vertical one (3 counts as none),
// bits 4-7 the frames it holds for, less one.
inline uint8_t ScriptByte(int horizontal, int vertical, int frames)
{
    return static_cast<uint8_t>(horizontal | (vertical << 2) | ((frames - 1) << 4));
}

// The game's tuning for a small cave, as the play-through tests have it.
inline void Tune()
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
inline HeadlessDevice& Device()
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

} // namespace Fuzz
