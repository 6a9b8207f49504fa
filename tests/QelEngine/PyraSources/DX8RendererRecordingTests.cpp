// The renderer's geometry, state changes and device-loss handling, against a recording device.

#include "RecordingDevice.h"
#include "RendererTestSupport.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/ScopedVariable.h"

#include "Host/Os/Window.h"

#include <cmath>
#include <functional>

namespace Qel::Testing {
namespace {

using Host::Gpu::Combine;
using Host::Gpu::Layout;
using Host::Gpu::Topology;

// Runs the renderer against a device that records what it is asked to do, then compares the
// recording with worked numbers. The fixture creates one context, which is when the driver fills
// in the device pointer, selects it and empties the log, so a test sees its own calls. Tests read
// three levels: draws holds the draws as asked for, batches holds what they were merged into once
// flushed, and log holds device calls as text in order. Fields such as blend, combine and
// transforms give the state the device is in now, as opposed to the state stored with a draw.
class RecordingRendererGlTest : public ::testing::Test {
protected:
    // Back buffers without alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 0};

    void SetUp() override
    {
        // The order matters: device stays null until CreateRenderContext makes the driver produce
        // it, and selecting the context clears and presents, so the log is emptied last.
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        ASSERT_TRUE(device);
        renderer.SetRenderContext(context);
        device->ClearLog();
    }

    // Runs after the test body, when the textures declared there are already destroyed, which is
    // why several tests unbind theirs before returning.
    void TearDown() override { renderer.DestroyAllRenderContexts(); }

