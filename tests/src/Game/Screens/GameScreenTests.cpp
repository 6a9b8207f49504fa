// The in-game screen running a small level headless: starting and resuming, the music modes,
// checkpoints taken, restored and (when damaged) discarded, the HUD the level and its objects
// drive, the coin flights and the achievements they award.
//
// The screen reads "Shell\GameScreen.scene" from tests/data/screens: every HUD node the screen
// binds, each marker a section of five frames that ends with a stop marker ("<name> end"), so a
// node's frame says which marker it played last.

#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NoticeDialog.h"

#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"
#include "Support/TestLevel.h"

#include "src/Common/TileTestSupport.h"
#include "src/Common/GameUtils.h"
#include "src/Game/Achievements.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameData.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameStartup.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/Level.h"
#include "src/Game/LevelList.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Helpers/Scout.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/ScreenFactory.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/ComixScreen.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/IngameMapScreen.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/OptionsDialog.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "Host/Os/Events.h"

#include "Support/ActorMarkers.h"
#include "Support/ClassCompanions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using GameTest::TestLevel;

namespace {

using GameTest::Section;

// The profiles' storage, in memory; counts the saves.
class MemoryProfiles : public Qel::ProfileSystem {
public:
    int32_t IsProfileValid() override { return Report(damagedKeptAs.empty() ? StatusNoProfile : StatusCorrupt); }
    std::string KeepDamagedProfile() override { return std::exchange(damagedKeptAs, std::string()); }
    int32_t CheckFreeSpace() override { return Report(StatusOk); }
    bool DeleteProfile() override { return true; }
    int32_t Load(Qel::MemoryStream& /*out*/) override { return Report(StatusNoProfile); }
    int32_t Save(Qel::MemoryStream& in) override
    {
        ++saves;
        if (!failSaves)
            saved.assign(reinterpret_cast<const char*>(in.GetData()), size_t(in.GetSize()));
        return Report(failSaves ? StatusWriteFailed : StatusOk);
    }

    int saves = 0;
    // What the last save that worked wrote.
    std::string saved;
    // Every save fails (a read-only profile folder, a full disk).
    bool failSaves = false;
    // A stored profile that does not read, and where it goes when it is kept aside.
    std::string damagedKeptAs;
};

// The HUD's pictures: one colour each, written once into the harness's folder.
constexpr uint32_t kCoinsColour = 0xFFE0C020u;
constexpr uint32_t kArrowColour = 0xFF20E0E0u;
constexpr uint32_t kHouseColour = 0xFFE02080u;
constexpr uint32_t kExitColour = 0xFF8020E0u;

void WriteHudFixtures()
{
    static const bool written = [] {
        for (const auto& [name, colour] : {std::pair{"Coins", kCoinsColour}, std::pair{"Arrow", kArrowColour},
                                           std::pair{"House", kHouseColour}, std::pair{"Exit", kExitColour}}) {
            const Qel::Testing::Bytes png = GameTest::Png(4, 4, std::vector<uint32_t>(16, colour));
            TestLevel::WriteFile(std::string("Shell/Pictures/") + name + ".png", std::string(png.begin(), png.end()));
        }
        Qel::BundleSystem::Instance().MountPlainBundle(QEL_TEST_DATA_DIR "/screens");
        return true;
    }();
    (void)written;
}

// A friends' house and an exit as the real ones show themselves on the HUD: through the running
// screen's hooks, the house with its door and the friends it still needs.
class HudHouse : public Qel::RTTIClass<HudHouse, GameTest::TestHouse> {
public:
    static constexpr std::string_view ClassName = "ScreenTest::HudHouse";
    int friendsNeeded = 2;
    void ShowHudIcon(float x, float y, float alpha) override
    {
        GameScreenHooks::GetRunning()->ShowHouseIcon({x, y}, alpha, !doorClosed, friendsNeeded);
    }
};

class HudExit : public Qel::RTTIClass<HudExit, GameTest::TestProgressElement> {
public:
    static constexpr std::string_view ClassName = "ScreenTest::HudExit";
    void ShowHudIcon(float x, float y, float alpha) override
    {
        GameScreenHooks::GetRunning()->ShowExitIcon({x, y}, alpha);
    }
};

// The avatar with the companions a level start hands it: the defenders it was given, in order,
// and the helpers it has.
class CompanionAvatar : public SerializableClass<CompanionAvatar, Avatar> {
public:
    static constexpr std::string_view ClassName = "ScreenTest::CompanionAvatar";
    std::vector<int> defenders;
    std::vector<GameObject*> helpers;
    void Fields(StateIo&) {}
    int GetDefendersCount() const override { return defenders.empty() ? 0 : defenders.back(); }
    void SetDefendersCount(int count) override { defenders.push_back(count); }
    void AddHelper(GameObject* helper) override { helpers.push_back(helper); }
    void RemoveHelper(GameObject* helper) override { std::erase(helpers, helper); }
};

std::string TextOf(const Qel::Actor& root, const std::string& path)
{
    const Qel::Actor* node = &root;
    size_t start = 0;
    while (start < path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node->GetChild(name, true);
        start = slash == std::string::npos ? path.size() : slash + 1;
    }
    return Qel::DynamicCast<const Qel::Text>(node)->GetText();
}

// A small level in the level list, a player with that level next, and the root scene the screen
// runs under, frame by frame as the application runs it. Everything process-wide is put back.
class GameScreenTest : public ::testing::Test {
protected:
    explicit GameScreenTest(decltype(TestLevel::NoDevice) device = TestLevel::NoDevice) : test(device)
    {
        WriteHudFixtures();
        // A floor at y = 5 and a wall at x = 9.
        test.Corners({"........", "........", "........", "........", "#########", "........#", "........#",
                      "........#"});
        test.PlaceAvatar({3.0f, 3.0f});
        TestLevel::WriteFile(TestLevel::LevelPath(), test.LevelText());
        TestLevel::WriteFile("Levels/Test2.vql", test.LevelText());
        g_vars.FirstStoryLevel = TestLevel::LevelPath();
        BuildLevelList({TestLevel::LevelPath(), "Levels/Test2.vql"});

        m_wasForced = IsLevelForced();
        SetLevelForced(false);
        m_forceLevel = Qel::VarManager::Instance().GetString("ForceLevel");
        Qel::VarManager::Instance().SetString("ForceLevel", "");
        m_statistics = Qel::Application::Instance().statisticsVisible;
        m_cheats = AreCheatKeysEnabled();
        m_screenRectangle = Qel::Application::Instance().screenRectangle;
        Qel::Application::Instance().screenRectangle = Qel::Aabb2(0.0f, 0.0f, 1024.0f, 768.0f);

        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(&storage);
        profile = data.AddProfile("Tester", true);
        m_previousHooks = GameScreenHooks::GetRunning();
    }
    ~GameScreenTest() override
    {
        {
            // The dialogs the screen posted and the game's listener has not put anywhere yet go
            // under a root of their own, where the screen's end deletes them; nothing of this test
            // waits in the listener for the next one.
            GameTest::RecordingServices drain;
            GetAppListener().OnUpdate(0);
            root.GetChildren().Clear();
            Qel::Actor::DeleteQueuedActors();
        }
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        GameScreenHooks::SetRunning(m_previousHooks);
        StopMusic(0.0f);
        GameData& data = GetGameData();
        data.Clear();
        data.SetStorage(nullptr);
        ClearLevelList();
        Qel::Application::Instance().screenRectangle = m_screenRectangle;
        SetCheatKeysEnabled(m_cheats);
        Qel::Application::Instance().statisticsVisible = m_statistics;
        Qel::VarManager::Instance().SetString("ForceLevel", m_forceLevel);
        SetLevelForced(m_wasForced);
    }

    GameScreen& Open()
    {
        screen = new GameScreen;
        root.GetChildren().Add(screen);
        return *screen;
    }
    void Frame(int32_t ms = 10)
    {
        root.Update(ms);
        Qel::Actor::DeleteQueuedActors();
    }
    // Opens the screen and plays a frame, then takes a checkpoint if asked; false when the one
    // asked for was not saved.
    bool OpenAndPlay(bool checkpoint)
    {
        Open();
        Frame();
        if (!checkpoint)
            return true;
        screen->TakeCheckpoint();
        Frame();
        return !Snapshot().empty();
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    Level& TheLevel() const
    {
        EXPECT_NE(screen->GetLevel(), nullptr);
        return *screen->GetLevel();
    }
    Qel::Actor& Node(const char* name) const { return *screen->GetChild(name, true); }
    Qel::Vector2 AvatarPosition() const { return TheLevel().GetAvatar()->GetPosition(); }
    void MoveAvatar(const Qel::Vector2& to) const { TheLevel().GetAvatar()->SetPosition(to); }
    std::string Snapshot() const
    {
        Qel::MemoryStream* saved = profile->GetSavedGame();
        return saved ? std::string(reinterpret_cast<const char*>(saved->GetData()), size_t(saved->GetSize()))
                     : std::string();
    }
    void SetSnapshot(const std::string& bytes)
    {
        auto stream = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
        stream->Write(bytes.data(), int32_t(bytes.size()));
        profile->SetSavedGame(std::move(stream));
    }
    // Presses "BtnPlay" in the helper dialog the screen opened before its level and runs until the
    // level has started.
    void PlayFromHelperDialog()
    {
        auto* dialog = dynamic_cast<ChooseHelperDialog*>(screen->GetHelperDialog());
        ASSERT_NE(dialog, nullptr);
        Frame();
        dialog->OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog->GetChild("BtnPlay", true)));
        for (int i = 0; i < 40 && dialog->IsPlaying(); ++i)
            dialog->Update(40);
        Frame();
        ASSERT_NE(screen->GetLevel(), nullptr);
    }
    // Runs until the awaited fade has finished and the flow acted on it (a second at most).
    void RunThroughFade()
    {
        Frame();
        EXPECT_NE(screen->GetCurrentFade(), nullptr);
        for (int i = 0; i < 100 && screen->GetCurrentFade(); ++i)
            Frame();
        EXPECT_EQ(screen->GetCurrentFade(), nullptr);
    }

    TestLevel test;
    MemoryProfiles storage;
    Profile* profile = nullptr;
    Qel::Scene root;
    GameScreen* screen = nullptr;

private:
    bool m_wasForced = false;
    std::string m_forceLevel;
    bool m_statistics = false;
    bool m_cheats = false;
    Qel::Aabb2 m_screenRectangle;
    GameScreenHooks* m_previousHooks = nullptr;
};

} // namespace

QEL_REGISTER_CLASS(HudHouse);
QEL_REGISTER_CLASS(HudExit);
QEL_REGISTER_CLASS(CompanionAvatar);

TEST_F(GameScreenTest, StartsTheProfilesLevelAndAppliesEachMusicModeOnce)
{
    Open();
    EXPECT_EQ(GameScreen::Instance(), screen);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0));
    EXPECT_EQ(TheLevel().GetParent(), screen) << "the level is the screen's child";
    EXPECT_EQ(screen->GetChildren().Get(screen->GetChildren().GetCount() - 1), screen->GetLevel())
        << "last, so the HUD draws over it";
    EXPECT_EQ(TextOf(*screen, "LevelName"), GetLevelName(0));
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein");
    EXPECT_FALSE(screen->IsRestoredFromSnapshot());
    EXPECT_EQ(screen->GetAppliedMusicMode(), 0) << "applied at the first update";

    Frame();
    EXPECT_EQ(GetCurrentMusic(), "Data\\Music\\VQ ingame1.ogg");

    struct Case {
        int mode;
        const char* music;
    };
    const Case cases[] = {
        {Level::BossMusic, "Data\\Music\\VQ Boss fight new.ogg"},
        {Level::HelperJingle, "Data\\Music\\HelperJingle.ogg"},
        {Level::MusicStopped, ""},
        {Level::InGameMusic, "Data\\Music\\VQ ingame1.ogg"},
    };
    for (const Case& c : cases) {
        TheLevel().SetMusicMode(c.mode);
        Frame();
        EXPECT_EQ(screen->GetAppliedMusicMode(), c.mode);
        EXPECT_EQ(GetCurrentMusic(), c.music) << c.mode;
    }
    // The same mode again is not applied again: music stopped by hand stays stopped.
    StopMusic(0.0f);
    TheLevel().SetMusicMode(Level::InGameMusic);
    Frame();
    EXPECT_EQ(GetCurrentMusic(), "");

    // The second level of the list is the story's second: the track of its stage position.
    screen->JumpLevel(1);
    Frame();
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(1));
    EXPECT_EQ(GetCurrentMusic(), "Data\\Music\\VQ ingame2.ogg");
    EXPECT_EQ(Section(Node("FadeGeneric")), "Normal");
}

TEST_F(GameScreenTest, AForcedLevelIsPlayedOnce)
{
    Qel::VarManager::Instance().SetString("ForceLevel", "Levels/Test2.vql");
    Open();
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(1));
    EXPECT_EQ(Qel::VarManager::Instance().GetString("ForceLevel"), "");
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein") << "the scene's first section, not played";
    EXPECT_EQ(Node("FadeGeneric").GetFrame(), 0);
}

