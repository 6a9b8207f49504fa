// The renderer on the real device, read back pixel by pixel.

#include "RendererTestSupport.h"

#include "QelEngine/Common/ScopedVariable.h"

#include "Host/Gpu/BatchingDevice.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

namespace Qel::Testing {
namespace {

// Edge length of the window, the main host's picture and the 2D projection alike, so one world
// unit is one pixel and a shape drawn at (x, y) is read back with At(p, x, y).
constexpr int Side = 32;
constexpr uint32_t Black = 0xFF000000;

// Gives each test a renderer with one current context that presents into host. A test calls Begin,
// draws, then reads the picture that End returns. The members are destroyed in reverse order, so
// the renderer goes before the host and the window, and the alpha variable is put back last of
// all.
class RendererPixelGlTest : public ::testing::Test {
protected:
    // Back buffers with alpha, so that the alpha written can be read back; put back after the test.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 1};

    void SetUp() override
    {
        // The order matters: the context needs an initialised renderer, and making it current
        // already presents frames to the host. Those are cleared at the end, so that the tests
        // count only frames of their own.
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        host.frames.clear();
    }

    // Runs before the fixture's members are destroyed, so the contexts go while the host they
    // present to still exists.
    void TearDown() override { renderer.DestroyAllRenderContexts(); }

    // Starts a frame in which world coordinates equal pixels, with (0, 0) at the top left. The
    // projection is set anew each time, so one left over from an earlier frame or render target
    // has no effect.
    void Begin(uint32_t clear = Black)
    {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(clear);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    }

    // Ends the frame and returns what the host was shown.
    const std::vector<uint32_t>& End()
    {
        // The count taken first proves that ending the frame presented exactly once. Without it,
        // back() could hand a test the picture of an earlier frame. The result refers into
        // host.frames, so read it before presenting again.
        const size_t before = host.frames.size();
        renderer.EndRenderFrame();
        EXPECT_EQ(host.frames.size(), before + 1);
        return host.frames.back();
    }

    // Rows follow each other from the top without padding: pixel (3, 5) is element 5 * 32 + 3 =
    // 163. The coordinates are not checked, so both must lie in 0..31.
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y * Side + x)]; }

    RenderWindowScope window{Side, Side};
    FrameHost host{Side, Side};
    DX8Renderer renderer;
    RenderContext* context = nullptr;
};

TEST_F(RendererPixelGlTest, AUnitSquareAtTheOriginCoversExactlyOnePixel)
{
    Begin();
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(1, 1), Color(0xFFFF0000u), true);
    const std::vector<uint32_t>& p = End();
    // Only the centre of pixel (0, 0), at (0.5, 0.5), lies inside the square; the next centres, at
    // 1.5, are outside. Looking at the whole picture also catches a half-pixel shift that would
    // colour a neighbour instead.
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            EXPECT_EQ(At(p, x, y), x == 0 && y == 0 ? 0xFFFF0000u : Black) << x << "," << y;
}

TEST_F(RendererPixelGlTest, TexturesDrawnAtWholePositionsAreSampledTexelForTexel)
{
    // A 4x4 texture padded into 8x8: coordinates 0..1 address the image only.
    std::vector<uint32_t> texels(16);
    // Red rises and blue falls with the index, so that no two texels are alike and a shifted,
    // mirrored or transposed image shows. Texel 5 has red 80 and blue 175, which gives 0xFF5000AF.
    for (int i = 0; i < 16; ++i)
        texels[size_t(i)] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16);
    PixelTexture texture(renderer, 4, 4, texels, 8, 8);
    Begin();
    // The rectangle is as large as the image, so pixel centres meet texel centres. Pixel 3 has its
    // centre at 3.5, an image coordinate of 0.5 / 4 = 0.125. Scaled by 4 / 8 for the padding that
    // is 0.0625 of the allocated width, or 0.5 texels: the middle of texel 0.
    renderer.DrawTexturedRect2d(&texture, Vector2(3, 5), Vector2(7, 9), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    const std::vector<uint32_t>& p = End();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(p, 3 + x, 5 + y), texels[size_t(y * 4 + x)]) << x << "," << y;
    // The right and bottom edges are exclusive: the rectangle ends at x = 7 and y = 9, so those
    // pixels keep the clear colour.
    EXPECT_EQ(At(p, 7, 5), Black);
    EXPECT_EQ(At(p, 3, 9), Black);
}

