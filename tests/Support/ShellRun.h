#pragma once
// The game's menus run headless on the demo data as the program runs them: the demo's scenes,
// dictionary, fonts and skin, screens posted through the game's listener into a root scene of
// recording services, and the profiles kept in a storage that holds the last payload written, so
// a test reads the profile file after each step. The stage map, the cut scenes, the trophies and
// the credits come from a stand-in factory that writes every request down (a test that wants the
// game's own uninstalls it). Everything process-wide is put back.

#include "Support/DemoData.h"
#include "Support/RecordingServices.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/GameStartup.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameTest {

// The profile file in memory: a save replaces it, a load reads it back.
class StoredProfiles : public Qel::ProfileSystem {
public:
    int32_t IsProfileValid() override { return Report(stored ? StatusOk : StatusNoProfile); }
    std::string KeepDamagedProfile() override { return std::exchange(damagedKeptAs, std::string()); }
    int32_t CheckFreeSpace() override { return Report(StatusOk); }
    bool DeleteProfile() override
    {
        stored = false;
        payload.clear();
        return true;
    }
    int32_t Load(Qel::MemoryStream& out) override
    {
        if (!stored)
            return Report(StatusNoProfile);
        out.Write(payload.data(), static_cast<int32_t>(payload.size()));
        out.Seek(0, 0);
        return Report(StatusOk);
    }
    int32_t Save(Qel::MemoryStream& in) override
    {
        ++saves;
        if (failSaves)
            return Report(StatusWriteFailed);
        payload.assign(reinterpret_cast<const char*>(in.GetData()), static_cast<size_t>(in.GetSize()));
        stored = true;
        return Report(StatusOk);
    }

    bool stored = false;
    std::string payload;
    int saves = 0;
    // Every save fails (a read-only profile folder, a full disk); the stored file stays as it was.
    bool failSaves = false;
    // Where a stored file that does not read is kept aside; empty: it cannot be moved.
    std::string damagedKeptAs;
};

// Stands in for the stage map, the cut scenes, the trophies and the credits: each request is
// written down ("Map", "Comix OpeningCutScene.scene 6 1", "Achievements", "FinalCredits",
// "Credits") and
// answered with an empty scene of that name.
class RecordingScreenFactory : public ScreenFactory::StandIn {
public:
    RecordingScreenFactory() { ScreenFactory::InstallStandIn(this); }
    ~RecordingScreenFactory() override { ScreenFactory::InstallStandIn(nullptr); }
    RecordingScreenFactory(const RecordingScreenFactory&) = delete;
    RecordingScreenFactory& operator=(const RecordingScreenFactory&) = delete;

    Qel::Scene* CreateMapScreen(bool /*standalone*/) override { return Made("Map"); }
    Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t nextMode) override
    {
        return Made("Comix " + sceneFile + " " + std::to_string(slides) + " " + std::to_string(nextMode));
    }
    Qel::Scene* CreateAchievementsScreen() override { return Made("Achievements"); }
    Qel::Scene* CreateFinalCreditsScreen() override { return Made("FinalCredits"); }
    Qel::Scene* CreateCreditsScreen() override { return Made("Credits"); }

    std::vector<std::string> requests;
    // Answer every request with null, as a game without these screens does.
    bool answerNull = false;

private:
    Qel::Scene* Made(const std::string& request)
    {
        requests.push_back(request);
        return answerNull ? nullptr : NamedScene(request);
    }
};

// Without the device nothing loads fonts; a suite that types names or draws takes the device and
// is named "...GlTest".
class ShellRun {
public:
    enum Device { NoDevice, WithDevice };

