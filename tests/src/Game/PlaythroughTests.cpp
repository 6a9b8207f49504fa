// A small level played from start to exit with the game's own classes: the avatar, steered with
// the arrow keys, gathers two stems, brings them to the friends' house that is the first goal of
// the chain, and finishes at the exit, the second goal. The same run with a checkpoint saved and
// restored half-way ends the same way.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/BubbleWall.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using GameTest::Placed;
using GameTest::TestLevel;
using Qel::Vector2;

namespace {

class PlaythroughGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTest::ClosedCave(test);
        g_vars.FriendRoamSpeed = 0.5f;
        g_vars.EnemyHitForces = {1.0f};
        g_vars.BringFriendScore = 100;
        test.PlaceAvatar({3, 3});
        test.FileObject("Stem", Placed("first", {7, 3}, "\t\tGoal \"Take it home\"\n"));
        test.FileObject("Stem", Placed("second", {7, 9}));
        test.FileObject("FriendsHouse", Placed("house", {13, 7}, "\t\tOrder 1\n\t\tCount " + HouseCount() + "\n"));
        test.FileObject("Exit", Placed("exit", {18, 3}, "\t\tOrder 2\n"));
        test.FileObject("BubbleWall", Placed("wall", {16, 10}));
        PlaceMore();
        test.Start();
    }
    // What a run adds to the level.
    virtual void PlaceMore() {}
    // The house's Count as the level file gives it.
    virtual std::string HouseCount() const { return "2"; }

    Level& level() { return *test.level; }
    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(level().FindObject(name));
    }

    // Holds the arrow keys that point from the avatar at the target, one per axis.
    void Steer(const Vector2& target)
    {
        const Vector2 to = target - test.Avatar().GetPosition();
        Hold(0, to.x > 0.2f ? "RIGHT_ARROW" : to.x < -0.2f ? "LEFT_ARROW" : nullptr);
        Hold(1, to.y > 0.2f ? "DOWN_ARROW" : to.y < -0.2f ? "UP_ARROW" : nullptr);
    }
    void Hold(int axis, const char* key)
    {
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, m_held[axis]));
        if (key)
            test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key));
        m_held[axis] = key;
    }
    void LetGo()
    {
        Hold(0, nullptr);
        Hold(1, nullptr);
    }
    // Frames of 10 ms, steering at what the target gives, until done; false after 60 s.
    bool SwimUntil(const std::function<Vector2()>& target, const std::function<bool()>& done)
    {
        for (int frame = 0; frame < 6000; ++frame) {
            if (done())
                return true;
            if (target)
                Steer(target());
            else
                LetGo();
            test.Frame(10);
        }
        return done();
    }

    // The checkpoint the in-game screen would save, restored into a new level that the harness
    // then runs; the keys are taken up again by the next steering.
    void SaveAndRestore()
    {
        LetGo();
        Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level(), out);
        const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        std::string error;
        std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
        ASSERT_NE(restored, nullptr) << error;
        test.level = std::move(restored);
        // Saved again at once, it gives the same text.
        Qel::MemoryStream again(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level(), again);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetData()), size_t(again.GetSize())), text);
    }

    void Play(bool checkpointHalfWay)
    {
        ASSERT_EQ(level().GetCurrentProgressElement(), Find<FriendsHouse>("house"));
        for (const char* name : {"first", "second"}) {
            ASSERT_TRUE(SwimUntil([&] { return Find<Stem>(name)->GetPosition(); },
                                  [&] { return Find<Stem>(name)->IsInTrain(); }))
                << name << " not caught";
            if (checkpointHalfWay && std::string(name) == "first")
                SaveAndRestore();
        }
        // The first stem's goal, once; a restored checkpoint shows the level's message again.
        EXPECT_EQ(test.screen.Calls("ShowGoalMessage").size(), checkpointHalfWay ? 2u : 1u);
        EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Take it home");
        EXPECT_TRUE(Find<Stem>("first")->IsAttached());
        EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 2);

        auto* house = Find<FriendsHouse>("house");
        GameTest::LogRecorder log;
        ASSERT_TRUE(SwimUntil([&] { return house->GetPosition(); }, [&] { return house->GetFriendsSent() == 2; }))
            << "not delivered";
        EXPECT_FALSE(house->IsDoorClosed());
        ASSERT_TRUE(SwimUntil(nullptr, [&] { return house->IsFilled(); })) << "the stems did not swim in";
        EXPECT_EQ(log.Text().find("BubbleWall"), std::string::npos) << "the house finds its wall";
        EXPECT_FALSE(Find<BubbleWall>("wall")->IsBlocking()) << "and opens it";
        EXPECT_EQ(level().FindObject("first"), nullptr);
        test.Frame();
        auto* exit = Find<Exit>("exit");
        EXPECT_EQ(level().GetCurrentProgressElement(), exit) << "the chain moved on";
        EXPECT_TRUE(test.screen.checkpointRequested) << "a filled house asks for a checkpoint";

        ASSERT_TRUE(SwimUntil([&] { return exit->GetPosition(); }, [&] { return level().IsFinished(); }))
            << "the exit was not reached";
        EXPECT_FALSE(level().IsFailed());
        EXPECT_TRUE(test.Avatar().IsFinished());
        EXPECT_TRUE(exit->IsReached());
        EXPECT_EQ(level().GetHelperState()[HelperState::FriendsHoused], 2);
        LetGo();
    }

    TestLevel test{TestLevel::WithDevice};

