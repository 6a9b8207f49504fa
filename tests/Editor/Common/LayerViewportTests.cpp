// What a layer shows of the level window's view: the layer's own placement for drawing, the
// mapping of its points to the world and of the window's pixels into it, for parallax layers.

#include "Editor/Common/LayerViewport.h"
#include "Editor/Common/RenderView.h"

#include "src/Common/Layer.h"

#include <gtest/gtest.h>

namespace {

// The three settings of a layer that decide which part of it a view shows.
struct LayerCase {
    float speed;
    float scale;
    Qel::Vector2 offset;
};

constexpr LayerCase kLayers[] = {
    {1.0f, 1.0f, {0, 0}},      // the main layer
    {0.5f, 1.0f, {0, 0}},      // slower, behind
    {1.25f, 2.0f, {100, -40}}, // faster, scaled and moved
    {0.1f, 0.5f, {-300, 20}},
};

// Sets up a layer from a case without giving it a view, so a viewport made from it relies on these
// settings and the rectangle passed in.
std::unique_ptr<Layer> MakeLayer(const LayerCase& c)
{
    auto layer = std::make_unique<Layer>();
    layer->SetSpeedFactor(c.speed);
    layer->SetGlobalScale(c.scale);
    layer->SetOffset(c.offset);
    return layer;
}

// The tolerance leaves room for float rounding at coordinates in the thousands.
void ExpectNear(const Qel::Vector2& actual, const Qel::Vector2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
}

TEST(LayerViewportTest, ViewRectIsWhereTheLayerPlacesItselfForDrawing)
{
    const Qel::Aabb2 visible(1000, -200, 2280, 600);
    for (const LayerCase& c : kLayers) {
        SCOPED_TRACE(c.speed);
        auto layer = MakeLayer(c);
        const LayerViewport viewport(*layer, visible);
        // The layer gets its view only now, after the viewport was made, so the two rectangles
        // compared below are worked out separately.
        layer->SetView(visible.GetCenter().x, visible.GetCenter().y, visible.GetWidth(), visible.GetHeight(), false);
        ExpectNear(viewport.GetViewRect().min, layer->GetBounds().min);
        ExpectNear(viewport.GetViewRect().max, layer->GetBounds().max);
        // A pixel keeps its size: 1 / g layer units at zoom 1.
        EXPECT_NEAR(viewport.GetViewRect().GetWidth(), visible.GetWidth() / c.scale, 0.01f);
    }
}

TEST(LayerViewportTest, PixelsIntoTheLayerAndBackLandWhereTheWindowShowsThem)
{
    RenderView window(true);
    window.SetSceneBounds({-10000, -10000, 10000, 10000});
    window.Resize({640, 400});
    window.SetZoom(9, {0, 0});
    // Away from the origin, so that a layer's speed shifts its content and a wrong factor would
    // show.
    window.ScrollTo({-1500, 700});
    // Two opposite corners, the centre and a point with no symmetry, which would reveal swapped or
    // mirrored axes.
    const Qel::Vector2 pixels[] = {{0, 0}, {640, 400}, {320, 200}, {17, 333}};
    for (const LayerCase& c : kLayers) {
        SCOPED_TRACE(c.speed);
        auto layer = MakeLayer(c);
        const LayerViewport viewport(*layer, window.GetVisibleRect());
        for (const Qel::Vector2& pixel : pixels) {
            const Qel::Vector2 inLayer = viewport.ScreenToLayer(pixel, window.GetClientSize());
            // A pixel taken into the layer and out again must land on the world point the window
            // itself gives for it, whatever the layer's speed, scale and offset.
            ExpectNear(viewport.LayerToWorld(inLayer), window.ScreenToWorld(pixel.x, pixel.y));
            ExpectNear(viewport.GetTransform().TransformPoint(inLayer), window.ScreenToWorld(pixel.x, pixel.y));
        }
        // The layer point at the view's centre.
        const Qel::Vector2 c0 = window.GetVisibleRect().GetCenter();
        // The pixel is half the client size. The centre is multiplied by the speed, then the
        // offset is taken off and the rest divided by the scale. For a view centred on (1640,
        // 200), the layer with speed 1.25, scale 2 and offset (100, -40) gives (2050 - 100) / 2 =
        // 975 and (250 + 40) / 2 = 145.
        ExpectNear(viewport.ScreenToLayer({320, 200}, window.GetClientSize()),
                   {(c0.x * c.speed - c.offset.x) / c.scale, (c0.y * c.speed - c.offset.y) / c.scale});
    }
}

TEST(LayerViewportTest, MainLayerMapsOneToOneAndAWindowWithoutSizeDividesByNothing)
{
    auto layer = MakeLayer(kLayers[0]);
    const LayerViewport viewport(*layer, {200, 100, 600, 400});
    // Compared exactly, without a tolerance: speed 1, scale 1 and no offset must leave points
    // unchanged.
    EXPECT_EQ(viewport.GetTransform(), Qel::Matrix32::Identity());
    ExpectNear(viewport.LayerToWorld({321, 123}), {321, 123});
    // One side of zero is enough for the pixel to be ignored on both axes; the result is then the
    // view's minimum corner, (200, 100).
    for (const Qel::IntVector2 size : {Qel::IntVector2{0, 300}, Qel::IntVector2{400, 0}, Qel::IntVector2{0, 0}})
        EXPECT_EQ(viewport.ScreenToLayer({50, 50}, size), Qel::Vector2(200, 100));
}

} // namespace
