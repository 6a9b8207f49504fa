// Crushers: the cycle of phases with its delays and speeds, a negative distance, a speed of 0, a
// trigger in the middle of a move, the box of every look (always holding home), the reported
// motion, and the checks on what a level file or a checkpoint gives.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/Crusher.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace CrusherTests {

using GameTest::TestLevel;
using Qel::Vector2;

constexpr float kDt = 0.01f;

class CrusherTest : public ::testing::Test {
protected:
    TestLevel test;

    void SetUp() override
    {
        test.PlaceAvatar({-20, -20});
        test.Start();
    }
    Crusher* AddCrusher(int visual, float distance, bool horizontal = false, const std::string& name = {})
    {
        auto* crusher = new Crusher;
        crusher->SetPosition({5, 5});
        crusher->SetName(name);
        crusher->SetVisualKind(CrusherVisual{visual});
        crusher->SetDistance(distance);
        crusher->SetHorizontal(horizontal);
        return crusher;
    }
    Crusher* Place(Crusher* crusher)
    {
        test.level->AddObject(crusher);
        return crusher;
    }
    // Runs frames until the phase changes (at most limit); answers the frames taken.
    static int UntilPhaseChanges(Crusher& crusher, int limit = 10000)
    {
        const Crusher::Phase from = crusher.GetPhase();
        int frames = 0;
        while (crusher.GetPhase() == from && frames < limit) {
            crusher.Update(kDt);
            ++frames;
        }
        return frames;
    }
};

TEST_F(CrusherTest, RunsItsCycleWithItsDelaysAndSpeeds)
{
    Crusher* crusher = AddCrusher(1, 2.0f);
    crusher->SetInitialDelay(0.5f);
    crusher->SetForwardDelay(0.3f);
    crusher->SetBackDelay(0.7f);
    crusher->SetForwardSpeed(4.0f);
    crusher->SetBackwardSpeed(1.0f);
    Place(crusher);
    ASSERT_EQ(crusher->GetPhase(), Crusher::InitialWait);
    struct Step {
        Crusher::Phase phase;
        int frames; // spent in the phase before it ends
        Vector2 motion;
    };
    const Step steps[] = {
        {Crusher::InitialWait, 50, {0, 0}},
        {Crusher::Closing, 50, {0, 1}},  // 2 units at 4 a second
        {Crusher::Closed, 30, {0, 0}},
        {Crusher::Opening, 200, {0, -1}}, // 2 units at 1 a second
        {Crusher::Open, 70, {0, 0}},
        {Crusher::Closing, 50, {0, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.phase));
        ASSERT_EQ(crusher->GetPhase(), step.phase);
        Vector2 motion;
        crusher->GetMotion(motion);
        EXPECT_EQ(motion, step.motion);
        EXPECT_NEAR(UntilPhaseChanges(*crusher), step.frames, 1);
        if (crusher->GetPhase() == Crusher::Closed) {
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 7));
        }
        if (crusher->GetPhase() == Crusher::Open) {
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5));
        }
    }
    EXPECT_TRUE(crusher->IsPassThrough());
}

TEST_F(CrusherTest, ANegativeDistanceMovesTheOtherWayAndTurnsTheLook)
{
    Crusher* crusher = Place(AddCrusher(4, -2.0f, true));
    EXPECT_NEAR(crusher->GetVisual()->GetRotation(), 90.0f, 1e-4f); // facing 180, less 90
    crusher->Update(kDt);
    ASSERT_EQ(crusher->GetPhase(), Crusher::Closing);
    Vector2 motion;
    crusher->GetMotion(motion);
    EXPECT_EQ(motion, Vector2(-1, 0));
    UntilPhaseChanges(*crusher);
    EXPECT_EQ(crusher->GetPosition(), Vector2(3, 5));
    UntilPhaseChanges(*crusher);
    crusher->GetMotion(motion);
    EXPECT_EQ(motion, Vector2(1, 0));
    UntilPhaseChanges(*crusher);
    EXPECT_EQ(crusher->GetPhase(), Crusher::Open);
    EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5));
}