private:
    const char* m_held[2] = {nullptr, nullptr};
};

// The same cave with three steering enemies waiting together beyond the stems, out of reach
// from the start: with the stems in orbit the avatar's ring is wider than they are, so it
// converts them by touch, quickly enough for a combo.
class MrGenericPlaythroughGlTest : public PlaythroughGlTest {
protected:
    void PlaceMore() override
    {
        g_vars.GenericMaxSpeed = 0.3f;
        g_vars.GenericAttackAcceleration = 2.0f;
        g_vars.GenericRunAwayAcceleration = 1.0f;
        g_vars.GenericRepeatAttackRadius = 2.0f;
        g_vars.ComboKills = 3;
        g_vars.SuperComboKills = 5;
        g_vars.MegaComboKills = 7;
        g_vars.FantasticComboKills = 10;
        g_vars.FriendConvertedFromEnemyPanicTime = 1.0f;
        g_vars.FriendConvertedFromEnemyPanicSpeed = 1.0f;
        test.FileObject("MrGeneric", Placed("mr1", {15, 4}));
        test.FileObject("MrGeneric", Placed("mr2", {15.8f, 4.4f}));
        test.FileObject("MrGeneric", Placed("mr3", {15, 5}));
    }

    // How the run ended.
    struct Outcome {
        int converted = 0;
        size_t combos = 0;
        int housed = 0;
        bool finished = false;
        bool dead = false;
    };

    Outcome PlayConverting(bool checkpointHalfWay)
    {
        Outcome outcome;
        for (const char* name : {"first", "second"}) {
            EXPECT_TRUE(SwimUntil([&] { return Find<Stem>(name)->GetPosition(); },
                                  [&] { return Find<Stem>(name)->IsInTrain(); }))
                << name << " not caught";
            if (checkpointHalfWay && std::string(name) == "first")
                SaveAndRestore();
        }
        EXPECT_TRUE(level().GetGenericCreatures().IsEmpty()) << "the enemies waited out of reach";
        test.Avatar().ToggleOrbitMode();
        // The ring widens to its size for two friends.
        SwimUntil(nullptr, [&] { return test.Avatar().GetOrbitRadius() > 0.4f; });

        const char* names[] = {"mr1", "mr2", "mr3"};
        for (const char* name : names) {
            auto* enemy = Find<MrGeneric>(name);
            EXPECT_TRUE(SwimUntil([&] { return enemy->GetPosition(); }, [&] { return enemy->IsFriend(); }))
                << name << " not converted";
        }
        for (const char* name : names)
            outcome.converted += Find<MrGeneric>(name)->IsFriend() ? 1 : 0;
        outcome.combos = test.screen.Calls("PlayBanner Combo").size();

        auto* house = Find<FriendsHouse>("house");
        EXPECT_TRUE(SwimUntil([&] { return house->GetPosition(); }, [&] { return house->IsFilled(); }))
            << "not delivered";
        auto* exit = Find<Exit>("exit");
        outcome.finished = SwimUntil([&] { return exit->GetPosition(); }, [&] { return level().IsFinished(); });
        outcome.housed = level().GetHelperState()[HelperState::FriendsHoused];
        outcome.dead = test.Avatar().IsDead();
        LetGo();
        return outcome;
    }
};

