// The Scout helper in a running level: the alarms it takes and refuses, the chase of a real
// thief until it drops its friend, fetching the friend and bringing it back, the ways the job
// ends early, and its checkpoint state in each state it goes through.

#include "Support/DemoData.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/Thief.h"
#include "src/Game/Objects/Helpers/Scout.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace ScoutTests {

using GameTest::TestLevel;
using Qel::Vector2;

std::string Save(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

std::unique_ptr<Level> Restore(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

class ScoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.ThiefWaitingRadius = 3.0f;
        g_vars.ThiefAttackAcceleration = 4.0f;
        g_vars.ThiefAttackMaxSpeed = 5.0f;
        g_vars.ThiefNormalMaxSpeed = 3.0f;
        g_vars.ThiefFastRunAwayRadius = 2.0f;
        g_vars.ThiefFastRunAwayMaxSpeed = 5.5f;
        g_vars.ThiefDropFriendRadius = 10.0f;
        g_vars.ThiefDropFriendTime = 2.0f;
        g_vars.ScoutDelayBetweenFriendReturns = {2.0f, 1.0f};
        test.PlaceAvatar({0, 0});
        test.Start();
        test.level->SetHelper(Scout::Kind, 0);
        scout = dynamic_cast<Scout*>(test.level->GetCurrentHelper());
    }

    Avatar& avatar() { return test.Avatar(); }

    bool RunUntil(const std::function<bool()>& done, int limit = 1500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        return done();
    }

    TestLevel test;
    Scout* scout = nullptr;
};

TEST_F(ScoutTest, AlarmsAreTakenOnlyWhileWaitingAfterTheDelay)
{
    ASSERT_NE(scout, nullptr);
    auto* thief = test.Add<Stem>({3.0f, 0.0f}, "thief");
    auto* stolen = test.Add<Stem>({3.0f, 0.3f}, "stolen");
    stolen->SetCaught(true);
    EXPECT_TRUE(scout->IsIdle());
    EXPECT_TRUE(avatar().AlarmScouts(thief, stolen)) << "the avatar asks its Scout";
    EXPECT_EQ(scout->GetScoutState(), Scout::Alarm);
    EXPECT_EQ(scout->GetThief(), thief);
    EXPECT_EQ(scout->GetFriend(), stolen);
    EXPECT_FALSE(scout->RaiseAlarm(thief, stolen)) << "busy";
    EXPECT_FALSE(avatar().AlarmScouts(thief, stolen)) << "no other Scout takes it";

    // The alarm lasts 1.5 s, then the chase.
    test.Run(149);
    EXPECT_EQ(scout->GetScoutState(), Scout::Alarm);
    test.Run(2);
    EXPECT_EQ(scout->GetScoutState(), Scout::Chasing);
    test.Run(50);
    EXPECT_EQ(scout->GetScoutState(), Scout::Chasing) << "while the friend is caught";

    // The thief leaves the level mid-chase: back to waiting for the delay, refusing alarms meanwhile.
    thief->Remove(test.level.get());
    test.Frame();
    EXPECT_EQ(scout->GetScoutState(), Scout::Waiting);
    EXPECT_EQ(scout->GetThief(), nullptr);
    EXPECT_EQ(scout->GetFriend(), nullptr);
    EXPECT_NEAR(scout->GetDelayTimer(), 2.0f, 0.011f);
    EXPECT_FALSE(scout->RaiseAlarm(stolen, stolen));
    test.Run(201);
    EXPECT_TRUE(scout->RaiseAlarm(stolen, stolen)) << "after the delay";
}

