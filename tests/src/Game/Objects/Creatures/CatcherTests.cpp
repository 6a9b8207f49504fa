// The catcher: its roam, alert and hunt, the pull of the train's far-end friend, the friends it
// holds, knock-backs, conversion and its checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Catcher.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CatcherTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Pits a catcher against an avatar trailing a chain of friends, and follows it from roaming
// through the hunt and the pull to holding, releasing or being converted. Each test calls Start
// first, since the chain hangs on the avatar; then it adds friends and a catcher and steps 10 ms
// frames until a state is reached or a limit runs out. The catcher's list of entries, each pairing
// a friend with an arm, is what most checks read. The wall test builds its own level with a
// graphics device.
class CatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.CatcherRoamSpeed = 0.8f;
        g_vars.CatcherAlertRadius = 4.0f;
        // The roam factor falls from 1 by this much a second, so an alerted catcher needs about 67
        // frames to come to its hunt.
        g_vars.CatcherRoamDeceleration = 1.5f;
        g_vars.CatcherRoamAcceleration = 0.5f;
        g_vars.CatcherLoseTargetRadius = 7.0f;
        g_vars.CatcherFollowSpeedFactor = 3.0f;
        g_vars.CatcherCatchRadius = 1.2f;
        // Slow enough not to run into the avatar while it pulls.
        g_vars.CatcherMaxAlertSpeed = 1.0f;
        g_vars.CatcherReloadTimeMin = 1.5f;
        g_vars.CatcherReloadTimeMax = 3.0f;
        g_vars.CatcherMaxFriends = 3;
    }

    // Tiles go in before the avatar, and both before the level starts. The avatar is returned
    // because the chain and most checks work on it.
    Avatar& Start(const std::vector<std::string>& corners = {})
    {
        if (!corners.empty())
            test.Corners(corners);
        test.PlaceAvatar(corners.empty() ? Vector2(0, 0) : Vector2(1.5f, 1.5f));
        test.Start();
        return test.Avatar();
    }

    // A chain of friends trailing the avatar; the last one is the chain's far end.
    std::vector<Stem*> Chain(int count)
    {
        std::vector<Stem*> friends;
        for (int i = 0; i < count; ++i) {
            // Placed to the left of the avatar at 0.3, 0.6, 0.9 and so on.
            auto* stem = test.Add<Stem>(test.Avatar().GetPosition() + Vector2(-0.3f * float(i + 1), 0),
                                        "friend" + std::to_string(i));
            // Each newcomer is put next to the avatar and pushes the earlier ones outwards, so the
            // first element of the returned list is the far end that a catcher goes for.
            test.Avatar().AttachFriend(stem);
            friends.push_back(stem);
        }
        return friends;
    }

    // Frames of 10 ms until the condition holds; false after the limit.
    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        // The condition is tested before each frame, so one that already holds costs no time. The
        // default limit is 10 s of level time.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        // The last frame may have met the condition, so it is asked once more.
        return done();
    }

    // A catcher that has hunted down the chain's far end and holds it on an arm.
    Catcher* CatchOne(int maxFriends, std::vector<Stem*>& friends)
    {
        Start();
        friends = Chain(3);
        // 3.5 units from the avatar, inside the alert radius of 4, so the hunt follows without
        // further help.
        auto* catcher = test.Add<Catcher>({-3.5f, 0.0f}, "catcher");
        catcher->SetMaxFriends(maxFriends);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Pulling; }));
        // The pull lasts 0.3 s, about 30 frames, so 40 leave a little to spare.
        EXPECT_TRUE(RunUntil([&] { return catcher->GetCatcherState() != Catcher::Pulling; }, 40));
        return catcher;
    }

    static std::string Save(Level& level)
    {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    // Returns null when the text is refused, with the reason in the error string.
    static std::unique_ptr<Level> Load(const std::string& text, std::string& error)
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        return ReadLevelCheckpoint(in, error);
    }

    TestLevel test;
};

