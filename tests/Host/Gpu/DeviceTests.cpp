#include "Host/Gpu/BatchingDevice.h"
#include "Host/Os/SystemHeap.h"
#include "Host/Os/SystemHeapGrowth.h"

#include "Support/AddressSanitizer.h"
#include "Support/DriverCode.h"
#include "Support/ResidentPages.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <malloc.h>
#include <string>
#include <thread>
#include <tuple>

namespace Host::Gpu {
namespace {

constexpr int Side = 16;

// Takes presented frames instead of showing them.
class FrameHost final : public SurfaceHost {
public:
    Size ClientSize() const override { return {Side, Side}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int width, int height) override
    {
        frames.emplace_back(pixels, pixels + size_t(width) * size_t(height));
    }
    std::vector<std::vector<uint32_t>> frames;
};

int Channel(uint32_t argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3)
{
    for (int shift : {24, 16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    return ::testing::AssertionSuccess();
}

// One world unit per pixel with the top-left pixel at (0, 0)..(1, 1).
Mat4 PixelProjection(int width, int height)
{
    return OrthoOffCenterRH(0.5f, float(width) + 0.5f, float(height) + 0.5f, 0.5f, -1, 1);
}

std::array<ColourVertex, 4> ColourQuad(float x0, float y0, float x1, float y1, uint32_t colour)
{
    return {{{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x1, y1, 0, colour}, {x0, y1, 0, colour}}};
}

std::array<TexturedVertex, 4> TexturedQuad(float x0, float y0, float x1, float y1, uint32_t colour)
{
    return {{{x0, y0, 0, colour, 0, 0}, {x1, y0, 0, colour, 1, 0}, {x1, y1, 0, colour, 1, 1}, {x0, y1, 0, colour, 0, 1}}};
}

class DeviceGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = CreateDriver();
        std::string error;
        device = driver->CreateDevice(nullptr, error);
        ASSERT_TRUE(device) << error;
        surface = device->NewWindowSurface(host, Side, Side, true);
        ASSERT_TRUE(surface);
        device->SetTarget(surface.get());
        device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
        device->Clear(0xFF000000);
    }

    void TearDown() override
    {
        surface.reset();
        device.reset();
    }

    std::unique_ptr<Texture> SolidTexture(uint32_t argb, int width = 2, int height = 2)
    {
        auto texture = device->NewTexture(width, height, 1, Format::BGRA8, false);
        std::vector<uint32_t> texels(size_t(width * height), argb);
        EXPECT_TRUE(device->Upload(*texture, 0, {0, 0, width, height}, texels.data(), width * 4));
        return texture;
    }

    uint32_t Pixel(int x, int y)
    {
        return device->Read(*surface)[size_t(y * Side + x)];
    }

    // Has the device make the programs of every form for the textured looks, as the game's menu
    // does before play: until then draws that the scale-move form could place take the affine one.
    void WarmTexturedLooks()
    {
        const Look looks[] = {{}, {.combine = Combine::Silhouette}, {.combine = Combine::TwoTextures},
                              {.combine = Combine::OpaqueTexture}};
        device->WarmLooks(looks, int(std::size(looks)));
    }

    template <class V, size_t N>
    void Draw(Topology topology, Layout layout, const std::array<V, N>& vertices)
    {
        device->Draw(topology, layout, vertices.data(), int(N));
    }

    FrameHost host;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<Device> device;
    std::unique_ptr<Surface> surface;
};

TEST_F(DeviceGlTest, AUnitSquareCoversExactlyOnePixel)
{
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 1, 0xFFFF0000));
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(5, 3, 6, 4, 0xFF00FF00));
    std::vector<uint32_t> pixels = device->Read(*surface);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            uint32_t expected = x == 0 && y == 0 ? 0xFFFF0000 : x == 5 && y == 3 ? 0xFF00FF00 : 0xFF000000;
            EXPECT_EQ(pixels[size_t(y * Side + x)], expected) << x << "," << y;
        }
}

TEST_F(DeviceGlTest, FansStripsAndLineStripsRasteriseWhereExpected)
{
    // Fan and strip of the same 3x2 rectangle, in the two vertex orders.
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(1, 1, 4, 3, 0xFFFF0000));
    std::array<ColourVertex, 4> strip = {{{8, 1, 0, 0xFF00FF00}, {11, 1, 0, 0xFF00FF00},
                                         {8, 3, 0, 0xFF00FF00}, {11, 3, 0, 0xFF00FF00}}};
    Draw(Topology::TriangleStrip, Layout::Colour, strip);
    // An open line strip along the centres of row 10 and down column 12.
    std::array<ColourVertex, 3> line = {{{2.5f, 10.5f, 0, 0xFF0000FF}, {12.5f, 10.5f, 0, 0xFF0000FF},
                                        {12.5f, 14.5f, 0, 0xFF0000FF}}};
    Draw(Topology::LineStrip, Layout::Colour, line);

    std::vector<uint32_t> p = device->Read(*surface);
    auto at = [&](int x, int y) { return p[size_t(y * Side + x)]; };
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            bool fan = x >= 1 && x < 4 && y >= 1 && y < 3;
            bool stripped = x >= 8 && x < 11 && y >= 1 && y < 3;
            uint32_t expected = fan ? 0xFFFF0000u : stripped ? 0xFF00FF00u : 0xFF000000u;
            if (y < 8) {
                EXPECT_EQ(at(x, y), expected) << x << "," << y;
            }
        }
    for (int x = 3; x < 12; ++x)
        EXPECT_EQ(at(x, 10), 0xFF0000FFu) << x;
    for (int y = 11; y < 14; ++y)
        EXPECT_EQ(at(12, y), 0xFF0000FFu) << y;
    for (int x = 0; x < Side; ++x) {
        EXPECT_EQ(at(x, 9), 0xFF000000u);
        EXPECT_EQ(at(x, 15), 0xFF000000u);
    }
}

TEST_F(DeviceGlTest, CombineModesMixTextureAndVertexColours)
{
    const uint32_t texel = 0x80FF8040, vertex = 0xC0408020, second = 0x80808080;
    auto texture = SolidTexture(texel);
    auto stage1 = SolidTexture(second);
    auto mul = [](uint32_t a, uint32_t b, int shift) {
        return uint32_t(std::lround(Channel(a, shift) * Channel(b, shift) / 255.0));
    };
    auto pack = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
    auto modulate = pack(mul(texel, vertex, 24), mul(texel, vertex, 16), mul(texel, vertex, 8), mul(texel, vertex, 0));
    struct Case {
        Combine combine;
        uint32_t expected;
    } cases[] = {
        {Combine::Modulate, modulate},
        {Combine::Silhouette, pack(mul(texel, vertex, 24), 0x40, 0x80, 0x20)},
        {Combine::TwoTextures, pack(mul(modulate, second, 24), mul(modulate, second, 16), mul(modulate, second, 8),
                                    mul(modulate, second, 0))},
        {Combine::OpaqueTexture, pack(0xC0, mul(texel, vertex, 16), mul(texel, vertex, 8), mul(texel, vertex, 0))},
    };
    device->Bind(0, texture.get());
    device->Bind(1, stage1.get());
    for (const Case& c : cases) {
        device->Clear(0);
        device->SetCombine(c.combine);
        std::array<TwoTextureVertex, 4> quad = {{{0, 0, 0, vertex, 0, 0, 0, 0}, {4, 0, 0, vertex, 1, 0, 1, 0},
                                                 {4, 4, 0, vertex, 1, 1, 1, 1}, {0, 4, 0, vertex, 0, 1, 0, 1}}};
        if (c.combine == Combine::TwoTextures)
            Draw(Topology::TriangleFan, Layout::TwoTextures, quad);
        else
            Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 4, 4, vertex));
        EXPECT_TRUE(Near(Pixel(1, 1), c.expected)) << "combine " << int(c.combine);
    }
    // Untextured draws show the vertex colour whatever the combine mode.
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 4, 4, vertex));
    EXPECT_EQ(Pixel(2, 2), vertex);
}

// The programs are compiled when a draw first needs one, so the placed forms of most combine modes
// are first used here, in the middle of a frame: each must draw what the same quads drawn one by
// one draw, where its placements put them.
TEST_F(DeviceGlTest, EveryCombineModeDrawsAlikeInABatchOfPlacedDraws)
{
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    auto texture = SolidTexture(0x80FF8040);
    auto stage1 = SolidTexture(0x80808080);
    const uint32_t vertex = 0xC0408020;
    device->Bind(0, texture.get());
    device->Bind(1, stage1.get());
    Mat4 moved = Identity();
    moved.m[3][0] = 8;
    moved.m[3][1] = 6;
    for (Combine combine : {Combine::Modulate, Combine::Silhouette, Combine::TwoTextures, Combine::OpaqueTexture}) {
        std::vector<uint32_t> frames[2];
        for (int gather = 0; gather < 2; ++gather) {
            gathering->SetBatching(gather == 1);
            device->Clear(0xFF000000);
            device->SetCombine(combine);
            for (const Mat4& world : {Identity(), moved}) {
                device->SetTransform(Slot::World, world);
                std::array<TwoTextureVertex, 4> quad = {{{0, 0, 0, vertex, 0, 0, 0, 0}, {4, 0, 0, vertex, 1, 0, 1, 0},
                                                         {4, 4, 0, vertex, 1, 1, 1, 1}, {0, 4, 0, vertex, 0, 1, 0, 1}}};
                if (combine == Combine::TwoTextures)
                    Draw(Topology::TriangleFan, Layout::TwoTextures, quad);
                else
                    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 4, 4, vertex));
            }
            // An untextured draw under a third transform joins no textured batch.
            device->SetTransform(Slot::World, Identity());
            Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(12, 0, 14, 2, vertex));
            frames[gather] = device->Read(*surface);
        }
        const auto at = [&](int x, int y) { return frames[1][size_t(y * Side + x)]; };
        EXPECT_NE(at(1, 1), 0xFF000000u) << "combine " << int(combine);
        EXPECT_EQ(at(1, 1), at(9, 7)) << "combine " << int(combine);
        EXPECT_EQ(at(12, 0), vertex) << "combine " << int(combine);
        EXPECT_EQ(frames[0], frames[1]) << "combine " << int(combine);
    }
    gathering->SetBatching(true);
    device->SetCombine(Combine::Modulate);
}