    // Members are built in this order and destroyed in reverse: device must be initialised before
    // the factory in renderer can write through its address, and the renderer goes before the host
    // and window it draws to.
    RenderWindowScope window{64, 48};
    FrameHost host{64, 48};
    RecordingDevice* device = nullptr;
    DX8Renderer renderer{[this] { return std::make_unique<RecordingDriver>(&device); }};
    RenderContext* context = nullptr;
};

// A driver that has no device to give, with its reason or without one.
class RefusingDriver final : public Host::Gpu::Driver {
public:
    explicit RefusingDriver(std::string reason) : m_reason(std::move(reason)) {}
    Host::Gpu::Format DisplayFormat() const override { return Host::Gpu::Format::XRGB8; }
    std::unique_ptr<Host::Gpu::Device> CreateDevice(Host::Gpu::SurfaceHost*, std::string& error) override
    {
        // The reason travels through the error argument, and the null return is what marks the
        // failure; an empty reason is therefore still a failure.
        error = m_reason;
        return nullptr;
    }

private:
    std::string m_reason;
};

// The device the renderer cannot get ends the program, with the driver's reason when it says one.
TEST(RendererDeviceDeathTest, ADeviceTheDriverRefusesIsFatalWithTheDriversReason)
{
    const RenderWindowScope window{64, 48};
    FrameHost host{64, 48};
    // The second pair has no reason, and its pattern wants the newline straight after d3dDevice,
    // so a dangling colon and space would not match.
    for (const auto& [reason, expected] : {std::pair<const char*, const char*>{"eglInitialize failed",
                                                                               "Failed to create d3dDevice: eglInitialize failed\n"},
                                           {"", "Failed to create d3dDevice\n"}}) {
        DX8Renderer renderer{[said = std::string(reason)] { return std::make_unique<RefusingDriver>(said); }};
        renderer.Initialize();
        // The death test runs its statement in a child process, so in this process the renderer
        // has been initialised but has no context.
        EXPECT_DEATH(renderer.CreateRenderContext(&host, false), expected);
        renderer.DestroyAllRenderContexts();
    }
}

TEST_F(RecordingRendererGlTest, CirclesPickTheirSegmentCountFromTheRadius)
{
    // One circle to draw and the vertex count it should give; segments of -1 leaves the count to
    // the renderer. The expected numbers fit 8 + radius / 5 with a floor of 12: radius 10 gives
    // 10, raised to 12, and radius 2000 gives 408, plus one vertex to close the line.
    struct Case {
        bool gradient;
        float radius;
        int segments;
        size_t vertices;
    } cases[] = {
        {false, 10, -1, 13},   // 12 segments, back to the first point
        {false, 100, -1, 29},  // 8 + 20
        {false, 2000, -1, 409},
        {false, 10, 5, 6},
        {true, 10, -1, 14},    // centre + 12 + the first point again
        {true, 100, -1, 30},
        {true, 200, -1, 34},   // 48 capped at 32
        {true, 200, 40, 42},   // an explicit count is not capped
        {false, 10, 0, 0},     // no segments: nothing drawn
    };
    for (const Case& c : cases) {
        device->ClearLog();
        if (c.gradient)
            renderer.DrawGradientCircle2d(Vector2(5, 7), c.radius, Color(0xFF0000FFu), Color(0xFF00FF00u), c.segments);
        else
            renderer.DrawCircle2d(Vector2(5, 7), c.radius, Color(0xFF0000FFu), c.segments);
        // With zero segments there is no draw to look at, so the checks below, which index
        // draws[0], have to be skipped.
        if (c.vertices == 0) {
            EXPECT_TRUE(device->draws.empty());
            continue;
        }
        ASSERT_EQ(device->draws.size(), 1u);
        const auto& draw = device->draws[0];
        EXPECT_EQ(draw.topology, c.gradient ? Topology::TriangleFan : Topology::LineStrip);
        EXPECT_EQ(draw.layout, Layout::Colour);
        ASSERT_EQ(draw.vertices.size(), c.vertices) << "radius " << c.radius;
        // A fan starts with its centre, so its rim begins at index 1; a line strip has only the
        // rim.
        const size_t first = c.gradient ? 1 : 0;
        EXPECT_FLOAT_EQ(draw.vertices[first].x, 5 + c.radius); // angle 0 on +x
        EXPECT_NEAR(draw.vertices[first].y, 7, 1e-3);
        // Compared exactly, not within a tolerance: the closing point has to be the first point
        // again, or the outline could show a gap.
        EXPECT_EQ(draw.vertices.back().x, draw.vertices[first].x);
        EXPECT_EQ(draw.vertices.back().y, draw.vertices[first].y);
        if (c.gradient) {
            EXPECT_EQ(draw.vertices[0].x, 5);
            EXPECT_EQ(draw.vertices[0].colour, 0xFF0000FFu);
            EXPECT_EQ(draw.vertices[1].colour, 0xFF00FF00u);
        }
        // The second point lies a quarter turn on for 4k segments; here check it grows towards +y.
        EXPECT_GT(draw.vertices[first + 1].y, 7);
    }
}

TEST_F(RecordingRendererGlTest, ThickLinesAreAStripWithRoundedEnds)
{
    renderer.DrawVector2d(Vector2(0, 0), Vector2(10, 0), Color(0xFFFF0000u), Color(0xFF0000FFu), 4.0f);
    // One strip for the body and one fan for each end.
    ASSERT_EQ(device->draws.size(), 3u);
    // Three draws in one state: the device makes them one draw call of 2 + 12 + 12 triangles, as
    // quads: the strip's two a quad each, each end's fan of twelve paired into six.
    EXPECT_EQ(renderer.GetDrawCallCount(), 1);
    // Merging spans several draws, so the run is flushed before batches is read.
    device->Flush();
    ASSERT_EQ(device->batches.size(), 1u);
    EXPECT_EQ(device->batches[0].topology, Topology::QuadList);
    EXPECT_EQ(device->batches[0].vertices, 4 * (2 + 6 + 6));
    const auto& strip = device->draws[0];
    EXPECT_EQ(strip.topology, Topology::TriangleStrip);
    ASSERT_EQ(strip.vertices.size(), 4u);
    // n = (from y - to y, to x - from x) normalised = (0, 1); d = n x 2.
    const float expected[4][2] = {{0, -2}, {0, 2}, {10, -2}, {10, 2}};
    const uint32_t colours[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(strip.vertices[size_t(i)].x, expected[i][0]);
        EXPECT_FLOAT_EQ(strip.vertices[size_t(i)].y, expected[i][1]);
        EXPECT_EQ(strip.vertices[size_t(i)].colour, colours[i]);
    }
    for (int end = 0; end < 2; ++end) {
        const auto& cap = device->draws[size_t(1 + end)];
        EXPECT_EQ(cap.topology, Topology::TriangleFan);
        // Centre, 12 rim points and the first rim point again make 14.
        EXPECT_EQ(cap.vertices.size(), 14u); // radius 2: 12 segments
        EXPECT_EQ(cap.vertices[0].x, end ? 10.0f : 0.0f);
        EXPECT_FLOAT_EQ(cap.vertices[1].x - cap.vertices[0].x, 2.0f);
        // Index end * 2 picks colours[0] for the start and colours[2] for the finish. Centre and
        // rim share the colour, so a cap is flat while the body blends from one end to the other.
        EXPECT_EQ(cap.vertices[0].colour, colours[end * 2]);
        EXPECT_EQ(cap.vertices[5].colour, colours[end * 2]);
    }
}

TEST_F(RecordingRendererGlTest, DrawLinesDrawsSeparatePairs)
{
    const Vector2 points[4] = {{0, 0}, {5, 0}, {0, 9}, {0, 20}};
    renderer.DrawLines(points, 4, 2.0f, Color(0xFF00FF00u));
    // Four points make two lines, (0,0)-(5,0) and (0,9)-(0,20), of three draws each. Joining the
    // points up would have given three lines and nine draws. Draws 0 and 3 are the two strips.
    ASSERT_EQ(device->draws.size(), 6u);
    EXPECT_FLOAT_EQ(device->draws[0].vertices[2].x, 5);
    // The second line is vertical, so its thickness moves x alone and the y values are the end
    // points as given.
    EXPECT_FLOAT_EQ(device->draws[3].vertices[0].y, 9);
    EXPECT_FLOAT_EQ(device->draws[3].vertices[2].y, 20);
    device->ClearLog();
    renderer.DrawLines(points, 0, 2.0f, Color(0xFF00FF00u));
    // -3 is odd yet is ignored like zero, so the test for an empty list has to come before the
    // test for an even count, which ends the program for 3.
    renderer.DrawLines(points, -3, 2.0f, Color(0xFF00FF00u));
    EXPECT_TRUE(device->draws.empty());
    EXPECT_DEATH(renderer.DrawLines(points, 3, 2.0f, Color(0xFF00FF00u)),
                 "DX8Renderer::DrawLines : numPositions must be an even number");
}

TEST_F(RecordingRendererGlTest, RectanglesRotateAndScaleAboutTheirCentreOnlyWhenAsked)
{
    // A 6 by 3 image in an 8 by 4 allocation: both sides fill three quarters, so full-range
    // coordinates should come out as 0.75.
    PixelTexture texture(renderer, 6, 3, std::vector<uint32_t>(18, 0xFFFFFFFF), 8, 4);
    // Expected corners of the rectangle (10,20)-(30,30), whose centre is (20,25) and half size
    // (10,5). Scale 1.002 gives a half width of 10.02, hence 9.98 and 30.02. At 90 degrees the
    // offset (-10,-5) becomes (5,-10), so the first corner lands on (25,15).
    struct Case {
        float rotation;
        Vector2 scale;
        float corners[4][2];
    } cases[] = {
        {0, {1.0005f, 0.9995f}, {{10, 20}, {30, 20}, {30, 30}, {10, 30}}},  // within 0.001: the corners as given
        {0, {1.002f, 1}, {{9.98f, 20}, {30.02f, 20}, {30.02f, 30}, {9.98f, 30}}},
        {90, {1, 1}, {{25, 15}, {25, 35}, {15, 35}, {15, 15}}},
        {0, {2, 0.5f}, {{0, 22.5f}, {40, 22.5f}, {40, 27.5f}, {0, 27.5f}}},
    };
    for (const Case& c : cases) {
        device->ClearLog();
        renderer.DrawTexturedRect2d(&texture, Vector2(10, 20), Vector2(30, 30), Vector2(0, 0), Vector2(1, 1),
                                    c.rotation, c.scale, Color(0xFFFFFFFFu), 0);
        ASSERT_EQ(device->draws.size(), 1u);
        const auto& v = device->draws[0].vertices;
        EXPECT_EQ(device->draws[0].topology, Topology::TriangleFan);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[size_t(i)].x, c.corners[i][0], 1e-3) << "rotation " << c.rotation << " corner " << i;
            EXPECT_NEAR(v[size_t(i)].y, c.corners[i][1], 1e-3) << "rotation " << c.rotation << " corner " << i;
        }
        // Coordinates cover the image inside its padded allocation.
        EXPECT_FLOAT_EQ(v[2].u0, 0.75f);
        EXPECT_FLOAT_EQ(v[2].v0, 0.75f);
        EXPECT_FLOAT_EQ(v[1].v0, 0.0f);
    }
    // Within the tolerance the corners are exact, not the rotation formula's.
    device->ClearLog();
    // Here the half width is 9.9, so applying the scale of 1.0005 would move the left edge by
    // about 0.005, to 10.295. The exact comparisons below also catch mere rounding.
    renderer.DrawTexturedRect2d(&texture, Vector2(10.3f, 20.7f), Vector2(30.1f, 30.9f), Vector2(0, 0), Vector2(1, 1),
                                0, Vector2(1.0005f, 0.9995f), Color(0xFFFFFFFFu), 0);
    EXPECT_EQ(device->draws[0].vertices[0].x, 10.3f);
    EXPECT_EQ(device->draws[0].vertices[2].y, 30.9f);
    // Stage 0 still holds a reference to the local texture, so it is let go before the texture
    // goes out of scope.
    renderer.SetCurrentTexture(nullptr, 0);
}

