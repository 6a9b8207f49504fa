// Every place of the generated levels that saves a checkpoint as the avatar comes to it (each
// friend, the full house, each trigger that saves) restored as the game restores it after a death,
// with the avatar left idle. Each level is started by the in-game screen as the program starts it
// (Support/GoalRun.h); the avatar is put at the place with the level as it starts, and the place
// saves by its own road: the friend joins, the house fills with friends the avatar brings, the
// trigger fires. The game takes that checkpoint at once or, where the moment does not allow it,
// waits for the avatar to leave (those places are listed, and their checkpoints are not taken
// there). The in-game screen is then made anew, as the game's next start makes it, and goes on
// from the checkpoint taken: nothing latches on within 3.5 s and the avatar is alive 4 s on.

#include "Support/GoalRun.h"

#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace GameTest;

namespace DemoLevelSavingPlaceTests {

constexpr int kLatchFreeMs = 3500;
constexpr int kAliveMs = 4000;

struct Place {
    std::string what;
    Qel::Vector2 at;
    bool house = false;
};

// The open corner inside the box nearest to its centre, as a point; the centre where none is.
Qel::Vector2 OpenPointIn(const TileGrid& grid, const Qel::Aabb2& box)
{
    Qel::Vector2 best = box.GetCenter();
    float bestDistance = -1.0f;
    for (int i = 0; i < grid.GetHeight() - 1; ++i)
        for (int j = 0; j < grid.GetWidth() - 1; ++j) {
            const Qel::Vector2 at = CornerPoint(grid, {j, i});
            if (grid.GetCornerOrEmpty(j, i) != 0 || !box.Contains(at))
                continue;
            const float distance = (at - box.GetCenter()).GetLength();
            if (bestDistance < 0.0f || distance < bestDistance) {
                bestDistance = distance;
                best = at;
            }
        }
    return best;
}

// The places of the level that save a checkpoint where the avatar meets them: the friends and
// the house that save, and each rectangle of the enabled triggers that save.
std::vector<Place> SavingPlaces(const Level& level)
{
    std::vector<Place> places;
    for (const auto& entry : level.GetObjects()) {
        const GameObject& object = *entry.item;
        if (!object.GetSaveOnTrigger())
            continue;
        if (Qel::DynamicCast<Stem>(&object))
            places.push_back({object.GetName(), object.GetPosition()});
        else if (Qel::DynamicCast<FriendsHouse>(&object))
            places.push_back({"the full house", object.GetPosition(), true});
        else if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(&object))
            places.push_back({"the trigger " + object.GetName(), OpenPointIn(*level.GetMainGrid(), trigger->GetBounds())});
    }
    return places;
}

// A copy of the checkpoint as the profile holds it.
std::unique_ptr<Qel::MemoryStream> Checkpoint(const std::string& bytes)
{
    auto stream = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
    stream->Write(bytes.data(), int32_t(bytes.size()));
    return stream;
}

// What befell the avatar left idle in a restored level: the milliseconds after the restore when a
// creature first latched on and when it died, -1 for never.
struct IdleRun {
    int latchedMs = -1;
    int deadMs = -1;
};

