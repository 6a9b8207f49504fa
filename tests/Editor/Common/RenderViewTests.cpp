// The editor view's mapping: zoom steps about the pointer, clamping and centring, the scroll
// amounts and scrollbars, a view that may not be navigated and a window without a size.

#include "Editor/Common/RenderView.h"
#include "Editor/Common/SpacePan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Kind = RenderView::ScrollKind;

// Gives a view with its bounds and size set before the reset, so that the reset has both to place
// the scene by. The defaults are a navigable view of an 800 by 600 scene.
RenderView SizedView(Qel::IntVector2 size, Qel::Aabb2 bounds = {0, 0, 800, 600}, bool navigable = true)
{
    RenderView view(navigable);
    view.SetSceneBounds(bounds);
    view.Resize(size);
    view.ResetView({0, 0});
    return view;
}

TEST(RenderViewTest, NewViewShowsDefaultSceneCentredAtZoomOne)
{
    const RenderView view = SizedView({400, 300});
    EXPECT_EQ(view.GetZoomIndex(), 7);
    EXPECT_FLOAT_EQ(view.GetZoom(), 1.0f);
    // Half of what the window leaves over on each axis: (800 - 400) / 2 = 200 and (600 - 300) / 2
    // = 150. The middle of the window, pixel (200, 150), then falls on the middle of the scene,
    // (400, 300).
    EXPECT_EQ(view.GetViewOrigin(), Qel::Vector2(200, 150));
    EXPECT_EQ(view.GetVisibleRect(), Qel::Aabb2(200, 150, 600, 450));
    EXPECT_EQ(view.ScreenToWorld(200, 150), Qel::Vector2(400, 300));
}

TEST(RenderViewTest, WheelZoomClampsAtBothEndsAndKeepsPointPointed)
{
    struct Case {
        int32_t start;
        int32_t rotation;
        int32_t expected;
    };
    // The first two cases start at the ends of the table and stay there. The last two turn the
    // wheel by 1 and still move a whole step, so the sign of the rotation counts and not its size.
    const Case cases[] = {{15, 120, 15}, {0, -120, 0}, {7, 120, 8}, {7, -120, 6}, {3, 1, 4}, {12, -1, 11}};
    // A large scene so that clamping does not interfere with the fixed point.
    const Qel::Aabb2 big{-100000, -100000, 100000, 100000};
    const Qel::Vector2 pointer{123, 77};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RenderView view = SizedView({640, 480}, big);
        view.SetZoom(c.start, pointer);
        // Taken after the starting zoom is set, so the comparison below covers the wheel step
        // alone.
        const Qel::Vector2 before = view.ScreenToWorld(pointer.x, pointer.y);
        // The wheel counts as handled even at the ends of the table, where the index can't move.
        ASSERT_TRUE(view.Wheel(c.rotation, pointer));
        EXPECT_EQ(view.GetZoomIndex(), c.expected);
        EXPECT_FLOAT_EQ(view.GetZoom(), RenderView::ZoomTable[size_t(c.expected)]);
        const Qel::Vector2 after = view.ScreenToWorld(pointer.x, pointer.y);
        EXPECT_NEAR(after.x, before.x, 0.01f);
        EXPECT_NEAR(after.y, before.y, 0.01f);
    }
}

TEST(RenderViewTest, OutOfTableIndexesAreClamped)
{
    RenderView view = SizedView({100, 100});
    // An index beyond either end goes to the nearest entry, so the zoom table is not read out of
    // its bounds.
    view.SetZoom(99, {0, 0});
    EXPECT_EQ(view.GetZoomIndex(), 15);
    view.SetZoom(-4, {0, 0});
    EXPECT_EQ(view.GetZoomIndex(), 0);
}

