// Power-up plants and fruits: the plant's cycle and where its fruit is eaten from, what each
// power-up does to the avatar, the icons out of view, and their checkpoints.

#include "Support/FriendScene.h"
#include "Support/LogRecorder.h"
#include "Support/SceneLibraries.h"
#include "Support/TestHelperKind.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/PowerUps/FruitFortune.h"
#include "src/Game/Objects/PowerUps/FruitPyraBlast.h"
#include "src/Game/Objects/PowerUps/FruitSpeedBurst.h"
#include "src/Game/Objects/PowerUps/FruitSticky.h"
#include "src/Game/Objects/PowerUps/FruitSuperGlow.h"
#include "src/Game/Objects/PowerUps/PlantSpeedBurst.h"
#include "src/Game/Objects/PowerUps/PlantSticky.h"
#include "src/Game/Objects/PowerUps/PyraBlastWave.h"
#include "src/Game/Objects/PowerUps/StickyArea.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace PlantTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Exercises the plants, the fruits, the icons and their checkpoints on a live level, by putting
// the avatar at chosen distances and stepping frames. Each test builds a TestLevel, writes the
// tuning into the shared g_vars, places the avatar and only then starts the level, so no test
// leans on values another one left behind. Objects are mostly added after the start and checked
// through their state, the avatar's timers or the level's object list. The checkpoint test turns a
// level into text and back, and edits that text to state what it expects or to spoil it.
void PowerUpTuning()
{
    g_vars.SpeedBurstPowerUpTime = 6.0f;
    g_vars.SuperGlowPowerUpTime = 8.0f;
    g_vars.InvincibilityPowerUpTime = 8.0f;
    g_vars.PyraBlastPowerUpRadius = 5.0f;
    g_vars.SummonBasicRadius = 1.0f;
    g_vars.SummonForceFactor = 1.0f;
}

template <class T>
T* Place(TestLevel& test, const Vector2& at, const std::string& name = {})
{
    return test.Add<T>(at, name);
}

// The stream starts empty and grows as the checkpoint is written. The string is built from the
// stream's size, so its length does not hang on a terminating zero.
std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// A refused checkpoint gives null and leaves the reason in error, so callers test the pointer
// first and print error when it is not what they expected.
std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

// The plant's fruit hangs half a unit above it in the test scenes.
TEST(PlantTest, APlantGrowsItsFruitIsEatenFromTheFruitAndGrowsAgain)
{
    TestLevel test;
    PowerUpTuning();
    // The avatar waits far off so that the plant can ripen without being eaten at once.
    test.PlaceAvatar({-10, -10});
    test.Start();
    auto* plant = Place<PlantSpeedBurst>(test, {3, 3});
    EXPECT_EQ(plant->GetPlantState(), Plant::Growing);
    // Up is towards smaller y: the plant is at 3, so a fruit half a unit above it is at 2.5.
    EXPECT_NEAR(plant->GetFruitPosition().y, 2.5f, 1e-4f);
    test.Run(100);
    ASSERT_EQ(plant->GetPlantState(), Plant::Mature);

    // At the plant itself the fruit is out of reach (0.5 away; the reach is 0.23 + 0.1).
    Avatar& avatar = test.Avatar();
    avatar.SetPosition({3, 3});
    test.Run(5);
    EXPECT_EQ(plant->GetPlantState(), Plant::Mature);
    EXPECT_FALSE(avatar.GetSpeedBurstTimer() > 0.0f);
    // The fruit is at (3, 2.5), so this spot is 0.1 off on both axes, about 0.14 away and within
    // the reach of 0.33.
    avatar.SetPosition({3.1f, 2.6f});
    test.Frame();
    EXPECT_EQ(plant->GetPlantState(), Plant::Eaten);
    // More than the tuned 6 s, because the timer is given half a second on top;
    // EachFruitActsOnTheAvatar pins the sum at 6.5.
    EXPECT_GT(avatar.GetSpeedBurstTimer(), 6.0f);
    // It grows a new fruit, which the avatar eats as soon as it is ripe.
    avatar.SetPosition({-10, -10});
    // With the avatar moved away nothing eats the new fruit, so the plant goes from Eaten through
    // growing to Mature again and stays there to be seen.
    test.Run(100);
    EXPECT_EQ(plant->GetPlantState(), Plant::Mature);
}

