// The level as its file makes it: layers with their graphics and grids, the lighting children,
// the objects created by class name and spawned, the typed lists kept by the objects themselves,
// the end of a level, and broken level files that stop with the file and line.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/DamagedLevelFiles.h"

#include "src/Common/CustomProjection.h"
#include "src/Common/Layer.h"
#include "src/Common/LightQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Blocker.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/RoamAttractor.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <functional>

namespace LevelTests {

using GameTest::TestCreature;
using GameTest::TestHouse;
using GameTest::TestLevel;
using Qel::Vector2;

// A parallax layer in front with an image, and the main layer with a grid and a scene.
void DescribeTwoLayers(TestLevel& test)
{
    // Built here as a struct and placed into the harness's layer list below. Nothing reaches the
    // level until test.Start(), so everything set up in this function has to come before it.
    GameTest::TestLayer front;
    front.name = "Front";
    // Set to false explicitly: a second main layer would otherwise be in the list, and the later
    // of two becomes the level's main layer.
    front.main = false;
    front.speedFactor = 0.5f;
    front.globalScale = 2.0f;
    front.offset = {3.0f, -1.0f};
    // The text must look exactly as the level writer prints it, with four tabs of indentation and
    // five decimals, because the byte for byte test compares it with what is written back. The
    // position is in pixels: 512 and -256 become 2 and -1 in the level, at 256 pixels to a world
    // unit.
    front.graphics = {"\t\t\t\t\"Qel::Image\" {\n\t\t\t\t\tName \"Kelp\"\n\t\t\t\t\tPosition [ 512.00000 -256.00000 ]\n\t\t\t\t}\n"};
    // Inserting in front moves the harness's main layer from index 0 to index 1, which is why its
    // graphics are set through layers[1] below.
    test.layers.insert(test.layers.begin(), front);
    // The characters are grid corners, not cells, and a row of n corners spans n + 1 cells. Four
    // corners by three rows therefore give a grid of 5 x 4 cells, the width of 5 checked later.
    test.Corners({"....", ".##.", "...."});
    test.layers[1].graphics = {"\t\t\t\t\"Qel::Scene\" {\n\t\t\t\t\tName \"Bubbles\"\n\t\t\t\t}\n"};
    test.PlaceAvatar({2.5f, 0.5f});
    // File order matters: the avatar comes first in the level's object list, then these two, which
    // makes three objects in all.
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 1.25000 2.00000 ]\n\t\tName \"crab\"\n");
    test.FileObject("GameTest::TestHouse", "\t\tName \"home\"\n\t\tOrder 1\n");
}

// Reads the two-layer level and writes it out again. Equal text shows that fields, their order,
// the number format and the indentation all survive, so a change to the reader or the writer that
// alters any of them shows up here.
TEST(LevelFileTest, ALevelFileReadsAndWritesBackByteForByte)
{
    TestLevel test;
    DescribeTwoLayers(test);
    Level& level = test.Start();
    ASSERT_EQ(level.GetLayers().size(), 2u);
    EXPECT_EQ(test.WriteBack(), test.LevelText());
}