// The same cave whose house the level file gives a Count of 0.
class HouseOfNoFriendsPlaythroughGlTest : public PlaythroughGlTest {
protected:
    void PlaceMore() override { m_log.emplace(); }
    std::string HouseCount() const override { return "0"; }

    // What the level said while it started.
    std::string StartLog() const { return m_log->Text(); }

    // The first stem brought home fills the house: its wall opens and the chain moves on to the
    // exit, the second stem staying in the train.
    void BringTheFirstStemHome(bool checkpointOnTheWay)
    {
        auto* house = Find<FriendsHouse>("house");
        ASSERT_TRUE(SwimUntil([&] { return Find<Stem>("first")->GetPosition(); },
                              [&] { return Find<Stem>("first")->IsInTrain(); }));
        if (checkpointOnTheWay) {
            SaveAndRestore();
            house = Find<FriendsHouse>("house");
            EXPECT_EQ(house->GetCount(), 1);
        }
        ASSERT_TRUE(SwimUntil([&] { return house->GetPosition(); }, [&] { return house->IsFilled(); }))
            << "the house of one was never filled";
        EXPECT_EQ(house->GetFriendsDelivered(), 1);
        EXPECT_FALSE(Find<BubbleWall>("wall")->IsBlocking());
        test.Frame();
        EXPECT_EQ(level().GetCurrentProgressElement(), Find<Exit>("exit")) << "the chain moved on";
        LetGo();
    }

private:
    std::optional<GameTest::LogRecorder> m_log;
};

} // namespace

TEST_F(PlaythroughGlTest, StemsAreBroughtHomeInChainOrderAndTheExitFinishesTheLevel)
{
    Play(false);
}

TEST_F(PlaythroughGlTest, ACheckpointHalfWayPlaysToTheSameEnd)
{
    Play(true);
}

TEST_F(MrGenericPlaythroughGlTest, TheRingConvertsTheEnemiesByTouchInACombo)
{
    const Outcome outcome = PlayConverting(false);
    EXPECT_EQ(outcome.converted, 3);
    EXPECT_EQ(outcome.combos, 1u);
    EXPECT_EQ(outcome.housed, 2);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.dead);
}

TEST_F(MrGenericPlaythroughGlTest, ACheckpointHalfWayPlaysToTheSameEnd)
{
    const Outcome outcome = PlayConverting(true);
    EXPECT_EQ(outcome.converted, 3);
    EXPECT_EQ(outcome.combos, 1u);
    EXPECT_EQ(outcome.housed, 2);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.dead);
}

// A house's Count is one friend at least, as the avatar hands friends in only to a house that
// still needs some: a level file's 0 is taken as 1 with a warning, and that house is filled by
// the first friend brought home, also from a checkpoint saved on the way there.
TEST_F(HouseOfNoFriendsPlaythroughGlTest, IsAHouseOfOneFilledByTheFirstFriend)
{
    EXPECT_NE(StartLog().find("FriendsHouse key Count: 0 is outside 1..1000, using 1"), std::string::npos)
        << StartLog();
    EXPECT_EQ(Find<FriendsHouse>("house")->GetCount(), 1);
    for (const bool checkpoint : {false, true}) {
        SCOPED_TRACE(checkpoint ? "from a checkpoint" : "played through");
        if (checkpoint)
            test.Start();
        BringTheFirstStemHome(checkpoint);
    }
}

// A checkpoint holding a house of no friends (which the game never writes) is refused, as the
// level file's limits are a checkpoint's.
TEST_F(HouseOfNoFriendsPlaythroughGlTest, ACheckpointOfAHouseOfNoFriendsIsRefused)
{
    Find<FriendsHouse>("house")->SetCount(0);
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    ASSERT_TRUE(WriteLevelCheckpoint(level(), out));
    const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    EXPECT_EQ(ReadLevelCheckpoint(in, error), nullptr);
    EXPECT_NE(error.find("a friends' house of 0 friends"), std::string::npos) << error;
}
