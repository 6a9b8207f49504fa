// Textured quads reordered into runs of one look where no pixel can change.

#include "RendererTestSupport.h"

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/PyraSources/Platforms/Win32/QuadReorder.h"

#include <cmath>
#include <string>

namespace Qel::Testing {
namespace QuadReorderTests {

using Box = QuadReorder::Box;

// Two textures to tell looks apart; only their addresses are used.
struct Looks {
    Host::Gpu::Texture* a = reinterpret_cast<Host::Gpu::Texture*>(uintptr_t(0x1000));
    Host::Gpu::Texture* b = reinterpret_cast<Host::Gpu::Texture*>(uintptr_t(0x2000));
};

// The tag rides in the first vertex's colour, where the tests read it back after a drain. The rest
// of the look stays zero, so only the texture tells two looks apart.
QuadReorder::Quad QuadOf(Host::Gpu::Texture* texture, const Box& box, int tag)
{
    QuadReorder::Quad quad{};
    quad.look.texture = texture;
    quad.box = box;
    quad.vertices[0].colour = uint32_t(tag);
    return quad;
}

TEST(QuadReorderTest, AQuadPassesOnlyRunsItSharesNoPixelWith)
{
    const Looks look;
    constexpr float Inf = INFINITY;
    // left and right share no pixel, while middle spans 5 to 25 and overlaps both. everywhere has
    // infinite sides, as BoxOf gives for a corner at w = 0, so it overlaps each of the others.
    const Box left{0, 0, 10, 10}, right{20, 0, 30, 10}, middle{5, 0, 25, 10}, everywhere{-Inf, -Inf, Inf, Inf};
    struct Case {
        const char* what;
        std::vector<QuadReorder::Quad> quads;
        // Each tag is a single digit, so "132" can only mean quads 1, 3 and 2.
        std::string order; // the tags as drained
        size_t runs;
    } cases[] = {
        {"a quad of a's look passes a b it does not touch", {QuadOf(look.a, left, 1), QuadOf(look.b, right, 2),
                                                             QuadOf(look.a, left, 3)}, "132", 2},
        {"a quad of a's look stays behind a b it overlaps", {QuadOf(look.a, left, 1), QuadOf(look.b, middle, 2),
                                                             QuadOf(look.a, right, 3)}, "123", 3},
        {"touching boxes count as overlapping", {QuadOf(look.a, left, 1), QuadOf(look.b, {10, 0, 15, 10}, 2),
                                                 QuadOf(look.a, {15, 0, 20, 10}, 3)}, "123", 3},
        {"a quad placed behind the eye passes nothing", {QuadOf(look.a, left, 1), QuadOf(look.b, everywhere, 2),
                                                         QuadOf(look.a, right, 3)}, "123", 3},
        {"nothing passes a quad placed behind the eye", {QuadOf(look.a, everywhere, 1), QuadOf(look.b, left, 2),
                                                         QuadOf(look.a, everywhere, 3)}, "123", 3},
        {"quads of one look keep their order, interleaved sprites join",
         {QuadOf(look.a, left, 1), QuadOf(look.b, left, 2), QuadOf(look.a, right, 3), QuadOf(look.b, right, 4),
          QuadOf(look.a, {40, 0, 50, 10}, 5), QuadOf(look.b, {40, 0, 50, 10}, 6)},
         "135246", 2},
        {"a quad joins the latest run it can reach, not an earlier one",
         {QuadOf(look.a, left, 1), QuadOf(look.b, left, 2), QuadOf(look.a, left, 3), QuadOf(look.b, right, 4),
          QuadOf(look.a, right, 5)},
         "12435", 3},
    };
    // In the last case quad 3 lies on the same box as quad 2, cannot pass it and starts a third
    // run. Quad 4 is clear of quad 3, passes it and joins quad 2. Quad 5 joins the run of quad 3,
    // the latest of its look, which gives 1, then 2 and 4, then 3 and 5.
    for (const Case& c : cases) {
        QuadReorder reorder;
        for (const QuadReorder::Quad& quad : c.quads)
            ASSERT_TRUE(reorder.Add(quad)) << c.what;
        // Counted before the drain, which has to leave the reorder empty.
        EXPECT_EQ(reorder.Runs(), c.runs) << c.what;
        std::string order;
        reorder.Drain([&](const QuadReorder::Quad& quad) { order += std::to_string(quad.vertices[0].colour); });
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_TRUE(reorder.Empty()) << c.what;
    }
}

TEST(QuadReorderTest, HoldsAtMostMaxQuads)
{
    const Looks look;
    QuadReorder reorder;
    // Boxes are one unit wide and start three units apart (0 to 1, 3 to 4, 6 to 7), so none touch
    // and a quad can always reach the run of its look. Two alternating looks make two runs, so it
    // is the number of quads, not of runs, that meets the limit.
    for (size_t i = 0; i < QuadReorder::MaxQuads; ++i)
        ASSERT_TRUE(reorder.Add(QuadOf(i % 2 ? look.a : look.b, {float(i) * 3, 0, float(i) * 3 + 1, 1}, 0)));
    EXPECT_FALSE(reorder.Add(QuadOf(look.a, {0, 0, 1, 1}, 0)));
    // The refused quad must leave the count as it was.
    EXPECT_EQ(reorder.Size(), QuadReorder::MaxQuads);
}

TEST(QuadReorderTest, BoxesAreThePixelsOfTheCornersWidenedByTheMargin)
{
    // An orthographic view of 0..100 x 0..50 on a 200 x 100 target: two pixels a unit.
    std::array<Host::Gpu::Mat4, 3> transforms{Host::Gpu::Identity(), Host::Gpu::Identity(),
                                              Host::Gpu::OrthoOffCenterRH(0, 100, 50, 0, -1, 1)};
    Host::Gpu::TexturedVertex v[4] = {};
    const float corners[4][2] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
    }
    // World and view are identity, so x from 10 to 20 lands on pixels 20 to 40. The projection
    // puts y = 0 at the top, so y from 5 to 15 lands on 10 to 30.
    const Box box = QuadReorder::BoxOf(v, transforms, 200, 100);
    const float m = QuadReorder::Margin;
    EXPECT_NEAR(box.minX, 20 - m, 1e-3f);
    EXPECT_NEAR(box.maxX, 40 + m, 1e-3f);
    EXPECT_NEAR(box.minY, 10 - m, 1e-3f);
    EXPECT_NEAR(box.maxY, 30 + m, 1e-3f);
    // A corner at w = 0 covers the whole target.
    transforms[2].m[3][3] = 0.0f;
    // An orthographic matrix takes w from this element alone, so clearing it gives all four
    // corners w = 0. They have no position on the target to divide out to, and the box has to
    // become infinite.
    const Box behind = QuadReorder::BoxOf(v, transforms, 200, 100);
    EXPECT_TRUE(std::isinf(behind.minX) && std::isinf(behind.maxY));
}

// Gives each test an initialized renderer with one context on a 64 by 64 target, whose finished
// pictures collect in host.frames. The window and host are declared before the renderer so that
// they are destroyed after it.
class QuadReorderGlTest : public ::testing::Test {
protected:
    static constexpr int Side = 64;

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
    }
    void TearDown() override
    {
        // The shared pointer is cleared first, so nothing can reach the renderer through it while
        // its contexts are destroyed.
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    RenderWindowScope window{Side, Side};
    FrameHost host{Side, Side};
    DX8Renderer renderer;
    RenderContext* context = nullptr;
};

// Creatures of three parts each (a body blended over, an additive glow, an eye), some far apart and
// some on top of each other, turned and scaled, with shapes, a second texture and a change of view
// among them: reordered, the picture is the same, in fewer draw calls.
TEST_F(QuadReorderGlTest, SpritesOfManyObjectsShareDrawCallsAndChangeNoPixel)
{
    // Alpha runs from 0x50 to 0xCE, so what lies below a body shows through and a wrong order
    // would change the picture. The shift by 8 leaves 24 bits of colour, which cannot spill into
    // the alpha byte.
    std::vector<uint32_t> texels(64);
    for (int i = 0; i < 64; ++i)
        texels[size_t(i)] = uint32_t(0x50 + i * 2) << 24 | (uint32_t(i) * 2654435761u >> 8);
    PixelTexture body(renderer, 8, 8, texels);
    PixelTexture glow(renderer, 2, 2, {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xC0FFFFFF});
    PixelTexture eye(renderer, 2, 2, {0xFF102030, 0x80FFFF00, 0xFF00FFFF, 0x20FFFFFF});
    const Vector2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    int calls[2] = {};
    std::vector<uint32_t> frames[2];
    for (int reordered = 0; reordered < 2; ++reordered) {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF203040u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
        if (reordered)
            renderer.BeginQuadReorder();
        for (int i = 0; i < 16; ++i) {
            // Three rows of four apart, then four that each overlap the one before.
            const float x = i < 12 ? float(i % 4) * 15.0f + 4.3f : float(i % 4) * 1.5f + 8.1f;
            // The first twelve stand 15 pixels apart. The last four step only 1.5 in x while a
            // body is at least 2.4 long (3 * 0.8), so neighbours overlap and their order matters.
            const float y = i < 12 ? float(i / 4) * 15.0f + 4.6f : 52.2f + float(i % 2) * 0.5f;
            const float angle = i < 12 ? float(i) * 0.37f : 0.1f, scale = 0.8f + float(i % 3) * 0.1f;
            renderer.PushMatrix(false);
            renderer.MultiplyWorldMatrix(Matrix32(std::cos(angle) * scale, std::sin(angle) * scale,
                                                  -std::sin(angle) * scale, std::cos(angle) * scale, x, y));
            SetRendererBlendMode(BlendMode::Alpha);
            // The subtraction takes 5, 3 and 1 from the three colour bytes for each step of i. At
            // i = 15 that is 75, 45 and 15, so no byte borrows from the next and alpha stays 0xF0.
            renderer.DrawTexturedRect2d(&body, Vector2(0, 0), Vector2(3, 2), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                        Vector2(1, 1), Color(0xF0FFFFFFu - uint32_t(i) * 0x50301u), 0);
            SetRendererBlendMode(BlendMode::Add);
            renderer.DrawTexturedRect2d(&glow, Vector2(-0.5f, -0.5f), Vector2(3.5f, 2.5f), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                        Vector2(1, 1), Color(0x90FFFFFFu), 0);
            SetRendererBlendMode(BlendMode::Alpha);
            const Color colours[4] = {Color(0xFFFFFFFFu), Color(0xC0FF8080u), Color(0xFFFFFFFFu), Color(0x80FFFFFFu)};
            const Vector2 corners[4] = {{2.0f, 0.3f}, {2.8f, 0.3f}, {2.8f, 1.1f}, {2.0f, 1.1f}};
            renderer.DrawTexturedQuad2D(&eye, corners, unit, colours, i % 5 == 0 ? 2 : 0);
            if (i == 6) // a shape among the sprites is drawn in its place
                renderer.DrawAabb2d(Vector2(-1, -1), Vector2(4, 1), Color(0x80FF00FFu), true);
            renderer.PopMatrix(false);
            // Creatures 14 and 15 are drawn under a view moved half a pixel in x and a quarter in
            // y. This push stays open until the pop after the loop.
            if (i == 13) { // another view for the rest
                renderer.PushMatrix(true);
                renderer.SetProjection2d(Vector2(0.5f, -0.25f), Vector2(float(Side) + 0.5f, float(Side) - 0.25f));
            }
        }
        // The view goes back before the reorder ends, so quads still held must keep the view they
        // were given under.
        renderer.PopMatrix(true);
        if (reordered)
            renderer.EndQuadReorder();
        // Read after EndQuadReorder, so that the draws of the held quads are counted too.
        calls[reordered] = renderer.GetDrawCallCount();
        renderer.EndRenderFrame();
        ASSERT_FALSE(host.frames.empty());
        frames[reordered] = host.frames.back();
    }
    EXPECT_LT(calls[1], calls[0] / 2) << calls[0];
    const std::vector<uint32_t> cleared(size_t(Side * Side), 0xFF203040u);
    // Keeps two blank frames from passing as equal pictures.
    EXPECT_NE(frames[0], cleared);
    EXPECT_EQ(frames[0], frames[1]);
}

// A quad held back draws with its own texture though the texture goes before the held quads are
// drawn and a new one, made meanwhile, takes its place on the device.
TEST_F(QuadReorderGlTest, AHeldQuadDrawsWithItsOwnTextureWhenTheTextureGoesFirst)
{
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Color(0xFF000000u));
    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    renderer.BeginQuadReorder();
    SetRendererBlendMode(BlendMode::Alpha);
    auto red = std::make_unique<PixelTexture>(renderer, 2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    renderer.DrawTexturedRect2d(red.get(), Vector2(0, 0), Vector2(10, 10), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    renderer.SetCurrentTexture(nullptr, 0); // the renderer holds it no longer: it may go
    red.reset();
    PixelTexture green(renderer, 2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    // This box is clear of the red quad's, so if the two looks were taken for one, both quads
    // could join a run and be drawn with the same texture.
    renderer.DrawTexturedRect2d(&green, Vector2(20, 0), Vector2(30, 10), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    renderer.EndQuadReorder();
    renderer.EndRenderFrame();
    ASSERT_FALSE(host.frames.empty());
    const std::vector<uint32_t>& frame = host.frames.back();
    // Pixel (5, 5) lies inside the first quad and (25, 5) inside the second.
    EXPECT_TRUE(Near(frame[size_t(5 * Side + 5)], 0xFFFF0000u)) << "the quad of the texture that went";
    EXPECT_TRUE(Near(frame[size_t(5 * Side + 25)], 0xFF00FF00u));
}

} // namespace QuadReorderTests
} // namespace Qel::Testing