TEST(PlantTest, TheAvatarMustAlsoBeNearThePlant)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({-10, -10});
    test.Start();
    auto* plant = Place<PlantSpeedBurst>(test, {0, 0});
    // A fruit hanging 5 units above its plant: the avatar at the fruit is too far from the plant.
    auto* marker = dynamic_cast<Qel::Graphic*>(plant->GetPlantGraphic()->FindChild("FruitMarker", false));
    ASSERT_NE(marker, nullptr);
    // Positions inside the plant's scene count 256 to a level unit, so -5 * 256 lifts the fruit 5
    // units.
    marker->SetPosition({0.0f, -5.0f * 256.0f});
    test.Run(100);
    ASSERT_EQ(plant->GetPlantState(), Plant::Mature);
    // The avatar stands exactly on the fruit, so only its distance from the plant can keep the
    // fruit from being eaten.
    test.Avatar().SetPosition(plant->GetFruitPosition());
    test.Run(5);
    EXPECT_EQ(plant->GetPlantState(), Plant::Mature);
    // At 3.5 units the same placing succeeds. The two cases only bracket the limit: it lies
    // somewhere from 3.5 to 5 units. The fruit's position is asked for again because it follows
    // the marker.
    marker->SetPosition({0.0f, -3.5f * 256.0f});
    test.Avatar().SetPosition(plant->GetFruitPosition());
    test.Frame();
    EXPECT_EQ(plant->GetPlantState(), Plant::Eaten);
}

// A plant scene without the graphic "Plant" plays its markers on itself; one without
// "FruitMarker" hangs its fruit at the plant. Each says so when it is made.
TEST(PlantTest, APlantWithoutItsGraphicsWarnsAndStillGrowsAndIsEaten)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({-10, -10});
    test.Start();
    // Builds one marker entry of the scene text; stop adds the command that holds the scene there.
    // Grow and Eat go without it, so they play on until Grown at frame 12 and Eaten at frame 20.
    auto marker = [](const char* name, int frame, bool stop) {
        return Qel::Sprintf("\"Qel::Marker\" { Name \"%s\" Frame %d%s }\n", name, frame, stop ? " Command 1" : "");
    };
    const std::string markers = marker("Normal", 0, true) + marker("Mature", 1, true) + marker("Grow", 2, false) +
                                marker("Grown", 12, true) + marker("Eat", 13, false) + marker("Eaten", 20, true);
    GameTest::SceneLibraryScope libraries;
    // SpeedBurst carries the markers on its own scene and has no child graphics, while Sticky has
    // a Plant child with the markers but no FruitMarker. That gives one plant for each fallback.
    libraries.folder.Write("Data/items.scene",
                           "\"Qel::Scene\" { Name \"Items\" Actors [\n"
                           "\"Qel::Scene\" { Name \"SpeedBurst\" Markers [\n" + markers + "] }\n"
                           "\"Qel::Scene\" { Name \"Sticky\" Actors [ \"Qel::Scene\" { Name \"Plant\" Markers [\n" +
                               markers + "] } ] }\n] }\n");
    // Libraries already loaded are dropped here, after the file is written and before the plants
    // are made, so that the plants take their scenes from the new file.
    ReleaseSceneLibraries();
    GameTest::LogRecorder logged;
    auto* bare = Place<PlantSpeedBurst>(test, {3, 3});
    auto* fruitless = Place<PlantSticky>(test, {8, 3});
    // The whole text is compared, so the order matters too: the first plant lacks both graphics
    // and warns twice, the second lacks one and warns once, and nothing else may be logged.
    EXPECT_EQ(logged.Text(), "Warning: Item \"SpeedBurst\" has no graphic \"Plant\": its markers play on the item\n"
                             "Warning: Item \"SpeedBurst\" has no graphic \"FruitMarker\": the fruit hangs at the plant\n"
                             "Warning: Item \"Sticky\" has no graphic \"FruitMarker\": the fruit hangs at the plant\n");
    EXPECT_EQ(bare->GetPlantGraphic(), nullptr);
    EXPECT_NE(fruitless->GetPlantGraphic(), nullptr);
    EXPECT_EQ(fruitless->GetFruitPosition(), Vector2(8, 3));
    test.Run(100);
    ASSERT_EQ(bare->GetPlantState(), Plant::Mature);
    ASSERT_EQ(fruitless->GetPlantState(), Plant::Mature);
    // For a plant with a hanging fruit this spot is out of reach; here the fruit is at the plant
    // itself, so the avatar eats it.
    test.Avatar().SetPosition({3, 3});
    test.Frame();
    EXPECT_EQ(bare->GetPlantState(), Plant::Eaten);
    // With no Plant graphic to play on, the marker is looked for on the item's own scene.
    EXPECT_EQ(GameTest::LastMarker(*bare->GetScene()), "Eat");
    test.Avatar().SetPosition({8.1f, 3});
    test.Frame();
    EXPECT_EQ(fruitless->GetPlantState(), Plant::Eaten);
}

