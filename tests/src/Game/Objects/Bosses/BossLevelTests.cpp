// The story's generated boss levels: each holds its boss with what its fight needs, and the
// swimmer's race on its own level, started as the friends' house fills, can be won by a player who
// swims the way, and lost by one who dawdles.

#include "Support/DemoData.h"
#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"
#include "Support/SceneLibraries.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Bosses/BossSwimmer.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/PathVertex.h"

#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace BossLevelTests {

using GameTest::DemoData;
using Qel::Vector2;

// The objects of a level by class name.
std::map<std::string, std::vector<GameObject*>> ByClass(const Level& level)
{
    std::map<std::string, std::vector<GameObject*>> found;
    for (const auto& entry : level.GetObjects())
        found[entry.item->GetClassInfo()->GetName()].push_back(entry.item);
    return found;
}

// Whether every corner of the main grid within the radius of the point is open water.
bool OpenAround(const Level& level, const Vector2& at, float radius)
{
    const TileGrid* grid = level.GetMainGrid();
    for (int i = int(at.y - radius) - 2; i <= int(at.y + radius) + 1; ++i)
        for (int j = int(at.x - radius) - 2; j <= int(at.x + radius) + 1; ++j)
            if ((Vector2(float(j + 1), float(i + 1)) - at).GetLength() <= radius && grid->GetCornerOrEmpty(j, i) != 0)
                return false;
    return true;
}

// The demo data mounted with its tuning, tilesets and scene libraries, a graphics device for the
// tiles' pictures, and a recording in-game screen.
class BossLevelGlTest : public ::testing::Test {
protected:
    BossLevelGlTest() : m_savedVars(g_vars)
    {
        ReleaseSceneLibraries();
        EXPECT_TRUE(g_vars.Load(data.Path("Config.cfg")));
        LoadTilesets(true);
        Qel::SetRandomSeed(1, 0);
        std::srand(1);
    }
    ~BossLevelGlTest() override
    {
        UnloadTilesets();
        ReleaseSceneLibraries();
        g_vars = m_savedVars;
    }

    std::unique_ptr<Level> Start(int story)
    {
        auto level = std::make_unique<Level>();
        level->Start(data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", story + 1)), HelperState());
        return level;
    }

    const DemoData data;
    GameTest::HeadlessDevice device;
    const GameTest::RecordingServices services;
    GameTest::RecordingGameScreen screen;

private:
    GameVariables m_savedVars;
};

TEST_F(BossLevelGlTest, EachBossLevelHoldsItsBossAndWhatItsFightNeeds)
{
    // The room round the boss (or round each hiding place) where the fight goes on.
    // A boss started by a trigger the house enables cannot be started on the way to the house,
    // and so is not under way round the checkpoint the house saves.
    struct Case {
        int story;
        const char* boss;
        int triggers;
        bool triggersWaitForTheHouse;
        int landmarks;
        float room;
    } const cases[] = {
        {13, "BossSwimmer", 1, true, 0, 0.0f}, {24, "BossFighter", 1, true, 0, 3.5f},
        {29, "BossFreezer", 0, false, 0, 3.5f}, {34, "BossSonar", 0, false, 0, 3.5f},
        {39, "BossStealth", 0, false, 6, 1.5f},
    };
    GameTest::LogRecorder log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boss);
        std::unique_ptr<Level> level = Start(c.story);
        auto objects = ByClass(*level);
        ASSERT_EQ(objects[c.boss].size(), 1u);
        const std::string name = objects[c.boss][0]->GetName();
        // The triggers that start the boss, those of a ring round it (which share a name) as one.
        std::set<std::string> triggerNames;
        const std::vector<GameObject*>& houses = objects["FriendsHouse"];
        ASSERT_EQ(houses.size(), 1u);
        for (const GameObjectCollection* list : {&level->GetObjects(), &level->GetInactiveObjects()})
            for (const auto& entry : *list)
                if (auto* trigger = Qel::DynamicCast<AreaTrigger>(entry.item);
                    trigger && !GameObject::SplitNames(trigger->GetTarget()).empty() &&
                    GameObject::SplitNames(trigger->GetTarget()).front() == name) {
                    triggerNames.insert(trigger->GetName().empty() ? std::to_string(triggerNames.size()) : trigger->GetName());
                    EXPECT_EQ(trigger->GetEnabled(), !c.triggersWaitForTheHouse) << trigger->GetName();
                    const std::vector<std::string> enabled = GameObject::SplitNames(houses[0]->GetTarget());
                    EXPECT_EQ(std::find(enabled.begin(), enabled.end(), trigger->GetName()) != enabled.end(),
                              c.triggersWaitForTheHouse)
                        << "the house's target " << houses[0]->GetTarget();
                }
        EXPECT_EQ(int(triggerNames.size()), c.triggers);
        int landmarks = 0;
        for (GameObject* landmark : objects["Landmark"])
            if (landmark->GetName().starts_with("StealthPosition")) {
                ++landmarks;
                EXPECT_TRUE(OpenAround(*level, landmark->GetPosition(), c.room)) << landmark->GetName();
            }
        EXPECT_EQ(landmarks, c.landmarks);
        if (c.landmarks == 0) {
            EXPECT_TRUE(OpenAround(*level, objects[c.boss][0]->GetPosition(), c.room));
        }
        EXPECT_GE(objects["Stem"].size(), 3u) << "friends for a ring and for the train's bullets";
        // No other level holds this boss.
        for (int other : {c.story - 1, c.story + 1})
            EXPECT_TRUE(ByClass(*Start(other))[c.boss].empty()) << other;
    }
    EXPECT_EQ(log.Text().find("not found"), std::string::npos) << log.Text();
}