TEST(RenderViewTest, SmallSceneStaysCentredAfterScrollZoomAndResize)
{
    // 800 wide, 6000 tall: at zoom 1 in a 1000x500 window only x is smaller than the window.
    RenderView view = SizedView({1000, 500}, {0, 0, 800, 6000});
    // Without a margin the scene alone is measured against the window.
    view.SetScrollMargin({0, 0});
    // Captures the view by reference, so each call reads its state at that moment. The middle of
    // the visible rectangle must stay on the scene's middle, x = 400.
    const auto centredX = [&] {
        const Qel::Aabb2 visible = view.GetVisibleRect();
        EXPECT_NEAR((visible.min.x + visible.max.x) * 0.5f, 400.0f, 0.01f);
    };
    centredX();
    view.Scroll(Kind::LineDown, true, 0);
    centredX();
    view.Scroll(Kind::PageUp, true, 0);
    centredX();
    // The x asked for is overruled by the centring, while y = 100 is kept because the scene is
    // taller than the window: the axes are handled independently.
    view.ScrollTo({-3000, 100});
    centredX();
    EXPECT_FLOAT_EQ(view.GetViewOrigin().y, 100.0f);
    // Two pixels to a unit, so the 1000 pixel window sees 500 units and the scene no longer fits.
    // Zooming out afterwards must centre it again, though the pointer is far from the middle.
    view.SetZoom(9, {10, 10});
    EXPECT_LT(view.GetVisibleRect().GetWidth(), 800.0f); // now larger than the window
    view.SetZoom(5, {900, 400});
    centredX();
    view.Resize({3000, 200});
    centredX();
}