TEST_F(CatcherTest, RoamsThenHuntsAndPullsTheChainsFarEndForAThirdOfASecond)
{
    Avatar& avatar = Start();
    const std::vector<Stem*> friends = Chain(3);
    // With the second argument true this only looks the friend up: it is still in the train during
    // the pull below, and the count drops to 2 only through the catcher.
    Creature* farEnd = avatar.GetTrain().ReleaseFriend(false, true);
    ASSERT_EQ(farEnd, friends.front()) << "each new friend joins nearest the avatar";
    auto* catcher = test.Add<Catcher>({-3.5f, 0.0f}, "catcher");
    EXPECT_EQ(catcher->GetMaxFriends(), 3) << "0 takes the tuning's count";
    EXPECT_FLOAT_EQ(catcher->GetHeading(), -90.0f);

    // Alerted, its roam runs down for 1/1.5 s before the hunt.
    ASSERT_TRUE(RunUntil([&] { return catcher->GetRoamFactor() < 1.0f; }, 5));
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Roaming);
    // 1/1.5 s is 67 frames; 80 allow for the frames around it.
    ASSERT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Hunting; }, 80));
    EXPECT_FLOAT_EQ(catcher->GetHeading(), -90.0f) << "upright whatever the wander";

    ASSERT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Pulling; }));
    ASSERT_EQ(catcher->GetEntries().size(), 1u);
    EXPECT_EQ(catcher->GetEntries().back().creature, farEnd);
    // The entry and its arm exist from the start of the pull, before the friend has left the
    // train.
    EXPECT_NE(catcher->GetEntries().back().arm, nullptr);
    EXPECT_GE(catcher->GetReloadTimer(), 1.5f);
    EXPECT_LE(catcher->GetReloadTimer(), 3.0f);

    // Still in the train until 0.3 s have passed.
    for (int i = 0; i < 29; ++i)
        test.Frame();
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Pulling);
    EXPECT_TRUE(farEnd->IsInTrain());
    // 29 frames stay below 0.3 s. Two more go past it, so that rounding in the timer does not
    // matter.
    test.Frame();
    test.Frame();
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Hunting);
    EXPECT_FALSE(farEnd->IsInTrain());
    EXPECT_TRUE(farEnd->IsCaught());
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 2);
    EXPECT_EQ(catcher->GetCaughtFriend(0, 0), farEnd);

    // The friend hangs on its spring about 0.8 of the reach from the catcher.
    test.Run(300);
    // After 3 s the spring has mostly settled; the wide tolerance leaves room for swinging and for
    // the catcher's own movement.
    const float reach = catcher->GetCatchReach();
    EXPECT_NEAR((farEnd->GetPosition() - catcher->GetPosition()).GetLength(), 0.8f * reach, 0.25f);
}

TEST_F(CatcherTest, AFullCatcherBrakesBackToRoamingAndCatchesNoMore)
{
    std::vector<Stem*> friends;
    // With room for one friend, this first catch already fills it.
    Catcher* catcher = CatchOne(1, friends);
    ASSERT_EQ(catcher->GetEntries().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Roaming; }, 500));
    // It goes back to roaming only once its hunt speed has fallen below 0.07.
    EXPECT_LT(catcher->GetHuntVelocity().GetLength(), 0.07f + 1e-6f);
    // 3 s is the longest reload time, so it is the full catcher and not a running reload that
    // keeps the other two friends in the train.
    test.Run(300);
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Roaming);
    EXPECT_EQ(catcher->GetEntries().size(), 1u);
    EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 2);
}

TEST_F(CatcherTest, ACatcherOfSpeedZeroStaysPutYetCatchesWhatComesWithinReach)
{
    Avatar& avatar = Start();
    const std::vector<Stem*> friends = Chain(3);
    auto* catcher = test.Add<Catcher>({-3.5f, 0.0f}, "catcher");
    catcher->SetSpeed(0.0f);
    // Kept to compare with after the hunt, after the catch and after the pull: none of them may
    // move it.
    const Vector2 post = catcher->GetPosition();
    // Alerted, it slows to a hunt that never moves it.
    ASSERT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Hunting; }, 80));
    test.Run(300);
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Hunting);
    EXPECT_LT((catcher->GetPosition() - post).GetLength(), 1e-4f);
    EXPECT_TRUE(catcher->GetEntries().empty()) << "the far end stayed out of reach";

    // The avatar brings its chain over: the far end within reach is caught.
    for (int i = 0; i < 100 && catcher->GetEntries().empty(); ++i) {
        // At 0.02 a frame the avatar covers at most 2 units, and the loop stops as soon as an
        // entry appears.
        avatar.SetPosition(avatar.GetPosition() + Vector2(-0.02f, 0.0f));
        test.Frame();
    }
    ASSERT_EQ(catcher->GetEntries().size(), 1u);
    EXPECT_EQ(catcher->GetEntries().back().creature, friends.front());
    EXPECT_LT((catcher->GetPosition() - post).GetLength(), 1e-4f);
    ASSERT_TRUE(RunUntil([&] { return friends.front()->IsCaught(); }, 40));
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 2);
    EXPECT_LT((catcher->GetPosition() - post).GetLength(), 1e-4f);
}

