// The blast wave and the sticky area: what the area power-ups do to the enemies they reach.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/PowerUps/PyraBlastWave.h"
#include "src/Game/Objects/PowerUps/StickyArea.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace PyraBlastWaveTests {

using GameTest::TestLevel;
using Qel::Vector2;

// An enemy that stays where it is put.
class StillEnemy : public SerializableClass<StillEnemy, Creature> {
public:
    static constexpr std::string_view ClassName = "PyraBlastWaveTests::StillEnemy";
    StillEnemy()
    {
        SetScene(GetCharacter("Stem"));
        SetRadius(0.1f);
    }
    void Fields(StateIo&) {}
    void DoAI(float) override {}
};

// A level whose avatar is far from the action but near enough to wake every creature.
class AreaPowerUpTest : public ::testing::Test {
protected:
    AreaPowerUpTest()
    {
        g_vars.CreatureActivateDistance = 100.0f;
        g_vars.FriendRoamSpeed = 0.5f;
        g_vars.PyraBlastPowerUpRadius = 5.0f;
        test.PlaceAvatar({-20, -20});
        test.Start();
    }
    // Enemies on a circle round the point, awake after a frame.
    std::vector<StillEnemy*> Ring(const Vector2& centre, float radius, int count)
    {
        std::vector<StillEnemy*> enemies;
        for (int i = 0; i < count; ++i) {
            const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(count);
            enemies.push_back(
                test.Add<StillEnemy>(centre + Vector2(std::cos(angle), std::sin(angle)) * radius));
        }
        test.Frame();
        return enemies;
    }
    int Enemies() const { return test.level->GetEnemies().GetCount(); }

    TestLevel test;
};

TEST_F(AreaPowerUpTest, TheWaveConvertsAtMostEightEnemiesAFrame)
{
    Ring({0, 0}, 0.2f, 20);
    ASSERT_EQ(Enemies(), 20);
    auto* wave = test.Add<PyraBlastWave>({0, 0});
    std::vector<int> left;
    for (int i = 0; i < 4; ++i) {
        test.Frame();
        left.push_back(Enemies());
    }
    EXPECT_EQ(left, (std::vector<int>{12, 4, 0, 0}));
    EXPECT_GT(wave->GetRadius(), 0.0f);
}

TEST_F(AreaPowerUpTest, NothingIsConvertedAfterTheFrameTheWaveReachesItsFullSize)
{
    g_vars.PyraBlastPowerUpRadius = 1.0f;
    // Reached only when the ring is at its full size, 1 + their radius 0.1.
    Ring({0, 0}, 1.05f, 12);
    StillEnemy* beyond = Ring({0, 0}, 1.15f, 1).front();
    auto* wave = test.Add<PyraBlastWave>({0, 0});
    int frames = 0;
    while (wave->GetRadius() > 0.0f && frames++ < 100)
        test.Frame();
    EXPECT_EQ(wave->GetRadius(), PyraBlastWave::FullSize);
    EXPECT_EQ(Enemies(), 12 - 8 + 1) << "eight in its last frame";
    test.Run(20);
    EXPECT_EQ(Enemies(), 5);
    EXPECT_FALSE(beyond->IsFriend());
    // The wave goes once its effect has played.
    test.Run(200);
    EXPECT_EQ(test.level->GetObjects().IndexOf(wave), -1);
}

TEST_F(AreaPowerUpTest, TheStickyAreaHoldsEnemiesForFiveSecondsAndGoesAfterFour)
{
    // On the square's corners and edges: inside.
    std::vector<StillEnemy*> inside;
    for (const Vector2& at : {Vector2(1.3f, 1.3f), Vector2(-1.3f, -1.3f), Vector2(1.3f, 0), Vector2(0, 0)})
        inside.push_back(test.Add<StillEnemy>(at));
    StillEnemy* outside = Ring({0, 0}, 1.4f, 1).front();
    StillEnemy* frozenBefore = Ring({0, 0}, 0.5f, 1).front();
    frozenBefore->Freeze(0.5f, 1.0f, Creature::FrozenFull);
    auto* area = test.Add<StickyArea>({0, 0});
    test.Frame();
    for (StillEnemy* enemy : inside) {
        EXPECT_TRUE(enemy->IsFrozen());
        EXPECT_EQ(enemy->GetTimeFactor(), 0.25f);
        ASSERT_NE(enemy->GetFreezeGraphic(), nullptr);
    }
    EXPECT_FALSE(outside->IsFrozen());
    EXPECT_EQ(frozenBefore->GetTimeFactor(), 0.5f) << "a frozen enemy is not frozen again";
    // Its own freeze ends after a second; the glue catches it then.
    test.Run(100);
    EXPECT_EQ(frozenBefore->GetTimeFactor(), 0.25f);
    // The glue goes after 4 s; what it holds stays held 5 s.
    test.Run(295);
    EXPECT_NE(test.level->GetObjects().IndexOf(area), -1);
    test.Run(10);
    EXPECT_EQ(test.level->GetObjects().IndexOf(area), -1);
    EXPECT_TRUE(inside.front()->IsFrozen());
    test.Run(100);
    EXPECT_FALSE(inside.front()->IsFrozen());
}

TEST_F(AreaPowerUpTest, AWaveOrGlueOutOfItsRangeRefusesTheCheckpoint)
{
    test.Add<PyraBlastWave>({0, 0});
    test.Add<StickyArea>({5, 5});
    test.Run(10);
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, out);
    const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
    struct Case {
        const char* section;
        const char* value;
        const char* error;
    };
    const Case cases[] = {
        {"\"PyraBlastWave\" {", "-3.00000", "blast wave radius -3"},
        {"\"PyraBlastWave\" {", "0.00000", "blast wave radius 0"},
        {"\"StickyArea\" {", "-1.00000", "sticky area age -1"},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        const size_t section = bad.find(c.section);
        ASSERT_NE(section, std::string::npos);
        // The class's own value is the section's last.
        const size_t end = bad.find("\n}", section);
        const size_t value = bad.rfind("fld ", end) + 4;
        bad.replace(value, end - value, c.value);
        Qel::MemoryStream in(bad.data(), int32_t(bad.size()), 0);
        std::string error;
        EXPECT_EQ(ReadLevelCheckpoint(in, error), nullptr) << c.value;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    EXPECT_NE(ReadLevelCheckpoint(in, error), nullptr) << error;
}

} // namespace PyraBlastWaveTests

QEL_REGISTER_CLASS(PyraBlastWaveTests::StillEnemy);
