// The clipper draws its content only inside its rectangle on screen, at the scale and place the
// content has without it.

#include "src/Common/Clipper.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/LeafTestSupport.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pixel comparisons of what a clipper lets through. The fixture writes a pattern whose colour
// tells its texel, and a shared frame routine draws an actor through the 2D path and hands back
// the last captured picture. The tests compare such pictures with a reference: the same content
// drawn without a clipper, or plain background. The last two tests also drive the renderer by
// hand, where its state must be read before the frame ends or where the frame needs a 3D camera.
constexpr uint32_t kBackground = 0xFF000000u;

class ClipperGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        // A texel of its own colour for every pixel.
        std::vector<uint32_t> pattern;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                pattern.push_back(0xFF000040u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8);
        // The constant blue of 0x40 keeps every texel different from the background, even the one
        // at (0, 0), so a background pixel means that nothing was drawn there. Texel (3, 2), for
        // instance, is 0xFF181040.
        WritePng("Pattern.png", Side, Side, pattern);
    }

    // An image of the pattern over the world square (0, 0)..(32, 32), placed under a parent at
    // the given position.
    static Qel::Image* Pattern(const Qel::Vector2& parentPosition)
    {
        // The negated position cancels the parent's: under a clipper at (4, 4) the image sits at
        // (-4, -4) and so starts at world (0, 0). The caller has to give the returned pointer an
        // owner.
        auto* image = new Qel::Image;
        image->SetTexturePath("Pattern.png");
        image->SetPosition(Qel::Vector2(-parentPosition.x, -parentPosition.y));
        image->SetSize(Qel::Vector2(float(Side), float(Side)));
        return image;
    }

    // A frame of the actor under the 2D projection of the rectangle.
    std::vector<uint32_t> Frame(Qel::Actor& actor, const Qel::Aabb2& projection)
    {
        actor.Update(0);
        actor.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(kBackground);
        renderer.SetProjection2d(projection.min, projection.max);
        actor.RenderStandalone();
        renderer.EndRenderFrame();
        actor.ReleaseResources();
        // Unbinds what the actor drew with, as its resources have just been released and the
        // renderer outlives it.
        renderer.SetCurrentTexture(nullptr, 0);
        return host.frames.back();
    }
};

} // namespace