TEST(LevelFileTest, LayersBecomeChildrenBehindTheLightingPass)
{
    TestLevel test;
    DescribeTwoLayers(test);
    Level& level = test.Start();

    // The engine draws the last child first: the layers, then occlusion, lighting and overlay.
    const Qel::ActorCollection& children = level.GetChildren();
    // Three children of the lighting pass plus the two layers. The count is asserted, not just
    // expected, because the indexed lookups below rely on it.
    ASSERT_EQ(children.GetCount(), 5u);
    // Children 0 and 2 have the same type, so this check cannot tell the overlay from the
    // occlusion pass; their order is what separates them when drawn.
    EXPECT_NE(dynamic_cast<CustomGraphic<Level>*>(children.Get(0)), nullptr);
    EXPECT_NE(dynamic_cast<CustomProjection*>(children.Get(1)), nullptr);
    EXPECT_NE(dynamic_cast<CustomGraphic<Level>*>(children.Get(2)), nullptr);
    // The children keep the order of the layer list. As the last child is drawn first, the main
    // layer at 4 is drawn before the front layer at 3, which therefore covers it.
    EXPECT_EQ(children.Get(3), level.GetLayers()[0]);
    EXPECT_EQ(children.Get(4), level.GetLayers()[1]);
    EXPECT_EQ(level.GetMainLayer(), level.GetLayers()[1]);
    EXPECT_EQ(level.GetMainLayer()->GetName(), "Main");
    ASSERT_NE(level.GetMainGrid(), nullptr);
    EXPECT_EQ(level.GetMainGrid()->GetWidth(), 5);

    // The lighting pass: the light picture over a render target holding the light queue.
    const Qel::ActorCollection& lighting = children.Get(1)->GetChildren();
    // The same drawing order applies here: child 1 fills the render target with the lights before
    // child 0 draws the picture. Swapping the two would draw the picture before this frame's
    // lights are in it.
    ASSERT_EQ(lighting.GetCount(), 2u);
    auto* image = Qel::DynamicCast<Qel::Image>(lighting.Get(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTexturePath(), "#a");
    // Modulate multiplies the picture with what is already drawn, so dark parts of the light
    // picture darken the layers beneath it.
    EXPECT_EQ(image->GetBlendMode(), Qel::BlendMode::Modulate);
    auto* target = Qel::DynamicCast<Qel::Scene>(lighting.Get(1));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetRenderTarget(), Qel::RenderTargetNumber::A);
    EXPECT_EQ(target->GetChildren().Get(0), static_cast<Qel::Actor*>(level.GetLightQueue()));

    // Graphics come in pixels and live in world units.
    Qel::Actor* kelp = level.GetLayers()[0]->GetLevelGraphics()->GetChild("Kelp", false);
    // Computed as 512 / 256 = 2 and -256 / 256 = -1. The front layer's scale of 2 and its offset
    // of (3, -1) are not mixed into the graphic's own position.
    EXPECT_EQ(static_cast<Qel::Graphic*>(kelp)->GetPosition(), Vector2(2, -1));
    Qel::Actor* bubbles = level.GetMainLayer()->GetLevelGraphics()->GetChild("Bubbles", false);
    // The level text says nothing about playing, so the scene is running as a result of starting
    // the level.
    EXPECT_TRUE(bubbles->IsPlaying());

    // The objects of the file, created by class name and spawned.
    EXPECT_EQ(level.GetObjects().GetCount(), 3u);
    EXPECT_EQ(level.GetAvatar(), level.GetObjects().Get(0));
    EXPECT_EQ(level.FindObject("crab")->GetPosition(), Vector2(1.25f, 2.0f));
    EXPECT_EQ(level.GetCurrentProgressElement(), level.FindObject("home"));
    // True for a level started from its file; a level restored from a checkpoint reports false.
    EXPECT_TRUE(level.IsFirstStart());
}

// The second layer leaves its main flag at the harness's default and gets no grid. The main grid
// follows the main layer, so it is null here rather than being taken from another layer.
TEST(LevelFileTest, TheLaterOfTwoMainLayersIsTheMainLayer)
{
    TestLevel test;
    GameTest::TestLayer second;
    second.name = "Second";
    test.layers.push_back(second);
    Level& level = test.Start();
    EXPECT_EQ(level.GetMainLayer()->GetName(), "Second");
    EXPECT_EQ(level.GetMainGrid(), nullptr);
}

TEST(LevelFileTest, ASpawnThatForgetsItsBaseIsWarnedAboutByClassName)
{
    // The recorder has to exist before Start(), since the warning is logged while the file's
    // objects are spawned.
    GameTest::LogRecorder log;
    TestLevel test;
    test.FileObject("LevelTests::Forgetful");
    test.Start();
    EXPECT_NE(log.Text().find("Warning! Object LevelTests::Forgetful has not called parent's Spawn() function!\n"),
              std::string::npos);
    // The avatar and the object itself: a missed base call is reported, but the object still stays
    // in the level.
    EXPECT_EQ(test.level->GetObjects().GetCount(), 2u);
}

// Its empty Spawn() never reaches GameObject::Spawn(), which is the one mistake the warning above
// is about.
class Forgetful : public Qel::RTTIClass<Forgetful, GameObject> {
public:
    // This string is the name that level files use to create the class and that messages print, so
    // it must match the text given to FileObject().
    static constexpr std::string_view ClassName = "LevelTests::Forgetful";
    void Spawn() override {}
};

// Not a game object, for the object list's check.
class Stray : public Qel::RTTIClass<Stray, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "LevelTests::Stray";
};