TEST(FruitTest, EachFruitActsOnTheAvatar)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({0, 0});
    Level& level = test.Start();
    Avatar& avatar = test.Avatar();
    const float radius = avatar.GetSummonRadius();
    const float force = avatar.GetSummonForce();
    // Both values must start below what SuperGlow guarantees, or the checks after it could pass
    // without the fruit doing anything.
    ASSERT_LT(radius, 5.0f);
    ASSERT_LT(force, 13.0f);

    // The speed burst boosts until its last half second.
    Place<FruitSpeedBurst>(test, {0.1f, 0});
    test.Frame();
    // 6 s of tuning plus the last half second makes 6.5. The tolerance leaves room for one frame
    // of 0.01 s.
    EXPECT_NEAR(avatar.GetSpeedBurstTimer(), 6.5f, 0.011f);

    // SuperGlow summons from at least 5 units, at least 13 strong.
    Place<FruitSuperGlow>(test, {0, 0.1f});
    test.Frame();
    EXPECT_TRUE(avatar.IsSuperGlowActive());
    EXPECT_GE(avatar.GetSummonRadius(), 5.0f);
    EXPECT_GE(avatar.GetSummonForce(), 13.0f);

    // Fortune: invincible for 8 s; its effect goes off 2 s before it ends.
    Place<FruitFortune>(test, {-0.1f, 0});
    test.Frame();
    EXPECT_NEAR(avatar.GetInvincibilityTimer(), 8.0f, 0.011f);
    // 590 frames are 5.9 s and leave about 2.1 s, so the effect still shows. The next 20 leave
    // about 1.9 s, under the 2 s mark, while the avatar is still invincible.
    test.Run(590);
    EXPECT_TRUE(avatar.IsInvincibilityShown());
    test.Run(20);
    EXPECT_GT(avatar.GetInvincibilityTimer(), 0.0f);
    EXPECT_FALSE(avatar.IsInvincibilityShown());

    // The blast sets off its wave where the avatar is, the sticky fruit its glue where it lay.
    test.Avatar().SetPosition({20, 20});
    Place<FruitPyraBlast>(test, {20.1f, 20});
    Place<FruitSticky>(test, {19.9f, 20.1f});
    // The fruits lie 0.1 and about 0.14 from the avatar, both within 0.33, so one frame eats the
    // two of them.
    test.Frame();
    const PyraBlastWave* wave = nullptr;
    const StickyArea* glue = nullptr;
    // The fruits create the wave and the glue themselves and hand out no pointer, so these are
    // found by type in the level's list.
    for (const auto& entry : level.GetObjects()) {
        if (const auto* found = dynamic_cast<const PyraBlastWave*>(entry.item))
            wave = found;
        if (const auto* found = dynamic_cast<const StickyArea*>(entry.item))
            glue = found;
    }
    ASSERT_TRUE(wave && glue);
    // The fruits lie off the avatar's spot on purpose: otherwise a wave at its fruit and a wave at
    // the avatar would look the same.
    EXPECT_EQ(wave->GetPosition(), avatar.GetPosition());
    EXPECT_EQ(glue->GetPosition(), Vector2(19.9f, 20.1f));
}