TEST_F(ClipperGlTest, ContentShowsOnlyInsideTheRectangleAtItsOwnScaleAndPlace)
{
    struct Case {
        const char* name;
        Qel::Aabb2 projection; // of the whole 32 x 32 window
        Qel::Vector2 position, size;
        float rotation;
        // Edges are projected to pixels, cut toward zero and kept within the window: from 4.7 to
        // 4.7 + 10.6 = 15.3 gives columns 4 to 14. At two units per pixel, 16 to 48 gives columns
        // 8 to 23.
        Qel::IntAabb2 pixels; // expected, max excluded; for a turned clipper, from its corners
    } cases[] = {
        {"inside", {0, 0, 32, 32}, {8, 8}, {16, 12}, 0, {8, 8, 24, 20}},
        {"partly off the top left", {0, 0, 32, 32}, {-6, -3}, {16, 10}, 0, {0, 0, 10, 7}},
        {"partly off the bottom right", {0, 0, 32, 32}, {20, 26}, {30, 30}, 0, {20, 26, 32, 32}},
        {"edges between pixels are truncated", {0, 0, 32, 32}, {4.7f, 5.2f}, {10.6f, 3.5f}, 0, {4, 5, 15, 8}},
        {"two world units per pixel", {0, 0, 64, 64}, {16, 16}, {32, 16}, 0, {8, 8, 24, 16}},
        {"a moved projection", {-10, 20, 22, 52}, {-2, 30}, {8, 8}, 0, {8, 10, 16, 18}},
        {"turned: the box around its corners", {0, 0, 32, 32}, {14, 4}, {10, 16}, 30, {}},
        {"wholly off screen", {0, 0, 32, 32}, {40, 2}, {8, 8}, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same content under a plain scene and under a clipper.
        std::vector<uint32_t> frames[2];
        Qel::IntAabb2 expected = c.pixels;
        for (int clip = 0; clip < 2; ++clip) {
            std::unique_ptr<Qel::Scene> holder = clip ? std::make_unique<Clipper>() : std::make_unique<Qel::Scene>();
            holder->SetPosition(c.position);
            holder->SetSize(c.size);
            holder->SetRotation(c.rotation);
            // A pattern larger than the rectangle, stretched a little.
            auto* content = new Qel::Image;
            content->SetTexturePath("Pattern.png");
            content->SetPosition({-8, -8});
            // With its offset of -8 the content reaches 8 units past the rectangle on every side,
            // so missing clipping would show as pattern outside it.
            content->SetSize(c.size + Qel::Vector2(16, 16));
            holder->GetChildren().Add(content);
            if (c.rotation != 0) {
                Qel::Aabb2 box;
                const Qel::Matrix32 world = holder->GetWorldTransform();
                for (const Qel::Vector2 corner : {Qel::Vector2(0, 0), Qel::Vector2(c.size.x, 0), c.size, Qel::Vector2(0, c.size.y)})
                    box.AddPoint(world.TransformPoint(corner));
                // The expected region is the upright box around the turned corners, not the turned
                // shape. World units serve as pixels here because this case's projection maps them
                // one to one.
                expected = {int(box.min.x), int(box.min.y), int(box.max.x), int(box.max.y)};
                ASSERT_FALSE(expected.IsEmpty());
            }
            frames[clip] = Frame(*holder, c.projection);
        }

        const std::vector<uint32_t>& unclipped = frames[0];
        const std::vector<uint32_t>& clipped = frames[1];
        int differences = 0, shown = 0;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const bool inside = x >= expected.min.x && x < expected.max.x && y >= expected.min.y && y < expected.max.y;
                // Inside, the pixel must equal the unclipped frame's, which catches content that
                // was moved or scaled to fit the rectangle as well as content that is missing.
                const uint32_t want = inside ? At(unclipped, x, y) : kBackground;
                shown += inside && want != kBackground;
                // The count rises for every mismatch, but only the first four are reported in
                // detail.
                if (At(clipped, x, y) != want && ++differences <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << At(clipped, x, y) << " instead of "
                                  << want;
            }
        EXPECT_EQ(differences, 0);
        if (expected.max.x > expected.min.x && expected.max.y > expected.min.y) {
            // Two blank frames would agree with each other, so some pattern must be visible. The
            // case wholly off screen has an empty region and skips this.
            EXPECT_GT(shown, 0);
        }
    }
}

TEST_F(ClipperGlTest, DrawingAfterTheClipperIsNotClipped)
{
    Qel::Scene root;
    // Children draw from the last to the first: the clipper, then the pattern over everything.
    root.GetChildren().Add(Pattern({0, 0}));
    auto* clipper = new Clipper;
    clipper->SetPosition({4, 4});
    clipper->SetSize({4, 4});
    clipper->GetChildren().Add(Pattern({4, 4}));
    // Added last, the clipper draws first. A clip left behind would confine the full pattern to
    // the small square and leave background around it.
    root.GetChildren().Add(clipper);

    std::unique_ptr<Qel::Image> alone(Pattern({0, 0}));
    const std::vector<uint32_t> unclipped = Frame(*alone, {0, 0, 32, 32});
    EXPECT_EQ(Frame(root, {0, 0, 32, 32}), unclipped);

    // And the renderer's view is back as it was.
    root.Update(0);
    root.AcquireResources();
    renderer.BeginRenderFrame();
    // An offset rectangle and a depth of 0.5 differ from the zero-based projection used above, so
    // values reset to that one would not pass for restored ones.
    renderer.SetProjection2d(2.0f, 3.0f, 34.0f, 35.0f, 0.5f);
    root.RenderStandalone();
    Qel::IntVector2 position, size;
    renderer.GetViewport(position, size);
    // Read before the frame ends, while the state the clipper left is still in force.
    EXPECT_EQ(position, Qel::IntVector2(0, 0));
    EXPECT_EQ(size, Qel::IntVector2(Side, Side));
    EXPECT_EQ(renderer.GetProjectionRect2d(), Qel::Aabb2(2.0f, 3.0f, 34.0f, 35.0f));
    EXPECT_EQ(renderer.GetProjectionDepth2d(), 0.5f);
    renderer.EndRenderFrame();
    root.ReleaseResources();
    renderer.SetCurrentTexture(nullptr, 0);
}

TEST_F(ClipperGlTest, WithoutA2dProjectionNothingIsDrawn)
{
    Clipper clipper;
    clipper.SetSize({32, 32});
    clipper.GetChildren().Add(Pattern({0, 0}));
    clipper.Update(0);
    clipper.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(kBackground);
    // The camera looks at the middle of the pattern from 40 units away, between the near and far
    // distances of 1 and 100, so the empty picture is not due to content out of view.
    renderer.SetCamera3d(Qel::Vector3(16, 16, 40), Qel::Vector3(16, 16, 0), Qel::Vector3(0, -1, 0), 60, 60, 1, 100);
    clipper.RenderStandalone();
    renderer.EndRenderFrame();
    clipper.ReleaseResources();
    renderer.SetCurrentTexture(nullptr, 0);
    EXPECT_EQ(host.frames.back(), std::vector<uint32_t>(size_t(Side * Side), kBackground));
}
