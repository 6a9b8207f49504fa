// The Seahorse helper in a running level: it shrinks an attackable enemy by its level's share,
// never below the minimum, keeps off enemies too close to attack, rescues the friend a catcher
// holds and brings it back next to the avatar, and its checkpoint state in each state.

#include "Support/DemoData.h"
#include "Support/HelperLevel.h"
#include "Support/HelperTargets.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Catcher.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Helpers/Seahorse.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <set>

namespace SeahorseTests {

using GameTest::RunUntil;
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

// A creature that holds a friend and will not let it go.
class Holder : public SerializableClass<Holder, Stem> {
public:
    static constexpr std::string_view ClassName = "SeahorseTests::Holder";
    Creature* held = nullptr;
    bool letsGo = false;
    void Fields(StateIo&) {}
    Creature* GetCaughtFriend(float, float) override { return held; }
    bool ReleaseCaughtFriend(Creature*) override
    {
        if (letsGo)
            held = nullptr;
        return letsGo;
    }
};
QEL_REGISTER_CLASS(Holder);

void Tune()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.SeahorseSearchEnemyRadius = 5.0f;
    g_vars.SeahorseReloadTime = {0.5f};
    g_vars.SeahorseHitDamagePercent = {20.0f, 50.0f};
    g_vars.SeahorseMinHitRadius = 0.3f;
}

// One attack on a still chomper of the radius: what is left of it by upgrade level, and the
// minimum that holds.
TEST(SeahorseTables, AnAttackShrinksTheEnemyByItsLevelsShareNeverBelowTheMinimum)
{
    struct Case {
        int level;
        float radius;
        float after;
    };
    const Case cases[] = {
        {0, 1.0f, 0.8f},
        {1, 1.0f, 0.5f},
        {3, 1.0f, 0.5f}, // beyond the list: its last entry
        {1, 0.4f, 0.3f}, // held at the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " radius " << c.radius);
        TestLevel test;
        Tune();
        test.PlaceAvatar({0, 0});
        test.Start();
        auto* enemy = test.Add<Chomper>({2.5f, 0.0f}, "enemy");
        enemy->SetRadius(c.radius);
        enemy->SetSpeed(1.0f);
        test.level->SetHelper(Seahorse::Kind, c.level);
        auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
        ASSERT_NE(seahorse, nullptr);
        ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetLastHit() == enemy; }, 1500))
            << "state " << int(seahorse->GetSeahorseState());
        EXPECT_NEAR(enemy->GetRadius(), c.after, 1e-4f);
    }
}

// An enemy that sits closer than its radius + 0.2 is never picked; one farther off is.
TEST(SeahorseTables, AnEnemyTooCloseIsNeverPicked)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0, 0});
    test.Start();
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    auto* close = test.Add<Chomper>(seahorse->GetPosition() + Vector2(0.1f, 0.0f), "close");
    close->SetRadius(0.5f);
    close->SetSpeed(1.0f);
    test.Run(60);
    EXPECT_EQ(seahorse->GetTarget(), nullptr);
    EXPECT_EQ(seahorse->GetSeahorseState(), Seahorse::Waiting);
}