TEST_F(CrusherTest, NegativeSpeedsAreTheirMagnitudeAndASpeedOfZeroNeverArrives)
{
    GameTest::LogRecorder logged;
    Crusher* crusher = AddCrusher(1, 1.0f, false, "c");
    crusher->SetForwardSpeed(-2.0f);
    crusher->SetBackwardSpeed(-3.0f);
    EXPECT_EQ(crusher->GetForwardSpeed(), 2.0f);
    EXPECT_EQ(crusher->GetBackwardSpeed(), 3.0f);
    EXPECT_NE(logged.Text().find("ForwardSpeed -2 is negative"), std::string::npos) << logged.Text();

    Crusher* odd = AddCrusher(14, 1.0f, false);
    EXPECT_EQ(odd->GetVisualKind(), CrusherVisual{0});
    EXPECT_EQ(odd->GetVisual(), nullptr);
    EXPECT_EQ(odd->GetEffectivePreset(), "");
    EXPECT_NE(logged.Text().find("visual 14 is out of range 0..13"), std::string::npos) << logged.Text();
    delete odd;

    Crusher* stuck = AddCrusher(1, 1.0f);
    stuck->SetForwardSpeed(0.0f);
    Place(stuck);
    stuck->Update(kDt);
    for (int i = 0; i < 1000; ++i)
        stuck->Update(kDt);
    EXPECT_EQ(stuck->GetPhase(), Crusher::Closing);
    EXPECT_EQ(stuck->GetPosition(), Vector2(5, 5));
    EXPECT_EQ(stuck->GetSoundChannel(), 0u);
    delete crusher;
}

TEST_F(CrusherTest, ATriggerMidMoveFinishesTheMoveThenRestsOpenOrClosed)
{
    for (const bool initiallyClosed : {false, true}) {
        SCOPED_TRACE(initiallyClosed);
        Crusher* crusher = AddCrusher(1, 1.0f);
        crusher->SetInitiallyClosed(initiallyClosed);
        crusher->SetForwardDelay(0.2f);
        crusher->SetBackDelay(0.2f);
        Place(crusher);
        if (initiallyClosed) {
            EXPECT_EQ(crusher->GetPhase(), Crusher::Closed);
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 6));
            UntilPhaseChanges(*crusher); // it opens
        } else {
            crusher->Update(kDt); // it closes
        }
        const Crusher::Phase moving = crusher->GetPhase();
        crusher->Update(kDt);
        crusher->Trigger(nullptr);
        EXPECT_FALSE(crusher->GetEnabled());
        UntilPhaseChanges(*crusher);
        EXPECT_EQ(crusher->GetPhase(), moving == Crusher::Closing ? Crusher::Closed : Crusher::Open)
            << "the move is finished";
        for (int i = 0; i < 500; ++i)
            crusher->Update(kDt);
        EXPECT_EQ(crusher->GetPhase(), initiallyClosed ? Crusher::Closed : Crusher::Open);
        EXPECT_EQ(crusher->GetPosition(), initiallyClosed ? Vector2(5, 6) : Vector2(5, 5));
        crusher->Trigger(nullptr);
        UntilPhaseChanges(*crusher, 100);
        EXPECT_NE(crusher->GetPhase(), initiallyClosed ? Crusher::Closed : Crusher::Open) << "switched on, it runs";
        crusher->Remove();
    }
    // A disabled crusher waits before its first move for ever.
    Crusher* off = AddCrusher(1, 1.0f);
    off->SetEnabled(false);
    Place(off);
    for (int i = 0; i < 300; ++i)
        off->Update(kDt);
    EXPECT_EQ(off->GetPhase(), Crusher::InitialWait);
}