TEST_F(RecordingRendererGlTest, DrawModesSetTheStagesOnlyWhenTheyChangeAndFallBackToNormal)
{
    PixelTexture texture(renderer, 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    PixelTexture mask(renderer, 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    const Vector2 positions[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Color colours[4] = {Color(0xFFFFFFFFu), Color(0xFFFFFFFFu), Color(0xFFFFFFFFu), Color(0xFFFFFFFFu)};
    auto draw = [&](int mode) { renderer.DrawTexturedQuad2D(&texture, positions, positions, colours, mode); };

    draw(0); // the first draw sets the normal mode
    draw(0);
    // Two draws in the same mode, one change of stages: the second finds the mode already set.
    EXPECT_EQ(device->Count("SetCombine"), 1u);
    device->ClearLog();
    draw(2);
    // The draw keeps the combine it was made with, while device->combine is the current one.
    // Comparing both shows that the special mode was in force for the draw and was undone
    // afterwards.
    EXPECT_EQ(device->draws[0].combine, Combine::Silhouette);
    EXPECT_EQ(device->combine, Combine::Modulate);
    draw(5);
    EXPECT_EQ(device->draws[1].combine, Combine::OpaqueTexture);
    draw(3); // the stages are left as they are
    draw(7);
    EXPECT_EQ(device->draws[2].combine, Combine::Modulate);
    EXPECT_EQ(device->Count("SetCombine"), 6u); // 2 and 5, each set and put back; 3 and 7 put back only
    device->ClearLog();
    renderer.DrawMaskedTriangleFans2d(&texture, &mask, positions, positions, positions, 4, Color(0xFFFFFFFFu));
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].combine, Combine::TwoTextures);
    EXPECT_EQ(device->draws[0].layout, Layout::TwoTextures);
    // The mask is bound to stage 1 for the draw alone: the recorded draw has it, and afterwards
    // the stage is empty and the mask's reference is gone.
    EXPECT_EQ(device->draws[0].stage1, mask.GetDeviceTexture());
    EXPECT_EQ(device->stages[1], nullptr);
    EXPECT_EQ(mask.references, 0);
    EXPECT_EQ(device->combine, Combine::Modulate);
    // Two corners are too few for a triangle, and 100 is more than the call accepts; both end the
    // program.
    for (int count : {2, 100})
        EXPECT_DEATH(renderer.DrawMaskedTriangleFans2d(&texture, &mask, positions, positions, positions, count,
                                                       Color(0xFFFFFFFFu)),
                     "DX8Renderer::DrawMaskedTriangleFans2d failed");
    renderer.SetCurrentTexture(nullptr, 0);
}

TEST_F(RecordingRendererGlTest, ARunOfSameStateQuadsIsOneDrawCall)
{
    PixelTexture a(renderer, 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    PixelTexture b(renderer, 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    renderer.BeginRenderFrame();
    // Position, rotation and colour differ from quad to quad, but these are carried by the
    // vertices, so they do not break the run.
    for (int i = 0; i < 100; ++i) {
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha); // as each actor sets its own
        renderer.DrawTexturedRect2d(&a, Vector2(float(i), 0), Vector2(float(i) + 4, 4), Vector2(0, 0), Vector2(1, 1),
                                    float(i), Vector2(1, 1), Color(0x80FFFFFFu + uint32_t(i)), 0);
    }
    // The count is already right before the flush, so it can be read in the middle of a frame.
    EXPECT_EQ(renderer.GetDrawCallCount(), 1);
    EXPECT_EQ(device->draws.size(), 100u); // each asked for on its own
    device->Flush();
    ASSERT_EQ(device->batches.size(), 1u);
    EXPECT_EQ(device->batches[0].topology, Topology::QuadList);
    EXPECT_EQ(device->batches[0].vertices, 400);
    EXPECT_EQ(device->batches[0].state.textures[0], a.GetDeviceTexture());

    // Whatever changes how the next quad's pixels are made starts another draw call; where it lands does not.
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Color colours[4] = {Color(0xFFFFFFFFu), Color(0xFFFFFFFFu), Color(0xFFFFFFFFu), Color(0xFFFFFFFFu)};
    // A change made between two identical quads and the draw calls the whole sequence costs: 1
    // when the quads still merge, 2 when the change splits them, 3 when the change is itself a
    // draw that merges with neither.
    struct Case {
        const char* between;
        std::function<void()> change;
        int calls;
    } cases[] = {
        {"nothing", [] {}, 1},
        {"a world pushed, moved and popped", [&] {
             renderer.PushMatrix(false);
             renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, 3, 4));
             renderer.PopMatrix(false);
         }, 1},
        {"another texture", [&] { renderer.DrawTexturedQuad2D(&b, corners, corners, colours, 0); }, 3},
        {"other blend factors", [&] { renderer.SetBlendFactors(BlendSrcAlpha, BlendOne); }, 2},
        {"blending off", [&] { renderer.EnableAlphaBlending(false); }, 2},
        {"a silhouette", [&] { renderer.DrawTexturedQuad2D(&a, corners, corners, colours, 2); }, 3},
        {"a moved world", [&] { renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, 3, 4)); }, 1},
        {"another projection", [&] { renderer.SetProjection2d(Vector2(10, 10), Vector2(20, 20)); }, 1},
        {"an untextured box", [&] { renderer.DrawAabb2d(Vector2(0, 0), Vector2(1, 1), Color(0xFFu), true); }, 3},
        {"a clear", [&] { renderer.ClearScreen(Color(0xFF000000u)); }, 2},
    };
    for (const Case& c : cases) {
        // Earlier cases leave blending off, other factors or another projection behind, so the
        // starting state is set again before the log is cleared.
        renderer.EnableAlphaBlending(true);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(64, 48));
        device->ClearLog();
        // The counter runs on through the frame, so each case is measured as a difference.
        const int before = renderer.GetDrawCallCount();
        renderer.DrawTexturedQuad2D(&a, corners, corners, colours, 0);
        c.change();
        renderer.DrawTexturedQuad2D(&a, corners, corners, colours, 0);
        EXPECT_EQ(renderer.GetDrawCallCount() - before, c.calls) << "between the quads: " << c.between;
        device->Flush();
        // Checks the renderer's count against the batches the device really formed. The clear
        // gives 2: it is no draw call itself, but quads on either side of it cannot be merged.
        EXPECT_EQ(int(device->batches.size()), c.calls) << c.between;
    }
    renderer.EndRenderFrame();
}