// The race's times fit its path: the swimmer is slower than the avatar's full speed, and the
// rating limits lie round its time.
TEST_F(BossLevelGlTest, TheRaceTimesFitTheGeneratedPath)
{
    std::unique_ptr<Level> level = Start(13);
    auto* swimmer = dynamic_cast<BossSwimmer*>(level->FindObject("BadSwimmer"));
    ASSERT_NE(swimmer, nullptr);
    const VertexPath& path = swimmer->GetPath();
    EXPECT_GE(path.GetVertices().size(), 5u);
    const float speed = path.GetTotalLength() / g_vars.BossSwimmerThreeStarTime;
    EXPECT_GT(speed, 0.4f * g_vars.PelamiraSpeed) << path.GetTotalLength();
    EXPECT_LT(speed, 0.75f * g_vars.PelamiraSpeed) << path.GetTotalLength();
    EXPECT_LT(g_vars.BossSwimmerFourStarTime, g_vars.BossSwimmerThreeStarTime);
    EXPECT_GT(g_vars.BossSwimmerTwoStarTime, g_vars.BossSwimmerThreeStarTime);
    // The finish trigger waits at the path's end.
    const GameObject* finish = level->FindObject("RaceFinish");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->GetPosition(), path.GetVertices().back()->GetPosition());
}

} // namespace BossLevelTests

