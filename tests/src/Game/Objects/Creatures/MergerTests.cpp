// The merger: while it flees it seeks another merger and fuses with it by area, the survivor made
// of both; its scene grows a "Morph" step per finished animation; its checkpoint.

#include "Support/SwarmTesting.h"

#include "src/Game/Avatar.h"
#include "src/Game/Bullet.h"
#include "src/Game/Objects/Creatures/Merger.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Helpers/Seahorse.h"

#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MergerTests {

using GameTest::TestLevel;
using Qel::Vector2;
using namespace SwarmTesting;

class MergerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SwarmVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    Merger* AddMerger(const Vector2& at, float radius, int count, const std::string& name)
    {
        auto* merger = test.Add<Merger>(at, name);
        merger->SetRadius(radius);
        merger->SetMergeCount(count);
        return merger;
    }
    void Clear()
    {
        for (const auto& entry : test.level->GetObjects())
            if (dynamic_cast<GenericCreature*>(entry.item))
                entry.item->Remove();
        test.level->MaintainObjectLists();
    }
    TestLevel test;
};

// Touching while it flees, a merger fuses with the nearest ready merger: the larger survives (the
// one whose force runs on equal radii) with its radius moved towards that of both areas by
// MergerMergeFactor and the merge counts of both; the other goes. Both wait to merge again.
TEST_F(MergerTest, TheFusionTable)
{
    struct Case {
        const char* what;
        float own, other, factor;
        bool ownSurvives;
        float radius;
    };
    const auto grown = [](float survivor, float gone, float factor) {
        return survivor + (std::sqrt(survivor * survivor + gone * gone) - survivor) * factor;
    };
    const Case cases[] = {
        {"smaller than its partner", 0.3f, 0.4f, 0.8f, false, grown(0.4f, 0.3f, 0.8f)},
        {"larger than its partner", 0.5f, 0.3f, 0.8f, true, grown(0.5f, 0.3f, 0.8f)},
        {"equal radii: the one whose force runs", 0.3f, 0.3f, 0.8f, true, grown(0.3f, 0.3f, 0.8f)},
        {"factor 1: the areas add up", 0.3f, 0.4f, 1.0f, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_vars.MergerMergeFactor = c.factor;
        Merger* own = AddMerger({3, 3}, c.own, 2, "own");
        Merger* other = AddMerger({3.2f, 3}, c.other, 3, "other");
        test.Frame(); // they wake and join the level's steering creatures
        Vector2 acceleration(0, 0);
        own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
        Merger* survivor = c.ownSurvives ? own : other;
        Merger* gone = c.ownSurvives ? other : own;
        EXPECT_EQ(gone->GetState(), GameObject::Dead);
        EXPECT_EQ(survivor->GetState(), GameObject::Active);
        EXPECT_NEAR(survivor->GetRadius(), c.radius, 1e-6f);
        EXPECT_EQ(survivor->GetMergeCount(), 5) << "the survivor is made of both";
        for (const Merger* m : {own, other}) {
            EXPECT_GE(m->GetMergeTimer(), 2.0f);
            EXPECT_LE(m->GetMergeTimer(), 4.0f);
        }
        EXPECT_EQ(acceleration, Vector2(0, 0));
        Clear();
    }
    g_vars.MergerMergeFactor = 1.0f;
    Merger* a = AddMerger({3, 3}, 0.3f, 1, "a");
    AddMerger({3.2f, 3}, 0.4f, 1, "b");
    test.Frame();
    Vector2 acceleration(0, 0);
    a->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
    const auto* survivor = dynamic_cast<Merger*>(test.level->FindObject("b"));
    EXPECT_NEAR(survivor->GetRadius() * survivor->GetRadius(), 0.3f * 0.3f + 0.4f * 0.4f, 1e-6f);
}

// Fleeing, a merger swims towards the nearest ready merger within its search radius; it takes no
// merger that is not ready, out of reach or of another class. While its own merge timer runs it
// neither searches nor keeps apart from anyone; not fleeing, it keeps apart as every creature does.
TEST_F(MergerTest, ItSeeksOnlyWhileReadyAndSeparatesOnlyWhenNotFleeing)
{
    Merger* own = AddMerger({3, 3}, 0.3f, 1, "own");
    test.Add<MrGeneric>({3.4f, 3}, "generic");
    Merger* busy = AddMerger({3, 4}, 0.3f, 1, "busy");
    busy->SetMergeTimer(1.0f);
    AddMerger({3, 3 - 5.1f}, 0.3f, 1, "far");
    AddMerger({1, 3}, 0.3f, 1, "ready");
    test.Frame();
    busy->SetMergeTimer(1.0f);
    Vector2 acceleration(0, 0);
    own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
    EXPECT_NEAR(acceleration.x, -2.0f * g_vars.GenericRunAwayAcceleration, 1e-3f) << "towards the ready one";
    EXPECT_NEAR(acceleration.y, 0.0f, 1e-2f);

    own->SetMergeTimer(0.5f);
    acceleration = Vector2(0, 0);
    own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
    EXPECT_EQ(acceleration, Vector2(0, 0)) << "no search and no separation";
    own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Attack);
    EXPECT_LT(acceleration.x, 0.0f) << "apart from the generic creature at its right";
}