TEST_F(RendererPixelGlTest, DrawModesCombineTextureAndVertexColours)
{
    const uint32_t texel = 0x80FF8040, vertex = 0xC0408020, maskTexel = 0x80808080;
    PixelTexture texture(renderer, 2, 2, std::vector<uint32_t>(4, texel));
    PixelTexture mask(renderer, 2, 2, std::vector<uint32_t>(4, maskTexel));
    // Multiplies one channel of two colours as fractions of 255, rounded to nearest. For alpha,
    // 0x80 and 0xC0 give 128 * 192 / 255 = 96.4, so 96 or 0x60.
    auto mul = [](uint32_t a, uint32_t b, int shift) {
        return uint32_t(std::lround(Channel(a, shift) * Channel(b, shift) / 255.0));
    };
    auto pack = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
    // Works out to 0x60404008. The silhouette below differs from it only in taking red, green and
    // blue from the vertex colour (0x60408020), and the opaque texture only in taking alpha from
    // the vertex (0xC0404008). The masked case multiplies once more by the mask, giving
    // 0x30202004.
    const uint32_t normal =
        pack(mul(texel, vertex, 24), mul(texel, vertex, 16), mul(texel, vertex, 8), mul(texel, vertex, 0));
    struct Case {
        int mode;
        uint32_t expected;
    } cases[] = {
        {0, normal},
        {1, normal},
        {2, pack(mul(texel, vertex, 24), 0x40, 0x80, 0x20)},                       // silhouette
        {5, pack(0xC0, mul(texel, vertex, 16), mul(texel, vertex, 8), mul(texel, vertex, 0))}, // opaque texture
        {3, normal}, // keeps the stages as the last draw left them: the normal mode
        {4, pack(mul(normal, maskTexel, 24), mul(normal, maskTexel, 16), mul(normal, maskTexel, 8),
                 mul(normal, maskTexel, 0))},
    };
    // Each case draws twice: at x = 0 in its own mode, then at x = 8 in mode 3, which does not set
    // up the stages itself. The second square therefore shows whether the first draw put the
    // normal stages back; had mode 5 left its own behind, that square would have alpha 0xC0
    // instead of 0x60.
    for (const Case& c : cases) {
        Begin(0);
        renderer.EnableAlphaBlending(false); // the combined colour is written as it is
        if (c.mode == 4) {
            // The fan covers the same 4 x 4 square as the rectangle of the other modes, so one
            // pixel check serves them all. Texture and mask share one set of coordinates.
            const Vector2 positions[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
            const Vector2 coords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            renderer.DrawMaskedTriangleFans2d(&texture, &mask, positions, coords, coords, 4, Color(vertex));
        } else {
            renderer.DrawTexturedRect2d(&texture, Vector2(0, 0), Vector2(4, 4), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                        Vector2(1, 1), Color(vertex), c.mode);
        }
        // The next draw is back in the normal mode whatever the last one used.
        renderer.DrawTexturedRect2d(&texture, Vector2(8, 0), Vector2(12, 4), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                    Vector2(1, 1), Color(vertex), 3);
        renderer.EnableAlphaBlending(true);
        const std::vector<uint32_t>& p = End();
        EXPECT_TRUE(Near(At(p, 2, 2), c.expected)) << "draw mode " << c.mode;
        EXPECT_TRUE(Near(At(p, 10, 2), normal)) << "after draw mode " << c.mode;
    }
    EXPECT_EQ(texture.references, 0); // unbound at the end of every frame
    EXPECT_EQ(mask.references, 0);    // unbound after every masked draw
}

TEST_F(RendererPixelGlTest, BlendFactorsFollowTheEngineNumbering)
{
    const uint32_t src = 0x60C04020, dst = 0xA0206090;
    // Computes a blend factor for one channel; the position in the table is the engine's number
    // for it. For the alpha channel the colour factors use alpha itself, because shift 24 then
    // makes sc equal to sa and dc equal to da.
    auto factor = [](int f, uint32_t s, uint32_t d, int shift) {
        const double sa = Channel(s, 24) / 255.0, da = Channel(d, 24) / 255.0;
        const double sc = Channel(s, shift) / 255.0, dc = Channel(d, shift) / 255.0;
        const double values[10] = {0, 1, sc, 1 - sc, sa, 1 - sa, dc, 1 - dc, da, 1 - da};
        return values[f];
    };
    // Predicts the blended pixel as source times its factor plus destination times its factor, for
    // each channel. Factor 4 with a destination factor of 1 gives red 192 * 96 / 255 + 32 = 104
    // and the whole pixel 0xC468789C. With both factors 1, alpha adds up to 96 + 160 = 256, which
    // is why the sum is clamped.
    auto blend = [&](int fs, int fd) {
        uint32_t out = 0;
        for (int shift : {24, 16, 8, 0}) {
            const double r = Channel(src, shift) / 255.0 * factor(fs, src, dst, shift) +
                             Channel(dst, shift) / 255.0 * factor(fd, src, dst, shift);
            out |= uint32_t(std::lround(std::clamp(r, 0.0, 1.0) * 255)) << shift;
        }
        return out;
    };
    // Each factor is tried once for the source and once for the destination, with BlendOne on the
    // other side. A wrong entry thus shows by itself, and the message names the pair.
    for (int f = 0; f < 10; ++f)
        for (auto [fs, fd] : {std::pair{f, int(BlendOne)}, std::pair{int(BlendOne), f}}) {
            Begin(dst);
            renderer.SetBlendFactors(fs, fd);
            renderer.DrawAabb2d(Vector2(0, 0), Vector2(2, 2), Color(src), true);
            const std::vector<uint32_t>& p = End();
            EXPECT_TRUE(Near(At(p, 1, 1), blend(fs, fd))) << "factors " << fs << ", " << fd;
        }
    // The default: source alpha over inverse source alpha.
    Begin(dst);
    // The loop leaves its last pair of factors set, so this pair has to be set again before the
    // draw.
    renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(2, 2), Color(src), true);
    EXPECT_TRUE(Near(At(End(), 0, 0), blend(BlendSrcAlpha, BlendInvSrcAlpha)));
}

