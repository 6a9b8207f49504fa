// Plays an arbitrary level under the game's own in-game screen, steered by a script: the input is a
// ".vql" file, optionally followed by a line "@@script" and the script's bytes, as the level play
// target reads them (support/LevelPlayer.h). The level is the player's story level of a fresh
// profile, started by the screen with its HUD (counters, goal panel, target icons, banners, fades,
// coin flights) from the shell data the build makes; the scene libraries and tilesets are the game
// tests'. Frames go as the application runs them: the host's key events through the input system
// and the focus navigator, then the screen, which routes the keys to the level. The byte 0xFF takes
// the screen's checkpoint (written into the profile, which is saved) and restores the level from
// it, which must succeed and save the same snapshot; the byte 0xFE presses the menu and map keys.
// The screen is drawn after the script. A syntax or content error is the expected outcome for bad
// input (the fatal path throws here instead of ending the process); a crash, a hang, a leak,
// undefined behaviour, a damaged engine heap or a checkpoint that does not restore is a failure.
//
// Run with FUZZ_MAKE_SEEDS set to a folder, the target writes seeds there and ends: the caves of
// support/SeedLevels.h with the scripts that play them through under the screen, and one that
// presses the menu and map keys.

#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/GameStartup.h"
#include "src/Game/Level.h"
#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"

#include "Host/Os/Events.h"

#include "support/LevelPlayer.h"
#include "support/SeedLevels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Fuzz {

// The byte of the script that presses the menu and the map keys.
constexpr uint8_t OverlayKeysByte = 0xFE;

// The profiles' storage: saves succeed and keep nothing; there is never a profile to load.
class NoProfiles final : public Qel::ProfileSystem {
public:
    int32_t IsProfileValid() override { return Report(StatusNoProfile); }
    int32_t CheckFreeSpace() override { return Report(StatusOk); }
    bool DeleteProfile() override { return true; }
    int32_t Load(Qel::MemoryStream&) override { return Report(StatusNoProfile); }
    int32_t Save(Qel::MemoryStream&) override { return Report(StatusOk); }
};

Qel::Win32::InputSystem& HostInput()
{
    return static_cast<Qel::Win32::InputSystem&>(Qel::InputSystem::Instance());
}

// What the process keeps for every input: the device, the shell data mounted, the HUD's
// dictionary, a focus navigator and an active window.
void SetUpProcess()
{
    Device();
    Qel::BundleSystem::Instance().MountPlainBundle(FUZZ_SHELL_DIR);
    Qel::Application& app = Qel::Application::Instance();
    app.screenRectangle = Qel::Aabb2(0.0f, 0.0f, 1024.0f, 768.0f);
    app.localization = std::make_unique<Qel::Localization>();
    app.localization->Load("Dictionary.txt");
    app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
    SetLevelForced(false);
    Qel::VarManager::Instance().SetString("ForceLevel", "");
    Host::Os::DiscardEvents();
    HostInput().Update(true);
    HostInput().HandleMessage({.type = Host::Os::EventType::Activated});
    HostInput().Update(true);
}

// The in-game screen on a level of the game tests' harness, for one input.
class ScreenPlayer {
public:
    ScreenPlayer() { Tune(); }
    ~ScreenPlayer()
    {
        Qel::FocusNavigator& navigator = *Qel::Application::Instance().focusNavigator;
        navigator.SetRoot(&m_root);
        ReleaseKeys();
        m_root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        // The root goes with this input.
        navigator.SetRoot(nullptr);
        StopMusic(0.0f);
        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(nullptr);
        ClearLevelList();
    }
    ScreenPlayer(const ScreenPlayer&) = delete;
    ScreenPlayer& operator=(const ScreenPlayer&) = delete;

    // False when the level does not start. The screen is not made for a level that fails to
    // start (it cannot be unwound from its constructor): the level is tried in the harness first.
    bool Start(const std::string& levelText)
    {
        const std::string path = GameTest::TestLevel::LevelPath();
        GameTest::TestLevel::WriteFile(path, levelText);
        try {
            Level trial;
            trial.Start(path, HelperState());
        } catch (const FatalError&) {
            Qel::Actor::DeleteQueuedActors();
            return false;
        }
        Qel::Actor::DeleteQueuedActors();
        g_vars.FirstStoryLevel = path;
        BuildLevelList({path});
        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(&m_storage);
        data.AddProfile("Tester", true);
        try {
            m_screen = new GameScreen;
        } catch (const FatalError&) {
            std::fprintf(stderr, "the level started in the harness but not under the in-game screen\n");
            std::abort();
        }
        m_root.GetChildren().Add(m_screen);
        Qel::Application::Instance().focusNavigator->SetRoot(&m_root);
        SettleFrames();
        return m_screen->GetLevel() != nullptr;
    }

    void Hold(int axis, int direction)
    {
        const char* key = Keys[axis][direction % 3];
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            Key(m_held[axis], false);
        if (key)
            Key(key, true);
        m_held[axis] = key;
    }

    void Step() { Frame(10); }
    Level& TheLevel() { return *m_screen->GetLevel(); }