// A merger made of several plays one "Morph" step each time its scene has stopped, until it shows
// its merge count.
TEST_F(MergerTest, ItGrowsOneStepPerFinishedAnimation)
{
    Merger* merger = AddMerger({2, 2}, 0.3f, 4, "merger");
    std::vector<std::string> markers;
    for (int i = 0; i < 500; ++i) {
        test.Frame();
        const std::string marker = MarkerAt(*merger->GetScene());
        if (markers.empty() || markers.back() != marker)
            markers.push_back(marker);
    }
    EXPECT_EQ(merger->GetShownCount(), 4);
    EXPECT_EQ(markers, (std::vector<std::string>{"Normal", "NormalEnd", "Morph1", "Morph1End", "Morph2", "Morph2End",
                                                 "Morph3", "Morph3End"}));
}

// A merger of three comes back showing "Morph2"; a count it cannot hold is refused, and a huge one
// only picks the highest step the scene has.
TEST_F(MergerTest, ACheckpointKeepsItsMergeCount)
{
    Merger* merger = AddMerger({5, 5}, 0.3f, 3, "merger");
    merger->SetMergeTimer(1.5f);
    test.Frame();
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Merger*>(restored->FindObject("merger"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMergeCount(), 3);
    EXPECT_EQ(back->GetShownCount(), 3);
    EXPECT_EQ(MarkerAt(*back->GetScene()), "Morph2");

    const size_t section = text.find("\"Merger\" {");
    ASSERT_NE(section, std::string::npos);
    const size_t count = text.rfind("\tfld ", text.find("}", section) - 1);
    ASSERT_EQ(text.compare(count, 7, "\tfld 3\n"), 0) << text.substr(count, 50);
    std::string none = text;
    none.replace(count, 7, "\tfld 0\n");
    EXPECT_EQ(Load(none, error), nullptr);
    EXPECT_NE(error.find("a merger of 0 mergers"), std::string::npos) << error;
    std::string huge = text;
    huge.replace(count, 7, "\tfld 2147483647\n");
    std::unique_ptr<Level> big = Load(huge, error);
    ASSERT_NE(big, nullptr) << error;
    EXPECT_EQ(MarkerAt(*dynamic_cast<Merger*>(big->FindObject("merger"))->GetScene()), "Morph6");
}

// A bullet on its way to a merger that fuses into another forgets it and only plays out.
TEST_F(MergerTest, ABulletAimedAtAMergedPartnerForgetsIt)
{
    Merger* own = AddMerger({3, 3}, 0.5f, 1, "own");
    Merger* other = AddMerger({3.2f, 3}, 0.3f, 1, "other");
    test.Frame();
    auto* bullet = test.Add<Bullet>({0, 0}, "bullet");
    bullet->SetTarget(other);
    Vector2 acceleration(0, 0);
    own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
    ASSERT_EQ(other->GetState(), GameObject::Dead);
    // The level deletes the merged partner and tells every object to forget it.
    test.level->MaintainObjectLists();
    ASSERT_EQ(test.level->FindObject("other"), nullptr);
    EXPECT_EQ(bullet->GetTarget(), nullptr);
    test.Run(5);
}

// A Seahorse on its way to a merger that fuses into another drops it: its target goes with the
// merger.
TEST_F(MergerTest, AHelperAimedAtAMergedPartnerForgetsIt)
{
    g_vars.SeahorseSearchEnemyRadius = 8.0f;
    g_vars.SeahorseReloadTime = {0.5f};
    g_vars.SeahorseHitDamagePercent = {20.0f};
    g_vars.SeahorseMinHitRadius = 0.1f;
    Merger* own = AddMerger({4, 0}, 0.5f, 1, "own");
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    ASSERT_NE(seahorse, nullptr);
    for (int i = 0; i < 300 && !seahorse->GetTarget(); ++i)
        test.Frame();
    ASSERT_EQ(seahorse->GetTarget(), own);
    Merger* larger = AddMerger(own->GetSteeringPosition() + Vector2(0.2f, 0), 0.8f, 1, "larger");
    test.Frame();
    Vector2 acceleration(0, 0);
    own->AddNeighbourForce(acceleration, avatar(), GenericCreature::Flee);
    ASSERT_EQ(own->GetState(), GameObject::Dead);
    ASSERT_EQ(larger->GetState(), GameObject::Active);
    test.Run(5);
    EXPECT_NE(seahorse->GetTarget(), static_cast<Creature*>(own));
    EXPECT_NE(seahorse->GetLastHit(), static_cast<Creature*>(own));
}

} // namespace MergerTests