// Batches of placed draws of one look but of any count are drawn with the code the driver made
// for the first ones: it does not make more for each count not seen before, in the middle of play
// (which took 20 ms a count with the driver's cache of code cold). It may still make code once
// more for a road of its own it takes later, whatever the count.
TEST_F(DeviceGlTest, PlacedBatchesOfAnyCountNeedNoNewDriverCode)
{
    using QelTest::DriverCodeMappings;
    auto texture = SolidTexture(0xFF40C080);
    device->Bind(0, texture.get());
    device->SetBlend(true);
    device->SetBlendFactors(Factor::SrcAlpha, Factor::One);
    const auto drawBatch = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Mat4 world = Identity();
            world.m[3][0] = float(i % Side);
            world.m[3][1] = float(i / Side % Side);
            device->SetTransform(Slot::World, world);
            Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 1, 1, 0x40FFFFFF));
        }
        device->SetTransform(Slot::World, Identity());
        (void)device->Read(*surface);
    };
    for (int count : {2, 16})
        drawBatch(count);
    const int made = DriverCodeMappings();
    ASSERT_GT(made, 0) << "the driver maps no code of its own: nothing to count";
    std::string counts;
    for (int count : {3, 4, 5, 6, 7, 8, 9, 12, 17, 33, 64, 121, 141, 200, 300, 600}) {
        const int before = DriverCodeMappings();
        drawBatch(count);
        if (DriverCodeMappings() != before)
            counts += " " + std::to_string(count);
    }
    EXPECT_LE(DriverCodeMappings() - made, 1) << "new code for batches of" << counts;
    device->SetBlend(false);
}

TEST_F(DeviceGlTest, BlendFactorsApplyToColourAndAlphaAlike)
{
    const uint32_t src = 0x60C04020, dst = 0xA0206090;
    auto value = [](Factor f, uint32_t s, uint32_t d, int shift) {
        double sa = Channel(s, 24) / 255.0, da = Channel(d, 24) / 255.0;
        double sc = Channel(s, shift) / 255.0, dc = Channel(d, shift) / 255.0;
        switch (f) {
        case Factor::Zero: return 0.0;
        case Factor::One: return 1.0;
        case Factor::SrcColour: return sc;
        case Factor::InvSrcColour: return 1 - sc;
        case Factor::SrcAlpha: return sa;
        case Factor::InvSrcAlpha: return 1 - sa;
        case Factor::DstColour: return dc;
        case Factor::InvDstColour: return 1 - dc;
        case Factor::DstAlpha: return da;
        case Factor::InvDstAlpha: return 1 - da;
        }
        return 0.0;
    };
    auto blend = [&](Factor fs, Factor fd) {
        uint32_t out = 0;
        for (int shift : {24, 16, 8, 0}) {
            double r = Channel(src, shift) / 255.0 * value(fs, src, dst, shift) +
                       Channel(dst, shift) / 255.0 * value(fd, src, dst, shift);
            out |= uint32_t(std::lround(std::clamp(r, 0.0, 1.0) * 255)) << shift;
        }
        return out;
    };
    device->SetBlend(true);
    for (int i = 0; i < 10; ++i) {
        auto f = static_cast<Factor>(i);
        for (auto [fs, fd] : {std::pair{f, Factor::One}, std::pair{Factor::One, f}, std::pair{f, f}}) {
            device->Clear(dst);
            device->SetBlendFactors(fs, fd);
            Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, src));
            EXPECT_TRUE(Near(Pixel(0, 0), blend(fs, fd))) << "factors " << int(fs) << ", " << int(fd);
        }
    }
    device->SetBlend(false);
    device->Clear(dst);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, src));
    EXPECT_EQ(Pixel(0, 0), src);
}

TEST_F(DeviceGlTest, ARenderTargetTextureIsSampledUpright)
{
    auto target = device->NewTexture(4, 4, 1, Format::BGRA8, true);
    ASSERT_TRUE(target);
    Surface* image = device->TextureSurface(*target);
    ASSERT_TRUE(image);
    EXPECT_EQ(device->Read(*image), std::vector<uint32_t>(16, 0u)); // starts transparent black

    device->SetTarget(image);
    device->SetTransform(Slot::Projection, PixelProjection(4, 4));
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 4, 1, 0xFFFF0000)); // top row red
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 4, 0xFF0000FF)); // left column blue
    std::vector<uint32_t> own = device->Read(*image);
    EXPECT_EQ(own[1], 0xFFFF0000u);
    EXPECT_EQ(own[4], 0xFF0000FFu);
    EXPECT_EQ(own[15], 0u);

    device->SetTarget(surface.get());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
    device->Bind(0, target.get());
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 4, 4, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(2, 0), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(0, 2), 0xFF0000FF));
    EXPECT_TRUE(Near(Pixel(3, 3), 0x00000000));
}

// A target's texture is sampled as the last drawing into it left it, through a texture the driver
// never drew into: sampling the one it drew into has the software driver finish every draw made
// before, in the middle of a frame.
TEST_F(DeviceGlTest, ATargetIsSampledAsTheLastDrawingIntoItLeftItThroughACopy)
{
    auto target = device->NewTexture(4, 4, 1, Format::BGRA8, true);
    ASSERT_TRUE(target);
    Surface* image = device->TextureSurface(*target);
    ASSERT_TRUE(image);
    // The target's texels on the screen's 4 x 4 corner, read back.
    auto sampled = [&] {
        device->SetTarget(surface.get());
        device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
        device->Clear(0xFF000000);
        device->SetBlend(false);
        device->Bind(0, target.get());
        Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 4, 4, 0xFFFFFFFF));
        std::vector<uint32_t> screen = device->Read(*surface);
        device->Bind(0, nullptr);
        return std::vector<uint32_t>{screen[0], screen[3], screen[size_t(3 * Side)], screen[size_t(3 * Side + 3)]};
    };
    auto drawInto = [&](float x1, float y1, uint32_t colour) {
        device->SetTarget(image);
        device->SetTransform(Slot::Projection, PixelProjection(4, 4));
        Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, x1, y1, colour));
    };
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00;
    struct Step {
        const char* what;
        std::function<void()> draw;
        std::vector<uint32_t> corners; // top left, top right, bottom left, bottom right
    };
    const Step steps[] = {
        {"never drawn into", [] {}, {0u, 0u, 0u, 0u}},
        {"filled red", [&] { drawInto(4, 4, red); }, {red, red, red, red}},
        {"its left column blue over the red", [&] { drawInto(1, 4, blue); }, {blue, red, blue, red}},
        {"its top row blue as well", [&] { drawInto(4, 1, blue); }, {blue, blue, blue, red}},
        {"its top left texel uploaded green",
         [&] { ASSERT_TRUE(device->Upload(*target, 0, {0, 0, 1, 1}, &green, 4)); },
         {green, blue, blue, red}},
        {"drawn into again, blue over red but the bottom row",
         [&] {
             drawInto(4, 4, red);
             drawInto(4, 3, blue);
         },
         {blue, blue, red, red}},
    };
    GLint drawnInto = 0;
    for (const Step& step : steps) {
        step.draw();
        if (drawnInto == 0 && device->Target() == image) {
            device->Read(*image); // draws what was gathered, into the target
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &drawnInto);
        }
        EXPECT_EQ(sampled(), step.corners) << step.what;
    }
    ASSERT_NE(drawnInto, 0);
    device->Bind(0, target.get());
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 4, 4, 0xFFFFFFFF));
    device->Read(*surface);
    GLint sampledName = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &sampledName);
    EXPECT_NE(sampledName, drawnInto) << "draws sample the texture the driver draws into";
    device->Bind(0, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceGlTest, ChangingTheTargetResetsTheViewportToTheWholeTarget)
{
    device->SetViewport({2, 3, 4, 5});
    EXPECT_EQ(device->Viewport(), (Rect{2, 3, 4, 5}));
    // Clearing fills the viewport only; a unit square lands relative to the viewport's corner.
    device->Clear(0xFF00FF00);
    device->SetTransform(Slot::Projection, PixelProjection(4, 5));
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 1, 0xFFFF0000));
    EXPECT_EQ(Pixel(1, 3), 0xFF000000u);
    EXPECT_EQ(Pixel(2, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(5, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(6, 8), 0xFF000000u);

    auto target = device->NewTexture(8, 6, 1, Format::BGRA8, true);
    device->SetTarget(device->TextureSurface(*target));
    EXPECT_EQ(device->Viewport(), (Rect{0, 0, 8, 6}));
    device->SetTarget(surface.get());
    EXPECT_EQ(device->Viewport(), (Rect{0, 0, Side, Side}));
}

TEST_F(DeviceGlTest, TransformsReadBackExactlyAsSet)
{
    Mat4 odd = LookAtRH({1.1f, 2.2f, 3.3f}, {-0.7f, 0.1f, 9}, {0, 1, 0});
    device->SetTransform(Slot::World, odd);
    device->SetTransform(Slot::View, PerspectiveOffCenterRH(-0.3f, 0.3f, -0.2f, 0.2f, 0.5f, 100));
    EXPECT_EQ(device->GetTransform(Slot::World), odd);
    EXPECT_EQ(device->GetTransform(Slot::View), PerspectiveOffCenterRH(-0.3f, 0.3f, -0.2f, 0.2f, 0.5f, 100));
    EXPECT_EQ(device->GetTransform(Slot::Projection), PixelProjection(Side, Side));
}

TEST_F(DeviceGlTest, WorldAndViewTransformsMoveTheDrawing)
{
    Mat4 world = Identity();
    world.m[0][0] = 2.0f; // twice as wide
    world.m[3][0] = 3.0f; // then 3 to the right
    Mat4 view = Identity();
    view.m[3][1] = 2.0f; // 2 down
    device->SetTransform(Slot::World, world);
    device->SetTransform(Slot::View, view);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 1, 0xFFFF0000));
    std::vector<uint32_t> p = device->Read(*surface);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p[size_t(y * Side + x)], (y == 2 && (x == 3 || x == 4)) ? 0xFFFF0000u : 0xFF000000u)
                << x << "," << y;
}