TEST_F(GameScreenTest, ACheckpointRequestSavesAndADeathGoesBackToIt)
{
    Open();
    Frame();
    const int savesBefore = storage.saves;
    MoveAvatar({4.0f, 2.0f});
    // As a trigger that saves does it: through the level to the running screen.
    TheLevel().RequestCheckpoint();
    EXPECT_TRUE(screen->IsCheckpointRequested());
    EXPECT_TRUE(Snapshot().empty()) << "taken at the next update";
    Frame();
    EXPECT_FALSE(screen->IsCheckpointRequested());
    EXPECT_TRUE(Snapshot().starts_with("Level version: 0\n")) << Snapshot().substr(0, 40);
    // The file is written while that frame goes on; the next frame tells of it.
    Frame();
    EXPECT_EQ(storage.saves, savesBefore + 1) << "the snapshot is saved with the profile";
    EXPECT_EQ(Section(Node("Saved")), "Saved");
    EXPECT_TRUE(screen->IsRestoredFromSnapshot());
    const Qel::Vector2 saved = AvatarPosition();

    // The avatar swims on and dies: the level fades out and comes back at the checkpoint.
    MoveAvatar({6.0f, 2.0f});
    const std::string snapshot = Snapshot();
    TheLevel().Fail();
    Frame();
    EXPECT_EQ(screen->GetCurrentFade(), &Node("FadeGeneric"));
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadeout");
    // A request while the level has ended, or while the fade runs, leaves the snapshot alone.
    screen->RequestCheckpoint();
    Frame();
    EXPECT_EQ(Snapshot(), snapshot);
    screen->TakeCheckpoint();
    EXPECT_EQ(Snapshot(), snapshot);

    Level* ended = screen->GetLevel();
    RunThroughFade();
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_NE(screen->GetLevel(), ended);
    EXPECT_FALSE(TheLevel().IsFinished());
    EXPECT_EQ(AvatarPosition(), saved);
    EXPECT_TRUE(screen->IsRestoredFromSnapshot());
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein");
    EXPECT_EQ(Section(Node("Saved")), "Hidden");
}

TEST_F(GameScreenTest, TheSavedNoticeComesOnlyAfterASaveThatWorked)
{
    Open();
    Frame();
    GameTest::LogRecorder log;
    storage.failSaves = true;
    TheLevel().RequestCheckpoint();
    Frame();
    Frame();
    EXPECT_EQ(storage.saves, 1);
    EXPECT_EQ(Section(Node("Saved")), "Hidden") << "nothing was saved";
    EXPECT_TRUE(screen->IsGoalShown());
    EXPECT_EQ(TextOf(*screen, "Goal/Text"), "$HUD_SAVE_FAILED");
    EXPECT_EQ(Section(Node("Type")), "Warning");
    EXPECT_NE(log.Text().find("could not be saved"), std::string::npos) << log.Text();
    EXPECT_FALSE(Snapshot().empty()) << "a death still goes back to it while the game runs";

    // The folder is writable again: the next checkpoint saves and says so.
    storage.failSaves = false;
    TheLevel().RequestCheckpoint();
    Frame();
    Frame();
    EXPECT_EQ(storage.saves, 2);
    EXPECT_EQ(Section(Node("Saved")), "Saved");
}

// A storage whose saves wait until the test lets them go, or two seconds have passed.
class GatedProfiles : public MemoryProfiles {
public:
    int32_t Save(Qel::MemoryStream& in) override
    {
        {
            std::unique_lock lock(m_mutex);
            releasedInTime = m_letGo.wait_for(lock, std::chrono::seconds(2), [&] { return m_open; });
        }
        return MemoryProfiles::Save(in);
    }
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_letGo.notify_all();
    }

    bool releasedInTime = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_letGo;
    bool m_open = false;
};

// The profile file of a checkpoint is written while the frame goes on: the frame that takes the
// checkpoint does not wait for the disk, and the next one tells that it was saved.
TEST_F(GameScreenTest, ACheckpointsFrameDoesNotWaitForTheProfileFile)
{
    Open();
    Frame();
    GatedProfiles gated;
    GetGameData().SetStorage(&gated);
    TheLevel().RequestCheckpoint();
    Frame();
    EXPECT_FALSE(Snapshot().empty());
    EXPECT_EQ(Section(Node("Saved")), "Hidden") << "told before the file was written";
    gated.LetGo();
    Frame();
    EXPECT_TRUE(gated.releasedInTime) << "the checkpoint's frame waited for the file";
    EXPECT_EQ(gated.saves, 1);
    EXPECT_NE(gated.saved.find("Level version: 0"), std::string::npos) << "the snapshot is in the file";
    EXPECT_EQ(Section(Node("Saved")), "Saved");
    GetGameData().SetStorage(&storage);
}

// A change saved as it comes (an achievement) with a failing storage is tried once and told on
// the goal panel; it then waits for the player's next checkpoint rather than being tried again at
// every frame, and that checkpoint writes it.
TEST_F(GameScreenTest, AFailedSaveDuringPlayIsToldOnceAndTriedAgainAtTheNextCheckpoint)
{
    Open();
    Frame();
    storage.failSaves = true;
    GameTest::LogRecorder log;
    GameScreenHooks::GetRunning()->AddCoins(500, true);
    ASSERT_EQ(screen->GetPendingAchievements(), std::vector<int32_t>{AchievementOohShiny});
    Frame();
    EXPECT_EQ(storage.saves, 1);
    EXPECT_TRUE(screen->IsGoalShown());
    EXPECT_EQ(TextOf(*screen, "Goal/Text"), "$NOTICE_NOT_SAVED");
    EXPECT_EQ(Section(Node("Type")), "Warning");
    EXPECT_TRUE(GetGameData().IsDirty()) << "the change still waits to be written";

    Run(100);
    EXPECT_EQ(storage.saves, 1) << "a failing storage is not tried at every frame";
    EXPECT_EQ(log.Text().find("could not be saved"), log.Text().rfind("could not be saved")) << "logged once";

    storage.failSaves = false;
    TheLevel().RequestCheckpoint();
    Frame();
    Frame();
    EXPECT_EQ(storage.saves, 2);
    EXPECT_FALSE(GetGameData().IsDirty());
    EXPECT_EQ(Section(Node("Saved")), "Saved");
}

TEST_F(GameScreenTest, AProfileFileKeptAsideAtStartIsToldOnceOnTheFirstScreen)
{
    storage.damagedKeptAs = "/home/p/.local/share/Vantorel/Pelamira/Profile_1.00.dat.damaged";
    GameSettings settings;
    ASSERT_FALSE(GetGameData().Load(settings));
    Open();
    EXPECT_TRUE(screen->IsGoalShown());
    EXPECT_EQ(TextOf(*screen, "Goal/Text"), "$HUD_PROFILE_DAMAGED Profile_1.00.dat.damaged");
    EXPECT_EQ(Section(Node("Type")), "Warning");

    root.GetChildren().Clear();
    Qel::Actor::DeleteQueuedActors();
    Open();
    EXPECT_FALSE(screen->IsGoalShown()) << "told once";
}

TEST_F(GameScreenTest, WithoutACheckpointADeathStartsTheLevelAfresh)
{
    Open();
    Frame();
    const Qel::Vector2 start = AvatarPosition();
    MoveAvatar({6.0f, 2.0f});
    TheLevel().Fail();
    RunThroughFade();
    EXPECT_EQ(AvatarPosition(), start);
    EXPECT_FALSE(screen->IsRestoredFromSnapshot());
    EXPECT_TRUE(Snapshot().empty());
}

// While the screen fades out after a death, the library scenes the level was built with are copied
// ahead, and the frame that builds it again takes them (what it leaves is dropped), back to the
// checkpoint or afresh; a screen closed during the fade drops them too. So it reads the level's
// layers, which the restart takes.
TEST_F(GameScreenTest, TheFadeAfterADeathCopiesTheLevelsScenesAheadForTheRestart)
{
    struct Case {
        const char* what;
        bool checkpoint;
        bool closeDuringTheFade;
    };
    for (const Case& c : {Case{"back to the checkpoint", true, false}, Case{"afresh", false, false},
                          Case{"the screen closed during the fade", true, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenAndPlay(c.checkpoint)) << "the checkpoint saved";
        ASSERT_EQ(CountPreparedSceneCopies(), 0u) << "none while the level plays";
        ASSERT_FALSE(screen->IsLevelFileReadAhead());
        Level* old = screen->GetLevel();
        old->Fail();
        size_t most = 0;
        int readAheadFrames = 0;
        for (int frames = 0; screen->GetLevel() == old && frames < 200; ++frames) {
            Frame();
            if (screen->GetLevel() == old) {
                most = std::max(most, CountPreparedSceneCopies());
                readAheadFrames += screen->IsLevelFileReadAhead() ? 1 : 0;
            }
            if (c.closeDuringTheFade && most > 0)
                break;
        }
        EXPECT_GT(most, 0u) << "copies made during the fade";
        EXPECT_GT(readAheadFrames, 0) << "the level's layers read during the fade";
        if (!c.closeDuringTheFade) {
            EXPECT_NE(screen->GetLevel(), old) << "restarted";
            EXPECT_EQ(screen->IsRestoredFromSnapshot(), c.checkpoint);
            EXPECT_EQ(CountPreparedSceneCopies(), 0u) << "taken or dropped by the restart";
            EXPECT_FALSE(screen->IsLevelFileReadAhead()) << "taken by the restart";
            EXPECT_EQ(screen->GetLevel()->GetLayers().size(), old->GetLayers().size());
        }
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        EXPECT_EQ(CountPreparedSceneCopies(), 0u);
        profile->DeleteSavedGame();
    }
}

// Counts its updates and tells when it is deleted: put into a level, it tells what becomes of it.
class LevelLifeProbe : public Qel::Actor {
public:
    LevelLifeProbe(int& updates, bool& deleted) : m_updates(updates), m_deleted(deleted) {}
    ~LevelLifeProbe() override { m_deleted = true; }
    void Update(int32_t timeMs) override
    {
        ++m_updates;
        Qel::Actor::Update(timeMs);
    }

private:
    int& m_updates;
    bool& m_deleted;
};

// A death replaces the level in one frame, and the old level has its last update in that frame as
// before; its deletion waits for the next frame, out of the screen's children, so that the frame of
// the restart does not pay for it as well. A screen closed in between deletes it too.
TEST_F(GameScreenTest, ALevelReplacedAtADeathGoesInTheNextFrame)
{
    struct Case {
        const char* what;
        bool checkpoint;
        bool closeTheScreen;
    };
    for (const Case& c : {Case{"back to the checkpoint", true, false}, Case{"afresh", false, false},
                          Case{"back to the checkpoint, the screen closed at once", true, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenAndPlay(c.checkpoint)) << "the checkpoint saved";
        Level* old = screen->GetLevel();
        int updates = 0;
        bool deleted = false;
        old->GetChildren().Add(new LevelLifeProbe(updates, deleted));
        old->Fail();
        int frames = 0;
        int updatesBefore = 0;
        for (; screen->GetLevel() == old && frames < 200; ++frames) {
            updatesBefore = updates;
            Frame();
        }
        ASSERT_NE(screen->GetLevel(), old) << "restarted";
        ASSERT_NE(screen->GetLevel(), nullptr);
        EXPECT_EQ(screen->IsRestoredFromSnapshot(), c.checkpoint);
        EXPECT_EQ(updates, updatesBefore + 1) << "the old level's last update is in the frame that replaced it";
        EXPECT_FALSE(deleted) << "not deleted in the frame that replaced it";
        EXPECT_LT(screen->GetChildren().IndexOf(old), 0) << "no longer drawn or updated";
        if (c.closeTheScreen) {
            root.GetChildren().Clear();
            Qel::Actor::DeleteQueuedActors();
            EXPECT_TRUE(deleted) << "the screen's end deletes it";
            continue;
        }
        const int updatesThen = updates;
        Frame();
        EXPECT_TRUE(deleted) << "the next frame deletes it";
        EXPECT_EQ(updates, updatesThen);
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        profile->DeleteSavedGame();
    }
}

TEST_F(GameScreenTest, AProfileWithASnapshotResumesIt)
{
    {
        Open();
        Frame();
        MoveAvatar({5.0f, 1.5f});
        screen->TakeCheckpoint();
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        ASSERT_EQ(GameScreen::Instance(), nullptr);
        EXPECT_EQ(GameScreenHooks::GetRunning(), nullptr) << "the screen's hooks go with it";
    }
    ASSERT_FALSE(Snapshot().empty()) << "quitting keeps the snapshot";
    Open();
    EXPECT_TRUE(screen->IsRestoredFromSnapshot());
    EXPECT_EQ(AvatarPosition(), Qel::Vector2(5.0f, 1.5f));
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein");
    Frame();
    EXPECT_EQ(screen->GetAppliedMusicMode(), Level::InGameMusic);
}

// A state holding a float that is not a finite number has no checkpoint that reads back: once it
// was written as 0 over the player's last checkpoint; now the save fails with the warning and the
// last checkpoint stays.
TEST_F(GameScreenTest, AStateThatWouldNotReadBackKeepsTheLastCheckpoint)
{
    Open();
    Frame();
    MoveAvatar({5.0f, 1.5f});
    screen->TakeCheckpoint();
    const std::string saved = Snapshot();
    ASSERT_FALSE(saved.empty());
    for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        MoveAvatar({broken, 1.5f});
        GameTest::LogRecorder log;
        screen->TakeCheckpoint();
        EXPECT_NE(log.Text().find("cannot be saved: a float that is not a finite number"), std::string::npos)
            << log.Text();
        EXPECT_EQ(Snapshot(), saved) << broken;
        EXPECT_EQ(Section(Node("Type")), "Warning") << broken;
    }
    MoveAvatar({5.0f, 1.5f});
}

// Once a damaged snapshot stopped the game at every start; now it is dropped with a warning, the
// profile is saved without it and the level starts from its beginning.
TEST_F(GameScreenTest, ADamagedSnapshotIsDiscardedAndTheLevelStartsAfresh)
{
    const char* damaged[] = {
        "",
        "garbage\n",
        "Level version: 0\n",
        "Level version: 0\n\"Level\" { {{{ ",
        "Level version: 0\n\"Level\" {\n\tClasses [ \"NoSuchClass\" ]\n}\n",
    };
    for (const char* bytes : damaged) {
        SetSnapshot(bytes);
        const int savesBefore = storage.saves;
        GameTest::LogRecorder log;
        Open();
        EXPECT_NE(log.Text().find("cannot be restored and is discarded"), std::string::npos) << bytes;
        EXPECT_EQ(profile->GetSavedGame(), nullptr) << bytes;
        EXPECT_EQ(storage.saves, savesBefore + 1) << bytes;
        ASSERT_NE(screen->GetLevel(), nullptr) << bytes;
        EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0));
        EXPECT_FALSE(screen->IsRestoredFromSnapshot());
        EXPECT_TRUE(screen->IsGoalShown()) << "the player is told why the level starts afresh";
        EXPECT_EQ(TextOf(*screen, "Goal/Text"), "$HUD_CHECKPOINT_DISCARDED");
        Frame();
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }

    // Damaged while the level runs: the death that would go back to it starts afresh instead.
    Open();
    Frame();
    const Qel::Vector2 start = AvatarPosition();
    screen->TakeCheckpoint();
    SetSnapshot("Level version: 0\n\"Level\" { {{{ ");
    MoveAvatar({6.0f, 2.0f});
    TheLevel().Fail();
    GameTest::LogRecorder log;
    RunThroughFade();
    EXPECT_NE(log.Text().find("cannot be restored"), std::string::npos);
    EXPECT_EQ(AvatarPosition(), start);
    EXPECT_EQ(profile->GetSavedGame(), nullptr);
}