TEST_F(CatcherTest, AFriendLostMidPullTakesTheArmAwayAtOnce)
{
    Avatar& avatar = Start();
    Chain(2);
    auto* catcher = test.Add<Catcher>({-3.5f, 0.0f}, "catcher");
    ASSERT_TRUE(RunUntil([&] { return catcher->GetCatcherState() == Catcher::Pulling; }));
    // Read while the entry exists, as the list is empty after the next frame.
    Creature* pulled = catcher->GetEntries().back().creature;
    const float reload = catcher->GetReloadTimer();
    // Without the second argument the friend really leaves the train. It is the same far-end
    // friend that the catcher is pulling.
    ASSERT_EQ(avatar.GetTrain().ReleaseFriend(false), pulled);
    test.Frame();
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::Hunting);
    // The arm goes together with its entry, unlike that of a friend released after the pull, which
    // draws in slowly.
    EXPECT_TRUE(catcher->GetEntries().empty());
    EXPECT_FALSE(pulled->IsCaught());
    EXPECT_EQ(catcher->GetReloadTimer(), reload) << "it pauses during the pull";
    test.Frame();
    EXPECT_LT(catcher->GetReloadTimer(), reload) << "the reload set at the catch keeps running";
    EXPECT_GT(catcher->GetReloadTimer(), 0.0f);
}

TEST_F(CatcherTest, AReleasedFriendLeavesAnArmThatRetracts)
{
    std::vector<Stem*> friends;
    Catcher* catcher = CatchOne(3, friends);
    Creature* held = catcher->GetEntries().back().creature;
    ASSERT_TRUE(held && held->IsCaught());
    // The last friend attached is still in the avatar's train, so the catcher refuses it.
    EXPECT_FALSE(catcher->ReleaseCaughtFriend(friends.back())) << "not one of its own";
    ASSERT_TRUE(catcher->ReleaseCaughtFriend(held));
    EXPECT_FALSE(held->IsCaught());
    EXPECT_EQ(catcher->GetCaughtFriend(0, 0), nullptr);
    // The entry outlives its friend: with no creature, it carries the arm until that has drawn in.
    ASSERT_EQ(catcher->GetEntries().size(), 1u);
    EXPECT_EQ(catcher->GetEntries().back().creature, nullptr);
    const float along = catcher->GetEntries().back().arm->GetScale().x;
    test.Frame();
    // A short arm may be gone after a single frame, and then there is no entry left to read.
    if (!catcher->GetEntries().empty()) {
        EXPECT_LT(catcher->GetEntries().back().arm->GetScale().x, along);
    }
    EXPECT_TRUE(RunUntil([&] { return catcher->GetEntries().empty(); }, 1000));
}

TEST_F(CatcherTest, TheEleventhBulletConvertsItAndFreesEveryFriend)
{
    std::vector<Stem*> friends;
    Catcher* catcher = CatchOne(3, friends);
    Creature* held = catcher->GetEntries().back().creature;
    // Ten hits are taken without a change of side; the eleventh tips it over.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(catcher->OnTailHit());
    EXPECT_FALSE(catcher->IsFriend());
    catcher->OnTailHit();
    EXPECT_TRUE(catcher->IsFriend());
    EXPECT_EQ(catcher->GetCatcherState(), Catcher::FriendState);
    // Conversion drops the arms at once, without letting them retract.
    EXPECT_TRUE(catcher->GetEntries().empty());
    EXPECT_FALSE(held->IsCaught());
    // Half a second more with the entries gone, to show that nothing still reaches for them.
    test.Run(50);
}