TEST_F(DeviceGlTest, PresentingHandsTheFrameToItsHostAndLeavesOtherSurfacesAlone)
{
    FrameHost other;
    auto second = device->NewWindowSurface(other, 8, 4, false);
    ASSERT_TRUE(second);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, 0xFF112233));
    device->SetTarget(second.get());
    device->Clear(0x00405060); // no alpha channel: alpha reads as opaque
    device->SetTransform(Slot::Projection, PixelProjection(8, 4));
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(7, 3, 8, 4, 0x80FFFFFF));
    ASSERT_TRUE(device->Present(*second));
    ASSERT_EQ(other.frames.size(), 1u);
    const std::vector<uint32_t>& frame = other.frames[0];
    ASSERT_EQ(frame.size(), 32u);
    EXPECT_EQ(frame[0], 0xFF405060u);
    EXPECT_EQ(frame[31], 0xFFFFFFFFu);
    EXPECT_TRUE(host.frames.empty());
    std::vector<uint32_t> main = device->Read(*surface);
    EXPECT_EQ(main[0], 0xFF112233u);
    EXPECT_EQ(main[2], 0xFF000000u);
}

// What the C library's heap grows by while frames are drawn (the software driver's blocks come
// from it) is brought into memory beside the frames, before the driver's first writes to it in a
// later frame would fault it in page by page.
TEST_F(DeviceGlTest, PagesTheHeapGrowsByComeInBesideTheFrames)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's allocator serves malloc";
    // Given back first, so that what grows now is fresh memory.
    malloc_trim(0);
    ASSERT_TRUE(device->Present(*surface));
    // Larger than the free blocks of the heap (the device's warming left one), still from the heap.
    const size_t bytes = size_t(Os::SteadyHeapMappedBlock) - (size_t(1) << 20);
    const auto end = reinterpret_cast<uintptr_t>(Os::SystemHeapEnd());
    auto* unwritten = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(unwritten, nullptr);
    ASSERT_GT(reinterpret_cast<uintptr_t>(unwritten) + bytes, end) << "the heap did not grow";
    ASSERT_LE(reinterpret_cast<uintptr_t>(unwritten) + bytes, reinterpret_cast<uintptr_t>(Os::SystemHeapEnd()));
    // What the heap grew by. The block's head lies in what the heap held before, whose pages may
    // never have been written (grown while no device was open) and are no growth of these frames.
    const auto* grown = reinterpret_cast<const char*>(end);
    const size_t grownBytes = reinterpret_cast<uintptr_t>(unwritten) + bytes - end;
    ASSERT_GT(GameTest::PagesOut(grown, grownBytes), bytes / Os::PageSize() / 2);
    size_t out = 0;
    for (int frame = 0; frame < 500; ++frame) {
        Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, 0xFF112233));
        ASSERT_TRUE(device->Present(*surface));
        out = GameTest::PagesOut(grown, grownBytes);
        if (out == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(out, 0u) << "pages of the heap left for the driver's first writes";
    std::free(unwritten);
}

TEST_F(DeviceGlTest, AHostThatTakesNoFramesIsNotShownAny)
{
    // A window the headless device cannot blit into, or a context without a window.
    class Silent final : public SurfaceHost {
    public:
        Size ClientSize() const override { return {8, 8}; }
        void* NativeWindow() const override { return const_cast<Silent*>(this); }
        void ShowFrame(const uint32_t*, int, int) override { ++shown; }
        int shown = 0;
    } silent;
    auto back = device->NewWindowSurface(silent, 8, 8, false);
    device->SetTarget(back.get());
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, 0xFF112233));
    EXPECT_TRUE(device->Present(*back));
    EXPECT_EQ(silent.shown, 0);
    EXPECT_EQ(device->Read(*back)[0], 0xFF112233u); // drawn all the same
    EXPECT_TRUE(device->Present(*surface));
    EXPECT_EQ(host.frames.size(), 1u);
}

TEST_F(DeviceGlTest, TexelFormatsAreUnpackedToTheSameColours)
{
    struct Case {
        Format format;
        std::vector<uint8_t> bytes; // one texel, little-endian
        uint32_t expected;
    } cases[] = {
        {Format::BGRA8, {0x40, 0x80, 0xFF, 0x80}, 0x80FF8040},
        {Format::XRGB8, {0x40, 0x80, 0xFF, 0x00}, 0xFFFF8040},
        {Format::BGRA4, {0x4F, 0x8A}, 0x88AA44FF},   // 0x8A4F: a 8, r A, g 4, b F
        {Format::RGB565, {0x1F, 0xF8}, 0xFFFF00FF}, // 0xF81F: red and blue full
    };
    for (const Case& c : cases) {
        auto texture = device->NewTexture(1, 1, 1, c.format, false);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(device->Upload(*texture, 0, {0, 0, 1, 1}, c.bytes.data(), int(c.bytes.size())));
        device->Bind(0, texture.get());
        device->Clear(0);
        Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 2, 2, 0xFFFFFFFF));
        EXPECT_TRUE(Near(Pixel(0, 0), c.expected, 2)) << "format " << int(c.format);
    }
}

TEST_F(DeviceGlTest, TexturesRefuseImpossibleShapesAndUploads)
{
    int max = device->MaxTextureSize();
    EXPECT_GE(max, 2048);
    EXPECT_FALSE(device->NewTexture(0, 4, 1, Format::BGRA8, false));
    EXPECT_FALSE(device->NewTexture(max + 1, 4, 1, Format::BGRA8, false));
    EXPECT_FALSE(device->NewTexture(8, 4, 5, Format::BGRA8, false)); // 8x4 has 4 levels
    EXPECT_FALSE(device->NewTexture(8, 4, 1, Format::RGB565, true));
    auto texture = device->NewTexture(8, 4, 4, Format::BGRA8, false);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(device->TextureSurface(*texture));
    uint32_t texels[32] = {};
    EXPECT_TRUE(device->Upload(*texture, 3, {0, 0, 1, 1}, texels, 4));
    EXPECT_FALSE(device->Upload(*texture, 4, {0, 0, 1, 1}, texels, 4));
    EXPECT_FALSE(device->Upload(*texture, 1, {0, 0, 4, 3}, texels, 16)); // level 1 is 4x2
    EXPECT_FALSE(device->Upload(*texture, 0, {6, 0, 4, 1}, texels, 16));
    EXPECT_FALSE(device->Upload(*texture, 0, {0, 0, 4, 1}, texels, 12)); // pitch shorter than a row
}

// Small textures of one shape share the driver's textures (a layer each): each still draws its own
// texels, on either unit, and a texture made where one went starts as empty as a new one.
TEST_F(DeviceGlTest, TexturesOfOneShapeEachDrawTheirOwnTexels)
{
    // More than one of the driver's textures holds, drawn in turn a pixel each.
    constexpr int Count = 80;
    const auto colourOf = [](int i) { return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(3 * i); };
    std::vector<std::unique_ptr<Texture>> textures;
    for (int i = 0; i < Count; ++i)
        textures.push_back(SolidTexture(colourOf(i)));
    const auto drawAll = [&] {
        device->Clear(0xFF000000);
        for (int i = 0; i < Count; ++i) {
            device->Bind(0, textures[size_t(i)].get());
            Draw(Topology::TriangleFan, Layout::Textured,
                 TexturedQuad(float(i % Side), float(i / Side), float(i % Side + 1), float(i / Side + 1), 0xFFFFFFFF));
        }
        return device->Read(*surface);
    };
    std::vector<uint32_t> p = drawAll();
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(p[size_t(i)], colourOf(i)) << i;

    // Two of them go; those made next, and one of a shape not seen before, are empty until uploaded.
    textures[5] = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    textures[70] = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    auto fresh = device->NewTexture(3, 3, 1, Format::BGRA8, false);
    ASSERT_TRUE(textures[5] && textures[70] && fresh);
    for (Texture* empty : {textures[5].get(), textures[70].get(), fresh.get()}) {
        device->Bind(0, empty);
        Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 15, 1, 16, 0xFFFFFFFF));
        EXPECT_EQ(Pixel(0, 15), 0u);
    }
    for (int i : {5, 70}) {
        const uint32_t texels[4] = {colourOf(i), colourOf(i), colourOf(i), colourOf(i)};
        ASSERT_TRUE(device->Upload(*textures[size_t(i)], 0, {0, 0, 2, 2}, texels, 8));
    }
    p = drawAll();
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(p[size_t(i)], colourOf(i)) << i;

    // Both units sampling textures of the one shape.
    auto second = SolidTexture(0x80808080);
    device->Bind(0, textures[0].get());
    device->Bind(1, second.get());
    device->SetCombine(Combine::TwoTextures);
    std::array<TwoTextureVertex, 4> quad = {{{0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0}, {4, 0, 0, 0xFFFFFFFF, 1, 0, 1, 0},
                                             {4, 4, 0, 0xFFFFFFFF, 1, 1, 1, 1}, {0, 4, 0, 0xFFFFFFFF, 0, 1, 0, 1}}};
    Draw(Topology::TriangleFan, Layout::TwoTextures, quad);
    EXPECT_TRUE(Near(Pixel(1, 1), 0x80008000)) << std::hex << Pixel(1, 1); // 0xFF00FF00 times half grey
}

