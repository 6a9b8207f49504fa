#pragma once
// The demo data with its tuning and tilesets loaded, and the in-game screen started on one of its
// levels as the program runs it, with the HUD and the dictionary, drawn on a headless device.

#include "Support/DemoData.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameServices.h"
#include "src/Game/GameStartup.h"
#include "src/Game/LevelList.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/Platforms/Win32/Win32Mouse.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "Host/Os/Events.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameTest {

// The demo data with its tuning and tilesets, for a scope.
class DemoLevelData {
public:
    static constexpr const char* kLevel = "Data/Levels/Level01.vql";

    DemoLevelData()
    {
        EXPECT_TRUE(g_vars.Load(data.Path("Config.cfg")));
        LoadTilesets(true);
    }
    ~DemoLevelData() { UnloadTilesets(); }
    DemoLevelData(const DemoLevelData&) = delete;
    DemoLevelData& operator=(const DemoLevelData&) = delete;

    const DemoData data;
};

// A picture of 0xAARRGGBB pixels, as the headless device's frames hold them, in an RGBA PNG file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Read(const std::string& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
        width = int(image.width);
        height = int(image.height);
        pixels.assign(size_t(width) * size_t(height), 0);
        const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        png_image_free(&image);
        return read;
    }
    bool Write(const std::string& path) const
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_BGRA;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    }
    // The pixels where a channel differs from the other picture's (of the same size) by more than
    // the tolerance.
    int CountDiffering(const Picture& other, int tolerance) const
    {
        int differing = 0;
        for (size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(pixels[i] >> shift & 0xFF) - int(other.pixels[i] >> shift & 0xFF)) > tolerance) {
                    ++differing;
                    break;
                }
        return differing;
    }
};

// Compares the frame with the golden picture "golden/<name>.png" of the test data: each channel
// within the tolerance, all but the share of the pixels; a frame that differs more is written to
// the test's temporary folder. Missing, or with QEL_UPDATE_GOLDEN=1 in the environment, the
// picture is written instead (a new golden picture is looked at and committed).
inline void ExpectLikeGolden(const Picture& frame, const std::string& name, int tolerance, double share)
{
    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/" + name + ".png";
    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
        ASSERT_TRUE(frame.Write(golden)) << golden;
        std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
        return;
    }
    Picture expected;
    ASSERT_TRUE(expected.Read(golden)) << "cannot read the golden picture " << golden;
    ASSERT_EQ(expected.width, frame.width) << golden;
    ASSERT_EQ(expected.height, frame.height) << golden;
    const int differing = frame.CountDiffering(expected, tolerance);
    if (differing > int(share * double(frame.pixels.size()))) {
        const std::string actual = ::testing::TempDir() + name + ".actual.png";
        frame.Write(actual);
        ADD_FAILURE() << differing << " of " << frame.pixels.size() << " pixels differ from " << golden
                      << " by more than " << tolerance << "; the frame is in " << actual;
    }
}

// The profiles' storage, in memory: nothing is stored.
class NoProfiles : public Qel::ProfileSystem {
public:
    int32_t IsProfileValid() override { return Report(StatusNoProfile); }
    int32_t CheckFreeSpace() override { return Report(StatusOk); }
    bool DeleteProfile() override { return true; }
    int32_t Load(Qel::MemoryStream& /*out*/) override { return Report(StatusNoProfile); }
    int32_t Save(Qel::MemoryStream& /*in*/) override { return Report(StatusOk); }
};