// The bundles match names in any case, and so does the level list: a snapshot naming its level in
// another case resumes. One naming a level file that is not in the list is dropped like a damaged one.
TEST_F(GameScreenTest, ASnapshotsLevelIsFoundAsTheBundlesFindIt)
{
    Open();
    Frame();
    MoveAvatar({5.0f, 1.5f});
    screen->TakeCheckpoint();
    const std::string saved = Snapshot();
    const size_t at = saved.find("\"Levels/Test.vql\"");
    ASSERT_NE(at, std::string::npos);
    root.GetChildren().Clear();
    Qel::Actor::DeleteQueuedActors();

    std::string otherCase = saved;
    otherCase.replace(at, 17, "\"LEVELS/test.VQL\"");
    SetSnapshot(otherCase);
    Open();
    EXPECT_TRUE(screen->IsRestoredFromSnapshot());
    EXPECT_EQ(AvatarPosition(), Qel::Vector2(5.0f, 1.5f));
    root.GetChildren().Clear();
    Qel::Actor::DeleteQueuedActors();

    TestLevel::WriteFile("Levels/Unlisted.vql", test.LevelText());
    std::string unlisted = saved;
    unlisted.replace(at, 17, "\"Levels/Unlisted.vql\"");
    SetSnapshot(unlisted);
    GameTest::LogRecorder log;
    Open();
    EXPECT_NE(log.Text().find("the level file Levels/Unlisted.vql is not in the level list"), std::string::npos)
        << log.Text();
    EXPECT_EQ(profile->GetSavedGame(), nullptr);
    EXPECT_FALSE(screen->IsRestoredFromSnapshot());
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0));
}

TEST_F(GameScreenTest, ABadCurrentHelperIsNoHelper)
{
    struct Case {
        int32_t current;
        int32_t kind;
        int32_t level;
    };
    HelperState state;
    state.SetHelperLevel(0, 2);
    state.SetHelperLevel(7, 1);
    const Case cases[] = {{0, 0, 2}, {7, 7, 1}, {3, 3, HelperState::kLocked}, {-1, -1, -1}, {8, -1, -1},
                          {-5, -1, -1}, {100000, -1, -1}};
    for (const Case& c : cases) {
        state[HelperState::CurrentHelper] = c.current;
        int32_t kind = 99;
        int32_t level = 99;
        GameScreen::GetCurrentHelper(state, kind, level);
        EXPECT_EQ(kind, c.kind) << c.current;
        EXPECT_EQ(level, c.level) << c.current;
    }

    // The level never sees a kind it cannot index.
    profile->helperState[HelperState::CurrentHelper] = 12;
    Open();
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::CurrentHelper], -1);
}

TEST_F(GameScreenTest, GoalMessages)
{
    Open();
    struct Case {
        const char* text;
        bool instant;
        const char* goal;     // the goal panel's section afterwards ("" when nothing played)
        const char* type;     // the type emblem's section afterwards
        const char* message;
    };
    // The panel and the emblem are run to their stops between the cases, so a case that plays
    // nothing leaves them at the end of the section before.
    const Case cases[] = {
        {"[Hint]Find the key", false, "Show", "Hint", "Find the key"},
        {"[Warning]Mind the crab", false, "", "Warning", "Mind the crab"},
        {"[Warning]Instant", true, "Shown", "Warning", "Instant"},
        {"", false, "Hide", "", nullptr},
        {"", false, "", "", nullptr},
        {"", true, "Hidden", "", nullptr},
        {"[Unknown]Text", false, "Show", "Hint", "Text"},
        {"[No bracket", false, "", "Hint", "[No bracket"},
    };
    Qel::Actor& goal = Node("Goal");
    Qel::Actor& type = Node("Type");
    for (const Case& c : cases) {
        for (int i = 0; i < 10; ++i) {
            goal.Update(40);
            type.Update(40);
        }
        const int32_t goalFrame = goal.GetFrame();
        const int32_t typeFrame = type.GetFrame();
        screen->ShowGoalMessage(c.text, c.instant);
        if (*c.goal) {
            EXPECT_EQ(Section(goal), c.goal) << c.text;
        } else {
            EXPECT_EQ(goal.GetFrame(), goalFrame) << "nothing played: " << c.text;
        }
        if (*c.type) {
            EXPECT_EQ(Section(type), c.type) << c.text;
        } else {
            EXPECT_EQ(type.GetFrame(), typeFrame) << c.text;
        }
        if (c.message) {
            EXPECT_EQ(TextOf(*screen, "Goal/Text"), c.message);
        }
        EXPECT_EQ(screen->IsGoalShown(), *c.text != 0) << c.text;
    }
}

TEST_F(GameScreenTest, TargetIconsPlayTheirChangesOnce)
{
    Open();
    struct Case {
        const char* call; // "house open", "house closed", "exit", "signal", "hide"
        const char* house;
        const char* exit;
        int32_t state;
    };
    const Case cases[] = {
        {"house closed", "Close", "", 2},
        {"house closed", "", "", 2},
        {"house open", "CloseAndOpen", "", 1},
        {"house open", "", "", 1},
        {"house closed", "OpenAndClose", "", 2},
        {"exit", "", "Show", 3},
        {"exit", "", "", 3},
        {"house open", "", "", 1},
        {"exit", "", "Show", 3},
        {"hide", "", "", 0},
        {"house open", "Open", "", 1},
        {"signal", "Signal", "", 1},
        {"hide", "", "", 0},
        {"exit", "", "Show", 3},
    };
    Qel::Actor& house = Node("HouseIcon");
    Qel::Actor& exit = Node("ExitIcon");
    auto& houseGraphic = static_cast<Qel::Graphic&>(house);
    auto& exitGraphic = static_cast<Qel::Graphic&>(exit);
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << step++ << ": " << c.call);
        for (int i = 0; i < 10; ++i) {
            house.Update(40);
            exit.Update(40);
        }
        const int32_t houseFrame = house.GetFrame();
        const int32_t exitFrame = exit.GetFrame();
        const std::string call = c.call;
        if (call.starts_with("house"))
            screen->ShowHouseIcon(100.0f, 200.0f, 0.5f, call == "house open", 3);
        else if (call == "exit")
            screen->ShowExitIcon(300.0f, 400.0f, 1.0f);
        else if (call == "signal")
            screen->SignalHouseIcon();
        else
            screen->HideTargetIcons();
        if (*c.house) {
            EXPECT_EQ(Section(house), c.house);
        } else {
            EXPECT_EQ(house.GetFrame(), houseFrame);
        }
        if (*c.exit) {
            EXPECT_EQ(Section(exit), c.exit);
        } else {
            EXPECT_EQ(exit.GetFrame(), exitFrame);
        }
        EXPECT_EQ(screen->GetIconState(), c.state);
        EXPECT_EQ(houseGraphic.GetVisible(), c.state == 1 || c.state == 2);
        EXPECT_EQ(exitGraphic.GetVisible(), c.state == 3);
    }

    screen->ShowHouseIcon(100.0f, 200.0f, 0.5f, true, 2);
    EXPECT_EQ(houseGraphic.GetPosition(), Qel::Vector2(100.0f, 200.0f));
    EXPECT_EQ(houseGraphic.GetColor().GetAlpha(), 127);
    EXPECT_TRUE(static_cast<Qel::Graphic&>(Node("FriendsToOpenCounter")).GetVisible());
    EXPECT_EQ(TextOf(*screen, "FriendsToOpenCounter/Label"), "2");
    screen->ShowHouseIcon(100.0f, 200.0f, 0.5f, true, 0);
    EXPECT_FALSE(static_cast<Qel::Graphic&>(Node("FriendsToOpenCounter")).GetVisible()) << "nobody left to bring";
}

// A coin calls AddCoins without refreshing and sends a coin flying to the counter; the counter
// shows it when the flight arrives, and the flight is deleted once its "Die" has played.
TEST_F(GameScreenTest, CollectedCoinsFlyToTheCounter)
{
    Open();
    Frame();
    // As a coin does it: through the running screen's hooks.
    GameScreenHooks* running = GameScreenHooks::GetRunning();
    ASSERT_NE(running, nullptr);
    Qel::Actor& flights = Node("CoinFlyEffects");
    EXPECT_EQ(flights.GetChildren().GetCount(), 0u) << "the template left the tree";
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "0");

    running->AddCoins(1, false);
    running->SpawnCoinFlyEffect({4.0f, 2.0f}, 0.5f);
    running->AddCoins(1, false);
    running->SpawnCoinFlyEffect({5.0f, 2.0f}, 0.5f);
    ASSERT_EQ(flights.GetChildren().GetCount(), 2u);
    Qel::Actor* flight = flights.GetChildren().Get(0);
    auto* start = Qel::DynamicCast<Qel::SplinePoint>(flight->GetChild("SplinePoint1", true));
    auto* end = Qel::DynamicCast<Qel::SplinePoint>(flight->GetChild("SplinePoint2", true));
    EXPECT_EQ(start->GetPositionValue(), TheLevel().WorldToScreen({4.0f, 2.0f}));
    EXPECT_EQ(end->GetPositionValue(), Qel::Vector2(32.0f, 32.0f)) << "the counter's place";
    EXPECT_EQ(static_cast<Qel::Graphic*>(flight->GetChild("Sprite", true))->GetScale(), Qel::Vector2(1.0f, 1.0f));
    EXPECT_EQ(static_cast<Qel::Graphic*>(flight->GetChild("Path", true))->GetScale(), Qel::Vector2(1.0f, 1.0f))
        << "the path keeps its scale";
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "0") << "not before the coins arrive";
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::CoinsHeld], 2);

    // The camera moves (down: the small level's view is as wide as the level): the flights start
    // where their coins were.
    MoveAvatar({3.0f, 8.0f});
    Frame();
    const Qel::Vector2 moved = TheLevel().WorldToScreen({4.0f, 2.0f});
    EXPECT_NE(moved, start->GetPositionValue());
    Frame();
    EXPECT_EQ(start->GetPositionValue(), moved);

    // "Go" runs five frames of 50 ms.
    for (int i = 0; i < 40 && screen->GetCoinFlightCount() > 0; ++i)
        Frame();
    EXPECT_EQ(screen->GetCoinFlightCount(), 0u);
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "2");
    EXPECT_EQ(Section(Node("Coins")), "Take");
    EXPECT_EQ(flights.GetChildren().GetCount(), 2u) << "playing their \"Die\"";
    for (int i = 0; i < 40 && screen->GetDyingFlightCount() > 0; ++i)
        Frame();
    EXPECT_EQ(flights.GetChildren().GetCount(), 0u) << "deleted after \"Die\"";
}