// The tile pieces' hit tests read texels: this suite draws through the GL driver.
TEST(CatcherWallGlTest, AKnockBackIntoAWallIsCancelled)
{
    // Both cases get the same push; only the distance to the wall differs.
    struct Case {
        const char* what;
        Vector2 at;
        bool cancelled;
    };
    const Case cases[] = {
        {"touching the wall", {4.5f, 5.6f}, true},
        {"in open water", {4.5f, 3.5f}, false},
    };
    TestLevel test(TestLevel::WithDevice);
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.CatcherRoamSpeed = 0.8f;
    test.Corners({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"});
    test.PlaceAvatar({2.5f, 3.5f});
    test.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* catcher = test.Add<Catcher>(c.at);
        // The catcher has to be active before the push, or the frames after it would not show its
        // usual behaviour.
        test.Frame(); // activated
        // The push points towards greater y: from 5.6 straight into the wall, from 3.5 into free
        // space.
        catcher->ApplyImpulse(0.0f, 0.5f);
        EXPECT_EQ(catcher->GetHuntVelocity().GetLength(), 0.0f);
        test.Frame();
        if (c.cancelled) {
            EXPECT_EQ(catcher->GetKnockBack().GetLength(), 0.0f);
            EXPECT_EQ(catcher->GetCatcherState(), Catcher::Roaming);
        } else {
            // One frame takes 1 % off the knock-back, so 0.5 becomes 0.495.
            EXPECT_NEAR(catcher->GetKnockBack().y, 0.5f * 0.99f, 1e-4f);
            test.Frame();
            EXPECT_EQ(catcher->GetCatcherState(), Catcher::KnockedBack);
            const float y = catcher->GetPosition().y;
            test.Frame();
            EXPECT_GT(catcher->GetPosition().y, y);
        }
        // Removed with a frame to take effect, so the next case starts without this catcher.
        catcher->Remove();
        test.Frame();
    }
}

TEST_F(CatcherTest, AHeldFriendDeletedFromTheLevelLeavesNoArm)
{
    std::vector<Stem*> friends;
    Catcher* catcher = CatchOne(3, friends);
    ASSERT_EQ(catcher->GetEntries().size(), 1u);
    catcher->GetEntries().back().creature->Remove();
    // Here the friend object itself leaves the level, so the entry must go too and not keep a
    // pointer to it.
    test.Run(5);
    EXPECT_TRUE(catcher->GetEntries().empty());
    test.Run(50);
}

TEST_F(CatcherTest, CheckpointKeepsTheArmsAndRefusesWhatItCannotHold)
{
    std::vector<Stem*> friends;
    Catcher* catcher = CatchOne(3, friends);
    // A few frames on, so that the arm, spring and timers are saved in the middle of their motion.
    test.Run(7);
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    // Saving the loaded level must give the same text, so a value lost or changed on the way shows
    // up here.
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Catcher*>(restored->FindObject("catcher"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetEntries().size(), 1u);
    // The pointer must lead to the friend in the restored level, found again there, and not to the
    // one in the first level.
    EXPECT_EQ(back->GetEntries().back().creature, restored->FindObject("friend0"));
    EXPECT_NE(back->GetEntries().back().arm, nullptr);
    EXPECT_EQ(back->GetCatcherState(), catcher->GetCatcherState());
    // A second of updates shows that the restored arm and friend also work, and not just compare
    // equal.
    for (int i = 0; i < 100; ++i)
        restored->Update(10);

    // The catcher's state (2, hunting) stands right before its velocity.
    const std::string hunting = Qel::Sprintf("\tfld 2\n\tfld [ %.5f", double(catcher->GetHuntVelocity().x));
    const size_t at = text.find(hunting);
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* state : {"5", "-1"}) {
        std::string bad = text;
        // Seven characters are replaced: the tab, fld, the space, the digit and the line break.
        // The velocity behind them stays as it was, so the state alone causes the refusal.
        bad.replace(at, 7, std::string("\tfld ") + state + "\n");
        EXPECT_EQ(Load(bad, error), nullptr);
        EXPECT_NE(error.find(std::string("a catcher in state ") + state), std::string::npos) << error;
    }
}

} // namespace CatcherTests