TEST_F(CrusherTest, EveryLookLaysOutItsBoxAndTheBoxAlwaysHoldsHome)
{
    for (int visual = 1; visual < Crusher::VisualCount; ++visual)
        for (const bool horizontal : {false, true})
            for (const float distance : {2.0f, -2.0f}) {
                SCOPED_TRACE(testing::Message() << "visual " << visual << " horizontal " << horizontal << " distance "
                                                << distance);
                Crusher* crusher = Place(AddCrusher(visual, distance, horizontal));
                ASSERT_NE(crusher->GetVisual(), nullptr);
                const bool animated = visual == 2 || visual == 3 || visual == 12 || visual == 13;
                crusher->Update(kDt);
                for (int i = 0; i < 400 && crusher->GetPhase() != Crusher::Open; ++i) {
                    crusher->Update(kDt);
                    Qel::Aabb2 box;
                    ASSERT_TRUE(crusher->GetBox(box));
                    if (animated) {
                        EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5)) << "an animated look never moves";
                        EXPECT_TRUE(box.Contains({5, 5}));
                    } else {
                        EXPECT_TRUE(box.Contains(crusher->GetPosition()));
                    }
                }
                crusher->Remove();
            }
}

TEST_F(CrusherTest, TheBoxesOfTheAnimatedLooksFollowTheTravel)
{
    struct Case {
        int visual;
        bool horizontal;
        float x; // the closed travel
        Qel::Aabb2 box;
    };
    const Case cases[] = {
        // Hammer fish: half (0.4, 0.3) round 0.2734375 past the travel, stretched back to home.
        {2, false, 1.0f, {5 - 0.4f, 5, 5 + 0.4f, 5 + 1.2734375f + 0.3f}},
        {2, true, -1.0f, {5 - 1.2734375f - 0.3f, 5 - 0.4f, 5, 5 + 0.4f}}, // half-sizes swapped
        // Coral barb: from home to the tip, half (0.5, 0.35) round both.
        {3, false, 1.0f, {5 - 0.5f, 5 - 0.35f, 5 + 0.5f, 6 + 0.35f}},
        {12, false, 2.0f, {5 - 0.35f, 5, 5 + 0.35f, 5 + 2.46875f + 0.4f}},
        {13, true, 1.0f, {5, 5 - 0.6f, 5 + 1.56640625f + 0.3f, 5 + 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visual);
        Crusher* crusher = AddCrusher(c.visual, c.x, c.horizontal);
        crusher->SetInitiallyClosed(true);
        Place(crusher);
        Qel::Aabb2 box;
        ASSERT_TRUE(crusher->GetBox(box));
        EXPECT_TRUE(box.IsEqual(c.box, 1e-4f)) << box.min.x << " " << box.min.y << " " << box.max.x << " " << box.max.y;
        crusher->Remove();
    }
}

TEST_F(CrusherTest, ACheckpointKeepsTheCycleAndRefusesABadPhase)
{
    Crusher* crusher = AddCrusher(2, 1.5f, false, "crusher");
    crusher->SetForwardDelay(5.0f);
    Place(crusher);
    UntilPhaseChanges(*crusher);
    UntilPhaseChanges(*crusher);
    ASSERT_EQ(crusher->GetPhase(), Crusher::Closed);
    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<Crusher*>(restored->FindObject("crusher"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPhase(), Crusher::Closed);
    ASSERT_NE(back->GetVisual(), nullptr);
    Qel::Aabb2 before;
    Qel::Aabb2 after;
    crusher->GetBox(before);
    back->GetBox(after);
    EXPECT_TRUE(before.IsEqual(after, 1e-5f));

    // The phase, 2, follows the home point.
    const std::string home = "\tfld [ 5.00000 5.00000 ]\n\tfld 2\n";
    const size_t at = text.find(home);
    ASSERT_NE(at, std::string::npos) << text;
    std::string bad = text;
    bad.replace(at + home.size() - 2, 1, "7");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("crusher phase 7"), std::string::npos) << error;
}

} // namespace CrusherTests