TEST_F(RecordingRendererGlTest, QuadsUnderMatricesOfTheirOwnShareADrawCall)
{
    // As actors draw: each pushes the world, multiplies its own matrix in, draws and pops.
    PixelTexture atlas(renderer, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    renderer.BeginRenderFrame();
    renderer.SetProjection2d(Vector2(0, 0), Vector2(640, 480));
    renderer.EnableAlphaBlending(true);
    renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
    device->ClearLog();
    const int before = renderer.GetDrawCallCount();
    for (int i = 0; i < 300; ++i) {
        renderer.PushMatrix(false);
        // Places the quads 20 to a row, 32 apart: quad 299 goes to (19 * 32, 14 * 32) = (608,
        // 448), inside the 640 by 480 projection.
        renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, float(i % 20) * 32, float(i / 20) * 32));
        // A pure rotation with an offset, since 0.8 squared plus 0.6 squared is 1. It makes the
        // order of multiplication matter, as a plain shift would not.
        renderer.MultiplyWorldMatrix(Matrix32(0.8f, 0.6f, -0.6f, 0.8f, 1.5f, 2.5f));
        renderer.DrawTexturedRect2d(&atlas, Vector2(0, 0), Vector2(32, 32), Vector2(0, 0), Vector2(0.5f, 0.5f), 0,
                                    Vector2(1, 1), Color(0xFFFFFFFFu), 0);
        renderer.PopMatrix(false);
    }
    EXPECT_EQ(renderer.GetDrawCallCount() - before, 1);
    device->Flush();
    ASSERT_EQ(device->batches.size(), 1u);
    EXPECT_EQ(device->batches[0].vertices, 300 * 4);
    // There is one transform for each quad and still a single batch, so a new world matrix does
    // not end a run.
    EXPECT_EQ(device->batches[0].transformSets, 300);
    // Each quad was asked for on its own, and the world was put back after each.
    EXPECT_EQ(device->draws.size(), 300u);
    EXPECT_EQ(device->GetTransform(Host::Gpu::Slot::World), Host::Gpu::Identity());
    renderer.EndRenderFrame();
}