TEST_F(DeviceGlTest, MipChainsAverageTheImageForSmallDraws)
{
    auto texture = device->NewTexture(4, 4, 3, Format::BGRA8, false);
    uint32_t texels[16];
    for (int i = 0; i < 16; ++i)
        texels[i] = (i % 4) < 2 ? 0xFFFF0000 : 0xFF0000FF;
    ASSERT_TRUE(device->Upload(*texture, 0, {0, 0, 4, 4}, texels, 16));
    device->BuildMipChain(*texture);
    device->Bind(0, texture.get());
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 1, 1, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(0, 0), 0xFF800080, 4));
}

TEST_F(DeviceGlTest, ResetNeedsEveryRenderTargetAndWindowSurfaceGone)
{
    device->SetBlend(true);
    device->InjectLoss(Health::Lost);
    EXPECT_EQ(device->Check(), Health::Lost);
    EXPECT_FALSE(device->Present(*surface));
    device->InjectLoss(Health::NeedsReset);
    EXPECT_EQ(device->Check(), Health::NeedsReset);
    EXPECT_EQ(device->Reset(), ResetResult::InvalidCall); // the window surface still exists

    auto target = device->NewTexture(4, 4, 1, Format::BGRA8, true);
    auto plain = SolidTexture(0xFFFFFFFF);
    surface.reset();
    EXPECT_EQ(device->Reset(), ResetResult::InvalidCall);
    target.reset();
    EXPECT_EQ(device->Reset(), ResetResult::Ok); // plain textures survive
    EXPECT_EQ(device->Check(), Health::Ok);
    EXPECT_EQ(device->Target(), nullptr);
    EXPECT_EQ(device->GetTransform(Slot::Projection), Identity());

    // Defaults after a reset: no blending, so a translucent colour is written as it is.
    surface = device->NewWindowSurface(host, Side, Side, true);
    device->SetTarget(surface.get());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
    device->Clear(0xFF000000);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 1, 0x40FFFFFF));
    EXPECT_EQ(Pixel(0, 0), 0x40FFFFFFu);
    EXPECT_TRUE(device->Present(*surface));
    EXPECT_EQ(host.frames.size(), 1u);
}

TEST_F(DeviceGlTest, AResetCanReportTheDeviceLostAgain)
{
    surface.reset();
    device->InjectLoss(Health::NeedsReset, true);
    EXPECT_EQ(device->Reset(), ResetResult::Lost);
    EXPECT_EQ(device->Check(), Health::Lost);
    device->InjectLoss(Health::NeedsReset);
    EXPECT_EQ(device->Reset(), ResetResult::Ok);
}

TEST_F(DeviceGlTest, OnlyOneDeviceIsOpenAtATime)
{
    std::string error;
    EXPECT_FALSE(driver->CreateDevice(nullptr, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DeviceGlTest, TheNextDeviceStartsFromTheDefaultsWhateverTheLastOneLeft)
{
    // Devices one after another may share the process's context: nothing of the first one's
    // state, targets or textures reaches the second.
    auto texture = SolidTexture(0x80FF0000);
    auto target = device->NewTexture(4, 4, 1, Format::BGRA8, true);
    device->SetTarget(device->TextureSurface(*target));
    device->SetViewport({1, 1, 2, 2});
    device->SetBlend(true);
    device->SetBlendFactors(Factor::One, Factor::One);
    device->Bind(0, texture.get());
    device->Bind(1, texture.get());
    device->SetCombine(Combine::Silhouette);
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 1, 1, 0xFFFFFFFF));
    surface.reset();
    device.reset(); // the texture and the target outlive it

    std::string error;
    device = driver->CreateDevice(nullptr, error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->Target(), nullptr);
    EXPECT_EQ(device->GetTransform(Slot::World), Identity());
    surface = device->NewWindowSurface(host, Side, Side, true);
    device->SetTarget(surface.get());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
    device->Clear(0xFF000000);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, 0x40FFFFFF));    // no blending
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(2, 0, 4, 2, 0x8000FF00)); // stage 0 white
    std::vector<uint32_t> p = device->Read(*surface);
    EXPECT_EQ(p[0], 0x40FFFFFFu);
    EXPECT_EQ(p[3], 0x8000FF00u);
    EXPECT_EQ(p[size_t(5 * Side + 5)], 0xFF000000u);
    target.reset();
    texture.reset();
}

TEST_F(DeviceGlTest, ObjectsMayOutliveTheDevice)
{
    auto texture = SolidTexture(0xFFFFFFFF);
    auto target = device->NewTexture(4, 4, 1, Format::BGRA8, true);
    device->Bind(0, texture.get());
    surface.reset();
    device.reset();
    target.reset();
    texture.reset();
    std::string error;
    EXPECT_TRUE(driver->CreateDevice(nullptr, error)) << error;
}

// A scene of every kind of draw, overlapping and translucent: fans, strips and line strips in
// each layout, rotated so that edges fall between pixel centres, with state changes between
// some of them.
void DrawMixedScene(Device& device, Texture& a, Texture& b)
{
    device.SetBlend(true);
    device.SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha);
    for (int i = 0; i < 40; ++i) {
        const float angle = float(i) * 0.37f, cx = float(i % 8) * 2.0f + 1.3f, cy = float(i / 8) * 3.0f + 1.7f;
        const float c = std::cos(angle) * 2.3f, s = std::sin(angle) * 2.3f;
        const uint32_t colour = 0x80000000u | (uint32_t(i) * 40503u & 0xFFFFFFu);
        const uint32_t other = 0xC0000000u | (uint32_t(i) * 9973u & 0xFFFFFFu);
        switch (i / 8) { // runs of eight of a kind
        case 0: {
            const std::array<ColourVertex, 5> fan = {{{cx, cy, 0, other},
                                                     {cx - c, cy - s, 0, colour},
                                                     {cx + s, cy - c, 0, colour},
                                                     {cx + c, cy + s, 0, other},
                                                     {cx - s, cy + c, 0, colour}}};
            device.Draw(Topology::TriangleFan, Layout::Colour, fan.data(), 5);
            break;
        }
        case 1: {
            const std::array<ColourVertex, 6> strip = {{{cx - c, cy - s, 0, colour},
                                                       {cx + s, cy - c, 0, other},
                                                       {cx - s, cy + c, 0, colour},
                                                       {cx + c, cy + s, 0, other},
                                                       {cx + 0.5f, cy + 3.1f, 0, colour},
                                                       {cx + 2.9f, cy + 2.2f, 0, other}}};
            device.Draw(Topology::TriangleStrip, Layout::Colour, strip.data(), 6);
            break;
        }
        case 2: {
            device.Bind(0, i % 4 < 2 ? &a : &b);
            const std::array<TexturedVertex, 4> quad = {{{cx - c, cy - s, 0, colour, 0, 0},
                                                        {cx + s, cy - c, 0, other, 1, 0},
                                                        {cx + c, cy + s, 0, colour, 1, 1},
                                                        {cx - s, cy + c, 0, other, 0, 1}}};
            device.Draw(Topology::TriangleFan, Layout::Textured, quad.data(), 4);
            break;
        }
        case 3: {
            const std::array<ColourVertex, 4> line = {{{cx - c, cy - s, 0, colour},
                                                      {cx + s, cy - c, 0, other},
                                                      {cx + c, cy + s, 0, colour},
                                                      {cx - c, cy - s, 0, other}}};
            device.Draw(Topology::LineStrip, Layout::Colour, line.data(), 4);
            break;
        }
        default: {
            device.Bind(0, &a);
            device.Bind(1, &b);
            device.SetCombine(Combine::TwoTextures);
            const std::array<TwoTextureVertex, 4> quad = {{{cx - c, cy - s, 0, colour, 0, 0, 1, 1},
                                                          {cx + s, cy - c, 0, other, 1, 0, 0, 1},
                                                          {cx + c, cy + s, 0, colour, 1, 1, 0, 0},
                                                          {cx - s, cy + c, 0, other, 0, 1, 1, 0}}};
            device.Draw(Topology::TriangleFan, Layout::TwoTextures, quad.data(), 4);
            device.Bind(1, nullptr);
            device.SetCombine(Combine::Modulate);
            device.SetBlendFactors(i % 4 < 2 ? Factor::One : Factor::SrcAlpha, Factor::InvSrcAlpha);
        }
        }
    }
}