TEST(FruitTest, AFruitIsEatenOnceFiresAndGoes)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({-10, -10});
    // These objects are filed before the start, so they are loaded with the level and the
    // trigger's Target can name the other fruit.
    test.FileObject("FruitSpeedBurst", "\t\tPosition [ 3.00000 3.00000 ]\n\t\tName \"waiting\"\n");
    test.FileObject("FruitSuperGlow", "\t\tPosition [ 6.00000 3.00000 ]\n\t\tName \"trigger\"\n"
                                      "\t\tTarget \"waiting\"\n\t\tGoal \"Tasty\"\n");
    Level& level = test.Start();
    auto* waiting = dynamic_cast<Fruit*>(level.FindObject("waiting"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetState(), GameObject::Inactive) << "a trigger target waits";
    // Out of reach (0.23 + 0.1): nothing.
    test.Avatar().SetPosition({6.34f, 3});
    // The avatar is 0.34 from the fruit, just past the reach of 0.33; the next position, 0.3 away,
    // is just inside it.
    test.Run(3);
    EXPECT_FALSE(dynamic_cast<Fruit*>(level.FindObject("trigger"))->IsEaten());
    test.Avatar().SetPosition({6.3f, 3});
    test.Frame();
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Tasty");
    // Eating the trigger wakes its target. The target lies over 3 units from the avatar, so it is
    // not eaten itself and can still be checked.
    EXPECT_EQ(waiting->GetState(), GameObject::Active);
    test.Run(100);
    EXPECT_EQ(level.FindObject("trigger"), nullptr) << "gone once its animation ran";
}

TEST(PowerUpIconTest, AnIconShowsOutOfViewOnlyForAStrongScoutAndFadesNearTheEdge)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({-50, -50});
    test.Start();
    const Qel::Aabb2 view(0, 0, 10, 8);
    auto* scout = test.Add<GameTest::TestHelper>({-50, -50});
    scout->kind = 3;
    struct Case {
        float beyond; // right of the view's inner edge (0.1 inside the view)
        float alpha;  // -1: none
    };
    // The expected values fit a ramp of (beyond - 0.3) / 1.5 with a ceiling of 0.8: 0.45 gives
    // 0.15 / 1.5 = 0.1 and 1.2 gives 0.9 / 1.5 = 0.6, while 4.0 would give about 2.5 and is held
    // at 0.8.
    const Case cases[] = {
        {-0.2f, -1}, // in view
        {0.2f, -1},  // fading: gone within 0.3 of the edge
        {0.45f, 0.1f},
        {1.2f, 0.6f},
        {4.0f, 0.8f},
    };
    for (int level = 0; level <= 3; ++level) {
        scout->SetUpgradeLevel(level);
        test.Avatar().AddHelper(scout);
        const bool strong = level == 3;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.beyond);
            auto* fruit = Place<FruitFortune>(test, {9.9f + c.beyond, 4.0f});
            // This depends on the scout's level alone and holds even for a fruit in view; whether
            // the icon is drawn is decided later, in QueueRender, from the distance.
            EXPECT_EQ(fruit->IsShowingIcon(), strong);
            RenderQueue queue;
            LightQueue lights;
            fruit->QueueRender(queue, lights, view);
            bool queued = false;
            for (const RenderQueue::Entry& entry : queue.GetEntries())
                queued = queued || (entry.graphic == fruit->GetIcon() && entry.pass == 7);
            EXPECT_EQ(queued, strong && c.alpha >= 0.0f);
            if (queued) {
                // Alpha is the top byte of the colour. One step of it is about 0.004, so the
                // tolerance of 0.01 absorbs the rounding.
                EXPECT_NEAR(float(fruit->GetIcon()->GetColor().value >> 24) / 255.0f, c.alpha, 0.01f);
                // However far the fruit is, its icon stays on the inner edge, at 10 - 0.1 = 9.9.
                EXPECT_NEAR(fruit->GetIcon()->GetPosition().x, 9.9f, 1e-4f);
            }
            fruit->Remove();
        }
        // The scout is taken off before its level changes, so the next round adds it afresh with
        // the new level.
        test.Avatar().RemoveHelper(scout);
        test.Frame();
    }
}