// The third template argument marks the class as abstract. The reader can find it by name but
// refuses to make one.
class Sketch : public Qel::RTTIClass<Sketch, GameObject, true> {
public:
    static constexpr std::string_view ClassName = "LevelTests::Sketch";
};

// EXPECT_DEATH runs its statement in a child process, so a level that stops the program there
// leaves this process running for the next case. GoogleTest runs suites whose names end in
// DeathTest before the others, so keep that ending when renaming.
TEST(LevelFileDeathTest, BrokenLevelFilesStopWithTheFileAndLine)
{
    // A file of its own, or the harness's file with a change.
    struct Case {
        const char* what;
        // Runs in the parent process before the death check. Files it writes are already on disk
        // when the child reads them.
        std::function<void(TestLevel&)> change;
        // Null means that the harness writes and starts its own file; otherwise the named file is
        // started directly and the harness's layers and objects play no part.
        const char* file;
        // A regular expression searched for in the child's error output, hence the raw strings.
        // \s+ spans the line break before the file name, and [0-9]+ accepts whatever line the
        // harness's text happens to put the object on.
        const char* message;
    };
    const Case cases[] = {
        {"fewer graphics scenes than layers",
         [](TestLevel&) { TestLevel::WriteFile("Levels/Broken.vql", "\"Qel::Scene\" {\n}\n[\n\"Layer\" {\n\tMain true\n}\n][\n]"); },
         "Levels/Broken.vql",
         R"(Index out of bounds: the level's graphics have no scene for layer 1 of 1\s+File: Levels/Broken.vql, line 7)"},
        {"no main layer", [](TestLevel& test) { test.layers[0].main = false; }, nullptr,
         R"(Level must have a main layer!\s+File: Levels/Test.vql)"},
        {"no avatar",
         [](TestLevel&) {
             // One empty graphics scene for the one main layer lets the file pass both layer
             // checks, so the empty object list is what stops it.
             TestLevel::WriteFile("Levels/Lonely.vql",
                                  "\"Qel::Scene\" {\n\tActors [ \"Qel::Scene\" { } ]\n}\n[\n\"Layer\" {\n\tMain true\n}\n][\n]");
         },
         "Levels/Lonely.vql", R"(Level must have an avatar!\s+File: Levels/Lonely.vql)"},
        {"a syntax error", [](TestLevel& test) { test.FileObject("GameTest::TestCreature", "\t\tPosition [ 1 \n"); }, nullptr,
         R"(Syntax error on line [0-9]+.*Levels/Test.vql)"},
        {"an object that is no game object", [](TestLevel& test) { test.FileObject("LevelTests::Stray"); }, nullptr,
         R"(invalid collection item class LevelTests::Stray\s+File: Levels/Test.vql, line [0-9]+)"},
        // The avatar makes its helpers; the editor never places one.
        {"a helper", [](TestLevel& test) { test.FileObject("Fighter"); }, nullptr,
         R"(invalid collection item class Fighter\s+File: Levels/Test.vql, line [0-9]+)"},
        {"an unregistered class", [](TestLevel& test) { test.FileObject("Nobody"); }, nullptr,
         R"(Unregistered class: Nobody\s+File: Levels/Test.vql, line [0-9]+)"},
        {"an abstract class", [](TestLevel& test) { test.FileObject("LevelTests::Sketch"); }, nullptr,
         R"(Attempt to instantiate abstract class LevelTests::Sketch\s+File: Levels/Test.vql)"},
        {"a layer among the graphics",
         [](TestLevel& test) { test.layers[0].graphics = {"\t\t\t\t\"Layer\" {\n\t\t\t\t\tName \"Lost\"\n\t\t\t\t}\n"}; },
         nullptr, R"(A layer is read from a level's layer list only\s+File: Levels/Test.vql, line [0-9]+)"},
        {"a missing file", [](TestLevel&) {}, "Levels/Missing.vql", "Failed to create file stream"},
        // The scene a graphic takes its content from is damaged: its own file and line, then the
        // level's. Once only the scene was named, and nothing told which level held the graphic.
        {"a graphic whose source scene is damaged",
         [](TestLevel& test) {
             TestLevel::WriteFile("Scenes/Broken.scene", "\"Qel::Scene\" {\n\tBogus 3\n}\n");
             test.layers[0].graphics = {
                 "\t\t\t\t\"Qel::Scene\" {\n\t\t\t\t\tName \"Rock\"\n\t\t\t\t\tSource \"Scenes/Broken.scene\"\n\t\t\t\t}\n"};
         },
         nullptr,
         R"(Unknown field or collection: Bogus in Qel::Scene\s+File: Scenes/Broken.scene, line 2\s+)"
         R"(Read for the graphic "Rock" of layer 1\s+File: Levels/Test.vql)"},
        // A scene that holds itself: once a panic that named the scene alone.
        {"a graphic whose source scene holds itself",
         [](TestLevel& test) {
             // The inner source is written without a folder while the level says
             // Scenes/Loop.scene; the cycle is reported under the full path.
             TestLevel::WriteFile("Scenes/Loop.scene",
                                  "\"Qel::Scene\" {\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t\tSource \"Loop.scene\"\n\t\t}\n\t]\n}\n");
             test.layers[0].graphics = {
                 "\t\t\t\t\"Qel::Scene\" {\n\t\t\t\t\tName \"Knot\"\n\t\t\t\t\tSource \"Scenes/Loop.scene\"\n\t\t\t\t}\n"};
         },
         nullptr,
         R"(Cyclic dependency of scenes has detected: Scenes/Loop.scene\s+)"
         R"(Read for the graphic "Knot" of layer 1\s+File: Levels/Test.vql)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case, so one case's changed layers and objects do not carry over
        // into the next.
        TestLevel test;
        c.change(test);
        if (!c.file) {
            EXPECT_DEATH(test.Start(), c.message);
            continue;
        }
        // The level is created inside the child process, so test.level in this process is left as
        // it was.
        EXPECT_DEATH(
            {
                test.level = std::make_unique<Level>();
                test.level->Start(c.file, {});
            },
            c.message);
    }
}

TEST(LevelFileDeathTest, DamagedFilesEndTheGameWithTheReadersMessage)
{
    // The damaged texts and their expected messages come from a shared list. The class name passed
    // in is one registered for these tests, so the texts can name an object the reader is able to
    // create.
    const auto files = LevelFiles::DamagedFiles("Levels/Damaged.vql", "GameTest::TestCreature");
    for (const LevelFiles::DamagedFile& damaged : files) {
        SCOPED_TRACE(damaged.what);
        TestLevel test;
        // Each case overwrites the same file, so it must be written before the child starts
        // reading.
        TestLevel::WriteFile("Levels/Damaged.vql", damaged.text);
        EXPECT_DEATH(
            {
                test.level = std::make_unique<Level>();
                test.level->Start("Levels/Damaged.vql", {});
            },
            damaged.message);
    }
}

TEST(LevelListsTest, ObjectsJoinAndLeaveTheirTypedLists)
{
    TestLevel test;
    Level& level = test.Start();
    auto* enemy = new TestCreature;
    auto* friendly = new TestCreature;
    // Set before AddObject(), so that the flag is in place when the creature joins a list: enemies
    // without it, friends with it.
    friendly->isFriend = true;
    level.AddObject(enemy);
    level.AddObject(friendly);
    auto* house = test.Add<TestHouse>({1, 1}, "house");
    auto* wall = test.Add<DefaultBoxBlocker>({2, 2}, "wall");
    auto* open = new Blocker;
    // Also set before the object is added, as a blocker that blocks would be listed.
    open->SetBlocking(false);
    level.AddObject(open);
    auto* shell = test.Add<RoamAttractor>({3, 3}, "shell");

    auto count = [](auto& list) { return list.GetCount(); };
    EXPECT_EQ(count(level.GetEnemies()), 1u);
    EXPECT_EQ(level.GetEnemies().Get(0), enemy);
    EXPECT_EQ(level.GetFriends().Get(0), friendly);
    EXPECT_EQ(level.GetHouses().Get(0), house);
    EXPECT_EQ(count(level.GetBlockers()), 1u) << "a blocker that does not block stays off the list";
    EXPECT_EQ(level.GetBlockers().Get(0), wall);
    EXPECT_EQ(level.GetRoamAttractors().Get(0), shell);

    // Removed objects stay listed until the level's maintenance, then leave.
    enemy->Remove();
    wall->Remove();
    // Remove() alone does not shorten the list, so code walking it before the next maintenance can
    // still meet a removed object.
    EXPECT_EQ(count(level.GetEnemies()), 1u);
    level.MaintainObjectLists();
    EXPECT_EQ(count(level.GetEnemies()), 0u);
    EXPECT_EQ(count(level.GetBlockers()), 0u);

    // Deactivated objects leave their lists while they wait outside and come back with them.
    house->Deactivate();
    shell->Deactivate();
    level.MaintainObjectLists();
    EXPECT_EQ(count(level.GetHouses()), 0u);
    EXPECT_EQ(count(level.GetRoamAttractors()), 0u);
    // Lookup by name still finds an object that is waiting outside the level, although its typed
    // list has dropped it.
    EXPECT_EQ(level.FindObject("house"), house);
    house->Activate(&level);
    // Deactivated and activated again before maintenance: it simply stays.
    friendly->Deactivate();
    // The count of 1 below rules out both mistakes: dropping the creature for its earlier
    // deactivation, and listing it a second time for its activation.
    friendly->Activate(&level);
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetHouses().Get(0), house);
    EXPECT_EQ(count(level.GetFriends()), 1u);
    EXPECT_EQ(count(level.GetRoamAttractors()), 0u);
    // The house has left the inactive list, so the shell, deactivated after it, is now first.
    EXPECT_EQ(level.GetInactiveObjects().Get(0), shell);
}