TEST_F(DeviceGlTest, GatheredDrawsRasteriseExactlyAsDrawsMadeOneByOne)
{
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    auto a = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    auto b = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    const uint32_t texelsA[4] = {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xFFFFFFFF};
    const uint32_t texelsB[4] = {0x80808080, 0xFF102030, 0xC0FFFF00, 0x20FF00FF};
    ASSERT_TRUE(device->Upload(*a, 0, {0, 0, 2, 2}, texelsA, 8));
    ASSERT_TRUE(device->Upload(*b, 0, {0, 0, 2, 2}, texelsB, 8));

    int calls[2] = {};
    std::vector<uint32_t> frames[2];
    for (int gather = 0; gather < 2; ++gather) {
        gathering->SetBatching(gather == 1);
        device->Clear(0xFF203040);
        const int before = device->DrawCalls();
        DrawMixedScene(*device, *a, *b);
        calls[gather] = device->DrawCalls() - before;
        frames[gather] = device->Read(*surface);
    }
    EXPECT_EQ(calls[0], 40);
    EXPECT_EQ(calls[1], 1 + 4 + 1 + 5); // colour triangles, texture runs, lines, runs of blend factors
    EXPECT_NE(frames[1], std::vector<uint32_t>(Side * Side, 0xFF203040u)); // something was drawn
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(DeviceGlTest, AffineAndScaleMoveMatricesPlaceVerticesExactlyAsTheGeneralFormDoes)
{
    // Matrices whose last column is 0 0 0 1 take a shorter form of the vertex shader, and those
    // that besides only scale and move a shorter one still. Their twin here has 0.5 in that
    // column's z row: every vertex lies at z = 0, so it places them at w = 1 too, through the
    // general form. Both draw the mixed scene, alone, in batches of draws each under a turned
    // world of its own and in batches of draws each under a moved one, and must agree to the bit.
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    WarmTexturedLooks();
    auto a = SolidTexture(0xC0FF8040);
    auto b = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    const uint32_t texels[4] = {0x80808080, 0xFF102030, 0xC0FFFF00, 0x20FF00FF};
    ASSERT_TRUE(device->Upload(*b, 0, {0, 0, 2, 2}, texels, 8));
    const auto turned = [](float angle, float scale, float dx, float dy) {
        Mat4 m = Identity();
        m.m[0][0] = m.m[1][1] = std::cos(angle) * scale;
        m.m[0][1] = std::sin(angle) * scale;
        m.m[1][0] = -m.m[0][1];
        m.m[3][0] = dx;
        m.m[3][1] = dy;
        return m;
    };
    const struct {
        const char* name;
        Mat4 view;
    } cases[] = {
        {"identity", Identity()},
        {"moved by a third of a pixel", turned(0, 1, 0.33f, -0.71f)},
        {"turned and scaled", turned(0.61f, 0.83f, 3.1f, 1.37f)},
        {"mirrored", [] { Mat4 m = Identity(); m.m[0][0] = -1; m.m[3][0] = float(Side); return m; }()},
        // Scales whose products with the coordinates are rounded, unlike those by a power of two.
        {"scaled by odd factors and moved",
         [] {
             Mat4 m = Identity();
             m.m[0][0] = 0.7371f;
             m.m[1][1] = -1.1893f;
             m.m[2][2] = 0.3f;
             m.m[3][0] = 0.37f;
             m.m[3][1] = 14.79f;
             return m;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> frames[2];
        for (int general = 0; general < 2; ++general) {
            Mat4 projection = PixelProjection(Side, Side);
            if (general)
                projection.m[2][3] = 0.5f;
            device->SetTransform(Slot::Projection, projection);
            device->SetTransform(Slot::View, c.view);
            device->Clear(0xFF203040);
            gathering->SetBatching(false);
            DrawMixedScene(*device, *a, *b);
            gathering->SetBatching(true);
            device->Bind(0, b.get());
            for (int i = 0; i < 24; ++i) {
                device->SetTransform(Slot::World, turned(float(i) * 0.29f, 1, float(i % 6) * 2.7f, float(i / 6) * 3.9f));
                Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(-1.2f, -0.7f, 1.9f, 1.3f, 0xA0FFFFFF));
            }
            device->Flush();
            for (int i = 0; i < 12; ++i) {
                device->SetTransform(Slot::World, turned(0, 1, float(i % 4) * 3.3f + 0.21f, float(i / 4) * 4.7f - 0.4f));
                Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0.3f, 0.1f, 2.45f, 3.7f, 0x90FFFFFF));
            }
            device->SetTransform(Slot::World, Identity());
            frames[general] = device->Read(*surface);
        }
        EXPECT_NE(frames[0], std::vector<uint32_t>(Side * Side, 0xFF203040u)); // something was drawn
        EXPECT_EQ(frames[0], frames[1]);
    }
    device->SetTransform(Slot::View, Identity());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
}

TEST_F(DeviceGlTest, AProgramMadeForTheProjectionPlacesVerticesExactlyAsTheGeneralOne)
{
    // Warming makes programs with the values of the matrix and viewport set then written in. A
    // viewport of odd size, so that neither its pixel nor the projection's scales are powers of two,
    // and thousands of small quads at random fractions of a pixel: a vertex placed a bit apart would
    // cover other pixels or blend other colours somewhere. The frame drawn before warming, by the
    // program that reads them as uniforms, and the one after must agree to the bit, and the second
    // must be drawn by another program.
    constexpr int Width = 997, Height = 613;
    auto target = device->NewTexture(Width, Height, 1, Format::BGRA8, true);
    ASSERT_TRUE(target);
    Surface* image = device->TextureSurface(*target);
    device->SetTarget(image);
    auto b = device->NewTexture(2, 2, 1, Format::BGRA8, false);
    const uint32_t texels[4] = {0x80808080, 0xFF102030, 0xC0FFFF00, 0x20FF00FF};
    ASSERT_TRUE(device->Upload(*b, 0, {0, 0, 2, 2}, texels, 8));
    const auto drawScene = [&] {
        device->Clear(0xFF203040);
        device->SetBlend(true);
        device->SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha);
        device->Bind(0, b.get());
        uint32_t seed = 7;
        const auto next = [&seed](float range) {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24) * range;
        };
        for (int i = 0; i < 4000; ++i) {
            const float x = next(float(Width)) - 4, y = next(float(Height)) - 4;
            Draw(Topology::TriangleFan, Layout::Textured,
                 TexturedQuad(x, y, x + 0.7f + next(8), y + 0.7f + next(8), 0x80000000u | uint32_t(next(16777216.0f))));
        }
        device->Flush();
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return std::pair{device->Read(*image), program};
    };
    const struct {
        const char* name;
        Mat4 view;
    } cases[] = {
        {"the projection alone", Identity()},
        {"moved by a third of a pixel", [] { Mat4 m = Identity(); m.m[3][0] = 0.33f; m.m[3][1] = -0.71f; return m; }()},
        {"scaled by odd factors and moved",
         [] {
             Mat4 m = Identity();
             m.m[0][0] = 0.7371f;
             m.m[1][1] = 1.1893f;
             m.m[2][2] = 0.3f;
             m.m[3][0] = 0.37f;
             m.m[3][1] = -14.79f;
             return m;
         }()},
    };
    device->SetTransform(Slot::Projection, PixelProjection(Width, Height));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTransform(Slot::View, c.view);
        const auto [general, generalProgram] = drawScene();
        WarmTexturedLooks();
        const auto [made, madeProgram] = drawScene();
        EXPECT_NE(madeProgram, generalProgram);
        EXPECT_LT(std::count(general.begin(), general.end(), 0xFF203040u), Width * Height * 9 / 10); // drawn
        ASSERT_EQ(made.size(), general.size());
        size_t differing = 0;
        for (size_t i = 0; i < made.size(); ++i)
            differing += made[i] != general[i];
        EXPECT_EQ(differing, 0u) << "pixels drawn otherwise";
    }
    device->SetTransform(Slot::View, Identity());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
    device->SetTarget(surface.get());
}

// Whether the centre of each pixel lies inside the convex quad of window corners: the pixels a
// draw of it covers. No centre may lie near its outline, where rounding would decide.
std::vector<bool> CoveredPixels(const std::array<std::array<float, 2>, 4>& corners)
{
    float area = 0;
    for (size_t i = 0; i < 4; ++i)
        area += corners[i][0] * corners[(i + 1) % 4][1] - corners[(i + 1) % 4][0] * corners[i][1];
    std::vector<bool> covered(Side * Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            // The distance inwards from the nearest edge's line: negative outside.
            float inwards = INFINITY;
            for (size_t i = 0; i < 4; ++i) {
                const auto& a = corners[i];
                const auto& b = corners[(i + 1) % 4];
                const float ex = b[0] - a[0], ey = b[1] - a[1];
                const float side = (ex * (float(y) + 0.5f - a[1]) - ey * (float(x) + 0.5f - a[0])) / std::hypot(ex, ey);
                inwards = std::min(inwards, area > 0 ? side : -side);
            }
            EXPECT_GT(std::fabs(inwards), 0.02f) << "the outline passes by the centre of pixel " << x << "," << y;
            covered[size_t(y * Side + x)] = inwards > 0;
        }
    return covered;
}

