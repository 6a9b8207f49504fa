// Tentacle plants: the amplitude on the bones' sway and the swing sides, alert and calm reaches,
// stings for a lone avatar, push-back and swings for an avatar with friends, the idle lash, the
// bones the scene must have, and the checkpoint.

#include "Support/AudioFiles.h"
#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/Tentacle.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace TentacleTests {

using GameTest::TestLevel;
using Qel::Vector2;

// The plant stands at (10, 10) and grows towards -y; the avatar starts far off.
const Vector2 kRoot{10.0f, 10.0f};
const Vector2 kAway{40.0f, 40.0f};

class TentacleTest : public ::testing::Test {
protected:
    Tentacle& Start(float amplitude = 1.0f)
    {
        test.PlaceAvatar(kAway);
        test.Start();
        plant = new Tentacle;
        plant->SetName("plant");
        plant->SetPosition(kRoot);
        plant->SetAmplitude(amplitude);
        test.level->AddObject(plant);
        return *plant;
    }
    Avatar& avatar() { return test.Avatar(); }
    // Holds the avatar at the point, still, for that many frames.
    void Hold(const Vector2& at, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            avatar().SetPosition(at);
            avatar().ClipVelocity(1, 0, 1);
            avatar().ClipVelocity(-1, 0, 1);
            avatar().ClipVelocity(0, 1, 1);
            avatar().ClipVelocity(0, -1, 1);
            test.Run(1);
        }
    }
    // The avatar gets three friends in its ring.
    void GiveFriends()
    {
        for (int i = 0; i < 3; ++i) {
            auto* creature = new Creature;
            creature->SetScene(GameTest::FriendScene());
            creature->SetFriend(true);
            creature->SetPosition(avatar().GetPosition() + Vector2(-1.0f, float(i)));
            test.level->AddObject(creature);
            avatar().GetTrain().AttachFriend(creature);
        }
        avatar().GetTrain().SetOrbitMode(true);
        test.Run(300);
        ASSERT_TRUE(avatar().HasFriends());
    }
    std::vector<float> RotationKeys(int bone) const
    {
        auto* animator = Qel::DynamicCast<Qel::TypedAnimator<float>>(
            plant->GetBone(bone)->GetAnimators().FindByProperty("Rotation"));
        std::vector<float> keys;
        for (uint32_t i = 0; i < animator->GetKeyCount(); ++i)
            keys.push_back(animator->GetKeys().GetValue(i));
        return keys;
    }

    TestLevel test;
    Tentacle* plant = nullptr;
};

TEST_F(TentacleTest, AmplitudeScalesTheSwayAroundTheFirstKey)
{
    Start(1.0f);
    const std::vector<float> authored[2] = {RotationKeys(0), RotationKeys(2)};
    ASSERT_GT(authored[0].size(), 2u);
    for (float amplitude : {0.0f, -1.0f, 0.5f}) {
        TestLevel one;
        one.PlaceAvatar(kAway);
        one.Start();
        plant = new Tentacle;
        plant->SetAmplitude(amplitude);
        one.level->AddObject(plant);
        for (int b = 0; b < 2; ++b) {
            const std::vector<float> keys = RotationKeys(b == 0 ? 0 : 2);
            ASSERT_EQ(keys.size(), authored[b].size());
            const float first = authored[b][0];
            for (size_t i = 0; i < keys.size(); ++i)
                EXPECT_NEAR(keys[i], (authored[b][i] - first) * amplitude + first, 1e-4f)
                    << "amplitude " << amplitude << " bone " << b << " key " << i;
        }
    }
}

TEST_F(TentacleTest, AlertWithinReachCalmBeyondTheWiderOne)
{
    Tentacle& p = Start();
    const float orbit = avatar().GetOrbitRadius();
    // Distances from the root, and whether the plant is alert after the avatar waited there.
    struct Step {
        float distance;
        bool alert;
    };
    const Step steps[] = {
        {2.7f, false}, {2.5f, true}, {3.0f, true}, {3.4f, true}, {3.6f, false}, {3.0f, false},
    };
    for (const Step& step : steps) {
        Hold(kRoot + Vector2(step.distance + orbit, 0.0f));
        EXPECT_EQ(p.IsAlert(), step.alert) << step.distance;
        EXPECT_EQ(p.AreNeedlesShown(), step.alert) << step.distance;
    }
    // An avatar hidden from enemies calms it.
    Hold(kRoot + Vector2(2.0f, 0.0f));
    ASSERT_TRUE(p.IsAlert());
    avatar().SetTemporaryInvincibility(5.0f);
    Hold(kRoot + Vector2(2.0f, 0.0f));
    EXPECT_FALSE(p.IsAlert());
    EXPECT_FALSE(p.AreNeedlesShown());
}