// A thief takes the only friend and runs; the Scout chases it until it lets go after 2 s, fetches
// the friend into its own train and brings it back next to the avatar, where it sets it free.
TEST_F(ScoutTest, TheScoutChasesTheThiefFetchesTheFriendAndBringsItBack)
{
    ASSERT_NE(scout, nullptr);
    auto* stem = test.Add<Stem>({-0.3f, 0.0f}, "friend");
    avatar().AttachFriend(stem);
    auto* thief = new Thief;
    thief->SetPosition({-4.0f, 1.0f});
    thief->SetName("thief");
    test.level->AddObject(thief);

    std::vector<Scout::State> states{scout->GetScoutState()};
    std::set<int> saved;
    const bool back = RunUntil(
        [&] {
            const Scout::State state = scout->GetScoutState();
            if (state != states.back())
                states.push_back(state);
            // The checkpoint in each state, once.
            if (saved.insert(int(state)).second) {
                const std::string text = Save(*test.level);
                std::string error;
                std::unique_ptr<Level> restored = Restore(text, error);
                EXPECT_NE(restored, nullptr) << error;
                if (restored) {
                    EXPECT_EQ(Save(*restored), text) << "state " << int(state);
                }
            }
            return states.size() > 1 && state == Scout::Waiting;
        },
        3000);
    ASSERT_TRUE(back) << "state " << int(scout->GetScoutState());
    const std::vector<Scout::State> expected{Scout::Waiting, Scout::Alarm, Scout::Chasing, Scout::Fetching,
                                             Scout::Returning, Scout::Waiting};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(saved.size(), 5u);
    EXPECT_FALSE(stem->IsCaught());
    EXPECT_EQ(scout->GetTrain().GetFriendCount(), 0);
    EXPECT_FALSE(stem->IsInTrain()) << "set free for the avatar to take";
    EXPECT_LT((stem->GetPosition() - avatar().GetPosition()).GetLength(), 2.0f);
}

// The friend dropped near the avatar needs no fetching; the friend the avatar takes back while
// the Scout swims for it is left alone.
TEST_F(ScoutTest, AFriendNearTheAvatarOrRetakenIsNotFetched)
{
    ASSERT_NE(scout, nullptr);
    auto* thief = test.Add<Stem>({3.0f, 0.0f}, "thief");
    struct Case {
        const char* what;
        Vector2 dropAt;
        bool retake;
    };
    const Case cases[] = {
        {"dropped within 1.5 of the avatar", {1.2f, 0.0f}, false},
        {"taken back by the avatar", {4.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* stolen = test.Add<Stem>(c.dropAt, "stolen");
        ASSERT_TRUE(RunUntil([&] { return scout->RaiseAlarm(thief, stolen); }, 500));
        ASSERT_TRUE(RunUntil([&] { return scout->GetScoutState() != Scout::Alarm; }));
        test.Frame();
        if (c.retake) {
            ASSERT_EQ(scout->GetScoutState(), Scout::Fetching);
            stolen->SetPosition(avatar().GetPosition() + Vector2(-0.3f, 0.0f));
            avatar().AttachFriend(stolen);
        }
        test.Frame();
        EXPECT_EQ(scout->GetScoutState(), Scout::Waiting);
        EXPECT_EQ(scout->GetFriend(), nullptr);
        EXPECT_EQ(scout->GetTrain().GetFriendCount(), 0);
        test.Run(300);
        EXPECT_EQ(scout->GetTrain().GetFriendCount(), 0) << "never attached later";
    }
}

// A scripted run with the game's own tuning, in fixed 10 ms frames: the avatar leads three
// friends and keeps still while a thief comes for them again and again. Alone it soon has none
// left; a Scout chases the thief until it drops its friend and brings it back, so the train keeps
// its friends far longer (counted in friend-frames).
struct ThiefRun {
    int stolen = 0;
    int kept = 0;
};

ThiefRun WaitForTheThief(bool withScout)
{
    TestLevel test;
    const GameTest::DemoData demo;
    EXPECT_TRUE(g_vars.Load(demo.Path("Config.cfg")));
    test.PlaceAvatar({0, 0});
    test.Start();
    for (int i = 0; i < 3; ++i) {
        auto* stem = test.Add<Stem>(Vector2(-0.3f * float(i + 1), 0), "friend" + std::to_string(i));
        test.Avatar().AttachFriend(stem);
    }
    test.Add<Thief>({-3.0f, 0.0f}, "thief");
    if (withScout)
        test.level->SetHelper(Scout::Kind, 1);
    ThiefRun run;
    int before = test.Avatar().GetTrain().GetFriendCount();
    for (int frame = 0; frame < 3000; ++frame) {
        test.Frame();
        const int count = test.Avatar().GetTrain().GetFriendCount();
        run.stolen += count < before ? before - count : 0;
        run.kept += count;
        before = count;
    }
    return run;
}

TEST(ScoutTables, AScriptedRunAgainstAThief)
{
    const ThiefRun alone = WaitForTheThief(false);
    const ThiefRun helped = WaitForTheThief(true);
    EXPECT_GE(alone.stolen, 3);
    EXPECT_GE(helped.stolen, 1);
    EXPECT_GT(helped.kept, alone.kept * 3 / 2) << "the Scout won friends back";
}

} // namespace ScoutTests