// The in-game screen on a demo level (Level01 unless named, a path from the data's root) as the
// program runs it: a fresh player whose story starts at that level, the screen under a root scene,
// its HUD's texts from the data's dictionary, and frames in the application's order: the host's key
// events offered to the engine's input system, the focus navigator routing them over the root
// scene, then the screens. Everything process-wide is put back.
class DemoScreen {
public:
    explicit DemoScreen(const DemoLevelData& demo, const std::string& levelFile = DemoLevelData::kLevel)
    {
        Qel::Application& app = Qel::Application::Instance();
        m_navigator = std::move(app.focusNavigator);
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        app.focusNavigator->SetRoot(&m_root);
        m_screenRectangle = app.screenRectangle;
        app.screenRectangle = Qel::Aabb2(0.0f, 0.0f, 1024.0f, 768.0f);
        // The HUD's texts from the data's dictionary, loaded as the application loads it.
        m_localization = std::move(app.localization);
        app.localization = std::make_unique<Qel::Localization>();
        app.localization->Load(demo.data.Path("Dictionary.txt"));
        m_wasForced = IsLevelForced();
        SetLevelForced(false);
        m_forceLevel = Qel::VarManager::Instance().GetString("ForceLevel");
        Qel::VarManager::Instance().SetString("ForceLevel", "");
        m_previousHooks = GameScreenHooks::GetRunning();

        const std::string level = demo.data.Path(levelFile);
        g_vars.FirstStoryLevel = level;
        BuildLevelList({level});
        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(&m_storage);
        data.AddProfile("Tester", true);

        // The pointer rests at the window's centre, where the mouse made with the window starts:
        // a mouse made earlier in the process, before any window, rests at the corner, which the
        // level reads as the pointer held off to one side.
        Qel::Win32::Mouse& mouse = Mouse();
        m_savedCursor = {mouse.GetCursorX(), mouse.GetCursorY()};
        if (const Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists())
            mouse.SetCursorPosition(window->GetWidth() / 2, window->GetHeight() / 2);
        Host::Os::DiscardEvents();
        System().Update(true);
        System().HandleMessage({.type = Host::Os::EventType::Activated});
        System().Update(true);
        // The fonts come first, as the application makes them before any screen.
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        screen = new GameScreen;
        m_root.GetChildren().Add(screen);
        // The first frames give the level under the root the focus, as the program's first do.
        for (int i = 0; i < 3; ++i)
            Frame(0);
    }
    ~DemoScreen()
    {
        System().HandleMessage({.type = Host::Os::EventType::Deactivated});
        System().Update(true);
        m_root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        Mouse().SetCursorPosition(m_savedCursor.first, m_savedCursor.second);
        GameScreenHooks::SetRunning(m_previousHooks);
        StopMusic(0.0f);
        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(nullptr);
        ClearLevelList();
        Qel::FontSubsystem::Get().UnloadAll();
        Qel::FontSubsystem::Destroy();
        Qel::VarManager::Instance().SetString("ForceLevel", m_forceLevel);
        SetLevelForced(m_wasForced);
        Qel::Application& app = Qel::Application::Instance();
        app.screenRectangle = m_screenRectangle;
        app.focusNavigator = std::move(m_navigator);
        app.localization = std::move(m_localization);
    }
    DemoScreen(const DemoScreen&) = delete;
    DemoScreen& operator=(const DemoScreen&) = delete;

    Level& TheLevel() const { return *screen->GetLevel(); }

    // The in-game screen made anew on the same player, as the game's next start makes it: with a
    // saved game the player goes on from it, on random streams seeded anew as the start seeds them
    // (stream 0 as the harness seeds it, stream 1 from stream 0), whatever drew on them before.
    void Restart()
    {
        m_root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        Qel::SetRandomSeed(1, 0);
        Qel::SetRandomSeed(static_cast<uint32_t>(Qel::RandomInt(65535, 0)), 1);
        screen = new GameScreen;
        m_root.GetChildren().Add(screen);
        for (int i = 0; i < 3; ++i)
            Frame(0);
    }

    // A key of the level's table ("RIGHT_ARROW") pressed or let go on the host.
    static void Key(const char* name, bool down)
    {
        static const std::map<std::string, int> codes = {
            {"LEFT_ARROW", 0x25}, {"UP_ARROW", 0x26}, {"RIGHT_ARROW", 0x27}, {"DOWN_ARROW", 0x28}, {"SPACE", 0x20}};
        System().HandleMessage(
            {.type = down ? Host::Os::EventType::KeyDown : Host::Os::EventType::KeyUp, .key = codes.at(name)});
    }
    // One frame: input, routing, the navigator's update, the screens. The pointer rests at the
    // window's centre, where the level puts the system's pointer back after each frame.
    void Frame(int32_t ms)
    {
        Qel::FocusNavigator& navigator = *Qel::Application::Instance().focusNavigator;
        System().Update(true);
        navigator.SetRoot(&m_root);
        navigator.ProcessEvents();
        navigator.Update(ms);
        m_root.Update(ms);
        Qel::Actor::DeleteQueuedActors();
        // The textures decoded in the background are made, as the application's frame makes them.
        if (Qel::TextureManager* textures = Qel::TextureManager::InstanceIfExists())
            textures->Update(ms);
    }
    // The screen drawn on the device as the application draws it: the logical screen of
    // 1024 x 768 on the window.
    Picture Draw(GameTest::HeadlessDevice& device, int width, int height) const
    {
        Qel::DX8Renderer& renderer = device.renderer;
        screen->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        screen->RenderStandalone();
        renderer.EndRenderFrame();
        screen->ReleaseResources();
        Picture frame{width, height, device.host.frames.back()};
        for (uint32_t& pixel : frame.pixels)
            pixel |= 0xFF000000u;
        return frame;
    }

    GameScreen* screen = nullptr;

private:
    static Qel::Win32::InputSystem& System()
    {
        return static_cast<Qel::Win32::InputSystem&>(Qel::InputSystem::Instance());
    }
    static Qel::Win32::Mouse& Mouse()
    {
        return dynamic_cast<Qel::Win32::Mouse&>(System().GetDevice("MOUSE", 0));
    }

    NoProfiles m_storage;
    Qel::Scene m_root;
    std::unique_ptr<Qel::FocusNavigator> m_navigator;
    Qel::Aabb2 m_screenRectangle;
    std::unique_ptr<Qel::Localization> m_localization;
    bool m_wasForced = false;
    std::pair<int, int> m_savedCursor;
    std::string m_forceLevel;
    GameScreenHooks* m_previousHooks = nullptr;
};

} // namespace GameTest