// The avatar's round: coins collected, friends brought to the house, on to the exit. The HUD
// follows what the level and its objects tell the running screen.
TEST_F(GameScreenTest, TheHudFollowsTheAvatarFromCoinsToHouseToExit)
{
    test.FileObject("ScreenTest::HudHouse", "\t\tPosition [ 20.00000 3.00000 ]\n\t\tOrder 1\n");
    test.FileObject("ScreenTest::HudExit", "\t\tPosition [ 30.00000 3.00000 ]\n\t\tOrder 2\n");
    TestLevel::WriteFile(TestLevel::LevelPath(), test.LevelText());
    Open();
    Frame();
    HudHouse* house = nullptr;
    HudExit* exitElement = nullptr;
    for (const auto& entry : TheLevel().GetObjects()) {
        if (auto* h = dynamic_cast<HudHouse*>(entry.item))
            house = h;
        if (auto* e = dynamic_cast<HudExit*>(entry.item))
            exitElement = e;
    }
    ASSERT_TRUE(house && exitElement);
    auto& houseIcon = static_cast<Qel::Graphic&>(Node("HouseIcon"));
    auto& exitIcon = static_cast<Qel::Graphic&>(Node("ExitIcon"));
    EXPECT_TRUE(houseIcon.GetVisible());
    EXPECT_EQ(Section(houseIcon), "Close") << "the door is closed";
    EXPECT_EQ(TextOf(*screen, "FriendsToOpenCounter/Label"), "2");
    EXPECT_GT(houseIcon.GetPosition().x, 512.0f) << "towards the house, to the right";

    // Two coins on the way, each flying to the counter.
    GameScreenHooks* running = GameScreenHooks::GetRunning();
    for (float x : {4.0f, 5.0f}) {
        running->AddCoins(1, false);
        running->SpawnCoinFlyEffect({x, 3.0f}, 1.0f);
    }
    Run(40);
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "2");

    // The friends follow: one still needed, then the door opens.
    house->friendsNeeded = 1;
    Frame();
    EXPECT_EQ(TextOf(*screen, "FriendsToOpenCounter/Label"), "1");
    house->friendsNeeded = 0;
    house->doorClosed = false;
    Frame();
    EXPECT_EQ(Section(houseIcon), "CloseAndOpen");
    EXPECT_FALSE(static_cast<Qel::Graphic&>(Node("FriendsToOpenCounter")).GetVisible());
    EXPECT_EQ(screen->GetIconState(), 1);

    // Delivered: points for the friends, and the exit is next.
    running->AddScore(300);
    house->filled = true;
    Frame();
    EXPECT_FALSE(houseIcon.GetVisible());
    EXPECT_TRUE(exitIcon.GetVisible());
    EXPECT_EQ(Section(exitIcon), "Show");
    EXPECT_EQ(screen->GetIconState(), 3);
    EXPECT_EQ(TextOf(*screen, "Scores/Text"), Qel::ExpandText("STAGESELECT_SCORE") + " " + FormatThousands(300));
}

// Counters come from saved games: the HUD's sums stop at the int range instead of wrapping.
TEST_F(GameScreenTest, CountersFromASavedGameStopAtTheIntRange)
{
    Open();
    Frame();
    HelperState& state = TheLevel().GetHelperState();
    for (const HelperState::Entry entry : {HelperState::Score, HelperState::CoinsHeld, HelperState::CoinsCollected,
                                           HelperState::SecretAreasFound})
        state[entry] = 2147483647 - 1;
    screen->AddScore(300);
    screen->AddCoins(5, true);
    screen->ShowSecretAreaFound(0);
    screen->ShowSecretAreaFound(0);
    for (const HelperState::Entry entry : {HelperState::Score, HelperState::CoinsHeld, HelperState::CoinsCollected,
                                           HelperState::SecretAreasFound})
        EXPECT_EQ(state[entry], 2147483647) << entry;
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "2147483647");
}

namespace {

// The lines of a checkpoint's text that hold a whole number ("fld -12") in a section the test
// picks by its name; the level's only up to its visited grid, whose cells take three values.
std::vector<size_t> WholeNumberLines(const std::vector<std::string>& lines,
                                     const std::function<bool(const std::string&)>& picked)
{
    std::vector<size_t> found;
    std::string section;
    bool afterGrid = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.ends_with(" {")) {
            section = line.substr(line.find('"') + 1);
            section = section.substr(0, section.find('"'));
            afterGrid = false;
            continue;
        }
        const size_t at = line.find("fld ");
        if (at == std::string::npos)
            continue;
        const std::string value = line.substr(at + 4);
        afterGrid = afterGrid || value.starts_with("[");
        const bool whole = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
        if (whole && picked(section) && !(section == "Level" && afterGrid))
            found.push_back(i);
    }
    return found;
}

std::string SnapshotText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

// Every whole number a saved game holds, of the level, the avatar, the helpers and every class a
// level places (with what each brings into the level as it plays), set to either end of the int
// range: the saved game is refused as damaged, or it plays on and saves again a game that reads.
// Once a fighter boss of -2147483648 hit points and a friends' house of as many friends
// overflowed as they counted.
TEST_F(GameScreenTest, EveryWholeNumberOfASavedGameAtTheIntLimitsIsRefusedOrPlays)
{
    const std::string base = test.LevelText();
    ASSERT_TRUE(base.ends_with("]"));
    // The defenders' round has turtles.
    g_vars.DefendersCount = {1, 2, 4, 6};
    struct Round {
        std::string what;
        std::string objects;
        int helper;
        // The sections whose numbers are set.
        std::function<bool(const std::string&)> picked;
    };
    // The level's and the avatar's numbers once, then those of each helper and of each class.
    std::vector<Round> rounds = {{"the level and the avatar", "", HelperState::kNoHelper,
                                  [](const std::string& section) { return section != "classlist"; }}};
    for (int kind = 0; kind < HelperState::kHelperKindCount; ++kind)
        rounds.push_back({"helper " + std::to_string(kind), "", kind, [](const std::string& section) {
                              return section != "classlist" && section != "Level" && section != "Avatar";
                          }});
    for (const std::string& name : PlaceableClasses()) {
        if (name == "Avatar")
            continue;
        std::string objects = "\t\"" + name + "\" {\n" + GameTest::PlacedFields(name, "6.00000 2.00000") + "\t}\n";
        for (const GameTest::Companion& companion : GameTest::CompanionsOf(name))
            objects += "\t\"" + companion.className + "\" {\n" + companion.fields + "\t}\n";
        rounds.push_back({name, objects, HelperState::kNoHelper,
                          [name](const std::string& section) { return section == name; }});
    }
    const auto limits = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    int refused = 0;
    int played = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        TestLevel::WriteFile(TestLevel::LevelPath(), base.substr(0, base.size() - 1) + round.objects + "]");
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        // The screen starts the level afresh, not the game the round before saved.
        profile->DeleteSavedGame();
        Open();
        Frame();
        if (round.helper != HelperState::kNoHelper)
            TheLevel().SetHelper(round.helper, 3);
        // Three seconds in: a boss beside the avatar is in the middle of its fight.
        Run(300);
        screen->TakeCheckpoint();
        Frame();
        const std::vector<std::string> saved = Qel::Split(Snapshot(), '\n');
        ASSERT_GT(saved.size(), 1u);
        const std::vector<size_t> numbers = WholeNumberLines(saved, round.picked);
        EXPECT_FALSE(numbers.empty());
        for (const size_t line : numbers) {
            for (const int32_t limit : limits) {
                std::vector<std::string> damaged = saved;
                damaged[line] = damaged[line].substr(0, damaged[line].find("fld ") + 4) + std::to_string(limit);
                SCOPED_TRACE("line " + std::to_string(line + 1) + ": " + damaged[line]);
                const std::string text = SnapshotText(damaged);
                Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
                GameTest::LogRecorder log;
                if (!screen->LoadLevelSnapshot(in)) {
                    ++refused;
                    continue;
                }
                ++played;
                Run(20);
                screen->TakeCheckpoint();
                Frame();
                const std::string again = Snapshot();
                ASSERT_FALSE(again.empty()) << "the game played on saves no game";
                Qel::MemoryStream readAgain(again.data(), int32_t(again.size()), 0);
                EXPECT_TRUE(screen->LoadLevelSnapshot(readAgain)) << "the game it saves does not read";
            }
        }
    }
    std::printf("%d saved games refused, %d played\n", refused, played);
}

// A flight whose own timeline deletes it when it arrives has arrived: the counter shows its coin and
// the screen holds it no more.
TEST_F(GameScreenTest, AFlightThatDeletesItselfHasArrived)
{
    Open();
    Frame();
    screen->AddCoins(3, false);
    screen->SpawnCoinFlyEffect(4.0f, 2.0f, 1.0f);
    Qel::Actor& flights = Node("CoinFlyEffects");
    ASSERT_EQ(flights.GetChildren().GetCount(), 1u);
    for (const auto& entry : flights.GetChildren().Get(0)->GetMarkers())
        if (entry.item->name == "Go end")
            entry.item->command = Qel::MarkerCommand::StopAndDelete;
    for (int i = 0; i < 40 && flights.GetChildren().GetCount() > 0; ++i)
        Frame();
    EXPECT_EQ(flights.GetChildren().GetCount(), 0u);
    EXPECT_EQ(screen->GetCoinFlightCount(), 0u);
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "3");
    Run(5);
}

TEST_F(GameScreenTest, ScoreCoinsAndSecretAreasAwardTheirAchievements)
{
    Open();
    Frame();
    // As the game calls them: through the running screen's hooks.
    GameScreenHooks& hud = *GameScreenHooks::GetRunning();
    hud.AddScore(1500);
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::Score], 1500);
    EXPECT_EQ(TextOf(*screen, "Scores/Text"), Qel::ExpandText("STAGESELECT_SCORE") + " " + FormatThousands(1500));
    EXPECT_EQ(Section(Node("Scores")), "Take");
    for (int i = 0; i < 10; ++i)
        Node("Scores").Update(40);
    const int32_t scoresFrame = Node("Scores").GetFrame();
    hud.AddScore(0);
    EXPECT_EQ(Node("Scores").GetFrame(), scoresFrame) << "no points, no \"Take\"";

    // Coins: 499 collected is not yet shiny; the 500th is, once.
    hud.AddCoins(499, true);
    EXPECT_EQ(TextOf(*screen, "Coins/Text"), "499");
    EXPECT_TRUE(screen->GetPendingAchievements().empty());
    hud.AddCoins(1, true);
    hud.AddCoins(10, false);
    EXPECT_EQ(screen->GetPendingAchievements(), std::vector<int32_t>{AchievementOohShiny});
    EXPECT_TRUE(IsAchievementUnlocked(AchievementOohShiny));

    // Secret areas: a bonus shows and scores; one without points only counts.
    hud.ShowSecretAreaFound(250);
    EXPECT_EQ(TextOf(*screen, "SecretArea/Score"), "+" + FormatThousands(250));
    EXPECT_EQ(Section(Node("SecretArea")), "Show");
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::Score], 1750);
    for (int i = 0; i < 10; ++i)
        Node("SecretArea").Update(40);
    const int32_t secretFrame = Node("SecretArea").GetFrame();
    for (int i = 0; i < 8; ++i)
        hud.ShowSecretAreaFound(0);
    EXPECT_EQ(Node("SecretArea").GetFrame(), secretFrame);
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::SecretAreasFound], 9);
    EXPECT_EQ(screen->GetPendingAchievements().size(), 1u);
    hud.ShowSecretAreaFound(0);
    // Newest at the front; the pop-ups take them from the back, in the order of unlocking.
    EXPECT_EQ(screen->GetPendingAchievements(), (std::vector<int32_t>{AchievementTrespasser, AchievementOohShiny}));

    // All eight helpers: "BFF".
    for (int kind = 0; kind < HelperState::kHelperKindCount - 1; ++kind)
        TheLevel().GetHelperState().SetHelperLevel(kind, 0);
    hud.CheckAllHelpersAchievement();
    EXPECT_NE(screen->GetPendingAchievements().front(), AchievementBFF) << "one helper is locked";
    TheLevel().GetHelperState().Unlock(HelperState::Fighter);
    hud.CheckAllHelpersAchievement();
    EXPECT_EQ(screen->GetPendingAchievements().front(), AchievementBFF);
    EXPECT_FALSE(hud.UnlockAchievement(AchievementBFF)) << "once";

    // The game data was marked changed: the next update saves it.
    const int savesBefore = storage.saves;
    Frame();
    EXPECT_EQ(storage.saves, savesBefore + 1);
}

TEST_F(GameScreenTest, AchievementsWithoutTheScreenAreStoredQuietly)
{
    EXPECT_TRUE(GameScreen::UnlockAchievementAnywhere(AchievementLoveTap));
    EXPECT_TRUE(IsAchievementUnlocked(AchievementLoveTap));
    // The game's objects go through the hooks, which do the same without a running screen.
    GameScreenHooks::SetRunning(nullptr);
    EXPECT_TRUE(GameScreenHooks::UnlockAchievementAnywhere(AchievementMrPopular));
    EXPECT_TRUE(IsAchievementUnlocked(AchievementMrPopular));
    EXPECT_FALSE(GameScreenHooks::UnlockAchievementAnywhere(AchievementMrPopular));
    Open();
    EXPECT_TRUE(GameScreen::UnlockAchievementAnywhere(AchievementStar));
    EXPECT_TRUE(GameScreenHooks::UnlockAchievementAnywhere(AchievementCrowdControl));
    EXPECT_EQ(screen->GetPendingAchievements(), (std::vector<int32_t>{AchievementCrowdControl, AchievementStar}));
}