TEST_F(RendererPixelGlTest, OutlinesLinesAndCirclesLandOnTheirPixels)
{
    Begin();
    // Outline through pixel centres: a closed line strip.
    renderer.DrawAabb2d(Vector2(2.5f, 2.5f), Vector2(9.5f, 6.5f), Color(0xFFFF0000u), false);
    // A thick horizontal line (strip) with rounded ends (fans).
    renderer.DrawVector2d(Vector2(6, 20), Vector2(16, 20), Color(0xFF00FF00u), Color(0xFF00FF00u), 4.0f);
    // A circle outline (line strip) and a gradient disc (fan).
    renderer.DrawCircle2d(Vector2(24.5f, 8.5f), 5.0f, Color(0xFF0000FFu), -1);
    renderer.DrawGradientCircle2d(Vector2(24, 24), 6.0f, Color(0xFFFFFFFFu), Color(0xFF000000u), -1);
    const std::vector<uint32_t>& p = End();

    // The outline runs through x = 2.5 and 9.5 and y = 2.5 and 6.5, the centres of columns 2 and 9
    // and rows 2 and 6. One pixel is checked on each side, away from the corners.
    for (auto [x, y] : {std::pair{5, 2}, std::pair{2, 4}, std::pair{9, 4}, std::pair{5, 6}})
        EXPECT_EQ(At(p, x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_EQ(At(p, 5, 4), Black);
    // A width of 4 around y = 20 covers 18 to 22, that is rows 18 to 21. The rounded start has
    // radius 2 about (6, 20): the centre of pixel (4, 19) is about 1.6 away and is covered, that
    // of (2, 19) more than 3.5 away and is not.
    for (int x = 6; x < 16; ++x) {
        EXPECT_EQ(At(p, x, 18), 0xFF00FF00u) << x;
        EXPECT_EQ(At(p, x, 21), 0xFF00FF00u) << x;
        EXPECT_EQ(At(p, x, 23), Black) << x;
    }
    EXPECT_EQ(At(p, 4, 19), 0xFF00FF00u); // the rounded start reaches 2 to the left
    EXPECT_EQ(At(p, 2, 19), Black);
    EXPECT_EQ(At(p, 29, 8), 0xFF0000FFu); // on the circle
    EXPECT_EQ(At(p, 24, 8), Black);       // inside it
    // The tolerance of 40 is needed because no pixel centre lies on the disc's centre. The centre
    // of pixel (24, 24) is 0.7 of the radius of 6 away, so its brightness is already down to about
    // 225.
    EXPECT_TRUE(Near(At(p, 24, 24), 0xFFFFFFFF, 40)); // the disc is bright at its centre...
    EXPECT_LT(Channel(At(p, 29, 24), 16), 0x40);        // ...and dark at its rim
    EXPECT_EQ(At(p, 24, 31), Black);
}

TEST_F(RendererPixelGlTest, ARenderTargetTextureIsSampledUprightAndTheViewportFollowsTheTarget)
{
    TargetTexture target(renderer, 8, 8);
    Begin();
    // Set so that it differs from both viewports expected below. Binding a target must replace it
    // with the whole target, and unbinding must give the whole back buffer rather than bring this
    // one back.
    renderer.SetViewport({4, 4}, {8, 8});
    renderer.SetRenderTargetTexture(&target);
    IntVector2 position, size;
    renderer.GetViewport(position, size);
    EXPECT_EQ(position, IntVector2(0, 0));
    EXPECT_EQ(size, IntVector2(8, 8));
    renderer.SetProjection2d(Vector2(0, 0), Vector2(8, 8));
    // The red row and the blue column make the picture unsymmetrical, so that a flip or a
    // transposition shows. The column starts at y = 1 and leaves the corner to the row.
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(8, 1), Color(0xFFFF0000u), true);  // top row
    renderer.DrawAabb2d(Vector2(0, 1), Vector2(1, 8), Color(0xFF0000FFu), true);  // left column
    renderer.SetRenderTargetTexture(nullptr);
    renderer.GetViewport(position, size);
    EXPECT_EQ(size, IntVector2(Side, Side));
    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    // Drawn one to one with its corner at (10, 10), so target pixel (4, 0) must land on (14, 10)
    // and (0, 4) on (10, 14). Upside down, the red row would be at y = 17.
    renderer.DrawTexturedRect2d(&target, Vector2(10, 10), Vector2(18, 18), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    const std::vector<uint32_t>& p = End();
    EXPECT_EQ(At(p, 14, 10), 0xFFFF0000u);
    EXPECT_EQ(At(p, 10, 14), 0xFF0000FFu);
    EXPECT_EQ(At(p, 14, 14), Black); // transparent black, blended over black
    EXPECT_EQ(At(p, 14, 9), Black);
}

TEST_F(RendererPixelGlTest, WorldMatricesMultiplyAndPopBack)
{
    Begin();
    renderer.PushMatrix(false);
    // The matrix multiplied last acts on the points first. The corner (1, 1) is doubled to (2, 2)
    // and then moved to (7, 5), so the unit square covers pixels 5 and 6 by 3 and 4. The other way
    // round, the move would be doubled too and the square would start at (10, 6).
    renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, 5, 3));  // then move by (5, 3)...
    renderer.MultiplyWorldMatrix(Matrix32(2, 0, 0, 2, 0, 0));  // ...after doubling
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(1, 1), Color(0xFFFF0000u), true);
    // True selects the projection and false the world matrix. The pops run in the reverse order of
    // the pushes, and the blue square reaches pixel (1, 1) only if both matrices are back as they
    // were before the first push.
    renderer.PushMatrix(true);
    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side) / 2, float(Side) / 2)); // also resets the world
    renderer.DrawAabb2d(Vector2(10, 10), Vector2(11, 11), Color(0xFF00FF00u), true);
    renderer.PopMatrix(true);
    renderer.PopMatrix(false);
    renderer.DrawAabb2d(Vector2(1, 1), Vector2(2, 2), Color(0xFF0000FFu), true);
    const std::vector<uint32_t>& p = End();
    for (auto [x, y] : {std::pair{5, 3}, std::pair{6, 3}, std::pair{5, 4}, std::pair{6, 4}})
        EXPECT_EQ(At(p, x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_EQ(At(p, 7, 3), Black);
    EXPECT_EQ(At(p, 20, 20), 0xFF00FF00u); // two pixels per unit
    EXPECT_EQ(At(p, 21, 21), 0xFF00FF00u);
    EXPECT_EQ(At(p, 1, 1), 0xFF0000FFu);
}

TEST_F(RendererPixelGlTest, ASecondContextPresentsIntoItsHostAndLeavesTheMainOneAlone)
{
    Begin();
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(1, 1), Color(0xFFFF0000u), true);
    End();
    const size_t mainFrames = host.frames.size();

    FrameHost panelHost(8, 4);
    RenderContext* panel = renderer.CreateRenderContext(&panelHost, false);
    ASSERT_TRUE(panel->HasBackBuffer());
    renderer.SetRenderContext(panel);
    // Making a context current presents to its host before anything is drawn, so the panel's own
    // frame is the third. Switching back to the main context adds two frames there in the same
    // way.
    EXPECT_EQ(panelHost.frames.size(), 2u); // cleared to black twice
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Color(0xFF0000FFu));
    IntVector2 position, size;
    renderer.GetViewport(position, size);
    renderer.SetViewport({0, 0}, {8, 4}); // a panel is not the size of the render window
    renderer.SetProjection2d(Vector2(0, 0), Vector2(8, 4));
    // Fills only the last pixel, (7, 3), which is element 3 * 8 + 7 = 31. With element 0 still
    // blue, this shows the panel's own width and row order.
    renderer.DrawAabb2d(Vector2(7, 3), Vector2(8, 4), Color(0xFFFFFF00u), true);
    renderer.EndRenderFrame();
    ASSERT_EQ(panelHost.frames.size(), 3u);
    const std::vector<uint32_t>& frame = panelHost.frames.back();
    ASSERT_EQ(frame.size(), 32u);
    EXPECT_EQ(frame[0], 0xFF0000FFu);
    EXPECT_EQ(frame[31], 0xFFFFFF00u);

    renderer.SetRenderContext(context);
    EXPECT_EQ(host.frames.size(), mainFrames + 2);
    int width = 0, height = 0;
    // Captured while the main context is current: the panel's back buffer must still hold what it
    // last presented, untouched by the switch.
    std::vector<uint32_t> panelPixels = panel->CaptureBackBuffer(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(panelPixels, frame);
    renderer.DestroyRenderContext(panel);
}