namespace BossLevelTests {

// Swims the avatar by the mouse towards the waypoints in turn, one frame: the pointer moves far
// in the waypoint's direction, so the steering points straight at it at full speed. False once
// the last waypoint is reached.
bool SwimTowards(Level& level, const std::vector<Vector2>& waypoints, size_t& next)
{
    Avatar& avatar = *level.GetAvatar();
    while (next < waypoints.size() && (waypoints[next] - avatar.GetPosition()).GetLength() < 0.7f)
        ++next;
    Vector2 direction(0.0f, 0.0f);
    if (next < waypoints.size()) {
        direction = waypoints[next] - avatar.GetPosition();
        direction = direction * (400.0f / direction.GetLength());
    }
    Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
    device.SetAxisValue("X", 512.0f + direction.x);
    device.SetAxisValue("Y", 384.0f + direction.y);
    level.Update(10);
    return next < waypoints.size();
}

// The race's waypoints: its vertices past the first, which lies at the house the race starts from
// (whose body keeps the avatar off its middle).
std::vector<Vector2> RaceWay(const BossSwimmer& swimmer)
{
    std::vector<Vector2> way;
    for (const PathVertex* vertex : swimmer.GetPath().GetVertices())
        way.push_back(vertex->GetPosition());
    if (!way.empty())
        way.erase(way.begin());
    return way;
}

// The race starts as the friends' house fills, with the avatar at the house: the house names the
// swimmer as its target, and the race's finish, which waits for it.
void StartRace(Level& level, BossSwimmer& swimmer)
{
    GameObject* house = nullptr;
    for (const auto& entry : level.GetObjects())
        if (entry.item->GetClassInfo()->GetName() == "FriendsHouse")
            house = entry.item;
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(GameObject::SplitNames(house->GetTarget()), (std::vector<std::string>{swimmer.GetName(), "RaceFinish"}));
    level.GetAvatar()->SetPosition(house->GetPosition());
    house->ExecuteTriggerActions();
    ASSERT_EQ(swimmer.GetSwimmerState(), BossSwimmer::Racing);
}

// Played through, and saved and restored half-way through the race: the same win.
TEST_F(BossLevelGlTest, APlayerWhoSwimsTheWayWinsTheRace)
{
    for (int saveAt : {-1, 700}) {
        SCOPED_TRACE(saveAt);
        screen.calls.clear();
        std::unique_ptr<Level> level = Start(13);
        level->SetMusicMode(1);
        level->GetAvatar()->SetTemporaryInvincibility(1000.0f); // the way's creatures only knock it about
        auto* racer = dynamic_cast<BossSwimmer*>(level->FindObject("BadSwimmer"));
        ASSERT_NE(racer, nullptr);
        const std::vector<Vector2> way = RaceWay(*racer);
        std::vector<int> music;
        const int quiet = level->GetMusicMode();
        StartRace(*level, *racer);
        if (level->GetMusicMode() != quiet)
            music.push_back(level->GetMusicMode());
        size_t next = 0;
        for (int frame = 0; frame < 6000 && !level->IsFinished(); ++frame) {
            if (frame == saveAt) {
                auto* swimmer = dynamic_cast<BossSwimmer*>(level->FindObject("BadSwimmer"));
                ASSERT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Racing) << "saved mid-race";
                Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
                WriteLevelCheckpoint(*level, stream);
                stream.Seek(0, Qel::Stream::FromStart);
                std::string error;
                std::unique_ptr<Level> restored = ReadLevelCheckpoint(stream, error);
                ASSERT_NE(restored, nullptr) << error;
                level = std::move(restored);
                level->GetAvatar()->SetTemporaryInvincibility(1000.0f);
            }
            const int mode = level->GetMusicMode();
            SwimTowards(*level, way, next);
            if (level->GetMusicMode() != mode)
                music.push_back(level->GetMusicMode());
        }
        auto* swimmer = dynamic_cast<BossSwimmer*>(level->FindObject("BadSwimmer"));
        ASSERT_NE(swimmer, nullptr);
        ASSERT_TRUE(swimmer->IsPlayerFinished()) << "reached waypoint " << next << " of " << way.size();
        EXPECT_TRUE(swimmer->HasPlayerWon()) << swimmer->GetPlayerTime();
        EXPECT_TRUE(level->IsFinished());
        EXPECT_GE(level->ComputeRating(), 3);
        EXPECT_EQ(music, (std::vector<int>{2, 4, 3}));
        EXPECT_EQ(screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner ProAmJoined"});
        EXPECT_TRUE(screen.Calls("ShowInGameMenu").empty());
        EXPECT_EQ(level->GetHelperState().GetHelperLevel(HelperState::Swimmer), 0);
    }
}

TEST_F(BossLevelGlTest, APlayerWhoDawdlesLosesTheRace)
{
    std::unique_ptr<Level> level = Start(13);
    auto* swimmer = dynamic_cast<BossSwimmer*>(level->FindObject("BadSwimmer"));
    ASSERT_NE(swimmer, nullptr);
    level->GetAvatar()->SetTemporaryInvincibility(1000.0f);
    const std::vector<Vector2> way = RaceWay(*swimmer);
    size_t next = 0;
    // Started at the house, then a rest until the swimmer is half-way along its path (the path's
    // length is the level's), then on to the finish.
    StartRace(*level, *swimmer);
    const std::vector<Vector2> stay{level->GetAvatar()->GetPosition()};
    const size_t halfWay = swimmer->GetPath().GetVertices().size() / 2;
    const Vector2 middle = swimmer->GetPath().GetVertices()[halfWay]->GetPosition();
    for (int frame = 0; frame < 6000 && (swimmer->GetPosition() - middle).GetLength() > 1.0f; ++frame) {
        size_t none = 1;
        SwimTowards(*level, stay, none);
    }
    ASSERT_LE((swimmer->GetPosition() - middle).GetLength(), 1.0f) << "the swimmer never got half-way";
    for (int frame = 0; frame < 6000 && !swimmer->IsPlayerFinished(); ++frame)
        SwimTowards(*level, way, next);
    ASSERT_TRUE(swimmer->IsPlayerFinished()) << "reached waypoint " << next << " of " << way.size() << " at "
                                             << level->GetAvatar()->GetPosition().x << ","
                                             << level->GetAvatar()->GetPosition().y;
    EXPECT_FALSE(swimmer->HasPlayerWon());
    EXPECT_EQ(screen.Calls("ShowInGameMenu"), std::vector<std::string>{"ShowInGameMenu (swimmer escaped)"});
    EXPECT_LE(level->ComputeRating(), 2);
    EXPECT_GE(level->ComputeRating(), 1);
    EXPECT_EQ(level->GetHelperState().GetHelperLevel(HelperState::Swimmer), HelperState::kLocked);
}

} // namespace BossLevelTests