TEST(RenderViewTest, ScrollAmountsAndClampsPerEvent)
{
    // A line is 50 world units at each zoom tried here. A page depends on the zoom: 500 units at
    // index 7, 125 at index 11 and 1000 at index 5. Neither follows the window, which is 200 by
    // 100. Top, Bottom and ThumbRelease move nothing, and the release ignores its position of 9.
    struct Case {
        int32_t zoomIndex;
        Kind kind;
        bool horizontal;
        int32_t position;
        Qel::Vector2 expectedMove;
    };
    // Scene large enough not to clamp these moves; margin 100 on x, 40 on y.
    const Case cases[] = {
        {7, Kind::LineDown, true, 0, {50, 0}},   {7, Kind::LineUp, false, 0, {0, -50}},
        {11, Kind::LineDown, false, 0, {0, 50}}, {3, Kind::LineUp, true, 0, {-50, 0}},
        {7, Kind::PageDown, true, 0, {500, 0}},  {11, Kind::PageDown, false, 0, {0, 125}},
        {5, Kind::PageUp, true, 0, {-1000, 0}},  {7, Kind::Top, true, 0, {0, 0}},
        {7, Kind::Bottom, false, 0, {0, 0}},     {7, Kind::ThumbRelease, true, 9, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        RenderView view = SizedView({200, 100}, {-20000, -20000, 20000, 20000});
        view.SetZoom(c.zoomIndex, {0, 0});
        // Starting from the origin makes the view's origin after the scroll equal to the move
        // itself.
        view.ScrollTo({0, 0});
        // Events that move nothing are still reported as handled.
        ASSERT_TRUE(view.Scroll(c.kind, c.horizontal, c.position));
        EXPECT_NEAR(view.GetViewOrigin().x, c.expectedMove.x, 0.01f);
        EXPECT_NEAR(view.GetViewOrigin().y, c.expectedMove.y, 0.01f);
    }
}

// A world in game units, 256 pixels to a unit at zoom 1 (the level window's), is the same view as
// that world in pixels: every step leaves its origin at the pixel view's over 256, exactly, and
// the same scrollbars, counted in pixels.
TEST(RenderViewTest, AWorldInUnitsOfManyPixelsIsTheSameViewScaled)
{
    const Qel::Aabb2 pixels{-300, 100, 6000, 4000};
    const Qel::Vector2 margin{4096, 512};
    RenderView inPixels(true);
    RenderView inUnits(true, 256.0f);
    inPixels.SetSceneBounds(pixels);
    // 1/256 is a power of two, so scaling by it changes a float's exponent and not its digits:
    // -300 becomes -1.171875 exactly. That is what lets the checks below use plain equality
    // without a tolerance.
    inUnits.SetSceneBounds({pixels.min * (1.0f / 256.0f), pixels.max * (1.0f / 256.0f)});
    inPixels.SetScrollMargin(margin);
    inUnits.SetScrollMargin(margin * (1.0f / 256.0f));
    // The steps build on each other, both views keeping their state from one to the next, so a
    // difference can also come from an earlier step's state. The size comes first because the
    // later steps depend on it.
    const std::function<void(RenderView&)> steps[] = {
        [](RenderView& view) { view.Resize({640, 400}); },
        [](RenderView& view) { view.ResetView({10, 20}); },
        [](RenderView& view) { view.SetZoom(9, {100, 300}); },
        [](RenderView& view) { view.Scroll(Kind::LineDown, true, 0); },
        [](RenderView& view) { view.Scroll(Kind::PageUp, false, 0); },
        [](RenderView& view) { view.Wheel(-1, {600, 17}); },
        [](RenderView& view) { view.Scroll(Kind::ThumbTrack, true, 1234); },
        [](RenderView& view) { view.Scroll(Kind::LineUp, false, 0); },
        [](RenderView& view) { view.SetZoom(0, {320, 200}); },
        [](RenderView& view) { view.Resize({200, 900}); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i](inPixels);
        steps[i](inUnits);
        // The zoom is in pixels per world unit, hence 256 times larger for the view in units.
        // Origins and world points go the other way, and the scrollbars need no scaling.
        EXPECT_EQ(inUnits.GetZoom(), inPixels.GetZoom() * 256.0f);
        EXPECT_EQ(inUnits.GetViewOrigin() * 256.0f, inPixels.GetViewOrigin());
        EXPECT_EQ(inUnits.ScreenToWorld(33, 44) * 256.0f, inPixels.ScreenToWorld(33, 44));
        EXPECT_EQ(inUnits.GetScrollbar(true), inPixels.GetScrollbar(true));
        EXPECT_EQ(inUnits.GetScrollbar(false), inPixels.GetScrollbar(false));
    }
}

TEST(RenderViewTest, ThumbTrackingToZeroGoesToBoundsMinusMargin)
{
    RenderView view = SizedView({200, 100}, {100, 50, 5000, 4000});
    view.SetScrollMargin({30, 20});
    // Moves away from the edge first, so that tracking to zero has to do something.
    view.ScrollTo({2000, 2000});
    ASSERT_TRUE(view.Scroll(Kind::ThumbTrack, true, 0));
    ASSERT_TRUE(view.Scroll(Kind::ThumbTrack, false, 0));
    // Position zero is the near edge of the bounds less the margin: 100 - 30 = 70 and 50 - 20 =
    // 30.
    EXPECT_EQ(view.GetViewOrigin(), Qel::Vector2(70, 30));
    // The last number is the scene's extent with the margin on both sides: 4900 + 2 * 30 = 4960
    // across and 3950 + 2 * 20 = 3990 down. The middle one is the window's size.
    EXPECT_EQ(view.GetScrollbar(true), (RenderView::Scrollbar{0, 200, 4960}));
    EXPECT_EQ(view.GetScrollbar(false), (RenderView::Scrollbar{0, 100, 3990}));
    view.Scroll(Kind::ThumbTrack, true, 1000);
    EXPECT_EQ(view.GetScrollbar(true)->position, 1000);
}

TEST(RenderViewTest, ScrollingStopsAtTheFarEdge)
{
    RenderView view = SizedView({200, 100}, {0, 0, 1000, 1000});
    view.ScrollTo({5000, 5000});
    // The far limit is the scene's edge less the window: 1000 - 200 = 800 and 1000 - 100 = 900.
    EXPECT_EQ(view.GetViewOrigin(), Qel::Vector2(800, 900));
    view.ScrollTo({-5, -5});
    EXPECT_EQ(view.GetViewOrigin(), Qel::Vector2(0, 0));
}

TEST(RenderViewTest, NotNavigableViewIgnoresWheelAndScrollAndHasNoScrollbars)
{
    RenderView view = SizedView({200, 100}, {0, 0, 5000, 5000}, false);
    // The reset has already placed the view, so the origin is recorded here and not assumed to be
    // zero.
    const Qel::Vector2 origin = view.GetViewOrigin();
    // False tells the caller that the event was not used.
    EXPECT_FALSE(view.Wheel(120, {10, 10}));
    for (Kind kind : {Kind::LineDown, Kind::PageDown, Kind::ThumbTrack})
        EXPECT_FALSE(view.Scroll(kind, true, 300));
    EXPECT_EQ(view.GetViewOrigin(), origin);
    EXPECT_EQ(view.GetZoomIndex(), 7);
    EXPECT_FALSE(view.GetScrollbar(true).has_value());
    EXPECT_FALSE(view.GetScrollbar(false).has_value());
}

TEST(RenderViewTest, ZeroSizeWindowKeepsItsViewUntilSized)
{
    RenderView view = SizedView({400, 300});
    const Qel::Vector2 origin = view.GetViewOrigin();
    // Either dimension being zero is enough to make the window count as having no size, so each is
    // tried alone and then both.
    for (Qel::IntVector2 size : {Qel::IntVector2{0, 300}, Qel::IntVector2{400, 0}, Qel::IntVector2{0, 0}}) {
        view.Resize(size);
        view.SetZoom(10, {50, 50});
        view.Wheel(-120, {50, 50});
        view.ScrollTo({-900, 900});
        view.Scroll(Kind::PageDown, true, 0);
        // Must stay finite: a window without a size may not bring a division by zero into the
        // mapping.
        const Qel::Vector2 world = view.ScreenToWorld(5, 5);
        EXPECT_TRUE(std::isfinite(world.x) && std::isfinite(world.y));
        EXPECT_EQ(view.GetViewOrigin(), origin);
        // Puts the index back to 7, whatever the calls above did to it, so that the next size
        // starts from the same zoom.
        view.SetZoom(7, {0, 0});
    }
    view.Resize({400, 300});
    // The target is within the limits of 400 and 300 for this window, so it is reached unclamped
    // once the window has a size again.
    view.ScrollTo({200, 150});
    EXPECT_EQ(view.GetViewOrigin(), Qel::Vector2(200, 150));
}

TEST(SpacePanTest, PansOnlyWithSpaceAndLeftButton)
{
    SpacePan pan;
    EXPECT_FALSE(pan.Motion({10, 10}, true)); // left button without Space
    EXPECT_FALSE(pan.KeyDown('A'));
    EXPECT_TRUE(pan.KeyDown(SpacePan::SpaceKey));
    EXPECT_FALSE(pan.KeyDown(SpacePan::SpaceKey)); // auto-repeat does not capture again
    EXPECT_FALSE(pan.Motion({20, 10}, false));     // Space without the button
    // Measured from (20, 10), the last motion, although that one had no button down and gave no
    // pan: (25 - 20, 4 - 10) = (5, -6). Positions are remembered even while nothing is dragged, so
    // a drag does not begin with a jump.
    const auto moved = pan.Motion({25, 4}, true);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, Qel::Vector2(5, -6));
    EXPECT_FALSE(pan.KeyUp('A'));
    EXPECT_TRUE(pan.KeyUp(SpacePan::SpaceKey));
    EXPECT_FALSE(pan.Motion({30, 4}, true));
}