TEST(PowerUpStateTest, AMaturePlantAnEatenFruitAndAGrowingWaveComeBack)
{
    TestLevel test;
    PowerUpTuning();
    test.PlaceAvatar({-10, -10});
    Level& level = test.Start();
    auto* mature = Place<PlantSticky>(test, {3, 3}, "mature");
    test.Run(100);
    ASSERT_EQ(mature->GetPlantState(), Plant::Mature);
    auto* eaten = Place<PlantSpeedBurst>(test, {6, 3}, "eaten");
    test.Run(100);
    test.Avatar().SetPosition(eaten->GetFruitPosition());
    // Only 0.05 from the plant's fruit, where the avatar stands, so the same frame eats both and
    // starts the wave.
    Place<FruitPyraBlast>(test, eaten->GetFruitPosition() + Vector2(0.05f, 0), "fruit");
    test.Frame();
    ASSERT_EQ(eaten->GetPlantState(), Plant::Eaten);
    test.Avatar().SetPosition({-10, -10});
    const PyraBlastWave* wave = nullptr;
    for (const auto& entry : level.GetObjects())
        if (const auto* found = dynamic_cast<const PyraBlastWave*>(entry.item))
            wave = found;
    ASSERT_NE(wave, nullptr);
    ASSERT_GT(wave->GetRadius(), 0.0f);

    // Saved with no further frame, so the live wave keeps the radius the restored one is compared
    // with below.
    const std::string text = Save(level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    // All comes back as it was but the eaten plant, which grows anew.
    std::string expected = text;
    const size_t eatenSection = expected.find("\"PlantSpeedBurst\" {");
    // Plant states are saved as numbers: 0 growing, 1 mature, 2 eaten. Searching back from the
    // section's closing brace finds the last matching field, which is the plant's state.
    const size_t eatenState = expected.rfind("fld 2", expected.find("}", eatenSection));
    ASSERT_NE(eatenState, std::string::npos);
    expected.replace(eatenState, 5, "fld 0");
    // Comparing a second save with the patched text checks every saved field at once, not just
    // those looked at below.
    EXPECT_EQ(Save(*restored), expected);
    auto* back = dynamic_cast<Plant*>(restored->FindObject("mature"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPlantState(), Plant::Mature);
    EXPECT_EQ(GameTest::LastMarker(*back->GetScene()), "Mature");
    EXPECT_EQ(dynamic_cast<Plant*>(restored->FindObject("eaten"))->GetPlantState(), Plant::Growing)
        << "an eaten plant grows anew";
    auto* fruit = dynamic_cast<Fruit*>(restored->FindObject("fruit"));
    ASSERT_NE(fruit, nullptr);
    EXPECT_TRUE(fruit->IsEaten());
    const PyraBlastWave* waveBack = nullptr;
    for (const auto& entry : restored->GetObjects())
        if (const auto* found = dynamic_cast<const PyraBlastWave*>(entry.item))
            waveBack = found;
    ASSERT_NE(waveBack, nullptr);
    EXPECT_NEAR(waveBack->GetRadius(), wave->GetRadius(), 1e-4f);
    // The restored level has no TestLevel to run its frames, so it is updated directly, long
    // enough for the eaten fruit's animation to end.
    for (int i = 0; i < 100; ++i)
        restored->Update(10);
    EXPECT_EQ(restored->FindObject("fruit"), nullptr) << "the eaten fruit goes";

    // A plant state the game does not have refuses the checkpoint.
    const std::string plantSection = "\"PlantSticky\" {";
    ASSERT_NE(text.find(plantSection), std::string::npos);
    std::string bad = text;
    const size_t at = bad.find(plantSection);
    const size_t end = bad.find("}", at);
    // The sticky plant was saved mature, so the last field with 1 before the closing brace is its
    // state. Turning it into 7 keeps the text well formed, and only the value is out of range.
    const size_t last = bad.rfind("fld 1", end);
    ASSERT_NE(last, std::string::npos);
    bad.replace(last, 5, "fld 7");
    EXPECT_EQ(Load(bad, error), nullptr);
    EXPECT_NE(error.find("plant state 7"), std::string::npos) << error;
}

} // namespace PlantTests