    explicit ShellRun(Device device = NoDevice, int width = HeadlessDevice::Side, int height = HeadlessDevice::Side)
    {
        if (device == WithDevice)
            m_device = std::make_unique<HeadlessDevice>(width, height);
        Qel::Application& app = Qel::Application::Instance();
        m_screenRectangle = app.screenRectangle;
        app.screenRectangle = Qel::Aabb2(0.0f, 0.0f, 1024.0f, 768.0f);
        m_localization = std::move(app.localization);
        app.localization = std::make_unique<Qel::Localization>();
        app.localization->Load(data.Path("Dictionary.txt"));
        m_skin = std::move(app.skinScene);
        app.skinScene.reset(static_cast<Qel::Scene*>(Qel::LoadActor("Skin", "Default.skin")));
        m_cursors = std::move(app.cursorManager);
        app.cursorManager = std::make_unique<Qel::CursorManager>();
        m_quit = app.quit;
        m_wasForced = IsLevelForced();
        SetLevelForced(false);
        m_cheatKeys = AreCheatKeysEnabled();
        SetCheatKeysEnabled(false);
        m_forceLevel = Qel::VarManager::Instance().GetString("ForceLevel");
        Qel::VarManager::Instance().SetString("ForceLevel", "");
        GameData& game = GetGameData();
        game.Clear();
        game.SetStorage(&storage);
        if (m_device) {
            Qel::FontSubsystem().Create();
            Qel::FontSubsystem::Get().LoadSystemFont();
        }
    }
    ~ShellRun()
    {
        // Screens still waiting in the listener's queue join the root, which then deletes them all.
        GetAppListener().OnUpdate(0);
        Root().GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        StopMusic(0.0f);
        // The music Play faded out holds a channel until its fade has run; it ends here.
        Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
        sound.Update(2.0f);
        sound.Update(0.0f);
        GameData& game = GetGameData();
        game.Clear();
        game.SetStorage(nullptr);
        if (m_device) {
            Qel::FontSubsystem::Get().UnloadAll();
            Qel::FontSubsystem::Destroy();
        }
        Qel::VarManager::Instance().SetString("ForceLevel", m_forceLevel);
        SetCheatKeysEnabled(m_cheatKeys);
        SetLevelForced(m_wasForced);
        Qel::Application& app = Qel::Application::Instance();
        app.quit = m_quit;
        app.skinScene = std::move(m_skin);
        app.cursorManager = std::move(m_cursors);
        app.screenRectangle = m_screenRectangle;
        app.localization = std::move(m_localization);
    }
    ShellRun(const ShellRun&) = delete;
    ShellRun& operator=(const ShellRun&) = delete;

    Qel::Scene& Root() { return *services.rootScene; }
    HeadlessDevice& Device() const { return *m_device; }

    // A screen or dialog the root holds by class, front first; null when none is there.
    template <class T>
    T* Find()
    {
        for (uint32_t i = 0; i < Root().GetChildren().GetCount(); ++i)
            if (auto* found = dynamic_cast<T*>(Root().GetChildren().Get(i)))
                return found;
        return nullptr;
    }
    template <class T>
    int Count()
    {
        int count = 0;
        for (uint32_t i = 0; i < Root().GetChildren().GetCount(); ++i)
            count += dynamic_cast<T*>(Root().GetChildren().Get(i)) ? 1 : 0;
        return count;
    }
    std::vector<std::string> ScreenNames() { return ChildNames(Root()); }

    // One frame as the application runs it: the root advances, the deletions it queued happen,
    // then the listener puts the posted screens in front.
    void Frame(int32_t ms)
    {
        Root().Advance(ms);
        Qel::Actor::DeleteQueuedActors();
        GetAppListener().OnUpdate(ms);
    }
    void Frames(int count, int32_t ms = 40)
    {
        for (int i = 0; i < count; ++i)
            Frame(ms);
    }
    // Frames until the condition holds; false when it did not within ten seconds.
    template <class Condition>
    bool RunUntil(Condition condition, int32_t ms = 40)
    {
        for (int i = 0; i < 10000 / ms; ++i) {
            if (condition())
                return true;
            Frame(ms);
        }
        return condition();
    }
    // Presses the named button below the actor as its click reports it.
    static void Click(Qel::Actor& screen, const std::string& button)
    {
        auto* found = Qel::DynamicCast<Qel::Button>(screen.GetChild(button, true));
        ASSERT_NE(found, nullptr) << button;
        found->NotifyClicked();
    }
    // The profile file written last, read back.
    std::vector<std::string> StoredNames() const
    {
        std::vector<std::string> names;
        if (!storage.stored)
            return names;
        GameData copy;
        Qel::MemoryStream stream(storage.payload.data(), static_cast<int32_t>(storage.payload.size()), 0);
        GameSettings settings;
        std::string error;
        EXPECT_TRUE(copy.ReadPayload(stream, "profiles", settings, error)) << error;
        for (int i = 0; i < copy.GetProfileCount(); ++i)
            names.push_back(copy.GetProfile(i).name);
        storedCurrent = copy.GetCurrentIndex();
        return names;
    }
    // The current index of the file StoredNames read last.
    mutable int storedCurrent = -1;

    const DemoData data;
    RecordingServices services;
    StoredProfiles storage;
    RecordingScreenFactory factory;

private:
    std::unique_ptr<HeadlessDevice> m_device;
    Qel::Aabb2 m_screenRectangle;
    std::unique_ptr<Qel::Localization> m_localization;
    std::unique_ptr<Qel::Scene> m_skin;
    std::unique_ptr<Qel::CursorManager> m_cursors;
    bool m_quit = false;
    bool m_wasForced = false;
    bool m_cheatKeys = false;
    std::string m_forceLevel;
};

} // namespace GameTest
