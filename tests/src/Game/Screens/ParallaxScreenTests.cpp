// Full-screen menus move their background layers with the pointer and drift while it rests.

#include "src/Game/Screens/ParallaxScreen.h"

#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Qel::Vector2;

namespace {

// One key of a Position animation. An attributes value of 2 on the first key is what makes the
// layer test expect a spline; 0 gives a straight line.
struct PositionKey {
    int32_t frame;
    Vector2 value;
    uint32_t attributes;
};

// Adds a named graphic to the parent, with one Position animator holding the given keys. An empty
// list adds no animator at all, which gives the "still" graphic.
Qel::Graphic* AddGraphic(Qel::Actor& parent, const char* name, const std::vector<PositionKey>& keys)
{
    auto* graphic = new Qel::Graphic;
    graphic->SetName(name);
    if (!keys.empty()) {
        auto* animator = new Qel::TypedAnimator<Vector2>;
        animator->SetPropertyPath("Position@Qel::Graphic");
        for (const PositionKey& key : keys)
            animator->GetKeys().AddKey(key.frame, key.value, key.attributes);
        graphic->GetAnimators().Add(animator);
    }
    parent.GetChildren().Add(graphic);
    return graphic;
}

void AddMarker(Qel::Actor& actor, const char* name, int32_t frame)
{
    auto* marker = new Qel::Marker;
    marker->name = name;
    marker->frame = frame;
    actor.GetMarkers().Add(marker);
}

// Two parallax scenes, each with markers at frames 0 and 20, holding graphics with Position
// animations of one, two and three keys, and a plain actor.
class TestParallaxScreen : public ParallaxScreen {
public:
    // The graphics must be in their scenes before CollectParallaxLayers runs at the end, since it
    // finds the layers among what the added scenes hold at that moment.
    TestParallaxScreen()
    {
        for (const char* name : {"Back", "Front"}) {
            auto* scene = new Qel::Scene;
            scene->SetName(name);
            AddMarker(*scene, "Left", 0);
            AddMarker(*scene, "Right", 20);
            GetChildren().Add(scene);
            scenes.push_back(scene);
            AddParallaxScene(scene);
        }
        // A null scene has to be accepted and add nothing: the tests still expect exactly two
        // layers.
        AddParallaxScene(nullptr);
        linear = AddGraphic(*scenes[0], "linear", {{0, {100, 50}, 0}, {20, {300, 50}, 0}});
        // The second key lies at frame 40, past the "Right" marker at 20, and the graphic still
        // becomes a layer spanning both keys.
        spline = AddGraphic(*scenes[1], "spline", {{0, {0, 0}, 2}, {40, {0, 100}, 0}});
        single = AddGraphic(*scenes[0], "single", {{0, {7, 7}, 0}});
        triple = AddGraphic(*scenes[1], "triple", {{0, {0, 0}, 0}, {10, {10, 0}, 0}, {20, {20, 0}, 0}});
        AddGraphic(*scenes[0], "still", {});
        scenes[0]->GetChildren().Add(new Qel::Actor);
        CollectParallaxLayers();
    }

    std::vector<Qel::Scene*> scenes;
    Qel::Graphic* linear;
    Qel::Graphic* spline;
    Qel::Graphic* single;
    Qel::Graphic* triple;
};

// How far along a Catmull-Rom curve whose end points are doubled a point is at t: it starts and
// ends at rest, unlike a straight line.
float Eased(float t)
{
    // With the doubled end points 0, 0, 1, 1 the Catmull-Rom formula reduces to this cubic. It
    // gives 0, 0.5 and 1 at t = 0, 0.5 and 1, but 0.258 at 0.3, where a straight line gives 0.3.
    return 0.5f * t + 1.5f * t * t - t * t * t;
}

} // namespace