TEST_F(DeviceGlTest, EveryEntryOfTheMatrixPlacesVerticesWhicheverFormTheDrawTakes)
{
    // Matrices with a single entry that mixes coordinates (or makes w), each of which a form of the
    // vertex shader for fewer entries would leave out. A quad is drawn under each, alone and in a
    // batch after an upright quad, and covers the pixels its corners placed on the processor give;
    // a quad whose depth the matrix takes out of 0..1 is clipped away. Every form is made first.
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    WarmTexturedLooks();
    auto white = SolidTexture(0xFFFFFFFF);
    device->Bind(0, white.get());
    const auto with = [](std::initializer_list<std::tuple<int, int, float>> entries) {
        Mat4 m = Identity();
        for (auto [row, column, value] : entries)
            m.m[row][column] = value;
        return m;
    };
    const struct {
        const char* name;
        Mat4 world;
        float z;
        bool clipped;
    } cases[] = {
        {"scaled and moved (no mixing)", with({{0, 0, 1.5f}, {1, 1, 0.75f}, {3, 0, 0.4f}, {3, 1, 5.1f}}), 0, false},
        {"turned a quarter", with({{0, 0, 0}, {0, 1, 1}, {1, 0, -1}, {1, 1, 0}, {3, 0, 8.3f}, {3, 1, 2.3f}}), 0, false},
        {"x from y", with({{1, 0, 0.5f}}), 0, false},
        {"y from x", with({{0, 1, 0.5f}}), 0, false},
        {"x from z", with({{2, 0, 6}}), 0.5f, false},
        {"y from z", with({{2, 1, 6}}), 0.5f, false},
        {"z from x", with({{0, 2, 10}}), 0, true},
        {"z from y", with({{1, 2, 10}}), 0, true},
        {"w from x", with({{0, 3, 0.05f}}), 0, false},
    };
    const Mat4 projection = PixelProjection(Side, Side);
    const float x0 = 1.3f, y0 = 1.2f, x1 = 4.4f, y1 = 3.7f; // the quad before its world
    const uint32_t colour = 0xFF00FF00, upright = 0xFFFF0000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The corners in window units, as the device's conventions place them.
        const Mat4 wvp = Multiply(c.world, projection);
        std::array<std::array<float, 2>, 4> corners{};
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            float p[4];
            for (int j = 0; j < 4; ++j)
                p[j] = xs[i] * wvp.m[0][j] + ys[i] * wvp.m[1][j] + c.z * wvp.m[2][j] + wvp.m[3][j];
            corners[size_t(i)] = {(p[0] / p[3] + 1) * Side / 2 + 0.5f, (1 - p[1] / p[3]) * Side / 2 + 0.5f};
            ASSERT_EQ(c.clipped, p[2] / p[3] < 0 || p[2] / p[3] > 1) << "corner " << i;
        }
        const std::vector<bool> covered = CoveredPixels(corners);
        auto quad = TexturedQuad(x0, y0, x1, y1, colour);
        for (TexturedVertex& v : quad)
            v.z = c.z;
        std::vector<uint32_t> expected(Side * Side, 0xFF000000u);
        expected[size_t(15 * Side + 15)] = upright;
        int lit = 0;
        for (size_t i = 0; i < expected.size() && !c.clipped; ++i)
            if (covered[i]) {
                expected[i] = colour;
                ++lit;
            }
        EXPECT_TRUE(c.clipped || lit >= 6) << "the case shows too little of the quad";
        for (int batched = 0; batched < 2; ++batched) {
            SCOPED_TRACE(batched ? "in a batch" : "alone");
            gathering->SetBatching(batched == 1);
            device->Clear(0xFF000000);
            device->SetTransform(Slot::World, Identity());
            Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(15, 15, 16, 16, upright));
            device->SetTransform(Slot::World, c.world);
            Draw(Topology::TriangleFan, Layout::Textured, quad);
            device->SetTransform(Slot::World, Identity());
            const std::vector<uint32_t> drawn = device->Read(*surface);
            for (size_t i = 0; i < drawn.size(); ++i)
                EXPECT_EQ(drawn[i], expected[i]) << std::hex << "pixel " << std::dec << i % Side << "," << i / Side;
        }
    }
    gathering->SetBatching(true);
    device->Bind(0, nullptr);
}

TEST_F(DeviceGlTest, TrianglesOfEveryTopologyGatheredAsQuadsDrawAsDrawnOneByOne)
{
    // Thousands of draws a frame of each topology that becomes quads, in runs of textures and
    // blend factors, over frames enough for the vertex buffer to come round and for batches to
    // outgrow the quads' first indices; quads asked for as quads also go as they are.
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    auto a = SolidTexture(0x80FF8000);
    auto b = SolidTexture(0xC00080FF);
    const auto frame = [&] {
        device->Clear(0xFF000000);
        device->SetBlend(true);
        for (int i = 0; i < 6000; ++i) {
            const float x = float(i * 7 % Side) - 1.5f, y = float(i * 3 / Side % Side) - 0.5f;
            const uint32_t colour = 0x20000000u | (uint32_t(i) * 2654435761u >> 8);
            device->Bind(0, i / 1500 % 2 ? b.get() : a.get());
            device->SetBlendFactors(i / 2500 % 2 ? Factor::One : Factor::SrcAlpha, Factor::InvSrcAlpha);
            const std::array<TexturedVertex, 8> v = {{{x, y, 0, colour, 0, 0},
                                                     {x + 2.5f, y + 0.2f, 0, colour, 1, 0},
                                                     {x + 3.1f, y + 2.7f, 0, ~colour | 0xFF000000u, 1, 1},
                                                     {x + 0.4f, y + 3.3f, 0, colour, 0, 1},
                                                     {x - 1.2f, y + 2.1f, 0, colour, 0.5f, 0.5f},
                                                     {x - 0.7f, y + 0.6f, 0, ~colour, 0.2f, 0.9f},
                                                     {x + 1.1f, y - 0.9f, 0, colour, 0.7f, 0.1f},
                                                     {x + 4.2f, y - 0.3f, 0, colour, 0.3f, 0.3f}}};
            switch (i % 7) {
            case 0: device->Draw(Topology::TriangleFan, Layout::Textured, v.data(), 3); break;
            case 1: device->Draw(Topology::TriangleFan, Layout::Textured, v.data(), 7); break;
            case 2: device->Draw(Topology::TriangleFan, Layout::Textured, v.data(), 8); break;
            case 3: device->Draw(Topology::TriangleStrip, Layout::Textured, v.data(), 5); break;
            case 4: device->Draw(Topology::TriangleList, Layout::Textured, v.data(), 6); break;
            case 5: device->Draw(Topology::QuadList, Layout::Textured, v.data(), 8); break;
            default: device->DrawTexturedQuad(v.data() + 2);
            }
        }
        return device->Read(*surface);
    };
    gathering->SetBatching(false);
    const std::vector<uint32_t> expected = frame();
    // Drawn on their own, the quads asked for are the fans of their four vertices.
    const std::array<TexturedVertex, 8> quadsAsFans = {{{1, 1, 0, 0xFFFF0000u, 0, 0},  {9, 2, 0, 0x80FF00FFu, 1, 0},
                                                       {8, 9, 0, 0xFF00FF00u, 1, 1},   {2, 7, 0, 0xC00000FFu, 0, 1},
                                                       {6, 6, 0, 0x80FFFFFFu, 0, 0},   {15, 5, 0, 0xFF0000FFu, 1, 0},
                                                       {14, 15, 0, 0x40FF0000u, 1, 1}, {5, 14, 0, 0xFF00FFFFu, 0, 1}}};
    device->Clear(0xFF000000);
    device->Bind(0, a.get());
    device->Draw(Topology::QuadList, Layout::Textured, quadsAsFans.data(), 8);
    const std::vector<uint32_t> quads = device->Read(*surface);
    device->Clear(0xFF000000);
    device->Draw(Topology::TriangleFan, Layout::Textured, quadsAsFans.data(), 4);
    device->Draw(Topology::TriangleFan, Layout::Textured, quadsAsFans.data() + 4, 4);
    EXPECT_EQ(quads, device->Read(*surface));
    EXPECT_NE(quads, std::vector<uint32_t>(Side * Side, 0xFF000000u));

    gathering->SetBatching(true);
    EXPECT_NE(expected, std::vector<uint32_t>(Side * Side, 0xFF000000u));
    for (int i = 0; i < 8; ++i) {
        const int before = device->DrawCalls();
        EXPECT_EQ(frame(), expected) << "frame " << i;
        EXPECT_EQ(device->DrawCalls() - before, 6) << "frame " << i; // runs of one texture and one pair of factors
    }
}

// Quads and lines, each under transforms of its own: rotated, scaled and moved worlds at
// arbitrary offsets, some under another view and projection (a perspective camera among them) or a
// world that changes w, with textures and blend factors changing in runs.
int DrawUnderManyTransforms(Device& device, Texture& a, Texture& b, int side)
{
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    const Mat4 flat = OrthoOffCenterRH(0.37f, float(side) + 0.37f, float(side) + 0.81f, 0.81f, -1, 1);
    Mat4 camera = LookAtRH({float(side) / 2, float(side) / 2, 40}, {float(side) / 2 + 1.3f, float(side) / 2, 0}, {0, -1, 0});
    const Mat4 perspective = PerspectiveOffCenterRH(-0.6f, 0.6f, -0.6f, 0.6f, 1, 100);
    device.SetBlend(true);
    int settings = 0; // runs of the same texture and blend factors: what still splits batches
    for (int i = 0; i < 300; ++i) {
        if (i % 60 == 0) {
            device.Bind(0, i % 120 == 0 ? &a : &b);
            device.SetBlendFactors(Factor::SrcAlpha, i % 120 == 0 ? Factor::InvSrcAlpha : Factor::One);
            ++settings;
        }
        const float angle = next() * 6.3f, scale = 0.4f + next() * 3.0f;
        Mat4 world = Identity();
        world.m[0][0] = std::cos(angle) * scale;
        world.m[0][1] = std::sin(angle) * scale;
        world.m[1][0] = -std::sin(angle) * scale;
        world.m[1][1] = std::cos(angle) * scale;
        world.m[3][0] = next() * float(side);
        world.m[3][1] = next() * float(side);
        if (i % 7 == 3) // axis-aligned, at whole coordinates, as tiles are
            world = Multiply(Identity(), Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                               {std::floor(world.m[3][0]), std::floor(world.m[3][1]), 0, 1}}});
        if (i % 11 == 5)
            world.m[0][3] = 0.002f; // w changes across the quad
        device.SetTransform(Slot::World, world);
        const bool inPerspective = i % 13 == 6;
        device.SetTransform(Slot::View, inPerspective ? camera : Identity());
        device.SetTransform(Slot::Projection, inPerspective ? perspective : flat);
        const uint32_t colour = 0xA0000000u | (uint32_t(i) * 2654435761u >> 8);
        if (i % 60 >= 45) { // each run ends with lines
            const std::array<ColourVertex, 4> line = {{{0, 0, 0, colour}, {5.3f, 0.7f, 0, colour},
                                                      {4.1f, 6.2f, 0, colour}, {0, 0, 0, colour}}};
            device.Draw(Topology::LineStrip, Layout::Colour, line.data(), 4);
        } else {
            const auto quad = TexturedQuad(0, 0, 6.3f, 4.7f, colour | 0x00404040u);
            device.Draw(Topology::TriangleFan, Layout::Textured, quad.data(), 4);
        }
    }
    return settings;
}