    // The screen's checkpoint, then the level restored from it, which saves the same snapshot.
    // Nothing when the screen takes none (the level has ended, a fade is awaited).
    void SaveAndRestore()
    {
        ReleaseKeys();
        m_screen->TakeCheckpoint();
        Qel::MemoryStream* snapshot = m_screen->GetProfile().GetSavedGame();
        if (!snapshot || !m_screen->GetLevel())
            return;
        const std::string saved = Bytes(*snapshot);
        if (!m_screen->LoadLevelSnapshot(*snapshot)) {
            std::fprintf(stderr, "the in-game screen's own checkpoint does not restore\n");
            std::abort();
        }
        Qel::MemoryStream again(0, Qel::MemoryStream::AutoResize);
        m_screen->SaveLevelSnapshot(again);
        if (Bytes(again) != saved) {
            std::fprintf(stderr, "the level restored from the in-game screen's checkpoint saves another snapshot\n");
            std::abort();
        }
        // The restored level takes the focus, with the keys held then, once it has settled.
        SettleFrames();
    }

    // Runs the script; false when the level ended the game with an error.
    bool Run(std::string_view script)
    {
        int frames = 0;
        try {
            for (char c : script) {
                const auto b = static_cast<uint8_t>(c);
                if (!m_screen->GetLevel())
                    break;
                if (b == CheckpointByte) {
                    SaveAndRestore();
                    continue;
                }
                if (b == OverlayKeysByte) {
                    for (const char* key : {"ESCAPE", "TAB"}) {
                        Key(key, true);
                        Frame(10);
                        Key(key, false);
                        Frame(10);
                    }
                    frames += 4;
                    continue;
                }
                Hold(0, b & 3);
                Hold(1, (b >> 2) & 3);
                for (int i = 0; i <= (b >> 4) && frames < MaxFrames; ++i, ++frames)
                    Frame(10);
                if (frames >= MaxFrames)
                    break;
            }
            Draw();
        } catch (const FatalError&) {
            return false;
        }
        return true;
    }

private:
    static void Key(const char* name, bool down)
    {
        static const std::map<std::string_view, int> codes = {{"LEFT_ARROW", 0x25}, {"UP_ARROW", 0x26},
                                                              {"RIGHT_ARROW", 0x27}, {"DOWN_ARROW", 0x28},
                                                              {"ESCAPE", 0x1B}, {"TAB", 0x09}};
        HostInput().HandleMessage(
            {.type = down ? Host::Os::EventType::KeyDown : Host::Os::EventType::KeyUp, .key = codes.at(name)});
    }

    void ReleaseKeys()
    {
        for (const char*& held : m_held) {
            if (held)
                Key(held, false);
            held = nullptr;
        }
        HostInput().Update(true);
        Qel::Application::Instance().focusNavigator->ProcessEvents();
    }

    // The first frames give a new level the focus, as the program's first do.
    void SettleFrames()
    {
        for (int i = 0; i < 3; ++i)
            Frame(0);
    }

    // One frame as the application runs it: input, routing, the navigator, the screens.
    void Frame(int32_t ms)
    {
        Qel::FocusNavigator& navigator = *Qel::Application::Instance().focusNavigator;
        HostInput().Update(true);
        // The pointer rests at the window's centre, where the level puts the system's pointer
        // back after each frame.
        Qel::VirtualInputDevice& pointer = Qel::InputSystem::Instance().GetVirtualDevice(0);
        pointer.SetAxisValue("X", GameTest::TestLevel::WindowCentre.x);
        pointer.SetAxisValue("Y", GameTest::TestLevel::WindowCentre.y);
        navigator.SetRoot(&m_root);
        navigator.ProcessEvents();
        navigator.Update(ms);
        m_root.Update(ms);
        Qel::Actor::DeleteQueuedActors();
    }

    // The screen drawn as the application draws it: the logical screen of 1024 x 768.
    void Draw()
    {
        Qel::DX8Renderer& renderer = Device().renderer;
        m_screen->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        m_screen->RenderStandalone();
        renderer.EndRenderFrame();
        m_screen->ReleaseResources();
    }

    // The harness's folder, tilesets, scene libraries and tuning; its level stays unused.
    GameTest::TestLevel m_harness;
    NoProfiles m_storage;
    Qel::Scene m_root;
    GameScreen* m_screen = nullptr;
    const char* m_held[2] = {nullptr, nullptr};
};

// The creatures' cave of the shared seeds with the menu and map keys pressed between two swims.
void MakeOverlayKeysSeed(const std::filesystem::path& folder)
{
    std::ifstream in(folder / "creatures", std::ios::binary);
    std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (seed.empty())
        std::exit(1);
    seed += std::string(1, char(OverlayKeysByte)) + std::string(1, char(ScriptByte(2, 0, 8)));
    WriteSeed(folder, "creatures-overlay-keys", seed);
}

int PlayInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(ScriptMarker);
    const std::string level(input.substr(0, marker));
    const std::string_view script =
        marker == std::string_view::npos ? std::string_view() : input.substr(marker + ScriptMarker.size());
    {
        ScreenPlayer player;
        if (!player.Start(level))
            SeedRefused("GameScreenFuzzer", "the level ended with an error");
        else if (!player.Run(script))
            SeedRefused("GameScreenFuzzer", "the level ended with an error while it played");
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Fuzz::SetUpProcess();
    if (const char* folder = Fuzz::SeedFolder()) {
        Fuzz::MakeSeeds<Fuzz::ScreenPlayer>(folder);
        Fuzz::MakeOverlayKeysSeed(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::PlayInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}