// A catcher holds the chain's far end; the Seahorse takes it from it into its own train and
// brings it back next to the avatar, through each state, each saved and restored the same.
TEST(SeahorseTables, ItRescuesTheFriendACatcherHoldsAndBringsItBack)
{
    TestLevel test;
    Tune();
    g_vars.CatcherRoamSpeed = 0.8f;
    g_vars.CatcherAlertRadius = 4.0f;
    g_vars.CatcherRoamDeceleration = 1.5f;
    g_vars.CatcherRoamAcceleration = 0.5f;
    g_vars.CatcherLoseTargetRadius = 7.0f;
    g_vars.CatcherFollowSpeedFactor = 3.0f;
    g_vars.CatcherCatchRadius = 1.2f;
    g_vars.CatcherMaxAlertSpeed = 1.0f;
    g_vars.CatcherReloadTimeMin = 1.5f;
    g_vars.CatcherReloadTimeMax = 3.0f;
    g_vars.CatcherMaxFriends = 3;
    test.PlaceAvatar({0, 0});
    test.Start();
    std::vector<Stem*> friends;
    for (int i = 0; i < 3; ++i) {
        auto* stem = test.Add<Stem>(Vector2(-0.3f * float(i + 1), 0), "friend" + std::to_string(i));
        test.Avatar().AttachFriend(stem);
        friends.push_back(stem);
    }
    auto* catcher = test.Add<Catcher>({-3.5f, 0.0f}, "catcher");
    catcher->SetMaxFriends(1);
    ASSERT_TRUE(RunUntil(test, [&] { return catcher->GetCaughtFriend(0.0f, 0.0f) != nullptr; }));
    Creature* held = catcher->GetCaughtFriend(0.0f, 0.0f);
    ASSERT_TRUE(held->IsCaught());

    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    std::vector<Seahorse::State> states{seahorse->GetSeahorseState()};
    std::set<int> saved;
    const bool back = RunUntil(
        test,
        [&] {
            const Seahorse::State state = seahorse->GetSeahorseState();
            if (state != states.back())
                states.push_back(state);
            if (saved.insert(int(state)).second) {
                const std::string text = Save(*test.level);
                std::string error;
                std::unique_ptr<Level> restored = Restore(text, error);
                EXPECT_NE(restored, nullptr) << error;
                if (restored) {
                    EXPECT_EQ(Save(*restored), text) << "state " << int(state);
                }
            }
            return states.size() > 1 && state == Seahorse::Waiting;
        },
        3000);
    ASSERT_TRUE(back) << "state " << int(seahorse->GetSeahorseState());
    const std::vector<Seahorse::State> expected{Seahorse::Waiting, Seahorse::Rescuing, Seahorse::Returning,
                                                Seahorse::Waiting};
    EXPECT_EQ(states, expected);
    EXPECT_FALSE(held->IsCaught());
    EXPECT_FALSE(held->IsInTrain()) << "set free for the avatar";
    EXPECT_EQ(seahorse->GetTrain().GetFriendCount(), 0);
    EXPECT_LT((held->GetPosition() - test.Avatar().GetPosition()).GetLength(), 1.0f);
}

// A holder that refuses to let its friend go ends the rescue at once with a 1 s wait whatever
// the reload list says; after an attack, an empty reload list means no wait at all.
TEST(SeahorseTables, ARefusedRescueWaitsOneSecondAndAnEmptyReloadListNoneAfterAnAttack)
{
    TestLevel test;
    Tune();
    g_vars.SeahorseReloadTime.clear();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* holder = new Holder;
    holder->SetPosition({2.5f, 0.0f});
    holder->SetName("holder");
    holder->SetFriend(false);
    test.level->AddObject(holder);
    auto* stem = test.Add<Stem>({2.5f, 0.6f}, "held");
    holder->held = stem;
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Rescuing; }, 300));
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Waiting; }, 1000));
    EXPECT_NEAR(seahorse->GetReloadTimer(), 1.0f, 0.011f);
    EXPECT_EQ(seahorse->GetTarget(), nullptr);
    EXPECT_EQ(seahorse->GetTrain().GetFriendCount(), 0);

    holder->held = nullptr;
    holder->SetRadius(1.0f);
    holder->SetSpeed(1.0f);
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetLastHit() == holder; }, 1500));
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Waiting; }, 300));
    EXPECT_LE(seahorse->GetReloadTimer(), 0.0f);
}

// The friend it carries back leaves the level: it leaves the train too, and the Seahorse waits.
TEST(SeahorseTables, AFriendLeavingOnTheWayBackLeavesTheTrain)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* holder = new Holder;
    holder->SetPosition({3.0f, 0.0f});
    holder->SetFriend(false);
    holder->letsGo = true;
    test.level->AddObject(holder);
    auto* stem = test.Add<Stem>({3.0f, 0.6f}, "held");
    holder->held = stem;
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Returning; }, 1000));
    EXPECT_EQ(seahorse->GetTrain().GetFriendCount(), 1);
    stem->Remove(test.level.get());
    test.Run(2);
    EXPECT_EQ(seahorse->GetTrain().GetFriendCount(), 0);
    EXPECT_EQ(seahorse->GetSeahorseState(), Seahorse::Waiting);
    EXPECT_NEAR(seahorse->GetReloadTimer(), 0.5f, 0.011f);
    test.Run(100);
}