TEST_F(TentacleTest, ALoneAvatarIsStungOncePerIntervalByTheFirstBone)
{
    g_vars.InvincibilityPowerUpTime = 100.0f;
    g_vars.EnemyHitForces = {5.0f};
    Tentacle& p = Start();
    avatar().StartInvincibility(); // hits knock back but cost nothing
    Hold(kRoot + Vector2(2.0f, 0.0f), 2);
    ASSERT_TRUE(p.AreNeedlesShown());
    // Beside the tip of the first bone, where the second reaches as well.
    const Vector2 tip = p.GetBoneTip(0);
    ASSERT_LT((tip - kRoot).GetLength(), 1.0f);
    const Vector2 at = tip + Vector2(0.1f, 0.0f);
    std::vector<int> stings;
    for (int i = 0; i < 100; ++i) {
        const float before = p.GetHitCooldown();
        avatar().SetPosition(at);
        avatar().ClipVelocity(1, 0, 1);
        avatar().ClipVelocity(-1, 0, 1);
        test.Run(1);
        if (p.GetHitCooldown() > before) {
            stings.push_back(i);
            // Knocked away from the first bone's tip.
            EXPECT_GT(avatar().GetVelocity().x, 0.0f);
            EXPECT_NEAR(avatar().GetVelocity().y, 0.0f, std::fabs(avatar().GetVelocity().x) * 0.2f);
        }
    }
    ASSERT_EQ(stings.size(), 4u);
    for (size_t i = 1; i < stings.size(); ++i)
        EXPECT_NEAR(stings[i] - stings[i - 1], 30, 1);
    EXPECT_FALSE(avatar().IsDead());
}

TEST_F(TentacleTest, AnAvatarWithFriendsIsPushedBackAndThePlantSwings)
{
    Tentacle& p = Start();
    GiveFriends();
    Hold(kRoot + Vector2(3.0f, 0.0f), 2);
    ASSERT_TRUE(p.AreNeedlesShown());
    const float ring = avatar().GetOrbitRadius();
    // Swimming into the first bone from the right, beside its tip and out of the second's
    // reach: the plant swings to the side the avatar comes from, and the avatar bounces off.
    const Vector2 tip = p.GetBoneTip(0);
    const Vector2 base = p.GetBoneBase(0);
    const Vector2 at = tip + Vector2(0.5f, 0.4f);
    ASSERT_LT((at - tip).GetLength(), 0.4f * 0.65f + ring);
    ASSERT_GT((at - p.GetBoneTip(1)).GetLength(), 0.35f * 0.65f + ring + 0.05f);
    avatar().SetPosition(at);
    avatar().AddImpulse(-3.0f, 0.0f, false);
    test.Run(1);
    ASSERT_FALSE(p.GetLastSwing().empty());
    const Vector2 u = tip - base;
    const Vector2 v = at - base;
    EXPECT_EQ(p.GetLastSwing(), u.x * v.y - u.y * v.x > 0.0f ? "SwingLeft" : "SwingRight");
    EXPECT_FALSE(p.AreNeedlesShown());
    EXPECT_GT(avatar().GetVelocity().x, 0.0f) << "bounced off";
    EXPECT_FALSE(avatar().IsDead());
    // The needles stay down for 3 s even with the avatar close, then come up.
    Hold(kRoot + Vector2(2.5f, 0.0f), 290);
    EXPECT_FALSE(p.AreNeedlesShown());
    Hold(kRoot + Vector2(2.5f, 0.0f), 15);
    EXPECT_TRUE(p.AreNeedlesShown());
}

// One plant of the fixture's, made for each row of a table.
class TentacleCase : public TentacleTest {
public:
    using TentacleTest::avatar;
    using TentacleTest::GiveFriends;
    using TentacleTest::Hold;
    using TentacleTest::Start;
    using TentacleTest::test;
    void TestBody() override {}
};