TEST_F(RecordingRendererGlTest, TheProjectionRectangleFollowsTheProjectionThroughPushesAndPops)
{
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(0, 0, 0, 0)) << "before any 2D projection";
    renderer.SetProjection2d(-4.0f, 2.5f, 60.0f, 40.0f, 0.25f);
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(-4.0f, 2.5f, 60.0f, 40.0f));
    EXPECT_EQ(renderer.GetProjectionDepth2d(), 0.25f);

    renderer.PushMatrix(true);
    // World and projection are saved separately; only pops with true below bring a rectangle back.
    renderer.PushMatrix(false); // a world saved in between leaves the rectangle alone
    renderer.SetProjection2d(Vector2(10, 40), Vector2(20, 30)); // top below bottom: kept as given
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(10, 40, 20, 30));
    // This overload takes no depth, and the 0.25 set earlier does not linger: it becomes 0.
    EXPECT_EQ(renderer.GetProjectionDepth2d(), 0.0f);
    // Saves the second rectangle before the camera replaces it, so the pop must restore both the
    // projection and its rectangle.
    renderer.PushMatrix(true);
    renderer.SetCamera3d(Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 1, 0), 60, 45, 1, 100);
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(0, 0, 0, 0)) << "a 3D camera has none";
    renderer.PopMatrix(true);
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(10, 40, 20, 30));
    renderer.PopMatrix(false);
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(10, 40, 20, 30));
    renderer.PopMatrix(true);
    EXPECT_EQ(renderer.GetProjectionRect2d(), Aabb2(-4.0f, 2.5f, 60.0f, 40.0f));
    // The depth is saved along with the rectangle, so the outermost pop brings back 0.25 as well.
    EXPECT_EQ(renderer.GetProjectionDepth2d(), 0.25f);
}

