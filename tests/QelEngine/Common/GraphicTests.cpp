// Graphics: placement, render-state composition, anchored layout, visibility, hit tests, content
// size, the archive form and the descriptor.

#include "SceneTestSupport.h"
#include "StandInActors.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace GraphicTesting {

// A leaf that answers hit tests with its rectangle in every mode, as the drawing leaves do.
class Patch : public Qel::RTTIClass<Patch, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "GraphicTesting::Patch";
    // The point arrives in screen space, so the inverse of the state's matrix takes it into the
    // patch's own space first. The test is half open: the left and top edges count and the right
    // and bottom ones do not, so a patch with a zero or negative size is never hit.
    bool HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const override
    {
        const Qel::Vector2 q = state.matrix.GetInverse().TransformPoint(point);
        return q.x >= 0 && q.y >= 0 && q.x < GetSize().x && q.y < GetSize().y;
    }
};

} // namespace GraphicTesting

QEL_REGISTER_CLASS(GraphicTesting::Patch);

namespace {

using GraphicTesting::Patch;
using QelTest::AddChild;
using QelTest::MountTestData;
using StandIn::Frame;
using Qel::Actor;
using Qel::BlendMode;
using Qel::Color;
using Qel::Graphic;
using Qel::HitTestMethod;
using Qel::Matrix32;
using Qel::RenderState;
using Qel::Vector2;

// An absolute tolerance for results that went through float arithmetic. Values that must agree bit
// for bit, such as a cached matrix against a fresh one, are compared with EXPECT_EQ instead.
constexpr float Tolerance = 1e-3f;

// The expected points follow Position + rotate(Scale * (local - Pivot * Size)). With Scale (2, 3),
// Pivot (1, 1) and Size (10, 20), local (0, 0) is (-10, -20) from the pivot, scales to (-20, -60)
// and lands at (30, -10) from Position (50, 50).
TEST(GraphicTransformTest, PivotLandsOnPositionAndAxesFollowRotationAndScale)
{
    struct Case {
        float rotation;
        Vector2 scale, pivot, size, position;
        Vector2 local;    // a point in the graphic's own space
        Vector2 expected; // where it lands in the parent's space
    };
    // Scale has to act before rotation, and the row with local (6, 10) shows it: the offset (1, 0)
    // from the pivot scales to (2, 0) and turns to (0, 2). In the other order it would turn to (0,
    // 1) and the x scale would leave it there.
    const Case cases[] = {
        // Identity placement: the rectangle starts at Position.
        {0, {1, 1}, {0, 0}, {100, 100}, {5, 7}, {10, 20}, {15, 27}},
        // The pivot point of the rectangle is what lands on Position.
        {0, {1, 1}, {0.5f, 0.5f}, {10, 20}, {0, 0}, {5, 10}, {0, 0}},
        {0, {2, 3}, {1, 1}, {10, 20}, {50, 50}, {0, 0}, {30, -10}},
        // Clockwise on a y-down screen: the local x axis turns to +y.
        {90, {2, 1}, {0.5f, 0.5f}, {10, 20}, {0, 0}, {5, 10}, {0, 0}},
        {90, {2, 1}, {0.5f, 0.5f}, {10, 20}, {0, 0}, {6, 10}, {0, 2}},
        {90, {2, 1}, {0.5f, 0.5f}, {10, 20}, {0, 0}, {5, 11}, {-1, 0}},
        {180, {1, 1}, {0, 0}, {10, 10}, {3, 4}, {1, 2}, {2, 2}},
        // A negative scale mirrors about the pivot.
        {0, {-1, 1}, {0.5f, 0}, {10, 10}, {20, 0}, {0, 0}, {25, 0}},
    };
    for (const Case& c : cases) {
        // A fresh graphic for each row keeps a transform cached for the previous row out of the
        // result.
        Graphic g;
        g.SetRotation(c.rotation);
        g.SetScale(c.scale);
        g.SetPivot(c.pivot);
        g.SetSize(c.size);
        g.SetPosition(c.position);
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " local " << c.local.x << "," << c.local.y);
        EXPECT_VEC(g.GetLocalTransform().TransformPoint(c.local), c.expected.x, c.expected.y, Tolerance);
    }
}

