// The crystal sharks: the bite's "Attack", the conversion that vanishes instead of joining, the
// checkpoint that leaves a converted shark out, and the base class placed without a scene.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/CrystalShark.h"
#include "src/Game/Objects/Creatures/CrystalShark2.h"
#include "src/Game/Objects/Creatures/CrystalShark3.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace CrystalSharkTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Returns the whole checkpoint as text, so a test can search it for an object's block. The size is
// passed explicitly because the stream's bytes are not taken to end in a null.
std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// Each test starts with the avatar at the origin in a level that is already running; sharks are
// added afterwards, at distances of 2 to 5, well inside the activation distance of 50.
class CrystalSharkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.GenericMaxSpeed = 2.0f;
        g_vars.GenericAttackAcceleration = 6.0f;
        g_vars.EnemyHitForces = {1.0f};
        g_vars.GenericReloadTime = 2.0f;
        g_vars.FriendRoamSpeed = 0.5f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    TestLevel test;
};

TEST_F(CrystalSharkTest, EachSharkShowsItsSceneAlongItsHeading)
{
    // Built directly and never added to a level, so scene, frame and radii must already be right
    // after construction. The order has to match the names in scenes, as both arrays are read with
    // the same index.
    std::unique_ptr<CrystalSharkBase> sharks[] = {std::make_unique<CrystalShark>(), std::make_unique<CrystalShark2>(),
                                                  std::make_unique<CrystalShark3>()};
    const char* scenes[] = {"CrystalShark", "CrystalShark2", "CrystalShark3"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(scenes[i]);
        ASSERT_NE(sharks[i]->GetScene(), nullptr);
        EXPECT_EQ(sharks[i]->GetScene()->GetName(), scenes[i]);
        EXPECT_EQ(sharks[i]->GetScene()->GetFrame(), 0) << "\"EnemyIdle\"";
        EXPECT_FLOAT_EQ(sharks[i]->GetRadius(), 0.5f);
        EXPECT_FLOAT_EQ(sharks[i]->GetReferenceRadius(), 0.69f);
        EXPECT_FLOAT_EQ(sharks[i]->GetVisualExtent(), 0.8f);
    }
}

TEST_F(CrystalSharkTest, ABitePlaysAttack)
{
    auto* shark = test.Add<CrystalShark>({5, 0}, "shark");
    // Called directly from 5 away and with no frame run in between, so the scene must still be on
    // the first frame of the animation.
    shark->HurtAvatar(test.Avatar());
    EXPECT_EQ(shark->GetScene()->GetFrame(), 21) << "\"Attack\"";
    EXPECT_TRUE(test.Avatar().IsHurtOrDead());
}

TEST_F(CrystalSharkTest, ConvertedItPlaysItsConversionStopsAndVanishesWithoutJoining)
{
    auto* shark = test.Add<CrystalShark2>({2, 0}, "shark");
    // A different class from the converted shark, so the two can be told apart by class name in
    // the saved text.
    auto* other = test.Add<CrystalShark3>({-3, 0}, "other");
    test.Run(10);
    shark->BecomeFriend(0, nullptr, -1.0f);
    ASSERT_TRUE(shark->IsFriend());
    EXPECT_TRUE(shark->IsCaught()) << "nothing catches a vanishing shark";
    EXPECT_FLOAT_EQ(shark->GetRadius(), 0.5f);
    // Conversion changes only this one of the three sizes: it was 0.69 as an enemy, while radius
    // and extent stay at 0.5 and 0.8.
    EXPECT_FLOAT_EQ(shark->GetReferenceRadius(), 0.37f);
    EXPECT_FLOAT_EQ(shark->GetVisualExtent(), 0.8f);
    EXPECT_EQ(shark->GetJoinSoundBlock(), 0.0f) << "its conversion is silent";
    EXPECT_EQ(shark->GetScene()->GetFrame(), 31) << "\"BecomeFriend\"";
    // Not kept as a friend; the enemy still is.
    const std::string text = Save(*test.level);
    // The closing quote and brace match the opening of an object's block, not a longer class name
    // or a bare mention.
    EXPECT_EQ(text.find("\"CrystalShark2\" {"), std::string::npos);
    EXPECT_NE(text.find("\"CrystalShark3\" {"), std::string::npos);

    // Right on the avatar, it neither moves nor joins while its animation runs (0.7 s).
    shark->SetPosition(test.Avatar().GetPosition());
    const Vector2 at = shark->GetPosition();
    // Short enough to end while the animation is still playing; the run of 100 below outlasts it.
    test.Run(10);
    EXPECT_EQ(shark->GetPosition(), at);
    EXPECT_FALSE(shark->IsInTrain());
    EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 0);
    test.Run(100);
    // Looked up by name, since the old pointer may no longer be valid once the shark has vanished.
    EXPECT_EQ(test.level->FindObject("shark"), nullptr);
    // The enemy went through the same frames, so it was the conversion that removed the shark.
    EXPECT_EQ(test.level->FindObject("other"), other);
}

TEST(CrystalSharkBaseTest, PlacedWithoutASceneItWarnsAndVanishesAtOnceWhenConverted)
{
    // Declared before the level so that it is already recording when the level loads the object.
    GameTest::LogRecorder log;
    TestLevel test;
    g_vars.CreatureActivateDistance = 50.0f;
    test.PlaceAvatar({0, 0});
    // Written as level file text before Start, so the object is created by loading and the warning
    // must be logged by the time Start returns.
    test.FileObject("CrystalSharkBase", "\t\tPosition [ 4.00000 0.00000 ]\n\t\tName \"bare\"\n");
    test.Start();
    EXPECT_NE(log.Text().find("Warning: a CrystalSharkBase has no scene; it shows nothing"), std::string::npos)
        << log.Text();
    auto* bare = dynamic_cast<CrystalSharkBase*>(test.level->FindObject("bare"));
    ASSERT_NE(bare, nullptr);
    test.Run(5);
    // Without a scene there is no animation to play; the bite only has to get through without one.
    bare->HurtAvatar(test.Avatar());
    bare->BecomeFriend(0, nullptr, -1.0f);
    // With no conversion animation to wait for, two steps are enough.
    test.Run(2);
    EXPECT_EQ(test.level->FindObject("bare"), nullptr);
}

} // namespace CrystalSharkTests