TEST_F(RecordingRendererGlTest, BoundTexturesHoldOneReferenceEach)
{
    PixelTexture a(renderer, 1, 1, {0xFFFFFFFF});
    PixelTexture b(renderer, 1, 1, {0xFFFFFFFF});
    renderer.SetCurrentTexture(&a, 0);
    renderer.SetCurrentTexture(&a, 0);
    renderer.SetCurrentTexture(&a, 1);
    // Two, not three: binding a texture to the stage that already has it adds no reference, while
    // a second stage adds its own.
    EXPECT_EQ(a.references, 2);
    renderer.SetCurrentTexture(&b, 0);
    // Replacing it on stage 0 releases one reference; stage 1 still holds the other.
    EXPECT_EQ(a.references, 1);
    EXPECT_EQ(b.references, 1);
    renderer.DrawAabb2d(Vector2(0, 0), Vector2(1, 1), Color(0xFFFFFFFFu), true); // untextured: unbinds stage 0
    EXPECT_EQ(b.references, 0);
    EXPECT_EQ(device->draws[0].stage0, nullptr);
    renderer.DestroyAllRenderContexts(); // ends with the shutdown, which unbinds everything
    EXPECT_EQ(a.references, 0);
    // The context no longer exists. TearDown will destroy all contexts a second time, which has to
    // work with none left.
    context = nullptr;
}

TEST_F(RecordingRendererGlTest, BlendPresetsSwitchBlendingOnAndSetTheirFactors)
{
    // SetRendererBlendMode is given no renderer and finds it through the subsystem, so it is
    // registered here and taken out again before the fixture's renderer dies.
    RendererSubsystem::Set(&renderer);
    const std::pair<BlendMode, const char*> cases[] = {
        {BlendMode::Default, "SetBlendFactors 4 5"},  {BlendMode::Alpha, "SetBlendFactors 4 5"},
        {BlendMode::Add, "SetBlendFactors 4 1"},      {BlendMode::Burn, "SetBlendFactors 6 5"},
        {BlendMode::Overlay, "SetBlendFactors 6 1"},  {BlendMode::Modulate, "SetBlendFactors 6 0"},
        {BlendMode::Modulate2X, "SetBlendFactors 6 2"}, {BlendMode::Opaque, "SetBlendFactors 4 5"},
    };
    for (const auto& [mode, factors] : cases) {
        // Blending starts switched off, so finding it on afterwards proves that the preset did it.
        // Even Opaque switches it on here.
        renderer.EnableAlphaBlending(false);
        device->ClearLog();
        SetRendererBlendMode(mode);
        EXPECT_TRUE(device->blend) << int(mode);
        ASSERT_FALSE(device->log.empty());
        EXPECT_EQ(device->log.back(), factors) << int(mode);
    }
    RendererSubsystem::Set(nullptr);
}

TEST_F(RecordingRendererGlTest, ActorRenderBracketAppliesTheStateAndRestoresTheWorld)
{
    RendererSubsystem::Set(&renderer);
    // A copy, not a reference, because the device's matrix changes while the bracket is open.
    const Host::Gpu::Mat4 world = device->transforms[size_t(Host::Gpu::Slot::World)];
    RenderState state;
    state.matrix = Matrix32(1, 0, 0, 1, 3, 4);
    struct Case {
        // Unlike the bare preset, the bracket may turn blending off: that takes both the opaque
        // mode and a colour alpha of 0xFF. At 0x80 the opaque mode still blends.
        BlendMode mode;
        uint32_t color;
        bool blend;
    } cases[] = {
        {BlendMode::Opaque, 0xFF112233u, false}, // opaque and fully covering: no blending
        {BlendMode::Opaque, 0x80112233u, true},  // translucent colour still blends
        {BlendMode::Add, 0xFF112233u, true},
    };
    for (const Case& c : cases) {
        state.blendMode = c.mode;
        state.color = Color(c.color);
        Actor::BeginRender(state);
        EXPECT_EQ(device->blend, c.blend) << int(c.mode);
        // The state's matrix shifts by (3, 4), so the world must differ here and match the copy
        // again after EndRender.
        EXPECT_NE(device->transforms[size_t(Host::Gpu::Slot::World)], world);
        Actor::EndRender();
        EXPECT_EQ(device->transforms[size_t(Host::Gpu::Slot::World)], world);
    }
    RendererSubsystem::Set(nullptr);
}