TEST(GraphicTransformTest, TheCacheFollowsEveryPlacementSetterAndProperty)
{
    Graphic g;
    // This read matters beyond its own check: it fills the cache, so the next assertion fails if
    // SetPosition leaves the old matrix standing.
    EXPECT_EQ(g.GetLocalTransform(), Matrix32::Identity());
    g.SetPosition({3, 4});
    EXPECT_EQ(g.GetLocalTransform().tx, 3.0f);
    // The reflected setters go through the same path as the animators.
    const Qel::ClassInfo& info = Graphic::StaticClassInfo();
    // The values read here differ from those g holds, so copying any one of the properties has to
    // change the matrix.
    std::unique_ptr<Qel::Object> source = QelTest::ReadText("\"Qel::Graphic\" { Position [ 9 8 ] Scale [ 2 2 ] Rotation 90 "
                                               "Pivot [ 0.5 0.5 ] Size [ 4 6 ] }");
    // The order of the names matters. Size comes after Pivot because with a pivot of (0, 0) the
    // size does not enter the matrix, and the step would see no change. The Pivot step in turn
    // relies on the default size not being zero.
    for (const char* name : {"Rotation", "Position", "Scale", "Pivot", "Size"}) {
        const Matrix32 before = g.GetLocalTransform();
        info.FindProperty(name, true)->CopyValue(source.get(), &g);
        EXPECT_NE(g.GetLocalTransform(), before) << name;
    }
    // By now the five placement properties have been copied, so both graphics must compute exactly
    // the same matrix, without a tolerance.
    EXPECT_EQ(g.GetLocalTransform(), static_cast<Graphic&>(*source).GetLocalTransform());
}

TEST(GraphicStateTest, RenderStatesMultiplyMatricesModulateColoursAndInheritBlendModes)
{
    Graphic g;
    g.SetPosition({10, 0});
    RenderState parent;
    // A scale of 2 with a translation of (1, 1). The local origin goes to (10, 0) and then to (21,
    // 1); with the parent applied first it would end at (11, 1).
    parent.matrix = Matrix32(2, 0, 0, 2, 1, 1);
    parent.color = Color(0x80FF8040u);
    parent.blendMode = BlendMode::Alpha;

    g.SetColor(Color(0xFFFFFFFFu));
    RenderState state = g.ComputeRenderState(parent);
    EXPECT_VEC(state.matrix.TransformPoint({0, 0}), 21, 1, Tolerance); // local first, then the parent
    EXPECT_EQ(state.color.value, 0x80FF8040u);                     // white leaves the other bit for bit
    EXPECT_EQ(state.blendMode, BlendMode::Alpha);                  // Default inherits

    g.SetColor(Color(0x80808080u));
    g.SetBlendMode(BlendMode::Add);
    state = g.ComputeRenderState(parent);
    // Modulation is (a * b + 255) >> 8 for each channel. Here 128 * 128 + 255 = 16639 gives 64,
    // and for red 255 * 128 + 255 = 32895 gives 128. The added 255 is what makes white neutral: x
    // * 255 + 255 shifts down to exactly x for x from 0 to 255.
    EXPECT_EQ(state.color.GetAlpha(), (128 * 128 + 255) >> 8);
    EXPECT_EQ(state.color.GetRed(), (255 * 128 + 255) >> 8);
    EXPECT_EQ(state.blendMode, BlendMode::Add);
    // The channels all differ, so a mix-up between them would show as well as a rounding loss.
    EXPECT_EQ(Color::Modulate(Color(0x12345678u), Color(0xFFFFFFFFu)).value, 0x12345678u);
}