TEST_F(RendererPixelGlTest, BackBuffersWithoutAlphaReadAsOpaque)
{
    // Overrides the fixture's value of 1 for this test and must be in place before the panel's
    // context is created. The main context already exists by then.
    const QelTest::ScopedVariable noAlpha("BackBufferAlpha", 0);
    FrameHost panelHost(4, 4);
    RenderContext* panel = renderer.CreateRenderContext(&panelHost, false);
    renderer.SetRenderContext(panel);
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Color(0x40102030u));
    renderer.EndRenderFrame();
    EXPECT_EQ(panelHost.frames.back()[0], 0xFF102030u);
    renderer.SetRenderContext(context);
    renderer.DestroyRenderContext(panel);
}

TEST_F(RendererPixelGlTest, CapturingTheBackBufferGivesTheTopRowFirst)
{
    Begin();
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(float(Side), 1), Color(0xFF123456u), true);
    int width = 0, height = 0;
    // Captured before the frame ends, so the draw just made must already be in the pixels. The
    // red-free strip fills the whole top row: with the rows reversed, element 3 would be black and
    // the last element 0xFF123456.
    std::vector<uint32_t> pixels = context->CaptureBackBuffer(width, height);
    renderer.EndRenderFrame();
    EXPECT_EQ(width, Side);
    EXPECT_EQ(height, Side);
    ASSERT_EQ(pixels.size(), size_t(Side * Side));
    EXPECT_EQ(pixels[3], 0xFF123456u);
    EXPECT_EQ(pixels[size_t(Side * Side - 1)], Black);
}