TEST_F(DeviceGlTest, DrawsUnderDifferentTransformsShareADrawCallAndRasteriseAsDrawnOneByOne)
{
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    constexpr int Large = 96;
    FrameHost largeHost;
    auto target = device->NewWindowSurface(largeHost, Large, Large, true);
    ASSERT_TRUE(target);
    auto a = device->NewTexture(4, 4, 1, Format::BGRA8, false);
    auto b = device->NewTexture(4, 4, 1, Format::BGRA8, false);
    uint32_t texels[16];
    for (int i = 0; i < 16; ++i)
        texels[i] = 0xFF000000u | (uint32_t(i) * 2246822519u >> 8);
    ASSERT_TRUE(device->Upload(*a, 0, {0, 0, 4, 4}, texels, 16));
    std::reverse(std::begin(texels), std::end(texels));
    ASSERT_TRUE(device->Upload(*b, 0, {0, 0, 4, 4}, texels, 16));

    int calls[2] = {}, settings = 0;
    std::vector<uint32_t> frames[2];
    for (int gather = 0; gather < 2; ++gather) {
        gathering->SetBatching(gather == 1);
        device->SetTarget(target.get());
        device->Clear(0xFF102030);
        const int before = device->DrawCalls();
        settings = DrawUnderManyTransforms(*device, *a, *b, Large);
        calls[gather] = device->DrawCalls() - before;
        frames[gather] = device->Read(*target);
    }
    EXPECT_EQ(calls[0], 300);
    // Only the texture and blend factors split the draws, and lines from triangles.
    EXPECT_EQ(settings, 5);
    EXPECT_EQ(calls[1], 2 * settings);
    const int drawn = int(std::count_if(frames[1].begin(), frames[1].end(), [](uint32_t p) { return p != 0xFF102030u; }));
    EXPECT_GT(drawn, Large * Large / 2);
    EXPECT_EQ(frames[0], frames[1]);
    device->SetTarget(surface.get());
}

TEST_F(DeviceGlTest, FramesOfLargeBatchesDrawAlikeAllRoundTheVertexRing)
{
    // Frames of a few megabytes of vertices each: batches near the largest, small ones and a placed
    // one, over more frames than the device's vertex buffer holds, so that it starts afresh
    // between batches. The largest batch's quads are written in place where the device gives room,
    // as sprites are; in the first frame that batch outgrows the small buffer the device starts
    // with and moves, while it is written, into grown ones. Every frame is the one drawn without
    // gathering.
    auto* gathering = dynamic_cast<BatchingDevice*>(device.get());
    ASSERT_TRUE(gathering);
    auto a = SolidTexture(0x80FF8000);
    auto b = SolidTexture(0xC00080FF);
    const auto frame = [&] {
        device->Clear(0xFF000000);
        device->SetBlend(true);
        device->SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha);
        const int quads[] = {int(BatchingDevice::MaxBatchBytes / (4 * sizeof(TexturedVertex))) - 1, 300, 5};
        for (int run = 0; run < 3; ++run) {
            device->Bind(0, run == 1 ? b.get() : a.get());
            for (int i = 0; i < quads[run]; ++i) {
                const float x = float(i % Side), y = float(i / Side % Side);
                const uint32_t colour = 0x10000000u | (uint32_t(i) * 2654435761u >> 8);
                if (run == 2) { // each under a world of its own
                    Mat4 world = Identity();
                    world.m[3][0] = x;
                    device->SetTransform(Slot::World, world);
                }
                const std::array<TexturedVertex, 4> quad = TexturedQuad(x, y, x + 3, y + 2, colour);
                TexturedVertex* room = run == 0 ? device->TexturedQuadRoom() : nullptr;
                if (room)
                    std::copy(quad.begin(), quad.end(), room);
                else
                    Draw(Topology::TriangleFan, Layout::Textured, quad);
            }
            device->SetTransform(Slot::World, Identity());
        }
        return device->Read(*surface);
    };
    gathering->SetBatching(false);
    const std::vector<uint32_t> expected = frame();
    gathering->SetBatching(true);
    EXPECT_NE(expected, std::vector<uint32_t>(Side * Side, 0xFF000000u));
    for (int i = 0; i < 6; ++i) {
        const int before = device->DrawCalls();
        EXPECT_EQ(frame(), expected) << "frame " << i;
        EXPECT_EQ(device->DrawCalls() - before, 3);
    }
    // The vertex buffer starts at a fraction of the ring; frames this large have grown it whole.
    GLint64 ringBytes = 0;
    glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &ringBytes);
    EXPECT_EQ(ringBytes, GLint64(4 * BatchingDevice::MaxBatchBytes));
}