// The bosses' joined banners and the avatar's combo banners, played by name through the hooks:
// each node plays its own marker and no other node moves.
TEST_F(GameScreenTest, EveryBannerPlaysItsMarkerOnItsNode)
{
    Open();
    GameScreenHooks& hud = *GameScreenHooks::GetRunning();
    struct Case {
        HudBanner banner;
        const char* node;
        const char* marker;
    };
    const Case cases[] = {
        {HudBanner::WinnieJoined, "WinnieJoined", "Show"},     {HudBanner::ProAmJoined, "ProAmJoined", "Show"},
        {HudBanner::SonarJoined, "SonarJoined", "Show"},       {HudBanner::ScoutJoined, "ScoutJoined", "Show"},
        {HudBanner::StealthJoined, "StealthJoined", "Show"},   {HudBanner::DefendersJoined, "DefendersJoined", "Show"},
        {HudBanner::FreezerJoined, "FreezerJoined", "Show"},   {HudBanner::FighterJoined, "FighterJoined", "Show"},
        {HudBanner::Combo, "Combo", "Start"},                  {HudBanner::SuperCombo, "SuperCombo", "Start"},
        {HudBanner::MegaCombo, "MegaCombo", "Start"},          {HudBanner::FantasticCombo, "FantasticCombo", "Start"},
    };
    ASSERT_EQ(std::size(cases), size_t(kHudBannerCount));
    for (const Case& c : cases) {
        for (const Case& other : cases)
            Node(other.node).Stop();
        hud.PlayBanner(c.banner);
        for (const Case& other : cases)
            EXPECT_EQ(Node(other.node).IsPlaying(), &other == &c) << "after " << c.node << ": " << other.node;
        EXPECT_EQ(Section(Node(c.node)), c.marker) << c.node;
    }
    // A boss finds its banner by the helper kind it hands over.
    EXPECT_EQ(GetJoinedBanner(HelperState::Seahorse), HudBanner::WinnieJoined);
    EXPECT_EQ(GetJoinedBanner(HelperState::Swimmer), HudBanner::ProAmJoined);
    EXPECT_EQ(GetJoinedBanner(HelperState::Defenders), HudBanner::DefendersJoined);
    EXPECT_EQ(GetJoinedBanner(HelperState::Fighter), HudBanner::FighterJoined);
}

// The player's zoom goes on from one level into the next: after a death, and into another level.
TEST_F(GameScreenTest, TheZoomIsCarriedIntoTheNextLevel)
{
    Open();
    Frame();
    EXPECT_FLOAT_EQ(TheLevel().GetZoom(), 1.0f);
    TheLevel().SetTargetZoom(1.5f);
    TheLevel().Fail();
    RunThroughFade();
    EXPECT_FLOAT_EQ(TheLevel().GetTargetZoom(), 1.5f);
    EXPECT_FLOAT_EQ(TheLevel().GetZoom(), 1.5f) << "at once, not zooming out from 1";

    TheLevel().SetTargetZoom(0.75f);
    screen->JumpLevel(1);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(1));
    EXPECT_FLOAT_EQ(TheLevel().GetZoom(), 0.75f);
    EXPECT_FLOAT_EQ(TheLevel().GetTargetZoom(), 0.75f);
}

// A level starts with the profile's current helper at its upgrade level: the defenders as turtles
// round the avatar, a helper object of its kind's class (while that class is not part of the game,
// the level says so), none without a current helper. After a death the new level starts with it
// again.
TEST_F(GameScreenTest, ALevelStartsWithTheProfilesCurrentHelper)
{
    std::string text = test.LevelText();
    const std::string avatarClass = "\"Avatar\" {";
    ASSERT_NE(text.find(avatarClass), std::string::npos);
    text.replace(text.find(avatarClass), avatarClass.size(), "\"ScreenTest::CompanionAvatar\" {");
    TestLevel::WriteFile(TestLevel::LevelPath(), text);
    g_vars.DefendersCount = {1, 2, 4, 6};

    struct Case {
        const char* what;
        int32_t current;
        int32_t upgradeLevel;
        std::vector<int> defenders;
        const char* warning;
        int helperKind;
    };
    const Case cases[] = {
        {"defenders at level 2", HelperState::Defenders, 2, {0, 4}, nullptr, HelperState::Defenders},
        {"defenders at level 0", HelperState::Defenders, 0, {0, 1}, nullptr, HelperState::Defenders},
        {"a sonar", HelperState::Sonar, 1, {0}, nullptr, HelperState::Sonar},
        {"a fighter", HelperState::Fighter, 3, {0}, nullptr, HelperState::Fighter},
        {"no helper", HelperState::kNoHelper, 0, {0}, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->helperState = HelperState();
        if (c.current != HelperState::kNoHelper)
            profile->helperState.SetHelperLevel(c.current, c.upgradeLevel);
        profile->helperState[HelperState::CurrentHelper] = c.current;
        for (bool restarted : {false, true}) {
            GameTest::LogRecorder log;
            if (!restarted) {
                Open();
                // With a helper the player first sees the helper dialog.
                if (c.current != HelperState::kNoHelper)
                    PlayFromHelperDialog();
            } else {
                TheLevel().Fail();
                RunThroughFade();
            }
            auto* avatar = dynamic_cast<CompanionAvatar*>(TheLevel().GetAvatar());
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->defenders, c.defenders) << "restarted " << restarted;
            EXPECT_EQ(TheLevel().GetHelperKind(), c.helperKind);
            EXPECT_EQ(log.Text().find(c.warning ? c.warning : "No helper of kind") != std::string::npos,
                      c.warning != nullptr)
                << log.Text();
        }
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

// The level's own HUD calls reach the screen's nodes: the goal arrow points at the target.
TEST_F(GameScreenTest, TheLevelPointsTheArrowAtItsGoal)
{
    Open();
    Frame();
    auto& arrow = static_cast<Qel::Graphic&>(Node("Arrow"));
    EXPECT_FALSE(arrow.GetVisible());
    auto* target = new GameTest::TestCreature;
    target->SetPosition({40.0f, 3.0f});
    TheLevel().AddObject(target);
    TheLevel().SetGoalTarget(target);
    Run(3);
    EXPECT_TRUE(arrow.GetVisible());
    EXPECT_NEAR(arrow.GetRotation(), 0.0f, 5.0f) << "to the right";
    EXPECT_GT(arrow.GetPosition().x, 512.0f);
    TheLevel().SetGoalTarget(nullptr);
    Run(3);
    EXPECT_FALSE(arrow.GetVisible());
}

TEST_F(GameScreenTest, CheatKeysTakeAndRestoreCheckpoints)
{
    Open();
    Frame();
    auto press = [&](const char* key) {
        screen->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key));
    };
    SetCheatKeysEnabled(false);
    press("F6");
    EXPECT_TRUE(Snapshot().empty()) << "cheats off";
    SetCheatKeysEnabled(true);
    MoveAvatar({5.0f, 2.5f});
    press("F6");
    EXPECT_FALSE(Snapshot().empty());
    MoveAvatar({1.0f, 1.0f});
    press("F7");
    EXPECT_EQ(AvatarPosition(), Qel::Vector2(5.0f, 2.5f));
    press("PERIOD");
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(1));
    press("PERIOD");
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0)) << "round the list";

    const bool statistics = Qel::Application::Instance().statisticsVisible;
    press("F1");
    EXPECT_NE(Qel::Application::Instance().statisticsVisible, statistics);
    EXPECT_EQ(static_cast<Qel::Graphic&>(Node("LevelName")).GetVisible(),
              Qel::Application::Instance().statisticsVisible);
}

// The screen as the program runs it: host events offered to the engine's input system, the
// focus navigator routing the frame's events over the root scene, then the frame. Nothing here
// hands the level an event itself.
class GameScreenInputTest : public GameScreenTest {
protected:
    static constexpr int kRightArrow = 0x27;
    static constexpr int kDownArrow = 0x28;

    GameScreenInputTest()
    {
        Qel::Application& app = Qel::Application::Instance();
        m_navigator = std::move(app.focusNavigator);
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        Host::Os::DiscardEvents();
        System().Update(true);
        Offer({.type = Host::Os::EventType::Activated});
        InputFrame();
    }
    ~GameScreenInputTest() override
    {
        // Nothing stays held for the next test.
        Offer({.type = Host::Os::EventType::Deactivated});
        for (int key : {kRightArrow, kDownArrow})
            Offer({.type = Host::Os::EventType::KeyUp, .key = key});
        System().Update(true);
        Qel::Application::Instance().focusNavigator = std::move(m_navigator);
    }

    static Qel::Win32::InputSystem& System()
    {
        return static_cast<Qel::Win32::InputSystem&>(Qel::InputSystem::Instance());
    }
    static Qel::FocusNavigator& Navigator() { return *Qel::Application::Instance().focusNavigator; }
    static void Offer(const Host::Os::Event& event) { System().HandleMessage(event); }
    static void Key(int key, bool down)
    {
        Offer({.type = down ? Host::Os::EventType::KeyDown : Host::Os::EventType::KeyUp, .key = key});
    }

    // The frame in the application's order: input, routing, the navigator's update, the screens.
    void InputFrame(int32_t ms = 10)
    {
        System().Update(true);
        Navigator().SetRoot(&root);
        Navigator().ProcessEvents();
        Navigator().Update(ms);
        Frame(ms);
    }
    void InputFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            InputFrame();
    }

private:
    std::unique_ptr<Qel::FocusNavigator> m_navigator;
};

TEST_F(GameScreenInputTest, TheKeyboardSteersTheLevelTheScreenStarted)
{
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    Open();
    InputFrames(2);
    ASSERT_NE(System().FindDevice("KEYBOARD", 0), nullptr);
    EXPECT_EQ(Navigator().GetFocus(), &TheLevel()) << "the started level has the focus";

    const Qel::Vector2 start = AvatarPosition();
    Key(kRightArrow, true);
    InputFrames(60);
    EXPECT_GT(AvatarPosition().x, start.x + 0.3f) << "the right arrow swims right";
    Key(kRightArrow, false);
    InputFrames(2);
    EXPECT_EQ(TheLevel().GetAvatar()->GetDesiredSpeed(), 0.0f) << "released, the avatar slows down";
}

TEST_F(GameScreenInputTest, TheLevelGetsTheFocusBackWhenALostOneComesFree)
{
    Open();
    InputFrames(2);
    // A dialog's control had the focus and went with the dialog.
    Navigator().SetFocus(nullptr);
    InputFrame();
    EXPECT_EQ(Navigator().GetFocus(), &TheLevel());

    // A key held while the focus went away is released for the level, not stuck down.
    Key(kDownArrow, true);
    InputFrames(3);
    EXPECT_GT(TheLevel().GetAvatar()->GetDesiredSpeed(), 0.0f);
    Navigator().SetFocus(nullptr);
    Key(kDownArrow, false);
    InputFrames(3);
    EXPECT_EQ(TheLevel().GetAvatar()->GetDesiredSpeed(), 0.0f);

    // While the level's input is off the focus stays free; the level takes it when it comes back.
    TheLevel().SetInputEnabled(false);
    Navigator().SetFocus(nullptr);
    InputFrame();
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    TheLevel().SetInputEnabled(true);
    InputFrame();
    EXPECT_EQ(Navigator().GetFocus(), &TheLevel());

    // A pointer that moves off every control of the HUD is over the playing field.
    Offer({.type = Host::Os::EventType::MouseMove, .x = 3, .y = 3});
    InputFrame();
    EXPECT_EQ(Navigator().GetFocus(), &TheLevel());
}

// A level that replaces the running one (restored from the checkpoint, or started again) takes the
// arrow key held, whether it was pressed before the change or in the frame of it, while the level
// it replaced still had the focus.
TEST_F(GameScreenInputTest, ARestoredOrRestartedLevelTakesTheKeyHeld)
{
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    Open();
    InputFrames(2);
    ASSERT_EQ(Navigator().GetFocus(), &TheLevel());
    screen->TakeCheckpoint();
    const std::string saved = Snapshot();
    ASSERT_FALSE(saved.empty());
    auto restore = [&] {
        Qel::MemoryStream in(saved.data(), int32_t(saved.size()), 0);
        ASSERT_TRUE(screen->LoadLevelSnapshot(in));
    };
    auto restart = [&] { screen->StartLevel(0); };
    const struct {
        const char* name;
        bool pressedBefore;
        std::function<void()> replace;
    } cases[] = {
        {"restored, held from before", true, restore},
        {"restored, pressed as it comes", false, restore},
        {"restarted, held from before", true, restart},
        {"restarted, pressed as it comes", false, restart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pressedBefore) {
            Key(kRightArrow, true);
            InputFrames(2);
            ASSERT_EQ(TheLevel().GetKeyDirectionX(), 1);
        }
        const Level* before = &TheLevel();
        c.replace();
        ASSERT_NE(&TheLevel(), before);
        if (!c.pressedBefore)
            Key(kRightArrow, true);
        InputFrames(3);
        EXPECT_EQ(Navigator().GetFocus(), &TheLevel());
        EXPECT_EQ(TheLevel().GetKeyDirectionX(), 1);
        InputFrames(20);
        EXPECT_GT(TheLevel().GetAvatar()->GetDesiredSpeed(), 0.0f) << "the key held steers the new level";
        Key(kRightArrow, false);
        InputFrames(2);
        EXPECT_EQ(TheLevel().GetKeyDirectionX(), 0) << "and its release reaches it";
    }
}