TEST_F(RendererPixelGlTest, ALostDeviceIsResetAndWhatItLostIsMadeAgain)
{
    TargetTexture target(renderer, 4, 4);
    Begin();
    // Binding the target is what makes its device texture, and unbinding at once is enough for the
    // test. The count of creations then tells a texture that was kept from one made again.
    renderer.SetRenderTargetTexture(&target);
    renderer.SetRenderTargetTexture(nullptr);
    End();
    EXPECT_EQ(target.creations, 1);

    Host::Gpu::Device& device = renderer.GetCurrentDevice();
    // The loss is noticed only when the frame is presented. While the device stays lost, frames
    // are skipped and the target keeps its texture; it is released in the reset further down and
    // made again when next bound.
    device.InjectLoss(Host::Gpu::Health::Lost);
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame(); // presenting fails: the device is lost
    EXPECT_FALSE(renderer.IsDeviceReady());
    const size_t frames = host.frames.size();
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame(); // no scene, no present
    EXPECT_EQ(host.frames.size(), frames);
    EXPECT_TRUE(target.HasDeviceTexture());

    device.InjectLoss(Host::Gpu::Health::NeedsReset);
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame(); // the check after the frame resets the device
    EXPECT_TRUE(renderer.IsDeviceReady());
    EXPECT_FALSE(target.HasDeviceTexture());
    EXPECT_TRUE(context->HasBackBuffer());

    // Render states are back: alpha blending is on.
    Begin();
    // Half-transparent white over opaque black gives 128 for the colours. Alpha is blended with
    // the same factors: 128 * 128 / 255 + 255 * 127 / 255 = 191, or 0xBF. Without blending the
    // pixel would be 0x80FFFFFF.
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(2, 2), Color(0x80FFFFFFu), true);
    renderer.SetRenderTargetTexture(&target);
    renderer.SetRenderTargetTexture(nullptr);
    const std::vector<uint32_t>& p = End();
    EXPECT_TRUE(Near(At(p, 0, 0), 0xBF808080)); // one factor pair for colour and alpha
    EXPECT_EQ(target.creations, 2);
}

// One texel, red or green, whose device texture is switched from the test; counts the times the
// renderer asks for it.
class SwitchedTexture final : public Texture {
public:
    explicit SwitchedTexture(DX8Renderer& renderer) : m_renderer(renderer)
    {
        width = height = allocatedWidth = allocatedHeight = 1;
    }

    // Counts every call, even when the texture already exists. Each colour is made on first use
    // and then kept by this object, so flipping green changes the answer without destroying the
    // texture given before. A renderer that holds on to the old pointer goes on drawing the old
    // colour.
    Host::Gpu::Texture* GetDeviceTexture() override
    {
        ++asks;
        std::unique_ptr<Host::Gpu::Texture>& texture = m_textures[green ? 1 : 0];
        if (!texture) {
            Host::Gpu::Device& device = m_renderer.GetCurrentDevice();
            texture = device.NewTexture(1, 1, 1, Host::Gpu::Format::BGRA8, false);
            const uint32_t texel = green ? 0xFF00FF00u : 0xFFFF0000u;
            device.Upload(*texture, 0, {0, 0, 1, 1}, &texel, 4);
        }
        return texture.get();
    }