// A draw of more vertices than the device's vertex ring holds draws the same primitives as when
// they are drawn one by one, in every topology, wherever it is cut: near every place where a part
// of the largest batch can end, and at the draw's two ends, each primitive covers pixels of its
// own; every other primitive has no area. A strip's triangles across a cut need the two vertices
// before it, a line strip's segment the one before, and a fan's triangles the draw's first vertex.
TEST_F(DeviceGlTest, ADrawLargerThanTheVertexRingIsDrawnWhole)
{
    constexpr int Count = 1114116; // a little over 17 MiB, whole lines, triangles and quads
    static_assert(Count * sizeof(ColourVertex) > 17u << 20 && Count % 12 == 0);
    // Parts hold at most a batch's vertices; a part starts up to a few vertices before the one
    // before it ended, so the k-th cut lies within a few times k vertices of the k-th multiple.
    constexpr int BatchVertices = int(BatchingDevice::MaxBatchBytes / sizeof(ColourVertex));
    constexpr int Reach = 16;
    static_assert(Count / BatchVertices * 3 < Reach);
    const auto nearACut = [](int v) {
        const int past = v % BatchVertices;
        return v < Reach || v >= Count - Reach || (v > Reach && (past < Reach || past >= BatchVertices - Reach));
    };
    constexpr int Width = 256, Height = 8;
    FrameHost wideHost;
    auto target = device->NewWindowSurface(wideHost, Width, Height, true);
    ASSERT_TRUE(target);
    device->SetTarget(target.get());
    device->SetTransform(Slot::Projection, PixelProjection(Width, Height));

    const auto at = [](float x, float y) { return ColourVertex{x, y, 0, 0xFFFFFFFFu}; };
    const ColourVertex away = at(-8, -8);
    // The vertices of primitive p of the topology, in the topology's order.
    const auto primitive = [](Topology topology, const ColourVertex* v, int p) -> std::vector<ColourVertex> {
        switch (topology) {
        case Topology::TriangleFan: return {v[0], v[p + 1], v[p + 2]};
        case Topology::TriangleStrip: return {v[p], v[p + 1], v[p + 2]};
        case Topology::LineStrip: return {v[p], v[p + 1]};
        case Topology::TriangleList: return {v[3 * p], v[3 * p + 1], v[3 * p + 2]};
        case Topology::LineList: return {v[2 * p], v[2 * p + 1]};
        case Topology::QuadList: return {v[4 * p], v[4 * p + 1], v[4 * p + 2], v[4 * p + 3]};
        }
        return {};
    };
    const auto primitives = [](Topology topology) {
        switch (topology) {
        case Topology::TriangleFan:
        case Topology::TriangleStrip: return Count - 2;
        case Topology::LineStrip: return Count - 1;
        case Topology::TriangleList: return Count / 3;
        case Topology::LineList: return Count / 2;
        case Topology::QuadList: return Count / 4;
        }
        return 0;
    };
    const auto hasArea = [](const std::vector<ColourVertex>& q) {
        const auto cross = [](const ColourVertex& a, const ColourVertex& b, const ColourVertex& c) {
            return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        };
        if (q.size() == 2)
            return q[0].x != q[1].x || q[0].y != q[1].y;
        return cross(q[0], q[1], q[2]) != 0 || (q.size() == 4 && cross(q[0], q[2], q[3]) != 0);
    };

    std::vector<ColourVertex> vertices(Count);
    for (Topology topology : {Topology::TriangleFan, Topology::TriangleStrip, Topology::LineStrip,
                              Topology::TriangleList, Topology::LineList, Topology::QuadList}) {
        SCOPED_TRACE(int(topology));
        // The vertices near the cuts step along one row; every other one stays where the last one
        // was (a list's primitive goes away whole), so it spans nothing with its neighbours.
        int step = -1;
        switch (topology) {
        case Topology::TriangleStrip: // columns of two triangles, 2 by 4 pixels
            for (int v = 0; v < Count; ++v) {
                step += nearACut(v);
                vertices[size_t(v)] = at(float(step & ~1) + 0.25f, step & 1 ? 4.25f : 0.25f);
            }
            break;
        case Topology::TriangleFan: // slivers a pixel wide from a first vertex far above
            vertices[0] = at(Width / 2, -1e4f);
            for (int v = 1; v < Count; ++v) {
                step += nearACut(v);
                vertices[size_t(v)] = at(float(step) + 0.25f, 4.25f);
            }
            break;
        case Topology::LineStrip: // segments a pixel long
            for (int v = 0; v < Count; ++v) {
                step += nearACut(v);
                vertices[size_t(v)] = at(float(step) + 0.25f, 0.4f);
            }
            break;
        default: { // a triangle, line or square two pixels apart
            const int corners = int(primitive(topology, vertices.data(), 0).size());
            const float x[] = {0.25f, 1.75f, 1.75f, 0.25f}, y[] = {0.25f, 0.25f, 1.75f, 1.75f};
            const float lineY[] = {0.4f, 0.4f};
            const float* ys = topology == Topology::LineList ? lineY : y;
            for (int p = 0; p < Count / corners; ++p) {
                bool near = false;
                for (int i = 0; i < corners; ++i)
                    near |= nearACut(p * corners + i);
                step += near;
                for (int i = 0; i < corners; ++i) {
                    const int corner = topology == Topology::TriangleList && i == 2 ? 3 : i;
                    vertices[size_t(p * corners + i)] = near ? at(float(2 * step) + x[corner], ys[corner]) : away;
                }
            }
        }
        }

        device->Clear(0xFF000000);
        device->Draw(topology, Layout::Colour, vertices.data(), Count);
        const std::vector<uint32_t> drawn = device->Read(*target);

        // The same primitives, each drawn by itself.
        device->Clear(0xFF000000);
        int shown = 0;
        for (int p = 0; p < primitives(topology); ++p) {
            const std::vector<ColourVertex> one = primitive(topology, vertices.data(), p);
            if (hasArea(one)) {
                device->Draw(topology, Layout::Colour, one.data(), int(one.size()));
                ++shown;
            }
        }
        const std::vector<uint32_t> expected = device->Read(*target);
        const bool list = topology == Topology::TriangleList || topology == Topology::LineList ||
                          topology == Topology::QuadList;
        ASSERT_LE(list ? 2 * step + 2 : step + 2, Width);
        EXPECT_GE(std::count(expected.begin(), expected.end(), 0xFFFFFFFFu), shown);
        int differing = 0, first = -1;
        for (size_t i = 0; i < expected.size(); ++i)
            if (drawn[i] != expected[i]) {
                first = first < 0 ? int(i) : first;
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "of " << shown << " primitives; the first at " << first % Width << ","
                                << first / Width;
    }
    device->SetTarget(surface.get());
}

// Placed batches read their matrices where they were written for them, whatever else the frame
// wrote before and whether the vertex buffer grew: frames of a small placed batch, the largest
// placed batch there is (every one of its sets of transforms, its vertices filling it), and
// another small one under other matrices. Each quad covers a pixel of its own, so a quad placed
// by another's matrix shows. Over the frames the largest batch meets the buffer's end at every
// place it can, where its matrices have no room after it; in the first, in a process whose buffer
// starts small, the buffer grows between the small batches.
TEST_F(DeviceGlTest, EveryPlacedBatchReadsItsOwnMatricesAllRoundTheVertexRing)
{
    constexpr int Width = 256, Rows = 256, Height = Rows + 2;
    constexpr int Sets = BatchingDevice::MaxBatchTransforms, QuadsPerSet = 4;
    static_assert(Sets * QuadsPerSet * 4 * sizeof(ColourVertex) == BatchingDevice::MaxBatchBytes &&
                  Sets * QuadsPerSet == Width * Rows);
    FrameHost largeHost;
    auto target = device->NewWindowSurface(largeHost, Width, Height, true);
    ASSERT_TRUE(target);
    const auto colourOf = [](int quad) { return 0xFF000000u | (uint32_t(quad) * 2654435761u >> 8); };
    const auto moved = [](int x, int y) {
        Mat4 world = Identity();
        world.m[3][0] = float(x);
        world.m[3][1] = float(y);
        return world;
    };
    // A small batch on a row of its own: quad k under a matrix that moves it `step` * k pixels.
    const auto smallBatch = [&](int row, int step, uint32_t colour, std::vector<uint32_t>& expected) {
        for (int k = 0; k < 5; ++k) {
            device->SetTransform(Slot::World, moved(step * k, row));
            Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 1, 1, colour + uint32_t(k)));
            expected[size_t(row * Width + step * k)] = colour + uint32_t(k);
        }
        device->Flush();
    };
    std::vector<uint32_t> expected(size_t(Width * Height), 0xFF000000u);
    for (int quad = 0; quad < Width * Rows; ++quad)
        expected[size_t(quad)] = colourOf(quad);

    device->SetTarget(target.get());
    device->SetTransform(Slot::Projection, PixelProjection(Width, Height));
    for (int frame = 0; frame < 8; ++frame) {
        device->Clear(0xFF000000);
        const int before = device->DrawCalls();
        smallBatch(Rows, 7, 0xFF102030u, expected);
        for (int set = 0; set < Sets; ++set) {
            const int first = set * QuadsPerSet;
            device->SetTransform(Slot::World, moved(first % Width, first / Width));
            for (int q = 0; q < QuadsPerSet; ++q)
                Draw(Topology::TriangleFan, Layout::Colour,
                     ColourQuad(float(q), 0, float(q + 1), 1, colourOf(first + q)));
        }
        device->Flush();
        smallBatch(Rows + 1, 11, 0xFF405060u, expected);
        ASSERT_EQ(device->DrawCalls() - before, 3) << "the largest batch was split";
        const std::vector<uint32_t> pixels = device->Read(*target);
        int wrong = 0, firstWrong = -1;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != expected[i] && wrong++ == 0)
                firstWrong = int(i);
        EXPECT_EQ(wrong, 0) << "frame " << frame << ", first at " << firstWrong % Width << ", "
                            << firstWrong / Width;
    }
    device->SetTransform(Slot::World, Identity());
    device->SetTarget(surface.get());
}

TEST_F(DeviceGlTest, ADeviceClosedWhileGatheringLeavesTheNextOneItsVertexBuffer)
{
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(0, 0, 2, 2, 0xFFFF0000)); // gathered, never drawn
    device.reset();
    std::string error;
    device = driver->CreateDevice(nullptr, error);
    ASSERT_TRUE(device) << error;
    surface = device->NewWindowSurface(host, Side, Side, true);
    device->SetTarget(surface.get());
    device->SetTransform(Slot::Projection, PixelProjection(Side, Side));
    device->Clear(0xFF000000);
    Draw(Topology::TriangleFan, Layout::Colour, ColourQuad(1, 1, 3, 3, 0xFF00FF00));
    const std::vector<uint32_t> p = device->Read(*surface);
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[size_t(Side + 1)], 0xFF00FF00u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceGlTest, OtherGlUseInTheContextDoesNotRedirectTheDevice)
{
    auto texture = SolidTexture(0xFF00FF00);
    device->Bind(0, texture.get());
    device->SetBlend(true);
    device->SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha);
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 2, 2, 0xFFFFFFFF));
    device->Flush();

    // Someone else's buffer, vertex array, program, framebuffer, textures and render states.
    GLuint buffer = 0, vao = 0, framebuffer = 0, colour = 0, other[2] = {};
    const std::vector<uint8_t> marker(4096, 0x5A);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(marker.size()), marker.data(), GL_STATIC_DRAW);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenTextures(2, other);
    for (int unit : {1, 0}) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, other[unit]);
    }
    glUseProgram(0);
    glViewport(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    // Tests that would discard every fragment, had the device's surfaces a depth or stencil buffer.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 0, 0xFF);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    for (GLuint attribute = 0; attribute < 8; ++attribute)
        glVertexAttrib4f(attribute, 3, 3, 3, 3);

    // The device draws, uploads and reads as if nothing had happened.
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(4, 0, 6, 2, 0x80FFFFFF));
    const uint32_t rows[6] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    auto odd = device->NewTexture(3, 2, 1, Format::BGRA8, false);
    ASSERT_TRUE(device->Upload(*odd, 0, {0, 0, 3, 2}, rows, 12)); // rows of 12 bytes, not 16
    device->Bind(0, odd.get());
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(8, 0, 11, 2, 0xFFFFFFFF));
    std::vector<uint32_t> p = device->Read(*surface);
    EXPECT_EQ(p[0], 0xFF00FF00u);                                    // drawn before
    EXPECT_TRUE(Near(p[size_t(1 * Side + 5)], 0xBF008000)) << std::hex << p[size_t(1 * Side + 5)]; // blended
    EXPECT_EQ(p[size_t(0 * Side + 9)], 0xFFFF0000u);
    EXPECT_EQ(p[size_t(1 * Side + 9)], 0xFF0000FFu);
    device->Clear(0xFF0000FF); // the whole viewport, not a scissored corner
    device->SetViewport({0, 8, Side, 8});
    device->SetTransform(Slot::Projection, PixelProjection(Side, 8));
    device->Bind(0, texture.get());
    Draw(Topology::TriangleFan, Layout::Textured, TexturedQuad(0, 0, 2, 2, 0xFFFFFFFF));
    p = device->Read(*surface);
    EXPECT_EQ(p[size_t(15 * Side + 15)], 0xFF0000FFu);
    EXPECT_EQ(p[0], 0xFF0000FFu);
    EXPECT_EQ(p[size_t(9 * Side + 1)], 0xFF00FF00u); // the viewport's corner
    EXPECT_EQ(p[size_t(7 * Side + 1)], 0xFF0000FFu);

    // Nothing of the device's went into the other buffer or framebuffer.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::vector<uint8_t> kept(marker.size());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(kept.size()), kept.data());
    EXPECT_EQ(kept, marker);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    uint32_t untouched[16] = {};
    glReadPixels(0, 0, 4, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, untouched);
    EXPECT_EQ(untouched[0], 0u);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(2, other);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace Host::Gpu