TEST(ParallaxScreenTest, OnlyTwoKeyPositionAnimationsBecomeLayers)
{
    TestParallaxScreen screen;
    const std::vector<ParallaxLayer>& layers = screen.GetLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].graphic, screen.linear);
    // The centre is the midpoint of the two keys and the extent half their difference: (100 + 300)
    // / 2 = 200 and (300 - 100) / 2 = 100 across, with nothing down as both keys have y = 50.
    EXPECT_EQ(layers[0].centre, Vector2(200, 50));
    EXPECT_EQ(layers[0].extent, Vector2(100, 0));
    EXPECT_FALSE(layers[0].spline);
    EXPECT_EQ(layers[1].graphic, screen.spline);
    EXPECT_EQ(layers[1].centre, Vector2(0, 50));
    EXPECT_EQ(layers[1].extent, Vector2(0, 50));
    EXPECT_TRUE(layers[1].spline);

    EXPECT_EQ(screen.linear->GetAnimators().GetCount(), 0u) << "the screen owns a layer's position";
    EXPECT_EQ(screen.spline->GetAnimators().GetCount(), 0u);
    EXPECT_EQ(screen.single->GetAnimators().GetCount(), 1u) << "left to the scene's own animation";
    EXPECT_EQ(screen.triple->GetAnimators().GetCount(), 1u);
}

TEST(ParallaxScreenTest, LayersFollowTheSmoothedPosition)
{
    TestParallaxScreen screen;
    // A zero step places the layers without letting any drift time pass, so the starting position
    // can be checked exactly.
    screen.Update(0);
    // At rest at (0.3, 0.5): a layer is 0.4 of its extent past its centre, along its extent only.
    EXPECT_NEAR(screen.linear->GetPosition().x, 200.0f + 0.4f * 100.0f, 1e-3f);
    EXPECT_NEAR(screen.linear->GetPosition().y, 50.0f, 1e-3f);
    // The factor runs from -1 to 1 over the eased position: -1 + 2 * 0.258 = -0.484, so y comes to
    // 50 + 24.2 = 74.2. The horizontal 0.3 drives this layer although it moves vertically; the
    // vertical 0.5 would leave it at its centre.
    const float a = -1.0f + 2.0f * Eased(0.3f);
    EXPECT_NEAR(screen.spline->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(screen.spline->GetPosition().y, 50.0f - a * 50.0f, 1e-3f);
    // The scenes are scrubbed to 1 - 0.3 of the way from their first marker to their second.
    // (0.7 is a little less in floats; the time keeps the whole milliseconds.)
    EXPECT_NEAR(screen.scenes[0]->GetTime(), 700, 1);
    EXPECT_NEAR(screen.scenes[1]->GetTime(), 700, 1);
}

TEST(ParallaxScreenTest, TheIdleDriftSwingsBetweenBothSidesSmoothly)
{
    TestParallaxScreen screen;
    float previousSpeed = 0.0f;
    float lowest = 1.0f;
    float highest = 0.0f;
    int turns = 0;
    bool right = true;
    for (int step = 0; step < 3000; ++step) { // two minutes
        screen.Update(40);
        const float speed = screen.GetDriftSpeed();
        // A step of 40 ms allows a change of 0.02 * 0.04 = 0.0008; the small extra is for float
        // rounding.
        EXPECT_LE(std::fabs(speed - previousSpeed), 0.0008f + 1e-6f) << "ramps at 0.02 a second per second";
        EXPECT_LE(std::fabs(speed), 0.05f + 1e-6f);
        // The first 20 seconds are left out, so the extremes come from the settled swing and not
        // from the start at 0.3.
        if (step > 500) {
            lowest = std::min(lowest, screen.GetTargetPosition().x);
            highest = std::max(highest, screen.GetTargetPosition().x);
        }
        // A turn is counted when the speed goes over from rising to falling or back. Steps at
        // constant speed are skipped, as they would otherwise look like rising ones.
        if ((speed < previousSpeed) == right && speed != previousSpeed) {
            right = !right;
            ++turns;
        }
        previousSpeed = speed;
    }
    EXPECT_GE(turns, 3);
    // Slowing from 0.05 to rest at 0.02 a second per second takes 2.5 s and covers 0.0625, so a
    // swing runs on for a while after it starts to brake.
    EXPECT_GT(highest, 0.8f);
    EXPECT_LT(highest, 0.9f);
    EXPECT_LT(lowest, 0.2f);
    EXPECT_GT(lowest, 0.1f);
    // At the top speed of 0.05 a second, this tolerance is a lag of 0.4 s.
    EXPECT_NEAR(screen.GetCurrentPosition().x, screen.GetTargetPosition().x, 0.02f) << "the layers keep up";
}

// The pointer over the logical 1024 x 768 screen of a window of the same size.
class ParallaxInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qel::Application& application = Qel::Application::Instance();
        savedScreen = application.screenRectangle;
        application.screenRectangle = Qel::Aabb2(0, 0, 1024, 768);
    }
    // The virtual device and the application outlive the test, so both the pointer and the screen
    // rectangle are put back for the tests that follow.
    void TearDown() override
    {
        PointerAt(Vector2(0, 0));
        Qel::Application::Instance().screenRectangle = savedScreen;
    }

    static void PointerAt(Vector2 at)
    {
        Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
        device.SetAxisValue("X", at.x);
        device.SetAxisValue("Y", at.y);
    }
    // Sets both axes on device 0 but sends an event for "X" alone, so a new y can reach the screen
    // only through the device's state. The device argument changes just the event's sender, not
    // whose axes are set.
    void MovePointer(Vector2 at, int device = 0)
    {
        PointerAt(at);
        Qel::InputEvent event(Qel::AxisMoved, "VIRTUAL", device, "X");
        event.SetValue(at.x);
        screen.OnInput(event);
    }

    // Declared before the screen so that the window exists when the screen is built and is still
    // there when it is destroyed.
    Qel::Testing::RenderWindowScope window{1024, 768};
    Qel::Aabb2 savedScreen;
    TestParallaxScreen screen;
};