// At a helper station the player upgrades the Scout while it brings a friend back from a thief:
// the Scout that goes hands the friend over to the avatar, which does not lose it.
TEST_F(GameScreenInputTest, AFriendOnItsWayBackIsHandedToTheAvatarWhenTheStationReplacesItsHelper)
{
    constexpr int kSpace = 0x20;
    profile->helperState.SetHelperLevel(HelperState::Scout, 1);
    profile->helperState[HelperState::CurrentHelper] = HelperState::Scout;
    profile->helperState[HelperState::CoinsHeld] = 1000;
    g_vars.ScoutUpgradeCost = {40, 100, 200};
    g_vars.CreatureActivateDistance = 50.0f;
    Open();
    PlayFromHelperDialog();
    InputFrames(2);
    auto* avatar = dynamic_cast<Avatar*>(TheLevel().GetAvatar());
    auto* scout = dynamic_cast<Scout*>(TheLevel().GetCurrentHelper());
    ASSERT_TRUE(avatar && scout);

    // A thief holds the friend above the level's rock (free creatures there look for water with
    // no device to hit-test the rock on); it lets go once the Scout gives chase.
    auto add = [this](const char* name, const Qel::Vector2& at) {
        auto* stem = new Stem;
        stem->SetPosition(at);
        stem->SetName(name);
        TheLevel().AddObject(stem);
        return stem;
    };
    Stem* lost = add("lost", avatar->GetPosition() + Qel::Vector2(0.0f, -6.0f));
    Stem* thief = add("thief", lost->GetPosition() + Qel::Vector2(0.5f, 0.0f));
    lost->SetCaught(true);
    ASSERT_TRUE(avatar->AlarmScouts(thief, lost));
    for (int i = 0; i < 300 && scout->GetScoutState() != Scout::Chasing; ++i)
        InputFrame();
    lost->SetCaught(false);
    for (int i = 0; i < 300 && scout->GetScoutState() != Scout::Returning; ++i)
        InputFrame();
    ASSERT_EQ(scout->GetScoutState(), Scout::Returning);
    ASSERT_TRUE(lost->IsInTrain());
    ASSERT_EQ(avatar->GetTrain().GetFriendCount(), 0);

    // At the station the orbit key opens the helper choice; the upgrade replaces the Scout.
    avatar->SetHelperStationCount(1);
    Key(kSpace, true);
    InputFrame();
    Key(kSpace, false);
    InputFrame();
    auto* dialog = dynamic_cast<ChooseHelperDialog*>(screen->GetHelperDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog->GetChild("BtnUpgrade", true)));
    dialog->OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog->GetChild("BtnPlay", true)));
    for (int i = 0; i < 40 && dialog->IsPlaying(); ++i)
        dialog->Update(40);
    InputFrames(2);
    ASSERT_EQ(screen->GetHelperDialog(), nullptr);
    EXPECT_EQ(TheLevel().GetHelperRank(), 2);
    EXPECT_EQ(TheLevel().GetObjects().IndexOf(scout), -1) << "the upgraded Scout took its place";
    EXPECT_EQ(avatar->GetTrain().GetFriendCount(), 1);
    EXPECT_TRUE(lost->IsInTrain());
    EXPECT_EQ(lost->GetState(), GameObject::Active);
}

// The running screen drawn on the headless device (1024 x 768 logical units on 32 x 32 pixels):
// the level's rock behind, the HUD's coin panel and the goal arrow over it, the hidden icons not
// at all.
class GameScreenDrawingGlTest : public GameScreenTest {
protected:
    // The texts draw with the built-in font.
    GameScreenDrawingGlTest() : GameScreenTest(TestLevel::WithDevice)
    {
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
    }
    ~GameScreenDrawingGlTest() override
    {
        Qel::FontSubsystem::Get().UnloadAll();
        Qel::FontSubsystem::Destroy();
    }

    static constexpr int Side = GameTest::HeadlessDevice::Side;
    static constexpr uint32_t kBackground = 0xFF000000u;

    const std::vector<uint32_t>& Draw()
    {
        Qel::DX8Renderer& renderer = test.Device().renderer;
        screen->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(kBackground));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        screen->RenderStandalone();
        renderer.EndRenderFrame();
        screen->ReleaseResources();
        return test.Device().host.frames.back();
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }
};

// A rectangle of the HUD (logical units) and its colour.
struct Patch {
    Qel::Aabb2 rect;
    uint32_t colour;
};

// The frame against the picture the HUD should make, pixel by pixel with a tolerance: inside each
// patch its colour, and no HUD colour anywhere else. What the level shows around the patches is
// the level's business (and depends on its lighting); the score text in the top right corner is
// left out.
TEST_F(GameScreenDrawingGlTest, AFrameOfTheRunningScreen)
{
    Open();
    Run(3);
    auto differences = [&](const std::vector<uint32_t>& frame, const std::vector<Patch>& patches) {
        std::vector<std::string> wrong;
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                const Qel::Vector2 centre((float(x) + 0.5f) * 1024.0f / Side, (float(y) + 0.5f) * 768.0f / Side);
                if (centre.x > 768.0f && centre.y < 96.0f)
                    continue;
                const uint32_t actual = frame[size_t(y * Side + x)] | 0xFF000000u;
                const Patch* inside = nullptr;
                for (const Patch& patch : patches)
                    if (patch.rect.Contains(centre))
                        inside = &patch;
                if (inside && !Near(actual, inside->colour, 8))
                    wrong.push_back(Qel::Sprintf("(%d, %d) %08X for %08X", x, y, actual, inside->colour));
                for (uint32_t hud : {kCoinsColour, kArrowColour, kHouseColour, kExitColour})
                    if (!inside && Near(actual, hud, 8))
                        wrong.push_back(Qel::Sprintf("(%d, %d) %08X outside the HUD's patches", x, y, actual));
            }
        }
        return wrong;
    };
    const Patch coins{{32.0f, 32.0f, 160.0f, 96.0f}, kCoinsColour};

    screen->ShowArrow(512.0f, 384.0f, 0.0f, 1.0f);
    EXPECT_EQ(differences(Draw(), {coins, {{480.0f, 352.0f, 544.0f, 416.0f}, kArrowColour}}),
              std::vector<std::string>{});

    // The exit icon instead of the arrow; the house icon stays hidden.
    screen->HideArrow();
    screen->ShowExitIcon(256.0f, 576.0f, 1.0f);
    EXPECT_EQ(differences(Draw(), {coins, {{256.0f, 576.0f, 320.0f, 640.0f}, kExitColour}}),
              std::vector<std::string>{});
    screen->ShowHouseIcon(640.0f, 192.0f, 1.0f, true, 0);
    EXPECT_EQ(differences(Draw(), {coins, {{640.0f, 192.0f, 704.0f, 256.0f}, kHouseColour}}),
              std::vector<std::string>{});
}

// Completion, the level results and what follows them, the in-game menu -------------------------

namespace {

// A cut scene or stage select as the in-game screen polls it: it says what it was made for and
// gives the result the test sets.
class StandInScreen : public Qel::Scene, public PolledOverlay {
public:
    explicit StandInScreen(std::string made) : what(std::move(made)) {}
    int32_t GetOverlayResult() const override { return result; }
    std::string what;
    int32_t result = 0;
};

// The in-game screen with the screens it posts: the game's listener puts them under the services'
// root scene, and they run there frame by frame beside the in-game screen. The cut scenes and the
// stage select are stand-ins.
class GameScreenFlowTest : public GameScreenTest {
protected:
    ~GameScreenFlowTest() override
    {
        ScreenFactory::InstallStandIn(nullptr);
        // Whatever still waits in the listener's queue goes under the root first, so the screen's
        // destructor finds its overlays there.
        GetAppListener().OnUpdate(0);
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        services.rootScene->GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }

    // The cut scenes and the stage select the screen asks the factory for are stand-ins.
    class StageScreens : public ScreenFactory::StandIn {
    public:
        explicit StageScreens(GameScreenFlowTest& test) : m_test(test) {}
        Qel::Scene* CreateMapScreen(bool /*standalone*/) override { return m_test.Made("stage select"); }
        Qel::Scene* CreateComixScreen(const std::string& file, int32_t slides, int32_t next) override
        {
            return m_test.Made(Qel::Sprintf("%s %d%s", file.c_str(), slides, next == 2 ? " then credits" : ""));
        }
        Qel::Scene* CreateAchievementsScreen() override { return nullptr; }
        Qel::Scene* CreateFinalCreditsScreen() override { return nullptr; }

    private:
        GameScreenFlowTest& m_test;
    };

    GameScreen& OpenWithStandIns()
    {
        Open();
        ScreenFactory::InstallStandIn(&m_stageScreens);
        return *screen;
    }
    StandInScreen* Made(const std::string& what)
    {
        made.push_back(new StandInScreen(what));
        return made.back();
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            root.Update(10);
            GetAppListener().OnUpdate(10);
            services.rootScene->Update(10);
            Qel::Actor::DeleteQueuedActors();
        }
    }
    // The screens under the services' root, newest first, of one class.
    template <class T>
    std::vector<T*> Posted() const
    {
        std::vector<T*> found;
        for (const auto& entry : services.rootScene->GetChildren())
            if (auto* screenOfClass = dynamic_cast<T*>(entry.item))
                found.push_back(screenOfClass);
        return found;
    }
    template <class T>
    T& Only() const
    {
        const std::vector<T*> found = Posted<T>();
        EXPECT_EQ(found.size(), 1u);
        return *found.at(0);
    }
    // Wins the running level and runs through its fade to the completion.
    void WinLevel()
    {
        TheLevel().Complete();
        for (int i = 0; i < 100 && screen->GetLevel(); ++i)
            Step();
        ASSERT_EQ(screen->GetLevel(), nullptr) << "completed";
        Step();
    }
    // Clicks the button of the newest screen of that class, then runs until that screen is gone.
    template <class T>
    void Click(const char* button)
    {
        ASSERT_FALSE(Posted<T>().empty()) << button;
        T* dialog = Posted<T>().front();
        dialog->OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog->GetChild(button, true)));
        for (int i = 0; i < 40 && !Posted<T>().empty() && Posted<T>().front() == dialog; ++i)
            Step();
    }
    void ClosePopUps()
    {
        for (int i = 0; i < 30 && !Posted<GetAchievementDialog>().empty(); ++i)
            Click<GetAchievementDialog>("Ok");
        ASSERT_TRUE(Posted<GetAchievementDialog>().empty());
    }
    std::string Description(const GetAchievementDialog& popup) const
    {
        return Section(*popup.GetChild("Description", true));
    }

    GameTest::RecordingServices services;
    std::vector<StandInScreen*> made;
    StageScreens m_stageScreens{*this};
};

// A story of 50 levels, of which those played are written.
class StoryFlowTest : public GameScreenFlowTest {
protected:
    StoryFlowTest()
    {
        std::vector<std::string> names;
        for (int i = 0; i < kStoryLevelCount; ++i)
            names.push_back(Qel::Sprintf("Levels/Story%02d.vql", i));
        g_vars.FirstStoryLevel = names[0];
        BuildLevelList(names);
        for (const std::string& name : names)
            TestLevel::WriteFile(name, test.LevelText());
    }
};

} // namespace

TEST_F(GameScreenFlowTest, AWonLevelIsBookedThenItsPopUpsInOrderThenTheResultsOnce)
{
    // Every first-stage level but the first was played without a lure's bite.
    for (int i = 1; i < Profile::kLureLevelCount; ++i)
        profile->levelsWithoutLure[size_t(i)] = true;
    profile->helperState[HelperState::CoinsHeld] = 10;
    OpenWithStandIns();
    Step();
    TheLevel().RequestCheckpoint();
    Step();
    ASSERT_FALSE(Snapshot().empty());
    TheLevel().GetHelperState()[HelperState::Score] += 700;
    TheLevel().GetHelperState()[HelperState::CoinsHeld] = 30;
    const int stars = TheLevel().ComputeRating();
    ASSERT_EQ(stars, 4) << "an empty level leaves nothing behind";

    WinLevel();
    EXPECT_EQ(profile->storyPosition, 1);
    EXPECT_EQ(profile->GetLevelResult(GetLevelName(0)).score, 700);
    EXPECT_EQ(profile->GetSavedGame(), nullptr);
    EXPECT_NE(storage.saved.find(GetLevelName(0)), std::string::npos) << "the record is saved";
    EXPECT_EQ(storage.saved.find("Level version"), std::string::npos) << "and no snapshot";
    EXPECT_EQ(GetCurrentMusic(), "Data\\Music\\RecapScreen.ogg");

    // Two achievements, in the order they were unlocked, each with its Ok button; the results wait.
    ASSERT_EQ(Posted<GetAchievementDialog>().size(), 1u);
    EXPECT_EQ(Description(Only<GetAchievementDialog>()), "NotEasilyBaited");
    EXPECT_TRUE(Only<GetAchievementDialog>().IsWithOkButton());
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
    Only<GetAchievementDialog>().OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE"));
    Step(20);
    ASSERT_EQ(Posted<GetAchievementDialog>().size(), 1u) << "keys do not close it";
    Click<GetAchievementDialog>("Ok");
    ASSERT_EQ(Posted<GetAchievementDialog>().size(), 1u);
    EXPECT_EQ(Description(Only<GetAchievementDialog>()), "Star");
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
    Click<GetAchievementDialog>("Ok");
    Step(3);
    EXPECT_TRUE(Posted<GetAchievementDialog>().empty());
    const LevelCompleteDialog& results = Only<LevelCompleteDialog>();
    EXPECT_EQ(screen->GetLevelResults(), &results);
    EXPECT_EQ(TextOf(results, "NumberLevel"), "1");
    EXPECT_EQ(TextOf(results, "Coins"), "30") << "the coins the player has after the level";
    EXPECT_EQ(TextOf(results, "NumbersScore"), "700");
    EXPECT_EQ(TextOf(results, "HighScoreNumbers"), "700") << "a first completion is its own best";
    EXPECT_EQ(Section(*results.GetChild("Stars", true)), "Star4");
    EXPECT_EQ(Section(Node("FadeWin")), "Fadeout") << "the level stays covered";
    EXPECT_FALSE(Node("FadeWin").IsPlaying());
    EXPECT_EQ(screen->GetCurrentFade(), &Node("FadeWin"));
}

