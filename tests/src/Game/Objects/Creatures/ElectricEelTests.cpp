// The electric eel: asleep until seen or near, its wandering and sinuous chase, its flashes and
// shocks, the sticky slow-down, its rope of segments and its checkpoint.

#include "Support/SwarmTesting.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ElectricEelTests {

using GameTest::TestLevel;
using Qel::Vector2;
using namespace SwarmTesting;

class ElectricEelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SwarmVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    ElectricEel* AddEel(const Vector2& at, float rotation, float speed = 1.0f, float scale = 1.0f)
    {
        auto* eel = new ElectricEel;
        eel->SetScale(scale);
        eel->SetPosition(at);
        eel->SetName("eel");
        eel->SetRotation(rotation);
        eel->SetSpeed(speed);
        test.level->AddObject(eel);
        return eel;
    }
    TestLevel test;
};

// The rope: head, six parts and tail laid straight behind the heading at their rest lengths, each
// looking at the one before it; the segment radius is 90 scene units.
TEST_F(ElectricEelTest, ItsSegmentsFollowTheHeadLikeARope)
{
    ElectricEel* eel = AddEel({20, 0}, 90.0f);
    const auto& segments = eel->GetSegments();
    ASSERT_EQ(segments.size(), 8u);
    const float s = eel->GetWorldScale();
    EXPECT_NEAR(s, 1.0f / 256.0f, 1e-6f);
    EXPECT_NEAR(eel->GetTotalLength(), 560.0f, 1e-3f);
    EXPECT_NEAR(eel->GetContactRadius(), 90.0f * s, 1e-6f);
    EXPECT_EQ(segments[0].position, Vector2(20, 0));
    for (size_t i = 1; i < segments.size(); ++i) {
        const Vector2 d = segments[i].position - segments[i - 1].position;
        EXPECT_NEAR(d.x, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(d.y, -segments[i].restLength * s, 1e-4f) << i;
        EXPECT_NEAR(segments[i].angle, 90.0f, 1e-3f) << i;
    }
    // Two segments on one point keep their direction rather than take none.
    ElectricEel* flat = AddEel({20, 5}, 0.0f, 1.0f, 0.0f);
    for (const ElectricEel::Segment& segment : flat->GetSegments()) {
        EXPECT_EQ(segment.position, Vector2(20, 5));
        EXPECT_TRUE(std::isfinite(segment.angle));
    }
    // Without length it turns at the uncapped rate while it chases.
    flat->Remove();
    ElectricEel* chaser = AddEel({2, 0}, 0.0f, 1.0f, 0.0f);
    test.Run(30);
    ASSERT_EQ(chaser->GetMode(), ElectricEel::Chasing);
    EXPECT_TRUE(std::isfinite(chaser->GetRotation()));
    // 0.3 s at 35 + 1.5 x the difference degrees a second; a full eel's cap, 97 degrees a second at
    // its speed of 1, would have held it under 30.
    EXPECT_GT(std::fabs(AngleDifference(0.0f, chaser->GetRotation())), 60.0f) << chaser->GetRotation();
}

// It sleeps until the avatar comes within CreatureActivateDistance or it comes into view.
TEST_F(ElectricEelTest, ItSleepsUntilSeenOrNear)
{
    struct Case {
        const char* what;
        Vector2 at;
        float rotation;
        bool wakes;
    };
    const Case cases[] = {
        {"far and out of view", {12, 0}, 0.0f, false},
        {"within the activation distance", {7.9f, 0}, 180.0f, true},
        {"beyond it, but its tail in view", {9, 0}, 0.0f, true},
    };
    for (const Case& c : cases) {
        ElectricEel* eel = AddEel(c.at, c.rotation);
        avatar().SetStealth(0.01f, true, 100.0f); // no chase
        test.Run(3);
        EXPECT_EQ(eel->GetMode(), c.wakes ? ElectricEel::Wandering : ElectricEel::Asleep) << c.what;
        if (!c.wakes) {
            EXPECT_EQ(eel->GetPosition(), c.at) << c.what;
        }
        eel->Remove();
        test.Frame();
    }
}

// It chases an avatar within its alert radius and in clear line; it gives up beyond its calm
// radius, when the avatar hides, and after a shock, until its attack cool-down is over.
TEST_F(ElectricEelTest, ItChasesAndGivesUp)
{
    ElectricEel* eel = AddEel({3.1f, 0}, 180.0f);
    test.Frame();
    EXPECT_EQ(eel->GetMode(), ElectricEel::Chasing) << "within 0.23 + 3";
    test.Run(20);
    EXPECT_LT(eel->GetPosition().x, 3.1f) << "it swims at the avatar";
    EXPECT_GT(eel->GetWigglePhase(), 0.0f);
    eel->SetPosition({5.6f, 0});
    test.Frame();
    EXPECT_EQ(eel->GetMode(), ElectricEel::Chasing) << "within 0.23 + 5.5";
    eel->SetPosition({5.9f, 0});
    test.Frame();
    EXPECT_EQ(eel->GetMode(), ElectricEel::Wandering) << "beyond the calm radius";
    EXPECT_EQ(eel->GetWigglePhase(), 0.0f);
    eel->Remove();

    ElectricEel* second = AddEel({2, 0}, 180.0f);
    test.Frame();
    ASSERT_EQ(second->GetMode(), ElectricEel::Chasing);
    avatar().SetStealth(0.01f, true, 100.0f);
    test.Frame();
    EXPECT_EQ(second->GetMode(), ElectricEel::Wandering) << "hidden";
    test.Run(10);
    EXPECT_EQ(second->GetMode(), ElectricEel::Wandering);
    second->Remove();
    avatar().SetStealth(0.01f, false, 0.0f);

    ElectricEel* third = AddEel({2, 0}, 180.0f);
    int frames = 0;
    while (third->GetShockCooldown() <= 0.0f && frames < 500) {
        test.Frame();
        ++frames;
    }
    ASSERT_GT(third->GetShockCooldown(), 0.0f) << "it reaches and shocks the avatar";
    EXPECT_TRUE(third->IsFlashing());
    EXPECT_GT(avatar().GetShockTimer(), 0.0f);
    test.Frame();
    EXPECT_EQ(third->GetMode(), ElectricEel::Wandering) << "after a shock";
    for (int i = 0; i < 250; ++i) {
        test.Frame();
        ASSERT_EQ(third->GetMode(), ElectricEel::Wandering) << "during the attack cool-down, frame " << i;
    }
}

// A wall between the eel and the avatar keeps it from chasing.
TEST(ElectricEelGlTest, AWallBetweenKeepsItFromChasing)
{
    TestLevel test(TestLevel::WithDevice);
    SwarmVariables();
    test.Corners({"............", "....#.......", "....#.......", "....#.......", "............"});
    test.PlaceAvatar({3, 3});
    test.Start();
    auto add = [&](const Vector2& at, float rotation) {
        auto* eel = new ElectricEel;
        eel->SetPosition(at);
        eel->SetRotation(rotation);
        test.level->AddObject(eel);
        return eel;
    };
    // Both face the avatar, their bodies trailing away from it.
    ElectricEel* behind = add({5.8f, 3}, 180.0f);
    ElectricEel* open = add({1.0f, 3}, 0.0f);
    test.Run(3);
    EXPECT_EQ(behind->GetMode(), ElectricEel::Wandering);
    EXPECT_EQ(open->GetMode(), ElectricEel::Chasing);
}

// The flash cycle: ElectricEelFlashTime on, ElectricEelTimeBetweenFlashes off; while it flashes the
// avatar at a segment is shocked every 0.3 s at most, and the eel is drawn even off screen.
TEST_F(ElectricEelTest, ItFlashesOnAScheduleAndShocksWhileFlashing)
{
    ElectricEel* eel = AddEel({0.4f, 0}, 180.0f, 0.0f); // it stays where it is
    std::vector<int> flashStarts, flashEnds, shocks;
    bool flashing = false;
    float cooldown = 0.0f;
    for (int frame = 1; frame <= 500; ++frame) {
        test.Frame();
        if (eel->IsFlashing() != flashing)
            (eel->IsFlashing() ? flashStarts : flashEnds).push_back(frame);
        flashing = eel->IsFlashing();
        if (eel->GetShockCooldown() > cooldown) {
            shocks.push_back(frame);
            EXPECT_TRUE(flashing) << frame;
        }
        cooldown = eel->GetShockCooldown();
    }
    ASSERT_GE(flashStarts.size(), 3u);
    EXPECT_EQ(flashStarts[0], 1);
    EXPECT_EQ(MarkerAt(*eel->GetScene()), flashing ? "Attack" : "Normal");
    for (size_t i = 0; i < flashEnds.size(); ++i)
        EXPECT_NEAR(flashEnds[i] - flashStarts[i], 80, 1) << i;
    for (size_t i = 1; i < flashStarts.size(); ++i)
        EXPECT_NEAR(flashStarts[i] - flashEnds[i - 1], 150, 1) << i;
    ASSERT_GE(shocks.size(), 2u);
    EXPECT_EQ(shocks[0], 1);
    for (size_t i = 1; i < shocks.size(); ++i)
        EXPECT_GE(shocks[i] - shocks[i - 1], 30) << i;

    // Off screen, it is drawn only while it flashes.
    const Qel::Aabb2 elsewhere(40.0f, 40.0f, 50.0f, 50.0f);
    RenderQueue queue;
    while (!eel->IsFlashing())
        test.Frame();
    eel->QueueRender(queue, *test.level->GetLightQueue(), elsewhere);
    EXPECT_FALSE(eel->IsVisible());
    EXPECT_EQ(queue.GetEntries().size(), 1u);
    while (eel->IsFlashing())
        test.Frame();
    queue.Clear();
    eel->QueueRender(queue, *test.level->GetLightQueue(), elsewhere);
    EXPECT_TRUE(queue.GetEntries().empty());
    eel->QueueRender(queue, *test.level->GetLightQueue(), test.level->GetViewRect());
    EXPECT_TRUE(eel->IsVisible());
    EXPECT_EQ(queue.GetEntries().size(), 1u);
}

// Glued, it swims at a quarter of its speed until the last second of the glue, then recovers
// linearly; while wandering the slow-down counts twice.
TEST_F(ElectricEelTest, StickyItCrawls)
{
    avatar().SetStealth(0.01f, true, 100.0f);
    ElectricEel* eel = AddEel({7.5f, 0}, 0.0f);
    test.Run(5);
    ASSERT_EQ(eel->GetMode(), ElectricEel::Wandering);
    // The distance along its path in one frame (a frame that starts a new stretch of the path
    // does not count).
    auto step = [&] {
        for (;;) {
            const float before = eel->GetPath().travelled;
            test.Frame();
            if (eel->GetPath().travelled >= before)
                return eel->GetPath().travelled - before;
        }
    };
    const float free = step();
    ASSERT_GT(free, 0.005f);
    const Vector2 head = eel->GetPosition();
    eel->StickPartsInRect(Qel::Aabb2(head - Vector2(0.1f, 0.1f), head + Vector2(0.1f, 0.1f)));
    EXPECT_EQ(MarkerAt(*eel->GetScene()), "Sticky");
    EXPECT_NEAR(step() / free, 0.25f * 0.25f, 1e-4f);
    test.Run(540); // 0.5 s of glue left
    const float before = eel->GetStickyTimer();
    const float moved = step();
    const float slow = 1.0f - 0.75f * std::clamp(eel->GetStickyTimer(), 0.0f, 1.0f);
    ASSERT_NEAR(before - eel->GetStickyTimer(), 0.01f, 1e-5f);
    EXPECT_NEAR(moved / free, slow * slow, 0.01f);
    test.Run(60);
    EXPECT_LE(eel->GetStickyTimer(), 0.0f);
    EXPECT_EQ(MarkerAt(*eel->GetScene()), "Normal");
    EXPECT_NEAR(step() / free, 1.0f, 1e-4f);
}

// An eel in the middle of a chase comes back from a checkpoint the same; a segment count that is
// not its scene's is refused.
TEST_F(ElectricEelTest, ACheckpointKeepsAnEelMidChase)
{
    ElectricEel* eel = AddEel({3.1f, 0}, 180.0f);
    test.Run(30);
    ASSERT_EQ(eel->GetMode(), ElectricEel::Chasing);
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<ElectricEel*>(restored->FindObject("eel"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMode(), ElectricEel::Chasing);
    EXPECT_NEAR((back->GetPosition() - eel->GetPosition()).GetLength(), 0.0f, 1e-4f);
    EXPECT_NEAR((back->GetSegments().back().position - eel->GetSegments().back().position).GetLength(), 0.0f, 1e-4f);

    const size_t section = text.find("\"ElectricEel\" {");
    ASSERT_NE(section, std::string::npos);
    // The count comes after the sticky timer, before eight positions and angles.
    size_t count = text.find("}", section);
    for (int field = 0; field < 17; ++field)
        count = text.rfind("\tfld ", count - 1);
    ASSERT_EQ(text.compare(count, 7, "\tfld 8\n"), 0) << text.substr(count, 100);
    std::string fewer = text;
    fewer.replace(count, 7, "\tfld 7\n");
    EXPECT_EQ(Load(fewer, error), nullptr);
    EXPECT_NE(error.find("an eel of 7 segments for a scene of 8"), std::string::npos) << error;
}

} // namespace ElectricEelTests

namespace ElectricEelTests {

// A segment child that is not a graphic fails as the eel is made, naming the scene, rather than
// when it is first moved or saved.
TEST(ElectricEelDeathTest, ASegmentThatIsNoGraphicFailsWhenTheEelIsMade)
{
    TestLevel test;
    QelTest::TempFolder folder;
    folder.Write("Data/characters.scene",
                 "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Eel\" Actors [ \"Qel::Graphic\" { Name "
                 "\"Head\" }\n   \"Qel::Audio\" { Name \"Part\" } \"Qel::Graphic\" { Name \"Tail\" } ] }\n ]\n}\n");
    EXPECT_DEATH(
        {
            Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
            ReleaseSceneLibraries();
            ElectricEel eel;
        },
        "segment \"Part\" of the scene \"Eel\" is not a graphic");
}

} // namespace ElectricEelTests