// The swing's side with the amplitude: a plant whose sway is turned over (a negative amplitude)
// swings to the other side; 0 and 1 swing as authored.
TEST(TentacleSwingTest, ANegativeAmplitudeSwingsToTheOtherSide)
{
    std::string authored;
    for (const float amplitude : {1.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(amplitude);
        TentacleCase one;
        Tentacle& p = one.Start(amplitude);
        one.GiveFriends();
        one.Hold(kRoot + Vector2(3.0f, 0.0f), 2);
        ASSERT_TRUE(p.AreNeedlesShown());
        const Vector2 at = p.GetBoneTip(0) + Vector2(0.5f, 0.4f);
        one.avatar().SetPosition(at);
        one.avatar().AddImpulse(-3.0f, 0.0f, false);
        one.test.Run(1);
        ASSERT_FALSE(p.GetLastSwing().empty());
        if (amplitude == 1.0f)
            authored = p.GetLastSwing();
        else if (amplitude == 0.0f)
            EXPECT_EQ(p.GetLastSwing(), authored);
        else
            EXPECT_NE(p.GetLastSwing(), authored);
    }
}

TEST_F(TentacleTest, WithoutItsSwingMarkersThePlantDoesNotSwing)
{
    Tentacle& p = Start();
    for (const char* name : {"SwingLeft", "SwingRight"})
        p.GetScene()->GetMarkers().Erase(p.GetScene()->GetMarkers().Find(name));
    GiveFriends();
    Hold(kRoot + Vector2(3.0f, 0.0f), 2);
    const int frame = p.GetScene()->GetFrame();
    const Vector2 at = p.GetBoneTip(0) + Vector2(0.5f, 0.4f);
    avatar().SetPosition(at);
    avatar().AddImpulse(-3.0f, 0.0f, false);
    test.Run(1);
    EXPECT_TRUE(p.GetLastSwing().empty());
    EXPECT_NEAR(p.GetScene()->GetFrame(), frame, 2) << "the sway plays on";
    EXPECT_FALSE(p.AreNeedlesShown()) << "the touch counts all the same";
    EXPECT_FLOAT_EQ(p.GetNeedleTimer(), Tentacle::NeedlePause);
}

TEST_F(TentacleTest, IdleLashAtALingeringLoneAvatar)
{
    for (float amplitude : {1.0f, -1.0f}) {
        for (float side : {1.0f, -1.0f}) {
            TestLevel one;
            one.PlaceAvatar(kAway);
            one.Start();
            auto* p = new Tentacle;
            p->SetPosition(kRoot);
            p->SetAmplitude(amplitude);
            one.level->AddObject(p);
            g_vars.InvincibilityPowerUpTime = 100.0f;
            one.Avatar().StartInvincibility();
            // Beside the root, out of reach of the bones' touch, within the lash reach.
            const Vector2 at = kRoot + Vector2(side * 1.5f, 0.5f);
            for (int i = 0; i < 800 && p->GetLastSwing().empty(); ++i) {
                one.Avatar().SetPosition(at);
                one.Avatar().ClipVelocity(side, 0, 1);
                one.Avatar().ClipVelocity(-side, 0, 1);
                one.Frame();
            }
            // The axis points to -y: an avatar on the +x side lies to the right of it.
            const bool left = (side > 0.0f) == (amplitude > 0.0f);
            EXPECT_EQ(p->GetLastSwing(), left ? "SwingRight" : "SwingLeft") << amplitude << " " << side;
            EXPECT_GE(p->GetSwingTimer(), 2.9f);
        }
    }
}

TEST(TentacleBonesDeathTest, ANodeThatIsNoBoneIsReportedAsMissing)
{
    Qel::Scene scene;
    for (int i = 1; i <= 5; ++i) {
        Qel::Actor* node = i == 3 ? static_cast<Qel::Actor*>(new Qel::Graphic) : new Qel::Bone;
        node->SetName("Bone" + std::to_string(i));
        scene.GetChildren().Add(node);
    }
    EXPECT_DEATH(Tentacle::FindBones(scene), "Object not found: Bone3");
}

// The same through a level whose plant's scene has a graphic named "Bone3": the level does not
// load, and says which bone.
TEST(TentacleBonesDeathTest, ALevelWhosePlantHasNoThirdBoneDoesNotLoad)
{
    TestLevel test;
    test.FileObject("Tentacle");
    // The test characters, with the plant's third bone swapped for a plain graphic of that name.
    std::ifstream in(std::string(QEL_TEST_DATA_DIR) + "/libraries/characters.scene", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string characters{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t name = characters.find("Name \"Bone3\"");
    ASSERT_NE(name, std::string::npos);
    const size_t begin = characters.rfind("\"Qel::Bone\" {", name);
    const size_t end = characters.find("\n\t\t\t\t}\n", name);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    characters.replace(begin, end + 6 - begin, "\"Qel::Graphic\" {\n\t\t\t\t\tName \"Bone3\"\n\t\t\t\t}\n");
    QelTest::TempFolder folder;
    folder.Write("Data/characters.scene", characters);
    EXPECT_DEATH(
        {
            Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
            ReleaseSceneLibraries();
            test.Start();
        },
        "Object not found: Bone3");
}

TEST_F(TentacleTest, CheckpointKeepsThePlant)
{
    Tentacle& p = Start(-0.5f);
    Hold(kRoot + Vector2(2.0f, 0.0f), 20);
    ASSERT_TRUE(p.AreNeedlesShown());
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<Tentacle*>(restored->FindObject("plant"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsAlert());
    EXPECT_TRUE(back->AreNeedlesShown());
    EXPECT_FLOAT_EQ(back->GetAmplitude(), -0.5f);
    EXPECT_NEAR(back->GetTimeScale(), p.GetTimeScale(), 1e-5f);
    EXPECT_EQ(back->GetScene()->GetFrame(), p.GetScene()->GetFrame());
    // The amplitude is applied once to the fresh bones.
    plant = back;
    const std::vector<float> loaded = RotationKeys(0);
    plant = &p;
    EXPECT_EQ(loaded, RotationKeys(0));
}

} // namespace TentacleTests