    bool green = false;
    int asks = 0;

private:
    DX8Renderer& m_renderer;
    std::unique_ptr<Host::Gpu::Texture> m_textures[2];
};

TEST_F(RendererPixelGlTest, ARunOfQuadsAsksForItsTextureOnceAndAnythingDrawnOrSetBetweenAsksAgain)
{
    SwitchedTexture texture(renderer);
    PixelTexture other(renderer, 1, 1, {0xFF0000FFu});
    const auto quad = [&](Texture& t, int x, int y) {
        renderer.DrawTexturedRect2d(&t, Vector2(float(x), float(y)), Vector2(float(x + 1), float(y + 1)),
                                    Vector2(0, 0), Vector2(1, 1), 0.0f, Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    };
    Begin();
    // Both device textures made before the frame's draws.
    texture.green = true;
    texture.GetDeviceTexture();
    texture.green = false;
    texture.GetDeviceTexture();
    // The two calls above were the test's own; from here on the count holds only what the renderer
    // asks.
    texture.asks = 0;
    for (int x = 0; x < Side; ++x)
        quad(texture, x, 0);
    EXPECT_LE(texture.asks, 2); // the first quad starts the batch, the second opens the run
    // Each way the device may be used between two quads: the texture is asked again, and what it
    // gives then is drawn with.
    const std::function<void()> between[] = {
        [&] { quad(other, 0, 31); },
        [&] { renderer.SetBlendFactors(BlendSrcAlpha, BlendOne); },
        [&] { renderer.DrawAabb2d(Vector2(1, 31), Vector2(2, 32), Color(0xFF0000FFu), true); },
        [&] { renderer.SetCurrentTexture(&other, 1); },
    };
    // Two quads open a run on the red texture, then one of the actions comes between, then the
    // texture answers green. If the renderer did not ask again, pixels 2 and 3 of the row would
    // stay red. The actions that draw do so in row 31, clear of the rows checked.
    for (size_t row = 0; row < std::size(between); ++row) {
        const int y = 1 + int(row);
        quad(other, 31, y); // the texture is asked again when the row starts
        texture.green = false;
        quad(texture, 0, y);
        quad(texture, 1, y);
        between[row]();
        texture.green = true;
        quad(texture, 2, y);
        quad(texture, 3, y);
        // Undoes what the action may have set, so that each row starts from the same state.
        // Additive blending does not disturb the check either: opaque green added to black is
        // still 0xFF00FF00.
        renderer.SetCurrentTexture(nullptr, 1);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
    }
    const std::vector<uint32_t>& p = End();
    for (int x = 0; x < Side; ++x)
        EXPECT_EQ(At(p, x, 0), 0xFFFF0000u) << x;
    for (size_t row = 0; row < std::size(between); ++row) {
        const int y = 1 + int(row);
        EXPECT_EQ(At(p, 1, y), 0xFFFF0000u) << row;
        EXPECT_EQ(At(p, 2, y), 0xFF00FF00u) << row;
        EXPECT_EQ(At(p, 3, y), 0xFF00FF00u) << row;
    }
}

TEST_F(RendererPixelGlTest, ARectangleInARunOfQuadsLandsAsOneDrawnFirst)
{
    // A 4x4 image padded into 8x8, so that its coordinates are scaled; every texel differs.
    std::vector<uint32_t> texels(16);
    // All three colours vary with the index, so a wrong texel shows in the comparison. Texel 5 is
    // 0xFF50AF19: red 80, green 175, blue 25.
    for (int i = 0; i < 16; ++i)
        texels[size_t(i)] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 5);
    PixelTexture padded(renderer, 4, 4, texels, 8, 8);
    PixelTexture full(renderer, 4, 4, texels);
    // Rectangles that differ in what must be worked out for their corners: padding, part of the
    // image, turning, scaling and draw mode. Minus 0 compares equal to 0 though its bits differ,
    // and the scales within a thousandth are close to 1 without being equal to it.
    struct Case {
        const char* name;
        Texture* texture;
        float rotation;
        Vector2 scale;
        Vector2 texMin, texMax;
        int drawMode;
    } cases[] = {
        {"upright on a padded texture", &padded, 0.0f, {1, 1}, {0, 0}, {1, 1}, 0},
        {"upright on a full texture", &full, 0.0f, {1, 1}, {0, 0}, {1, 1}, 0},
        {"part of the image", &padded, 0.0f, {1, 1}, {0.25f, 0.5f}, {0.75f, 1}, 0},
        {"turned by minus 0", &padded, -0.0f, {1, 1}, {0, 0}, {1, 1}, 0},
        {"turned", &padded, 90.0f, {1, 1}, {0, 0}, {1, 1}, 0},
        {"scaled within a thousandth", &padded, 0.0f, {1.0005f, 0.9995f}, {0, 0}, {1, 1}, 0},
        {"scaled", &padded, 0.0f, {1.5f, 0.5f}, {0, 0}, {1, 1}, 0},
        {"as a silhouette", &padded, 0.0f, {1, 1}, {0, 0}, {1, 1}, 2},
    };
    const auto opener = [&](Texture* texture, int x) {
        renderer.DrawTexturedRect2d(texture, Vector2(float(x), 0), Vector2(float(x + 1), 1), Vector2(0, 0),
                                    Vector2(1, 1), 0.0f, Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    };
    for (const Case& c : cases) {
        // Drawn after three quads on its texture (the second opens the device's run of rooms, the
        // third takes one), and drawn before them, where no run is open.
        std::vector<uint32_t> frames[2];
        for (int inRun = 0; inRun < 2; ++inRun) {
            Begin();
            if (inRun)
                for (int x = 0; x < 3; ++x)
                    opener(c.texture, x);
            renderer.DrawTexturedRect2d(c.texture, Vector2(8, 8), Vector2(16, 20), c.texMin, c.texMax, c.rotation,
                                        c.scale, Color(0xFFFFFFFFu), c.drawMode);
            if (!inRun)
                for (int x = 0; x < 3; ++x)
                    opener(c.texture, x);
            frames[inRun] = End();
        }
        // Both frames hold the same four shapes and differ only in the order of drawing, so they
        // must match exactly. The check after it rules out two pictures that agree because the
        // rectangle is missing; (12, 14) is the rectangle's middle.
        EXPECT_EQ(frames[1], frames[0]) << c.name;
        EXPECT_NE(At(frames[1], 12, 14), Black) << c.name;
    }
    renderer.SetCurrentTexture(nullptr, 0);
}

TEST_F(RendererPixelGlTest, GatheringDrawsChangesNoPixel)
{
    // The switch for gathering belongs to this device type alone, so the test cannot go on if the
    // renderer uses another.
    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    ASSERT_TRUE(gathering);
    std::vector<uint32_t> texels(16);
    // Alpha rises from 0x40 to 0xF4 over the texels, so overlapping shapes give other colours when
    // drawn in another order.
    for (int i = 0; i < 16; ++i)
        texels[size_t(i)] = uint32_t(0x40 + i * 12) << 24 | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | 0x80;
    PixelTexture a(renderer, 4, 4, texels, 8, 8);
    PixelTexture b(renderer, 2, 2, {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xC0FFFFFF});
    const Vector2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    int calls[2] = {};
    std::vector<uint32_t> frames[2];
    for (int gather = 0; gather < 2; ++gather) {
        gathering->SetBatching(gather == 1);
        Begin(0xFF203040);
        for (int i = 0; i < 60; ++i) {
            const float x = float(i % 10) * 3.1f + 0.4f, y = float(i / 10) * 5.3f + 0.7f;
            // The unsigned product wraps, which spreads the colours while keeping them the same in
            // both passes. Only its low 24 bits are used; alpha stays 0x90, so every shape lets
            // what is below it show through.
            const Color colour(0x90000000u | (uint32_t(i) * 2654435761u & 0xFFFFFFu));
            // Changes the blending halfway, where the second round of shapes begins. Draws
            // gathered before this point must still be blended with the old factors.
            if (i == 30)
                renderer.SetBlendFactors(BlendSrcAlpha, BlendOne);
            // Sixty steps go through the five kinds twice. In the first run of case 0 each
            // rectangle uses texture a; in the second, steps 30 to 32 use a and 33 to 35 use b, so
            // the texture also changes within a run.
            switch (i / 6 % 5) { // runs of six of a kind
            case 0:
                renderer.DrawTexturedRect2d(i % 12 < 9 ? &a : &b, Vector2(x, y), Vector2(x + 5, y + 4), Vector2(0, 0),
                                            Vector2(1, 1), float(i) * 13.0f, Vector2(1.2f, 0.9f), colour, 0);
                break;
            case 1: {
                const Vector2 corners[4] = {{x, y}, {x + 4.3f, y + 0.6f}, {x + 3.7f, y + 4.1f}, {x - 0.4f, y + 3.2f}};
                const Color colours[4] = {colour, Color(0xFFFFFFFFu), colour, Color(0x40FF00FFu)};
                renderer.DrawTexturedQuad2D(&a, corners, unit, colours, i % 3 == 0 ? 2 : 0);
                break;
            }
            case 2:
                renderer.DrawAabb2d(Vector2(x, y), Vector2(x + 2.5f, y + 3.5f), colour, i % 2 == 0);
                break;
            case 3:
                renderer.DrawVector2d(Vector2(x, y), Vector2(x + 6, y + 2.5f), colour, Color(0xFF00FFFFu), 1.7f);
                renderer.DrawCircle2d(Vector2(x + 1, y + 1), 2.2f, colour, -1);
                break;
            default: {
                renderer.PushMatrix(false);
                renderer.MultiplyWorldMatrix(Matrix32(0.9f, 0.3f, -0.3f, 0.9f, x, y));
                const Vector2 fan[5] = {{0, 0}, {3, 0}, {4, 2}, {2, 4}, {0, 3}};
                renderer.DrawMaskedTriangleFans2d(&a, &b, fan, unit, unit, 4, colour);
                renderer.DrawGradientCircle2d(Vector2(1, 1), 1.5f, colour, Color(0x00000000u), -1);
                renderer.PopMatrix(false);
            }
            }
        }
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        calls[gather] = renderer.GetDrawCallCount();
        frames[gather] = End();
    }
    gathering->SetBatching(true);
    // Gathering must save more than a quarter of the calls: if 100 are made without it, fewer than
    // 75 may be made with it.
    EXPECT_LT(calls[1], calls[0] * 3 / 4) << calls[0]; // most of the scene changes state between draws
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(RendererPixelGlTest, QuadsUnderMatricesOfTheirOwnShareDrawCallsAndChangeNoPixel)
{
    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    ASSERT_TRUE(gathering);
    std::vector<uint32_t> texels(64);
    for (int i = 0; i < 64; ++i)
        texels[size_t(i)] = uint32_t(0x60 + i * 3) << 24 | (uint32_t(i) * 2654435761u >> 8);
    PixelTexture atlas(renderer, 8, 8, texels);
    PixelTexture other(renderer, 2, 2, {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xC0FFFFFF});

    int calls[2] = {};
    std::vector<uint32_t> frames[2];
    for (int gather = 0; gather < 2; ++gather) {
        gathering->SetBatching(gather == 1);
        Begin(0xFF203040);
        renderer.EnableAlphaBlending(true);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        for (int run = 0; run < 4; ++run) {
            // A layer of its own view, as parallax layers draw.
            renderer.PushMatrix(true);
            // Offset and size change with each run, so the layers have different scales and mostly
            // fractional positions. Quads placed with a wrong layer's projection would change the
            // picture.
            renderer.SetProjection2d(Vector2(0.3f * float(run), 0.7f), Vector2(16.3f + float(run), 12.2f));
            Texture* texture = run % 2 == 0 ? &atlas : &other;
            for (int i = 0; i < 40; ++i) {
                const float angle = float(i * 37 + run) * 0.11f, scale = 0.5f + float(i % 5) * 0.35f;
                renderer.PushMatrix(false);
                // Every third quad is only moved, the others are also turned and scaled by 0.5 to
                // 1.9, so both kinds of matrix meet within one run. Quad 9 moves by (9 % 8 * 2, 9
                // / 8 * 2) = (2, 2).
                if (i % 3 == 0) // a tile: moved by whole cells
                    renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, float(i % 8) * 2, float(i / 8) * 2));
                else
                    renderer.MultiplyWorldMatrix(Matrix32(std::cos(angle) * scale, std::sin(angle) * scale,
                                                          -std::sin(angle) * scale, std::cos(angle) * scale,
                                                          float(i % 7) * 2.3f + 0.17f, float(i / 7) * 1.9f + 0.41f));
                const Vector2 texMin(float(i % 4) * 0.25f, 0.0f);
                // The tint differs for each quad without touching alpha: even at i = 39 the
                // channels lose only 117, 78 and 39, so nothing is borrowed from the next one.
                // Quad 1 gets 0xE0FCFDFE. Quads with i % 4 == 1 are also turned by 30 on top of
                // their matrix.
                renderer.DrawTexturedRect2d(texture, Vector2(0, 0), Vector2(2, 2), texMin, texMin + Vector2(0.25f, 1),
                                            float(i % 4 == 1) * 30.0f, Vector2(1, 1),
                                            Color(0xE0FFFFFFu - uint32_t(i) * 0x30201u), 0);
                renderer.PopMatrix(false);
            }
            renderer.PopMatrix(true);
        }
        calls[gather] = renderer.GetDrawCallCount();
        frames[gather] = End();
    }
    gathering->SetBatching(true);
    // Four runs of 40 quads make 160 calls when each quad is drawn by itself. Gathered, a run
    // becomes one call although its quads have matrices of their own; the runs stay apart because
    // neighbours use different textures.
    EXPECT_EQ(calls[0], 160);
    EXPECT_EQ(calls[1], 4); // one per run of a texture
    const std::vector<uint32_t> cleared(size_t(Side * Side), 0xFF203040u);
    // Keeps the comparison below from passing on two frames in which nothing was drawn.
    EXPECT_NE(frames[1], cleared);
    EXPECT_EQ(frames[0], frames[1]);
}

} // namespace
} // namespace Qel::Testing