IdleRun LeaveIdle(GoalRun& run, int ms)
{
    LevelPilot& pilot = run.Pilot();
    IdleRun idle;
    const int64_t from = pilot.ms;
    const int deaths = pilot.deaths;
    run.afterFrame = [&] {
        const int now = int(pilot.ms - from);
        if (idle.latchedMs < 0 && pilot.avatar && !pilot.avatar->GetLatchedEnemies().empty())
            idle.latchedMs = now;
        if (idle.deadMs < 0 && (pilot.deaths > deaths || (pilot.avatar && pilot.avatar->IsDead()) ||
                                (pilot.level && pilot.level->IsFailed())))
            idle.deadMs = now;
    };
    pilot.Drive([&] { return idle.deadMs >= 0; },
                [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, ms);
    run.afterFrame = nullptr;
    pilot.Release();
    return idle;
}

// Plays the places of the levels: each saved by its own road, restored, and the avatar left idle.
void RestoreEverySavingPlace(int firstLevel, int lastLevel)
{
    int places = 0;
    std::vector<std::string> waiting;
    for (int number = firstLevel; number <= lastLevel; ++number) {
        const std::string file = Qel::Sprintf("Data/Levels/Level%02d.vql", number);
        SCOPED_TRACE(file);
        GoalRun run(file, false);
        Profile* player = GetGameData().GetCurrentProfile();
        ASSERT_NE(player, nullptr);
        const std::vector<Place> found = SavingPlaces(run.TheLevel());
        ASSERT_FALSE(found.empty());
        const std::string started = run.TakeCheckpoint();
        ASSERT_NE(started, "");
        for (const Place& place : found) {
            SCOPED_TRACE(Qel::Sprintf("%s at %.1f, %.1f", place.what.c_str(), double(place.at.x), double(place.at.y)));
            ++places;
            // The level as it starts, with the avatar at the place, as the game's next start would
            // restore it. A friend or a trigger saves as the level's first frames find the avatar
            // there; the house is filled first, by friends the avatar brings, which swim in.
            player->SetSavedGame(Checkpoint(started));
            run.Restart();
            LevelPilot& pilot = run.Pilot();
            ASSERT_NE(pilot.avatar, nullptr);
            pilot.avatar->SetPosition(place.at);
            run.TheLevel().SetCameraCenter(place.at);
            std::string before = run.TakeCheckpoint();
            ASSERT_NE(before, "");
            run.Restart();
            if (place.house) {
                FriendsHouse& house = *pilot.House();
                for (int k = 0; k < house.GetCount(); ++k)
                    pilot.avatar->SpawnStem();
                // Frames that take no time: the door opens, the avatar sends its friends in, they
                // arrive, and the full house saves.
                run.Frame(0);
                for (const auto& entry : pilot.level->GetObjects())
                    if (auto* creature = Qel::DynamicCast<Creature>(entry.item); creature && creature->GetTargetHouse())
                        creature->SetPosition(house.GetPosition());
                before = GoalRun::SavedGame();
                run.Frame(0);
                ASSERT_TRUE(house.IsFilled());
            }
            // A few frames that take no time: the place asks, and the screen takes a checkpoint
            // asked of it in the frame after.
            for (int frame = 0; frame < 5 && GoalRun::SavedGame() == before && !pilot.level->IsCheckpointWaiting(); ++frame)
                run.Frame(0);
            if (GoalRun::SavedGame() == before) {
                // Where an enemy stands within reach from the start (a chaser at its post beside
                // a stem, an enemy by the start that the first checkpoint could not keep clear of),
                // the checkpoint waits for the avatar to leave.
                ASSERT_TRUE(pilot.level->IsCheckpointWaiting()) << "the place asked for no checkpoint";
                waiting.push_back(Qel::Sprintf("Level%02d %s", number, place.what.c_str()));
                continue;
            }

            // The game started anew from the place's checkpoint, the avatar left alone.
            run.Restart();
            const IdleRun idle = LeaveIdle(run, kAliveMs);
            EXPECT_TRUE(idle.latchedMs < 0 || idle.latchedMs >= kLatchFreeMs)
                << "a creature latched on " << idle.latchedMs << " ms after the restore";
            EXPECT_TRUE(idle.deadMs < 0 || idle.deadMs >= kAliveMs)
                << "the avatar died " << idle.deadMs << " ms after the restore";
        }
    }
    std::printf("Levels %02d to %02d: %d places that save, %zu of them waiting for the avatar to leave:", firstLevel,
                lastLevel, places, waiting.size());
    for (const std::string& place : waiting)
        std::printf(" %s;", place.c_str());
    std::printf("\n");
}

class SavingPlaceRunGlTest : public ::testing::TestWithParam<int> {};

TEST_P(SavingPlaceRunGlTest, EveryPlaceThatSavesRestoredLeavesTheIdleAvatarUnharmed)
{
    const int stage = GetParam();
    RestoreEverySavingPlace(stage * 10 - 9, stage * 10);
}

INSTANTIATE_TEST_SUITE_P(Stage, SavingPlaceRunGlTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return Qel::Sprintf("Stage%d", info.param); });

} // namespace DemoLevelSavingPlaceTests