TEST_F(ParallaxInputTest, ThePointerSetsTheTargetInsideTheScreensProportions)
{
    struct Case {
        Vector2 pointer;
        Vector2 target;
    };
    // 4:3: k = 0.6, so 0.083 .. 0.917 across and 0.25 .. 0.75 down.
    for (const Case& c : {Case{{0, 0}, {0.5f - 0.5f / 1.2f, 0.25f}}, Case{{1024, 768}, {0.5f + 0.5f / 1.2f, 0.75f}},
                          Case{{512, 384}, {0.5f, 0.5f}}, Case{{-300, 2000}, {0.5f - 0.5f / 1.2f, 0.75f}}}) {
        MovePointer(c.pointer);
        EXPECT_NEAR(screen.GetTargetPosition().x, c.target.x, 1e-4f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_NEAR(screen.GetTargetPosition().y, c.target.y, 1e-4f) << c.pointer.x << "," << c.pointer.y;
    }

    // Other pointers and other events leave it alone.
    const Vector2 target = screen.GetTargetPosition();
    // The target still stands at the last case's clamped corner while device 0 now reads the
    // centre, so acting on either event below would move it to (0.5, 0.5).
    PointerAt(Vector2(512, 384));
    MovePointer(Vector2(512, 384), 1);
    screen.OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A"));
    EXPECT_EQ(screen.GetTargetPosition(), target);
}

TEST_F(ParallaxInputTest, MovingThePointerHoldsTheDriftForThreeSeconds)
{
    for (int i = 0; i < 100; ++i)
        screen.Update(40);
    // After 4 s the drift must be running, or the zero speed checked next would prove nothing.
    ASSERT_GT(screen.GetDriftSpeed(), 0.0f);
    MovePointer(Vector2(512, 384));
    screen.Update(40);
    EXPECT_EQ(screen.GetDriftSpeed(), 0.0f);
    // With the update above this makes 75 steps of 40 ms, exactly 3 s. The target can be compared
    // exactly because 512 of 1024 maps to 0.5 and nothing has been added to it.
    for (int i = 0; i < 74; ++i)
        screen.Update(40);
    EXPECT_EQ(screen.GetTargetPosition().x, 0.5f) << "no drift for 3 s";
    for (int i = 0; i < 6; ++i)
        screen.Update(40);
    EXPECT_GT(screen.GetTargetPosition().x, 0.5f) << "then it ramps up again from 0";
    // Six steps can add at most 6 * 0.0008 = 0.0048, so a drift resuming at its earlier speed
    // would fail here.
    EXPECT_LT(screen.GetDriftSpeed(), 0.005f);
}