TEST(SpacePanTest, CaptureLostEndsPanAndANewPanWorks)
{
    SpacePan pan;
    ASSERT_TRUE(pan.KeyDown(SpacePan::SpaceKey));
    pan.Motion({0, 0}, true);
    // True only for the call that ends a pan; the second call finds none and returns false.
    EXPECT_TRUE(pan.CaptureLost());
    EXPECT_FALSE(pan.IsPanning());
    EXPECT_FALSE(pan.CaptureLost());
    EXPECT_FALSE(pan.KeyUp(SpacePan::SpaceKey)); // nothing to release
    // Gives no movement but is still remembered, which is why the new pan below starts from (8, 8)
    // and moves by (2, 1).
    EXPECT_FALSE(pan.Motion({8, 8}, true));
    EXPECT_TRUE(pan.KeyDown(SpacePan::SpaceKey));
    EXPECT_EQ(pan.Motion({10, 9}, true), Qel::Vector2(2, 1));
}

TEST(SpacePanDrivesViewTest, DragMovesViewOppositeToTheMouse)
{
    RenderView view = SizedView({200, 100}, {-5000, -5000, 5000, 5000});
    view.SetZoom(9, {0, 0}); // two pixels per unit
    const Qel::Vector2 start = view.GetViewOrigin();
    SpacePan pan;
    pan.KeyDown(SpacePan::SpaceKey);
    // Sets the point the drag is measured from; its own result is of no interest.
    pan.Motion({50, 50}, true);
    const auto moved = pan.Motion({70, 40}, true);
    ASSERT_TRUE(moved);
    // The mouse moves by (20, -10) pixels, which at two pixels per unit is (10, -5) in the world.
    // Subtracting it makes the scene follow the pointer, so the origin goes by (-10, 5).
    view.ScrollTo(view.GetViewOrigin() - *moved * view.GetInverseZoom());
    EXPECT_EQ(view.GetViewOrigin(), start + Qel::Vector2(-10, 5));
}

} // namespace