// The story's progress lives only in memory when the completion's save fails: the player reads
// why in front of the results, and the next level's checkpoint tries again.
TEST_F(GameScreenFlowTest, AFailedSaveAtCompletionIsToldInFrontOfTheResults)
{
    ASSERT_TRUE(GameScreen::UnlockAchievementAnywhere(AchievementStar));
    OpenWithStandIns();
    Step();
    storage.failSaves = true;
    WinLevel();
    const int saves = storage.saves;
    EXPECT_GE(saves, 1);
    ASSERT_EQ(Posted<NoticeDialog>().size(), 1u);
    EXPECT_EQ(Only<NoticeDialog>().GetLines(), std::vector<std::string>{Qel::ExpandText("$NOTICE_NOT_SAVED")});
    EXPECT_EQ(profile->storyPosition, 1) << "booked in memory";
    Step(50);
    EXPECT_EQ(storage.saves, saves) << "not tried at every frame";
    ClosePopUps();
    Step(3);
    ASSERT_EQ(Posted<LevelCompleteDialog>().size(), 1u);
    EXPECT_EQ(services.rootScene->GetChildren().Get(0), Posted<NoticeDialog>().front())
        << "the results come behind the notice";

    Only<NoticeDialog>().OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RETURN"));
    for (int i = 0; i < 100 && !Posted<NoticeDialog>().empty(); ++i)
        Step();
    EXPECT_TRUE(Posted<NoticeDialog>().empty());
    storage.failSaves = false;
    Click<LevelCompleteDialog>("BtnContinue");
    for (int i = 0; i < 100 && !screen->GetLevel(); ++i)
        Step();
    ASSERT_NE(screen->GetLevel(), nullptr);
    TheLevel().RequestCheckpoint();
    Step(2);
    EXPECT_GT(storage.saves, saves);
    EXPECT_NE(storage.saved.find(GetLevelName(0)), std::string::npos) << "the won level is in the file now";
}

TEST_F(GameScreenFlowTest, AnAchievementUnlockedBeforeGivesNoPopUp)
{
    ASSERT_TRUE(GameScreen::UnlockAchievementAnywhere(AchievementStar));
    OpenWithStandIns();
    Step();
    WinLevel();
    EXPECT_TRUE(Posted<GetAchievementDialog>().empty());
    EXPECT_EQ(Posted<LevelCompleteDialog>().size(), 1u) << "the results at once";
}

TEST_F(GameScreenFlowTest, ContinueStartsTheNextLevelAndReplayTheSameOne)
{
    struct Case {
        const char* button;
        int levelIndex;
        int storyPosition;
    };
    for (const Case& c : {Case{"BtnContinue", 1, 1}, Case{"BtnReplay", 0, 1}}) {
        SCOPED_TRACE(c.button);
        profile->storyPosition = 0;
        OpenWithStandIns();
        Step();
        WinLevel();
        ClosePopUps();
        Click<LevelCompleteDialog>(c.button);
        EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
        EXPECT_EQ(screen->GetLevelResults(), nullptr);
        ASSERT_NE(screen->GetLevel(), nullptr);
        EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(c.levelIndex));
        EXPECT_EQ(profile->storyPosition, c.storyPosition);
        EXPECT_EQ(Section(Node("FadeWin")), "Fadein");
        EXPECT_EQ(screen->GetCurrentFade(), nullptr);
        EXPECT_TRUE(made.empty()) << "no cut scene between these levels";
        Step(30);
        EXPECT_FALSE(screen->IsPaused());
        EXPECT_FALSE(TheLevel().IsFinished());
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

TEST_F(GameScreenFlowTest, SelectThenBackShowsTheSameResultsAndSelectThenALevelStartsIt)
{
    OpenWithStandIns();
    Step();
    WinLevel();
    ClosePopUps();
    LevelCompleteDialog* results = &Only<LevelCompleteDialog>();
    Click<LevelCompleteDialog>("BtnSelect");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->what, "stage select");
    EXPECT_EQ(screen->GetStageSelect(), made[0]);
    EXPECT_EQ(Posted<LevelCompleteDialog>(), std::vector<LevelCompleteDialog*>{results}) << "it stays";

    made[0]->result = 2;
    Step(2);
    EXPECT_EQ(screen->GetStageSelect(), nullptr);
    EXPECT_EQ(Posted<StandInScreen>().size(), 0u);
    EXPECT_EQ(Posted<LevelCompleteDialog>(), std::vector<LevelCompleteDialog*>{results});
    EXPECT_EQ(results->GetResult(), LevelCompleteDialog::Open);
    EXPECT_EQ(Section(*results), "Show");

    Click<LevelCompleteDialog>("BtnSelect");
    ASSERT_EQ(made.size(), 2u);
    // The stage select puts the chosen level into the profile.
    profile->storyPosition = 0;
    made[1]->result = 1;
    Step(2);
    EXPECT_EQ(screen->GetStageSelect(), nullptr);
    EXPECT_EQ(screen->GetLevelResults(), nullptr);
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0));
    EXPECT_EQ(screen->GetCurrentFade(), nullptr);
}

TEST_F(StoryFlowTest, TheEndOfAStageShowsItsCutSceneBeforeTheNextLevel)
{
    profile->storyPosition = 9;
    OpenWithStandIns();
    Step();
    WinLevel();
    ClosePopUps();
    Click<LevelCompleteDialog>("BtnContinue");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->what, "EndOfStage1CutScene.scene 3");
    EXPECT_EQ(screen->GetCutScene(), made[0]);
    EXPECT_EQ(screen->GetLevel(), nullptr);
    EXPECT_EQ(GetCurrentMusic(), "") << "the music stops for the cut scene";
    Step(2);
    EXPECT_EQ(screen->GetCurrentFade(), nullptr) << "the cut scene came in: the fade behind it is the generic one";
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadeout");

    made[0]->result = 1;
    Step(2);
    EXPECT_EQ(screen->GetCutScene(), nullptr);
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(10));
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein");
}

// The game's own cut scene between stages: paged to its end, it hides, the screen deletes it and
// the first level of the next stage fades in.
TEST_F(StoryFlowTest, TheGamesStageCutScenePagedThroughLeadsToTheNextLevel)
{
    {
        std::ifstream file(std::string(PELAMIRA_GAME_DIR) + "/Shell/EndOfStage1CutScene.scene", std::ios::binary);
        ASSERT_TRUE(file) << "the game's cut scene";
        TestLevel::WriteFile("Shell/EndOfStage1CutScene.scene",
                             std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    profile->storyPosition = 9;
    Open();
    Step();
    WinLevel();
    ClosePopUps();
    Click<LevelCompleteDialog>("BtnContinue");
    auto* comix = dynamic_cast<ComixScreen*>(screen->GetCutScene());
    ASSERT_NE(comix, nullptr);
    EXPECT_EQ(comix->GetSlideCount(), 3);
    EXPECT_EQ(comix->GetNext(), ScreenFactory::kCutScenePolled);
    Step(2);
    ASSERT_EQ(Posted<ComixScreen>().size(), 1u);
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(screen->GetLevel(), nullptr) << page;
        comix->OnButtonClicked(Qel::DynamicCast<Qel::Button>(comix->GetChild("Next", true)));
        Step(2);
    }
    for (int i = 0; i < 200 && !screen->GetLevel(); ++i)
        Step();
    EXPECT_EQ(screen->GetCutScene(), nullptr);
    EXPECT_TRUE(Posted<ComixScreen>().empty());
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(10));
    EXPECT_EQ(Section(Node("FadeGeneric")), "Fadein");
}

TEST_F(StoryFlowTest, TheLastLevelLeadsToTheFinalCutSceneAndTheScreenGoes)
{
    profile->storyPosition = 49;
    OpenWithStandIns();
    Step();
    WinLevel();
    EXPECT_EQ(profile->storyPosition, 0);
    EXPECT_EQ(profile->furthestStoryPosition, 49);
    EXPECT_TRUE(profile->completed);
    ClosePopUps();
    Click<LevelCompleteDialog>("BtnContinue");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->what, "FinalCutScene.scene 4 then credits");
    EXPECT_EQ(GameScreen::Instance(), nullptr) << "the in-game screen is gone";
    EXPECT_EQ(root.GetChildren().GetCount(), 0u);
    EXPECT_EQ(Posted<StandInScreen>(), std::vector<StandInScreen*>{made[0]});
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
}