TEST_F(RecordingRendererGlTest, BlendFactorsOutsideTheTableAreFatal)
{
    // 9 is the highest factor accepted, so 10 below is the first one past the end. The second
    // refusal puts the bad value in the other argument, so both are checked.
    renderer.SetBlendFactors(BlendDestColor, BlendInvDestAlpha);
    EXPECT_EQ(device->log.back(), "SetBlendFactors 6 9");
    EXPECT_DEATH(renderer.SetBlendFactors(10, 1), "GetD3DBlendFactor: Invalid blend factor 10");
    EXPECT_DEATH(renderer.SetBlendFactors(4, -1), "GetD3DBlendFactor: Invalid blend factor -1");
}

TEST_F(RecordingRendererGlTest, SelectingTheCurrentContextAgainStillClearsTwice)
{
    renderer.SetRenderContext(context);
    // SetUp already selected this context, so the target is not set again, yet the two clears and
    // presents still take place.
    EXPECT_EQ(device->Count("SetTarget"), 0u);
    EXPECT_EQ(device->Count("Clear 0xFF000000"), 2u);
    EXPECT_EQ(device->Count("Present"), 2u);
    EXPECT_EQ(renderer.GetMainContext(), context);
}

TEST_F(RecordingRendererGlTest, TheFrameGuardRefusesNestingAndUnmatchedEnds)
{
    // The pattern pins the source position that the guard reports, so moving the check within the
    // renderer's source means updating the number here.
    EXPECT_DEATH(renderer.EndRenderFrame(), "PlatformRenderer\", line 102");
    renderer.BeginRenderFrame();
    EXPECT_DEATH(renderer.BeginRenderFrame(), "PlatformRenderer\", line 80");
    renderer.EndRenderFrame();
    RenderContext* stranger = nullptr;
    EXPECT_DEATH(renderer.DestroyRenderContext(stranger), "PlatformRenderer\", line 309");
}

TEST_F(RecordingRendererGlTest, ADeviceLostOnPresentSkipsFramesUntilItIsReset)
{
    TargetTexture target(renderer, 4, 4);
    target.GetDeviceTexture();
    renderer.BeginRenderFrame();
    renderer.SetRenderTargetTexture(&target);
    renderer.SetRenderTargetTexture(nullptr);
    // The loss is set while the frame is open, so it is the present at the end of this frame that
    // meets it.
    device->health = Host::Gpu::Health::Lost;
    renderer.EndRenderFrame();
    EXPECT_FALSE(renderer.IsDeviceReady());
    device->ClearLog();

    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    EXPECT_EQ(device->Count("Present"), 0u);
    EXPECT_FALSE(renderer.IsDeviceReady());

    // A reset that reports the device lost again leaves it lost and the states untouched.
    device->health = Host::Gpu::Health::NeedsReset;
    // Serves for a single reset: it is not switched off again, yet the next reset below succeeds.
    device->resetReportsLoss = true;
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    EXPECT_EQ(device->Count("Present"), 0u);
    // Zero surfaces alive at the reset means that the back buffer and the target texture were both
    // released beforehand, as the two checks below confirm from their owners' side.
    EXPECT_EQ(device->Count("Reset with 0 surfaces"), 1u); // buffers and targets were let go first
    EXPECT_EQ(device->Count("SetBlend"), 0u);
    EXPECT_FALSE(renderer.IsDeviceReady());
    EXPECT_FALSE(context->HasBackBuffer());
    EXPECT_FALSE(target.HasDeviceTexture());

    device->ClearLog();
    device->health = Host::Gpu::Health::NeedsReset;
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    EXPECT_TRUE(renderer.IsDeviceReady());
    EXPECT_TRUE(context->HasBackBuffer());
    // The whole log is compared, so order and absence count too: states come back after the reset,
    // then a back buffer of the window's size is made and selected. There is no Present, so the
    // frame that recovers the device shows nothing.
    const std::vector<std::string> expected = {"Reset with 0 surfaces", "SetBlend on", "SetCombine 0",
                                               "SetBlendFactors 4 5", "NewWindowSurface 64x48", "SetTarget"};
    EXPECT_EQ(device->log, expected);

    device->ClearLog();
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    EXPECT_EQ(device->Count("Present"), 1u);
}