// While it approaches and attacks, the Seahorse never ends a frame inside the circle of its
// target's radius + 0.2: it is pushed out onto it, and keeps no speed into the target.
TEST(SeahorseTables, ItIsPushedOutOntoTheCircleRoundItsTarget)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* enemy = test.Add<GameTest::StillEnemy>({2.5f, -1.0f}, "enemy");
    enemy->SetRadius(0.8f);
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    const float circle = 0.8f + 0.2f;
    float closest = 100.0f;
    int touching = 0;
    ASSERT_TRUE(RunUntil(
        test,
        [&] {
            const Seahorse::State state = seahorse->GetSeahorseState();
            if (state == Seahorse::Approaching || state == Seahorse::Attacking) {
                const Vector2 away = seahorse->GetSimulatedPosition() - enemy->GetPosition();
                closest = std::min(closest, away.GetLength());
                if (away.GetLength() < circle + 1e-3f) {
                    ++touching;
                    EXPECT_GE(seahorse->GetVelocity().Dot(away), -1e-4f) << "no speed into the target";
                }
            }
            return seahorse->GetLastHit() == enemy;
        },
        1500));
    EXPECT_GE(closest, circle - 1e-4f);
    EXPECT_GT(touching, 0) << "it came up against the circle";
}

// An attack saved between its start and its hit goes on from the checkpoint: the hit lands when
// it was due, not a whole attack after the load.
TEST(SeahorseTables, AnAttackSavedMidwayHitsWhenItWasDue)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* enemy = test.Add<GameTest::StillEnemy>({2.5f, 0.0f}, "enemy");
    enemy->SetRadius(1.0f);
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    ASSERT_TRUE(RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Attacking; }, 1500));
    // The attack starts at 0.1 s and hits past 0.6 s: 0.3 s of it gone, about 0.2 s to go.
    test.Run(30);
    ASSERT_EQ(seahorse->GetLastHit(), nullptr);
    const std::string text = Save(*test.level);

    auto framesToTheHit = [&test](const Creature& target) {
        const auto* helper = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
        int frames = 0;
        while (helper && helper->GetLastHit() != &target && frames < 200) {
            test.Frame();
            ++frames;
        }
        return frames;
    };
    const int due = framesToTheHit(*enemy);
    EXPECT_NEAR(due, 21, 1);
    EXPECT_LT(enemy->GetRadius(), 1.0f);

    std::string error;
    std::unique_ptr<Level> restored = Restore(text, error);
    ASSERT_NE(restored, nullptr) << error;
    test.level = std::move(restored);
    const auto* back = dynamic_cast<Creature*>(test.level->FindObject("enemy"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetRadius(), 1.0f);
    EXPECT_EQ(framesToTheHit(*back), due) << "from the checkpoint";
    EXPECT_LT(back->GetRadius(), 1.0f);
}

// A scripted run with the game's own tuning, in fixed 10 ms frames: the avatar leads three
// friends and stays put while a catcher comes for them. Alone it loses one to the catcher for good;
// a Seahorse takes it back and brings it home, and the train is whole again (the catcher may well
// come back for more).
struct CatcherRun {
    bool caught = false;
    // After the first catch, the train whole again.
    bool wholeAgain = false;
};

CatcherRun WaitForTheCatcher(bool withSeahorse)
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
    auto* catcher = test.Add<Catcher>({-2.5f, 0.0f}, "catcher");
    catcher->SetMaxFriends(1);
    if (withSeahorse)
        test.level->SetHelper(Seahorse::Kind, 1);
    CatcherRun run;
    for (int frame = 0; frame < 2000; ++frame) {
        test.Frame();
        const bool held = catcher->GetCaughtFriend(0.0f, 0.0f) != nullptr;
        run.caught = run.caught || held;
        if (run.caught && test.Avatar().GetTrain().GetFriendCount() == 3)
            run.wholeAgain = true;
    }
    return run;
}

TEST(SeahorseTables, AScriptedRunAgainstACatcher)
{
    const CatcherRun alone = WaitForTheCatcher(false);
    EXPECT_TRUE(alone.caught);
    EXPECT_FALSE(alone.wholeAgain);
    const CatcherRun helped = WaitForTheCatcher(true);
    EXPECT_TRUE(helped.caught);
    EXPECT_TRUE(helped.wholeAgain) << "the Seahorse brought the friend home";
}

} // namespace SeahorseTests