// The parent grows by (224, 100). One far anchor moves the child by the whole growth, a centre
// anchor by half of it, and two opposite anchors add it to the size. No anchor on an axis behaves
// like left or top, and a centre anchor wins over the pair on its axis.
TEST(GraphicLayoutTest, AnchorsFollowChangesOfTheParentSize)
{
    using A = Graphic::AnchorBits;
    struct Case {
        uint32_t anchors;
        // When a child stretches, Position moves by growth times pivot so that the near edge stays
        // put. With Left and Right, x becomes 100 + 224 * 0.5 = 212 and the width 424; the left
        // edge is 100 - 100 = 0 before and 212 - 212 = 0 after. CenterH also gives x = 212, so
        // only the size tells the two apart.
        Vector2 position, size; // after the parent grows from (800, 600) to (1024, 700)
    };
    // The child sits at (100, 50) with Size (200, 40) and Pivot (0.5, 0.25).
    const Case cases[] = {
        {0, {100, 50}, {200, 40}},
        {A::AnchorLeft, {100, 50}, {200, 40}},
        {A::AnchorRight, {324, 50}, {200, 40}},
        {A::AnchorLeft | A::AnchorRight, {100 + 224 * 0.5f, 50}, {424, 40}},
        {A::AnchorCenterH, {212, 50}, {200, 40}},
        {A::AnchorCenterH | A::AnchorLeft | A::AnchorRight, {212, 50}, {200, 40}},
        {A::AnchorTop, {100, 50}, {200, 40}},
        {A::AnchorBottom, {100, 150}, {200, 40}},
        {A::AnchorTop | A::AnchorBottom, {100, 50 + 100 * 0.25f}, {200, 140}},
        {A::AnchorCenterV, {100, 100}, {200, 40}},
        {A::AnchorRight | A::AnchorBottom, {324, 150}, {200, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchors " << c.anchors);
        Frame parent;
        // The size has to be set before the child is attached, because attaching records it as the
        // reference the later growth is measured from.
        parent.SetSize({800, 600});
        auto* child = new Graphic;
        child->SetPosition({100, 50});
        child->SetSize({200, 40});
        child->SetPivot({0.5f, 0.25f});
        child->SetAnchors(c.anchors);
        parent.GetChildren().Add(child);
        // Attaching records the parent's size and moves nothing.
        EXPECT_VEC(child->GetPosition(), 100, 50, Tolerance);
        child->GetLocalTransform(); // cached before the layout changes it
        parent.SetSize({1024, 700});
        parent.Update(0);
        EXPECT_VEC(child->GetPosition(), c.position.x, c.position.y, Tolerance);
        EXPECT_VEC(child->GetSize(), c.size.x, c.size.y, Tolerance);
        // A graphic given the final placement has no older matrix to fall back on, so it serves as
        // the reference for the child's cached one.
        Graphic fresh;
        fresh.SetPosition(child->GetPosition());
        fresh.SetSize(child->GetSize());
        fresh.SetPivot(child->GetPivot());
        EXPECT_EQ(child->GetLocalTransform(), fresh.GetLocalTransform()); // the cache saw the change
        // The new size is the reference from now on.
        parent.Update(0);
        // Had the first layout not moved the reference on to (1024, 700), this second pass would
        // add the same growth again, and a right-anchored child would go from 324 to 548.
        EXPECT_VEC(child->GetPosition(), c.position.x, c.position.y, Tolerance);
    }
}

TEST(GraphicLayoutTest, ResettingOrReparentingOnlyRecordsTheNextSize)
{
    Frame first, second;
    first.SetSize({100, 100});
    second.SetSize({300, 300});
    auto* child = AddChild<Graphic>(first);
    child->SetAnchors(Graphic::AnchorRight);
    // Drops the size of 100 recorded on attaching. Without this the growth to 150 would push the
    // right-anchored child 50 to the right; now the update only records the new size.
    child->ResetLayout();
    first.SetSize({150, 100});
    first.Update(0);
    EXPECT_EQ(child->GetPosition().x, 0.0f);
    EXPECT_EQ(child->GetParentSizeSeen(), Vector2(150, 100));

    // RemoveAt hands the child back without deleting it, so the same object can join another
    // parent. The step from a width of 150 to 300 must not be taken for growth.
    first.GetChildren().RemoveAt(0);
    second.GetChildren().Add(child);
    second.Update(0);
    EXPECT_EQ(child->GetPosition().x, 0.0f);
    // With 300 on record, this is real growth again: 310 - 300 = 10, the distance the child moves.
    second.SetSize({310, 300});
    second.Update(0);
    EXPECT_EQ(child->GetPosition().x, 10.0f);

    // A parent that is not a graphic has no size to follow.
    StandIn::Sprite holder;
    auto* plain = AddChild<Graphic>(holder);
    plain->SetAnchors(Graphic::AnchorRight);
    holder.Update(0);
    // NotRecorded in both components marks that no parent size has been seen, so there is nothing
    // to measure growth from and the anchor has no effect.
    EXPECT_EQ(plain->GetParentSizeSeen(), Vector2(Graphic::NotRecorded, Graphic::NotRecorded));
    EXPECT_EQ(plain->GetPosition().x, 0.0f);
}

TEST(GraphicLayoutTest, ASubSceneLaysItsAnchoredContentOutToThePlaceholder)
{
    MountTestData();
    Qel::Scene placeholder;
    placeholder.SetSize({300, 160});
    placeholder.SetSource("graphics/panel.scene");
    // No Update is called in this test before the checks, so loading the source must itself lay
    // the content out to the placeholder's size, which is why the size is set first.
    placeholder.LoadPendingSource();
    auto* bar = static_cast<Graphic*>(placeholder.GetChild("bar", false));
    auto* corner = static_cast<Graphic*>(placeholder.GetChild("corner", false));
    EXPECT_VEC(bar->GetSize(), 280, 10, Tolerance);
    EXPECT_VEC(bar->GetPosition(), 10, 0, Tolerance);
    EXPECT_VEC(corner->GetPosition(), 290, 150, Tolerance);
    EXPECT_EQ(bar->GetParentSizeSeen(), Vector2(300, 160));

    Graphic probe;
    probe.SetSource("graphics/panel.scene");
    EXPECT_EQ(probe.GetContentBounds(), Vector2(100, 100));
    // A size unlike (100, 100), so that an answer taken from the graphic's own Size instead of the
    // fallback would show in the loop below.
    probe.SetSize({12, 34});
    for (const char* source : {"", "graphics/missing.scene", "graphics/plain.scene"}) {
        probe.SetSource(source);
        EXPECT_EQ(probe.GetContentBounds(), Vector2(100, 100)) << source;
    }
    placeholder.SetBasePath("graphics");
    auto* relative = AddChild<Graphic>(placeholder);
    relative->SetSource("panel.scene");
    EXPECT_EQ(relative->GetContentBounds(), Vector2(100, 100));
    relative->SetSource("#a");
    EXPECT_EQ(relative->GetContentBounds(), Vector2(100, 100));
}

TEST(GraphicVisibilityTest, UnsettledUntilUpdatedAndHiddenByAlphaZero)
{
    Frame root;
    // Settles the root before the child exists, so the unsettled state seen next belongs to the
    // child alone.
    root.Update(0);
    auto* g = AddChild<Graphic>(root);
    EXPECT_TRUE(g->IsUnsettled());
    EXPECT_FALSE(g->IsVisible());
    root.Update(0);
    EXPECT_TRUE(g->IsVisible());

    Frame other;
    // Changing the parent makes the graphic unsettled again although it had been updated before;
    // it stays invisible until the new parent's update reaches it.
    root.GetChildren().RemoveAt(0);
    other.GetChildren().Add(g);
    EXPECT_FALSE(g->IsVisible());
    other.Update(0);
    EXPECT_TRUE(g->IsVisible());

    // Only an alpha of exactly 0 hides a graphic. The value 1 is here to rule out a higher
    // threshold.
    for (uint32_t alpha : {0u, 1u, 255u}) {
        g->SetColor(Color(alpha << 24 | 0xFFFFFFu));
        EXPECT_EQ(g->IsVisible(), alpha != 0) << alpha;
    }
    g->SetVisible(false);
    EXPECT_FALSE(g->IsVisible());
    // Visibility is the graphic's own: an invisible parent does not enter the answer.
    g->SetVisible(true);
    other.SetVisible(false);
    EXPECT_TRUE(g->IsVisible());
    EXPECT_FALSE(g->IsVisibleInHierarchy());
}

// In tool mode HiddenInTool wins over everything, then VisibleInTool shows the graphic even if it
// is unsettled and its Visible flag is off. With neither bit the ordinary tests decide.
TEST(GraphicVisibilityTest, ToolModeAttributesOverrideTheGraphicsOwnTests)
{
    struct Case {
        uint32_t attributes;
        bool visibleFlag;
        bool expected;
    };
    const Case cases[] = {
        {0, false, false},
        {Actor::VisibleInTool, false, true},
        {Actor::HiddenInTool, true, false},
        {Actor::HiddenInTool | Actor::VisibleInTool, true, false},
    };
    Graphic g; // never updated: unsettled
    // Tool mode is static state shared by all actors, so it has to be put back to 0 before the
    // test ends or later tests in the same process would run in it.
    Actor::SetToolMode(1);
    for (const Case& c : cases) {
        g.SetAttributes(c.attributes);
        g.SetVisible(c.visibleFlag);
        EXPECT_EQ(g.IsVisible(), c.expected) << c.attributes;
    }
    Actor::SetToolMode(0);
    g.SetAttributes(Actor::VisibleInTool);
    // The last row left the Visible flag on, so the answer is false because the graphic was never
    // updated, and VisibleInTool no longer overrides that.
    EXPECT_FALSE(g.IsVisible()); // outside tool mode the bits mean nothing
}

// The rectangle includes the edge at the graphic's origin and excludes the far one, also when the
// size is negative: a width of 100 covers 0 up to but not including 100, a width of -100 covers 0
// down to but not including -100. A side of 0.0009 in either direction counts as empty, so even a
// point on the origin edge misses.
TEST(GraphicHitTestTest, BoundingRectanglesWithNegativeAndTinySizes)
{
    struct Case {
        Vector2 size;
        Vector2 point;
        bool hit;
    };
    const Case cases[] = {
        {{100, 50}, {0, 0}, true},       {{100, 50}, {99.9f, 49.9f}, true}, {{100, 50}, {100, 10}, false},
        {{100, 50}, {-0.1f, 10}, false}, {{-100, 50}, {-99.9f, 10}, true},  {{-100, 50}, {-50, 10}, true},
        {{-100, 50}, {0, 10}, true},     {{-100, 50}, {0.1f, 10}, false},   {{-100, 50}, {-100, 10}, false},
        {{100, -50}, {10, -25}, true},   {{100, -50}, {10, 25}, false},     {{0.0009f, 50}, {0, 10}, false},
        {{100, -0.0009f}, {10, 0}, false},
    };
    for (const Case& c : cases) {
        Graphic g;
        // The offset makes a test that forgets to convert the point to local space fail on the
        // rows that expect a hit.
        g.SetPosition({1000, 1000});
        g.SetSize(c.size);
        // An unsettled graphic is not visible, and an invisible one is never hit, so the update is
        // needed before the hit test means anything.
        g.Update(0);
        // The point is in screen space: the state's matrix brings it back.
        EXPECT_EQ(g.HitTest(c.point + Vector2(1000, 1000)), c.hit)
            << c.size.x << "x" << c.size.y << " at " << c.point.x << "," << c.point.y;
    }

    // A rotated and scaled graphic is tested in its own space.
    Graphic turned;
    turned.SetSize({10, 20});
    turned.SetPivot({0.5f, 0.5f});
    turned.SetRotation(90);
    turned.SetScale({2, 1});
    turned.Update(0);
    // Turning back by 90 degrees brings the screen offset y = 9 onto the local x axis, and the x
    // scale of 2 halves it to 4.5. From the pivot at (5, 10) that is local x 9.5, just within the
    // width of 10. An offset of 11 gives 5 + 5.5 = 10.5.
    EXPECT_TRUE(turned.HitTest({0, 9}));   // local (5, 14.5): inside
    EXPECT_FALSE(turned.HitTest({0, 11})); // local x 10.5: beyond the width
    EXPECT_TRUE(turned.HitTest({-9, 0}));  // local y 19: inside
    turned.SetVisible(false);
    EXPECT_FALSE(turned.HitTest({0, 0}));
}

TEST(GraphicHitTestTest, ContentsSkipAndToolModeAskTheChildren)
{
    Frame frame;
    frame.SetSize({100, 100});
    auto* inside = AddChild<Patch>(frame, "inside");
    inside->SetPosition({10, 10});
    inside->SetSize({5, 5});
    auto* hidden = AddChild<Patch>(frame, "hidden");
    hidden->SetPosition({50, 50});
    hidden->SetSize({5, 5});
    hidden->SetVisible(false);
    auto* tagged = new Patch;
    tagged->SetPosition({70, 70});
    tagged->SetSize({5, 5});
    // Tag 7 keeps this child out of the frame's ordinary Contents test, while the tool mode test
    // below still asks it.
    frame.GetChildren().Add(tagged, 7);
    frame.Update(0);
    // Settles the tagged child by itself, so that the miss at (72, 72) comes from its tag and not
    // from an unsettled state.
    tagged->Update(0);

    struct Case {
        HitTestMethod method;
        Vector2 point;
        bool hit;
    };
    // The point (90, 90) lies in the frame but in none of its children, which separates
    // BoundingRect from Contents. Skip misses even over a visible child, and a method value
    // outside the enum behaves the same way.
    const Case cases[] = {
        {HitTestMethod::BoundingRect, {90, 90}, true},  {HitTestMethod::Contents, {90, 90}, false},
        {HitTestMethod::Contents, {12, 12}, true},      {HitTestMethod::Contents, {52, 52}, false},
        {HitTestMethod::Contents, {72, 72}, false},     {HitTestMethod::Skip, {12, 12}, false},
        {static_cast<HitTestMethod>(9), {12, 12}, false},
    };
    for (const Case& c : cases) {
        frame.SetHitTestMethod(c.method);
        EXPECT_EQ(frame.HitTest(c.point), c.hit) << int(c.method) << " at " << c.point.x;
    }

    // In tool mode the graphic's own rectangle is not tested; visible children of any tag are.
    Actor::SetToolMode(1);
    // BoundingRect would accept (90, 90) outside tool mode, as the first row above shows, so the
    // miss proves that tool mode ignores the method and goes straight to the children.
    frame.SetHitTestMethod(HitTestMethod::BoundingRect);
    EXPECT_FALSE(frame.HitTest({90, 90}));
    EXPECT_TRUE(frame.HitTest({12, 12}));
    EXPECT_TRUE(frame.HitTest({72, 72}));
    EXPECT_FALSE(frame.HitTest({52, 52}));
    Actor::SetToolMode(0);
}

TEST(GraphicArchiveTest, WritesChangedPropertiesInOrderAndDropsLegacyOnes)
{
    // The text must match the writer exactly: the properties in its order, floats with five
    // decimals, and no value equal to its default, since those are left out. The weights are four
    // pairs of bone and weight, unused pairs being zeros.
    const std::string text = "\"Qel::Graphic\" {\n"
                             "\tName \"fish\"\n"
                             "\tVisible false\n"
                             "\tRotation 45.00000\n"
                             "\tPosition [ 1.00000 2.00000 ]\n"
                             "\tScale [ 2.00000 0.50000 ]\n"
                             "\tPivot [ 0.50000 0.50000 ]\n"
                             "\tSize [ 64.00000 32.00000 ]\n"
                             "\tColor 0x80FF0000\n"
                             "\tBlendMode 2\n"
                             "\tAnchors 17\n"
                             "\tHitTestMethod 1\n"
                             "\tSkinningWeights [ 1 0.75000 2 0.25000 0 0.00000 0 0.00000 ]\n"
                             "}\n";
    std::unique_ptr<Qel::Object> read = QelTest::ReadText(text);
    auto& g = static_cast<Graphic&>(*read);
    // 17 is 1 + 16, the first and the fifth anchor bit.
    EXPECT_EQ(g.GetAnchors(), Graphic::AnchorLeft | Graphic::AnchorCenterH);
    EXPECT_EQ(g.GetSkinningWeights().entries[1].bone, 2);
    EXPECT_EQ(g.GetSkinningWeights().entries[1].weight, 0.25f);
    EXPECT_EQ(QelTest::WriteText(g), text);

    // Reading accepts Layer, but the writer has no such property, so only Size comes back.
    std::unique_ptr<Qel::Object> old = QelTest::ReadText("\"Qel::Graphic\" { Layer 3 Size [ 1 1 ] }");
    EXPECT_EQ(QelTest::WriteText(*old), "\"Qel::Graphic\" {\n\tSize [ 1.00000 1.00000 ]\n}\n");
    EXPECT_EQ(QelTest::WriteText(Graphic()), "\"Qel::Graphic\" {\n}\n");
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// process writes to stderr. The suffix DeathTest makes GoogleTest run this suite ahead of the
// ordinary ones.
TEST(GraphicArchiveDeathTest, ShortWeightListsAndAssignFromANonGraphicAreFatal)
{
    // Two pairs are given where four are required. The list stands on the second line of the text,
    // which is the line the message must name.
    EXPECT_DEATH(QelTest::ReadText("\"Qel::Graphic\" {\n\tSkinningWeights [ 1 0.5 2 0.5 ]\n}\n", "short.scene"),
                 "Syntax error on line 2\\.(.|\n)*File: short\\.scene");
    // The line number is matched by a pattern, so edits to Graphic.cpp do not break the test.
    EXPECT_DEATH(
        {
            Graphic g;
            Actor plain;
            g.Assign(plain);
        },
        "Assertion failed in file \"QelEngine/Common/Graphic\\.cpp\", line [0-9]+\n");
}

TEST(GraphicCopyTest, AssignCopiesPlacementAndTheRecordedParentSize)
{
    Frame parent;
    parent.SetSize({640, 480});
    auto* source = new Graphic;
    source->SetAnchors(Graphic::AnchorRight);
    // Attaching records (640, 480) in the source. The clone has no parent of its own here, so it
    // can hold that size only because the copy took it over.
    parent.GetChildren().Add(source);
    source->SetPosition({5, 6});
    source->SetColor(Color(0x11223344u));
    // The clone belongs to the caller, unlike the source, which is in the parent's child list.
    std::unique_ptr<Actor> copy(source->Clone());
    auto& clone = static_cast<Graphic&>(*copy);
    EXPECT_EQ(clone.GetParentSizeSeen(), Vector2(640, 480));
    EXPECT_EQ(clone.GetPosition(), Vector2(5, 6));
    EXPECT_EQ(clone.GetColor().value, 0x11223344u);

    // ApplySizeTo hands the size on and settles the other graphic.
    Graphic target;
    source->SetSize({7, 8});
    source->ApplySizeTo(&target);
    EXPECT_EQ(target.GetSize(), Vector2(7, 8));
    EXPECT_FALSE(target.IsUnsettled());
    Actor plain;
    source->ApplySizeTo(&plain); // not a graphic: nothing happens
}

// The descriptors are compared character by character, including tabs, the order of the properties
// and the missing line breaks. A property added, renamed or moved has to be changed here too. The
// names of an enum stand in the order of its stored numbers, so Add, third from zero, is the 2 of
// the archive test.
TEST(GraphicClassTest, DescriptorsForTheEditingTool)
{
    EXPECT_EQ(Graphic::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Graphic'\tProperties ["
              "\t\t'Metadata::BoolProperty' { Name 'Visible' Group 2 }"
              "\t\t'Metadata::FloatProperty' { Name 'Rotation' Group 3 Step 1 }"
              "\t\t'Metadata::Vector2Property' { Name 'Position' Group 4 }"
              "\t\t'Metadata::Vector2Property' { Name 'Scale' Group 5 Step [0.01 0.01] }"
              "\t\t'Metadata::Vector2Property' { Name 'Pivot' Group 6 Step [0.01 0.01] }"
              "\t\t'Metadata::Vector2Property' { Name 'Size' Group 7 }"
              "\t\t'Metadata::BitMaskProperty' { Name 'Anchors' BitNames 'Left,Right,Top,Bottom,CenterH,CenterV' }"
              "\t\t'Metadata::ColorProperty' { Name 'Color' Group 9 }"
              "\t\t'Metadata::EnumProperty' { Name 'BlendMode' Group 10 Values "
              "'Default,Alpha,Add,Burn,Overlay,Modulate,Modulate2X,Silhouette,Opaque' }"
              "\t\t'Metadata::EnumProperty' { Name 'HitTestMethod' Values 'Bounding Rect,Contents,Skip' }"
              "\t\t'Metadata::SkinningWeightsProperty' { Name 'SkinningWeights' }"
              "\t]}");
    // A class lists only the properties it adds: Visible, Position and the others from Graphic do
    // not appear again under Control.
    EXPECT_EQ(Qel::Control::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Control'\tProperties ["
              "\t\t'Metadata::BoolProperty' { Name 'Transparent' }"
              "\t\t'Metadata::BoolProperty' { Name 'Enabled' }"
              "\t\t'Metadata::BoolProperty' { Name 'DefaultFocus' }"
              "\t\t'Metadata::BoolProperty' { Name 'Modal' }"
              "\t]}");
    EXPECT_EQ(Qel::Scene::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Scene'\tProperties ["
              "\t\t'Metadata::EnumProperty' { Name 'RenderTarget' Values "
              "'None,A (256x256),B (256x256),C (512x512),D (1024x1024)' }"
              "\t]}");
    // RootScene has an empty descriptor but is still a class with its own information, linked to
    // Scene as its base.
    EXPECT_EQ(Qel::RootScene::StaticClassInfo().GetDescriptor(), "");
    EXPECT_EQ(Qel::RootScene::StaticClassInfo().GetBase(), &Qel::Scene::StaticClassInfo());
}

} // namespace