TEST_F(RecordingRendererGlTest, OnlyTheDefaultContextMayGoFullScreen)
{
    FrameHost otherHost(32, 32);
    RenderContext* other = renderer.CreateRenderContext(&otherHost, false);
    auto* dx8 = static_cast<DX8RenderContext*>(other);
    EXPECT_FALSE(dx8->IsDefault());
    // The context created first is the default, and it keeps that role when a second one is added.
    EXPECT_TRUE(static_cast<DX8RenderContext*>(context)->IsDefault());
    EXPECT_DEATH(other->SetFullscreen(true),
                 "Trying to create a full screen window on a device that already has a window registered as the "
                 "default render context");
    // The default context leaving makes the remaining one the default.
    renderer.DestroyRenderContext(context);
    context = nullptr;
    EXPECT_TRUE(dx8->IsDefault());
    // The destroyed context was also the current one. The remaining context becomes the default
    // but is not selected automatically.
    EXPECT_EQ(renderer.GetCurrentContext(), nullptr);
    // With no current context a frame presents nothing.
    device->ClearLog();
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    EXPECT_EQ(device->Count("Present"), 0u);
}

TEST_F(RecordingRendererGlTest, ResizingTheMainContextToFullScreenMakesItTheDefault)
{
    Host::Os::WindowOptions options;
    options.visible = false;
    options.client = {0, 0, 160, 120};
    std::string error;
    std::unique_ptr<Host::Os::Window> native = Host::Os::Window::Create(options, &error);
    if (!native)
        GTEST_SKIP() << "no host window: " << error;
    // Makes the native window the program's render window, so the context created on it is the
    // main one although it is not the first.
    window.window.handle = native.get();
    RenderContext* main = renderer.CreateRenderContext(native.get(), false);
    auto* dx8 = static_cast<DX8RenderContext*>(main);
    auto* first = static_cast<DX8RenderContext*>(context);
    EXPECT_EQ(renderer.GetMainDX8Context(), dx8);
    EXPECT_FALSE(dx8->IsDefault()); // the panel came first
    int width = 0, height = 0;
    main->CaptureBackBuffer(width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);

    native->SetBackBufferSize(320, 200); // as the render window does before resizing
    // Going full screen passes the default role from the first context to the main one, which
    // SetFullscreen alone refuses to do. The first context must come out with a back buffer of its
    // own.
    renderer.ResizeMainContext(320, 200, true);
    EXPECT_TRUE(dx8->IsDefault());
    EXPECT_TRUE(dx8->IsFullscreen());
    EXPECT_FALSE(first->IsDefault());
    EXPECT_TRUE(first->HasBackBuffer());
    main->CaptureBackBuffer(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(renderer.IsDeviceReady());
    EXPECT_DEATH(first->SetFullscreen(true), "already has a window registered as the default render context");

    renderer.DestroyRenderContext(main);
    EXPECT_EQ(renderer.GetMainDX8Context(), nullptr);
    EXPECT_TRUE(first->IsDefault());
    // The native window is a local and dies at the end of this test, before the fixture's window
    // scope, so the handle must not go on pointing to it.
    window.window.handle = nullptr;
}

TEST_F(RecordingRendererGlTest, TheTwoDimensionalProjectionShiftsByHalfAPixel)
{
    renderer.SetViewport({0, 0}, {200, 100});
    renderer.SetProjection2d(0, 0, 400, 100, 0.25f);
    const Host::Gpu::Mat4& p = device->transforms[size_t(Host::Gpu::Slot::Projection)];
    // Two world units per pixel across: half a pixel is one unit; one unit per pixel down: 0.5.
    EXPECT_EQ(p, [] {
        // Left and right move from 0 and 400 to 1 and 401, bottom and top from 100 and 0 to 100.5
        // and 0.5. The depth is then added to the z translation.
        Host::Gpu::Mat4 m = Host::Gpu::OrthoOffCenterRH(1, 401, 100.5f, 0.5f, -1, 1);
        m.m[3][2] += 0.25f;
        return m;
    }());
    EXPECT_EQ(device->transforms[size_t(Host::Gpu::Slot::World)], Host::Gpu::Identity());
}

TEST_F(RecordingRendererGlTest, TheCameraLooksAtItsTargetThroughTheFieldOfView)
{
    renderer.SetCamera3d(Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 1, 0), 90, 60, 1, 100);
    const float y = std::tan(60.0f * Pi / 180.0f / 2.0f);
    // At a near distance of 1 the half width is tan(45 degrees) = 1 and the half height tan(30
    // degrees), about 0.577: the two angles are horizontal and vertical, each taken in full.
    const Host::Gpu::Mat4 expected = Host::Gpu::PerspectiveOffCenterRH(-1, 1, -y, y, 1, 100);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(device->transforms[size_t(Host::Gpu::Slot::Projection)].m[r][c], expected.m[r][c], 1e-6);
    EXPECT_EQ(device->transforms[size_t(Host::Gpu::Slot::View)],
              Host::Gpu::LookAtRH({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    // Setting a camera pushes nothing, so there is no saved world to pop, and popping an empty
    // stack is fatal.
    EXPECT_DEATH(renderer.PopMatrix(false), "matrix stack is empty");
}

} // namespace
} // namespace Qel::Testing