TEST_F(GameScreenFlowTest, EscapeTwiceInTheMenuResumesOnce)
{
    OpenWithStandIns();
    Step();
    const Qel::InputEvent escape(Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE");
    screen->OnInput(escape);
    Step();
    InGameMenuDialog& menu = Only<InGameMenuDialog>();
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_FALSE(TheLevel().IsInputEnabled());
    EXPECT_EQ(TextOf(menu, "StageNumber"), "Stage 1:");
    menu.OnInput(escape);
    menu.OnInput(escape);
    EXPECT_EQ(menu.GetResult(), InGameMenuDialog::Resume);
    for (int i = 0; i < 30 && !Posted<InGameMenuDialog>().empty(); ++i)
        Step();
    EXPECT_TRUE(Posted<InGameMenuDialog>().empty());
    EXPECT_EQ(screen->GetInGameMenu(), nullptr);
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_TRUE(TheLevel().IsInputEnabled());
    Step(5);
    EXPECT_TRUE(Posted<InGameMenuDialog>().empty()) << "the second escape opened nothing";
}

TEST_F(GameScreenFlowTest, EachMenuButtonDoesItsPart)
{
    struct Case {
        const char* button;
        bool levelRestarted;
        bool menuAgain;
        bool screenGone;
    };
    const Case cases[] = {
        {"BtnResume", false, false, false},
        {"BtnReplay", true, false, false},
        // The options or the help open in its place; once they have closed, a new menu.
        {"BtnOptions", false, true, false},
        {"BtnHelp", false, true, false},
        {"BtnClose", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        OpenWithStandIns();
        Step();
        Level* level = screen->GetLevel();
        screen->ShowInGameMenu(false);
        Step();
        Click<InGameMenuDialog>(c.button);
        Step(40);
        if (c.menuAgain) {
            std::vector<Window*> dialogs = Posted<Window>();
            std::erase_if(dialogs, [](Window* dialog) {
                return !dynamic_cast<OptionsDialog*>(dialog) && !dynamic_cast<HelpDialog*>(dialog);
            });
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_TRUE(Posted<InGameMenuDialog>().empty()) << "the dialog stands in for the menu";
            EXPECT_TRUE(screen->IsPaused());
            EXPECT_FALSE(dialogs[0]->GetDestroyOnClose()) << "the screen deletes it";
            dialogs[0]->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE"));
            EXPECT_TRUE(dialogs[0]->IsClosing());
            Step(60);
            EXPECT_TRUE(Posted<OptionsDialog>().empty());
            EXPECT_TRUE(Posted<HelpDialog>().empty());
            ASSERT_EQ(Posted<InGameMenuDialog>().size(), 1u);
            EXPECT_EQ(Posted<InGameMenuDialog>()[0]->GetResult(), InGameMenuDialog::Open) << "a fresh menu";
        }
        if (c.screenGone) {
            EXPECT_EQ(GameScreen::Instance(), nullptr);
            continue;
        }
        ASSERT_NE(screen->GetLevel(), nullptr);
        EXPECT_EQ(screen->GetLevel() != level, c.levelRestarted);
        EXPECT_EQ(Posted<InGameMenuDialog>().size(), c.menuAgain ? 1u : 0u);
        EXPECT_EQ(screen->IsPaused(), c.menuAgain);
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        services.rootScene->GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

// TAB opens the map over the paused level and, pressed on the map, has the screen close it; the
// map's "BtnMenu" replaces it by the in-game menu at once.
TEST_F(GameScreenFlowTest, TheMapClosesOnTabAndGivesWayToTheMenu)
{
    OpenWithStandIns();
    Step();
    const Qel::InputEvent tab(Qel::ButtonPressed, "KEYBOARD", 0, "TAB");
    screen->OnInput(tab);
    Step();
    IngameMapScreen& map = Only<IngameMapScreen>();
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_FALSE(TheLevel().IsInputEnabled());
    map.OnInput(tab);
    Step();
    EXPECT_TRUE(Posted<IngameMapScreen>().empty());
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_TRUE(TheLevel().IsInputEnabled());

    screen->OnInput(tab);
    Step();
    IngameMapScreen& again = Only<IngameMapScreen>();
    again.OnButtonClicked(Qel::DynamicCast<Qel::Button>(again.GetChild("BtnMenu", true)));
    EXPECT_NE(screen->GetInGameMenu(), nullptr) << "at once";
    EXPECT_TRUE(again.IsQueuedForDeletion());
    EXPECT_TRUE(screen->IsPaused());
    Step();
    EXPECT_TRUE(Posted<IngameMapScreen>().empty());
    EXPECT_EQ(Posted<InGameMenuDialog>().size(), 1u);
}

TEST_F(GameScreenFlowTest, TheEscapedSwimmerReplaysAtTheFirstKeyOnceItHasSlidIn)
{
    OpenWithStandIns();
    Step();
    Level* level = screen->GetLevel();
    screen->ShowInGameMenu(true);
    EXPECT_TRUE(TheLevel().IsCutsceneInput()) << "the avatar is held";
    Step();
    InGameMenuDialog& dialog = Only<InGameMenuDialog>();
    EXPECT_TRUE(dialog.IsSwimmerEscaped());
    const Qel::InputEvent key(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE");
    dialog.OnInput(key);
    EXPECT_EQ(dialog.GetResult(), InGameMenuDialog::Open) << "still sliding in";
    for (int i = 0; i < 30 && dialog.IsPlaying(); ++i)
        Step();
    dialog.OnInput(key);
    EXPECT_EQ(dialog.GetResult(), InGameMenuDialog::Replay);
    for (int i = 0; i < 30 && !Posted<InGameMenuDialog>().empty(); ++i)
        Step();
    EXPECT_EQ(screen->GetInGameMenu(), nullptr);
    Step(40);
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_NE(screen->GetLevel(), level) << "replayed";
    EXPECT_FALSE(TheLevel().IsCutsceneInput());
}

TEST_F(GameScreenFlowTest, TheLevelsRecordStaysAsItWasUntilThePlayerPressesPlay)
{
    profile->helperState.SetHelperLevel(HelperState::Scout, 1);
    profile->helperState[HelperState::CurrentHelper] = HelperState::kNoHelper;
    OpenWithStandIns();
    Step();
    ASSERT_NE(screen->GetHelperDialog(), nullptr) << "a helper is unlocked: the dialog comes first";
    Click<ChooseHelperDialog>("BtnPlay");
    ASSERT_NE(screen->GetLevel(), nullptr);
    TheLevel().GetHelperState()[HelperState::CoinsHeld] = 500;
    const HelperState before = TheLevel().GetHelperState();

    ASSERT_TRUE(screen->ShowChooseHelperDialog());
    Step();
    ChooseHelperDialog& dialog = Only<ChooseHelperDialog>();
    dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild("BtnUpgrade", true)));
    EXPECT_EQ(dialog.GetLevel(HelperState::Scout), 1) << "nothing selected to upgrade";
    EXPECT_TRUE(TheLevel().GetHelperState() == before);
    Step(5);
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_TRUE(TheLevel().GetHelperState() == before) << "the level's record is not the dialog's";
    Click<ChooseHelperDialog>("BtnPlay");
    EXPECT_EQ(screen->GetHelperDialog(), nullptr);
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_TRUE(TheLevel().IsInputEnabled());
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::Score], before[HelperState::Score]);
}

// Continue opens the helper dialog before the next level; an upgrade there unlocks an achievement,
// whose pop-up closes over the helper dialog. The results dialog, already gone, stays gone.
TEST_F(GameScreenFlowTest, AnUpgradeAfterTheResultsBringsNoResultsBack)
{
    profile->helperState.SetHelperLevel(HelperState::Scout, 2);
    profile->helperState[HelperState::CurrentHelper] = HelperState::Scout;
    profile->helperState[HelperState::CoinsHeld] = 1000;
    g_vars.ScoutUpgradeCost = {40, 100, 200};
    OpenWithStandIns();
    Step();
    Click<ChooseHelperDialog>("BtnPlay");
    ASSERT_NE(screen->GetLevel(), nullptr);
    WinLevel();
    ClosePopUps();
    Click<LevelCompleteDialog>("BtnContinue");
    EXPECT_EQ(screen->GetLevelResults(), nullptr);
    Step(2);
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty());
    ChooseHelperDialog& dialog = Only<ChooseHelperDialog>();
    EXPECT_EQ(screen->GetHelperDialog(), &dialog);
    dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild("BtnUpgrade", true)));
    EXPECT_TRUE(IsAchievementUnlocked(AchievementScoutMaster));
    Step();
    ASSERT_EQ(Posted<GetAchievementDialog>().size(), 1u);
    EXPECT_EQ(Description(Only<GetAchievementDialog>()), "ScoutMaster");
    Click<GetAchievementDialog>("Ok");
    Step(5);
    EXPECT_TRUE(Posted<GetAchievementDialog>().empty());
    EXPECT_TRUE(Posted<LevelCompleteDialog>().empty()) << "no results come back";
    EXPECT_EQ(screen->GetLevel(), nullptr);
    Click<ChooseHelperDialog>("BtnPlay");
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(1));
    EXPECT_EQ(profile->helperState.GetHelperLevel(HelperState::Scout), 3);
    EXPECT_EQ(TheLevel().GetHelperState().GetHelperLevel(HelperState::Scout), 3);
    EXPECT_EQ(TheLevel().GetHelperState()[HelperState::CoinsHeld], profile->helperState[HelperState::CoinsHeld]);
}

// What comes on screen after each choice in the results, by the story position of the won level
// and whether the player has a helper to choose.
// Without "Story03.vql" the story's fourth level is not the fifth one's file: whether the player
// reaches it from the level before or starts at it, the file's name is told in the log and to the
// player over the menu, and no level plays.
TEST_F(StoryFlowTest, AMissingLevelFileIsToldAndNoOtherLevelPlaysInItsPlace)
{
    std::vector<std::string> names;
    for (int i = 0; i < kStoryLevelCount; ++i)
        if (i != 3)
            names.push_back(Qel::Sprintf("Levels/Story%02d.vql", i));
    BuildLevelList(names);
    ASSERT_TRUE(IsLevelFileMissing(3));

    struct Case {
        const char* road;
        int storyPosition;
        bool winFirst;
    };
    for (const Case& c : {Case{"Continue after the level before", 2, true}, Case{"Play at it", 3, false}}) {
        SCOPED_TRACE(c.road);
        profile->storyPosition = c.storyPosition;
        GameTest::LogRecorder log;
        OpenWithStandIns();
        Step();
        if (c.winFirst) {
            EXPECT_EQ(TheLevel().GetLevelFile(), "Levels/Story02.vql");
            WinLevel();
            ClosePopUps();
            Click<LevelCompleteDialog>("BtnContinue");
        }
        for (int i = 0; i < 100 && GameScreen::Instance(); ++i) {
            EXPECT_EQ(screen->GetLevel(), nullptr) << "nothing plays in its place";
            Step();
        }
        EXPECT_EQ(GameScreen::Instance(), nullptr) << "back to the menu";
        EXPECT_EQ(Posted<MenuScreen>().size(), 1u);
        ASSERT_EQ(Posted<NoticeDialog>().size(), 1u);
        EXPECT_EQ(Only<NoticeDialog>().GetLines(),
                  std::vector<std::string>{Qel::ExpandText("$NOTICE_LEVEL_MISSING") + " Levels/Story03.vql"});
        EXPECT_EQ(services.rootScene->GetChildren().Get(0), Posted<NoticeDialog>().front()) << "over the menu";
        EXPECT_NE(log.Text().find("Levels/Story03.vql"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("Story04"), std::string::npos) << log.Text();
        root.GetChildren().Clear();
        services.rootScene->GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

TEST_F(StoryFlowTest, EachChoiceInTheResultsLeadsToItsNextScreen)
{
    struct Case {
        const char* button;
        int story;
        bool helper;
        // One of: the stand-in made ("stage select", a cut scene), "helper dialog", or the level
        // started ("level N", a story position).
        std::string next;
    };
    std::vector<Case> cases;
    for (bool helper : {false, true}) {
        cases.push_back({"BtnContinue", 9, helper, "EndOfStage1CutScene.scene 3"});
        cases.push_back({"BtnContinue", 19, helper, "EndOfStage2CutScene.scene 3"});
        cases.push_back({"BtnContinue", 29, helper, "EndOfStage3CutScene.scene 2"});
        cases.push_back({"BtnContinue", 39, helper, "EndOfStage4CutScene.scene 2"});
        cases.push_back({"BtnContinue", 49, helper, "FinalCutScene.scene 4 then credits"});
        cases.push_back({"BtnContinue", 12, helper, helper ? "helper dialog" : "level 13"});
        for (int story : {9, 19, 29, 39, 49, 12}) {
            cases.push_back({"BtnReplay", story, helper, helper ? "helper dialog" : Qel::Sprintf("level %d", story)});
            cases.push_back({"BtnSelect", story, helper, "stage select"});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("%s at %d %s a helper", c.button, c.story, c.helper ? "with" : "without"));
        profile->helperState = HelperState();
        if (c.helper)
            profile->helperState.SetHelperLevel(HelperState::Freezer, 0);
        profile->storyPosition = c.story;
        made.clear();
        OpenWithStandIns();
        Step();
        if (c.helper)
            Click<ChooseHelperDialog>("BtnPlay");
        ASSERT_NE(screen->GetLevel(), nullptr);
        WinLevel();
        ClosePopUps();
        Click<LevelCompleteDialog>(c.button);

        std::string next;
        if (!made.empty())
            next = made.back()->what;
        else if (screen->GetHelperDialog())
            next = "helper dialog";
        else if (screen->GetLevel())
            next = Qel::Sprintf("level %d", LevelIndexToStoryIndex(FindLevelIndex(TheLevel().GetLevelFile())));
        EXPECT_EQ(next, c.next);
        const bool final = c.next.starts_with("FinalCutScene");
        EXPECT_EQ(GameScreen::Instance() == nullptr, final) << "only the final cut scene takes the screen's place";
        EXPECT_EQ(Posted<LevelCompleteDialog>().empty(), c.next != "stage select")
            << "the results stay only under the stage select";
        if (!final) {
            root.GetChildren().Clear();
            Qel::Actor::DeleteQueuedActors();
        }
        services.rootScene->GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

// Once the level has ended, its keys do nothing while it fades out: Escape there then "Replay"
// threw the won level away, and "Main menu" booked the win, showed the results and dropped to the
// menu after them. A lost level goes back as it would without the keys.
TEST_F(GameScreenFlowTest, TheLevelsKeysDoNothingOnceItHasEnded)
{
    SetCheatKeysEnabled(true);
    const Qel::InputEvent keys[] = {
        {Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE"}, {Qel::ButtonPressed, "JOYSTICK", 0, "START"},
        {Qel::ButtonPressed, "KEYBOARD", 0, "TAB"},    {Qel::ButtonPressed, "JOYSTICK", 0, "BUTTON4"},
        {Qel::ButtonPressed, "KEYBOARD", 0, "H"},      {Qel::ButtonPressed, "KEYBOARD", 0, "PERIOD"},
        {Qel::ButtonPressed, "KEYBOARD", 0, "F7"},
    };
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        profile->storyPosition = 0;
        OpenWithStandIns();
        Step();
        Level* ended = screen->GetLevel();
        if (won)
            TheLevel().Complete();
        else
            TheLevel().Fail();
        Step();
        ASSERT_NE(screen->GetCurrentFade(), nullptr) << "the fade-out runs";
        for (int frame = 0; frame < 100 && screen->GetLevel() == ended; ++frame) {
            for (const Qel::InputEvent& key : keys)
                screen->OnInput(key);
            Step();
            ASSERT_TRUE(Posted<InGameMenuDialog>().empty()) << "frame " << frame;
            ASSERT_TRUE(Posted<IngameMapScreen>().empty()) << "frame " << frame;
            ASSERT_TRUE(Posted<ChooseHelperDialog>().empty()) << "frame " << frame;
        }
        if (won) {
            EXPECT_EQ(screen->GetLevel(), nullptr) << "the win is booked";
            EXPECT_EQ(profile->storyPosition, 1);
            ClosePopUps();
            EXPECT_EQ(Posted<LevelCompleteDialog>().size(), 1u);
        } else {
            ASSERT_NE(screen->GetLevel(), nullptr);
            EXPECT_NE(screen->GetLevel(), ended) << "the level starts again";
            EXPECT_EQ(TheLevel().GetLevelFile(), GetLevelName(0)) << "not the next one";
            EXPECT_EQ(profile->storyPosition, 0);
        }
        EXPECT_NE(GameScreen::Instance(), nullptr) << "no way back to the menu";
        root.GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        services.rootScene->GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
    }
}

// A level played from the editor is the editor's: winning it books nothing into the stored
// profiles, though the results show as in the story.
TEST_F(GameScreenFlowTest, AWonForcedLevelSavesNothing)
{
    SetLevelForced(true);
    Qel::VarManager::Instance().SetString("ForceLevel", "Levels/Test2.vql");
    OpenWithStandIns();
    Step();
    const int saves = storage.saves;
    WinLevel();
    ClosePopUps();
    EXPECT_EQ(storage.saves, saves);
    EXPECT_EQ(Posted<LevelCompleteDialog>().size(), 1u);
}