// Gives the level pointers to three objects in different roles, goal target, helper and avatar,
// then removes all three. One frame must clear each pointer and still run to its end without an
// avatar, hiding the arrow because no target is left.
TEST(LevelListsTest, AForgottenObjectLeavesTheLevelsPointersBeforeItGoes)
{
    TestLevel test;
    Level& level = test.Start();
    auto* target = test.Add<TestHouse>({4, 0}, "target");
    auto* helper = test.Add<TestCreature>({1, 0}, "helper");
    level.SetGoalTarget(target);
    level.SetCurrentHelper(helper);
    target->Remove();
    helper->Remove();
    test.Avatar().Remove();
    test.Frame();
    EXPECT_EQ(level.GetGoalTarget(), nullptr);
    EXPECT_EQ(level.GetCurrentHelper(), nullptr);
    EXPECT_EQ(level.GetAvatar(), nullptr);
    EXPECT_EQ(level.GetObjects().GetCount(), 0u);
    EXPECT_EQ(test.screen.Last("HideArrow"), "HideArrow");
}

TEST(LevelEndTest, ALevelEndsOnceAndKeepsItsMessageFromThenOn)
{
    TestLevel test;
    Level& level = test.Start();
    auto* target = test.Add<TestHouse>({4, 0}, "target");
    level.ShowMessage("Find the way");
    level.SetGoalTarget(target);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Find the way");

    // Failing clears the message, the goal target and the progress element together, and sends the
    // empty message to the screen. That is the trailing space after the call's name in the
    // recorded text.
    level.Fail();
    EXPECT_TRUE(level.IsFinished());
    EXPECT_TRUE(level.IsFailed());
    EXPECT_EQ(level.GetMessage(), "");
    EXPECT_EQ(level.GetGoalTarget(), nullptr);
    EXPECT_EQ(level.GetCurrentProgressElement(), nullptr);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage ");

    // The first ending wins: completing a failed level leaves it failed. The target was never
    // removed, so the null goal below comes from the level being over, not from the object having
    // gone.
    level.Complete();
    level.ShowMessage("Too late");
    level.SetGoalTarget(target);
    EXPECT_TRUE(level.IsFailed());
    EXPECT_EQ(level.GetMessage(), "");
    EXPECT_EQ(level.GetGoalTarget(), nullptr);
    // One call for the first message and one for clearing it; the late message never reaches the
    // screen.
    EXPECT_EQ(test.screen.Calls("ShowGoalMessage").size(), 2u);

    // The music can still be changed after the end. Mode 0 stops the program here, whereas a
    // checkpoint holding it is refused with an error text.
    level.SetMusicMode(Level::BossMusic);
    EXPECT_EQ(level.GetMusicMode(), 2);
    EXPECT_DEATH(level.SetMusicMode(0), "Music mode 0");
}

} // namespace LevelTests

// Registration lets a level file create these classes by name. Without it the Stray and Sketch
// cases would stop at the unregistered class message and never reach the checks they are meant
// for.
QEL_REGISTER_CLASS(LevelTests::Forgetful);
QEL_REGISTER_CLASS(LevelTests::Stray);
QEL_REGISTER_CLASS(LevelTests::Sketch);
