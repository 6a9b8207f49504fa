// Presenting into an SDL window: the device's context lives on the window and blits into it.

#include "Host/Gpu/Device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Host::Gpu {
namespace {

class SdlWindowHost final : public SurfaceHost {
public:
    explicit SdlWindowHost(SDL_Window* w) : window(w) {}
    Size ClientSize() const override
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {w, h};
    }
    void* NativeWindow() const override { return window; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t*, int, int) override { ++framesAsPixels; }
    SDL_Window* window;
    int framesAsPixels = 0;
};

// The window's own pixels, read back through the context current on it: rows from the bottom up,
// each pixel 0xAARRGGBB.
std::vector<uint32_t> WindowPixels(int width, int height)
{
    using BindFramebuffer = void (*)(unsigned, unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    constexpr unsigned ReadFramebuffer = 0x8CA8, Bgra = 0x80E1, UnsignedInt8888Rev = 0x8367;
    auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!bind || !read)
        return {};
    bind(ReadFramebuffer, 0);
    read(0, 0, width, height, Bgra, UnsignedInt8888Rev, pixels.data());
    return pixels;
}

class PixelHost final : public SurfaceHost {
public:
    Size ClientSize() const override { return {4, 4}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int, int) override { first = pixels[0]; }
    uint32_t first = 0;
};

// A hidden GL window with a device that presents into it; the device goes before the window, and a
// test's surfaces before the device.
class WindowPresentGlTest : public ::testing::Test {
protected:
    void Open(const char* title, int width, int height)
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The GL driver stays loaded until the process ends: unloading it with the last window would
        // lose what its threads hold.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        PrepareWindowAttributes();
        window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window) << SDL_GetError();
        host.emplace(window);
        std::string error;
        device = CreateDriver()->CreateDevice(&*host, error);
        ASSERT_TRUE(device) << error;
    }
    void TearDown() override
    {
        device.reset();
        host.reset();
        if (window)
            SDL_DestroyWindow(window);
    }

    SDL_Window* window = nullptr;
    std::optional<SdlWindowHost> host;
    std::unique_ptr<Device> device;
};

TEST_F(WindowPresentGlTest, FramesAreBlittedIntoTheWindowAndOtherHostsStillTakePixels)
{
    ASSERT_NO_FATAL_FAILURE(Open("present", 80, 40));
    {
        // A back buffer of another shape than the window: letterboxed into it.
        auto back = device->NewWindowSurface(*host, 40, 40, false);
        device->SetTarget(back.get());
        device->Clear(0xFF204060);
        EXPECT_TRUE(device->Present(*back));
        EXPECT_EQ(host->framesAsPixels, 0);
        // The blit leaves the target as it was.
        const ColourVertex quad[4] = {{-1, 1, 0, 0xFFFF0000}, {1, 1, 0, 0xFFFF0000}, {1, -1, 0, 0xFFFF0000},
                                      {-1, -1, 0, 0xFFFF0000}};
        device->Draw(Topology::TriangleFan, Layout::Colour, quad, 4);
        EXPECT_EQ(device->Read(*back)[size_t(20 * 40 + 20)], 0xFFFF0000u);

        PixelHost panel;
        auto panelSurface = device->NewWindowSurface(panel, 4, 4, true);
        device->SetTarget(panelSurface.get());
        device->Clear(0xFF00FF00);
        EXPECT_TRUE(device->Present(*panelSurface));
        EXPECT_EQ(panel.first, 0xFF00FF00u);
    }
}

// A back buffer of the window's size is shown as it is, its top row at the window's top (the
// window's rows count from the bottom); one of another shape is letterboxed into black bars.
TEST_F(WindowPresentGlTest, FramesShowUprightInTheWindowAtTheirSizeOrLetterboxed)
{
    constexpr int Width = 8, Height = 4;
    ASSERT_NO_FATAL_FAILURE(Open("upright", Width, Height));
    {
        // The top half red, the bottom half blue, and the top left pixel green.
        const auto frame = [&](Surface& back, int width, int height) {
            device->SetTarget(&back);
            device->Clear(0xFF0000FF);
            const ColourVertex top[4] = {{-1, 1, 0, 0xFFFF0000}, {1, 1, 0, 0xFFFF0000}, {1, 0, 0, 0xFFFF0000},
                                         {-1, 0, 0, 0xFFFF0000}};
            device->Draw(Topology::TriangleFan, Layout::Colour, top, 4);
            const float right = -1.0f + 2.0f / float(width), bottom = 1.0f - 2.0f / float(height);
            const ColourVertex corner[4] = {{-1, 1, 0, 0xFF00FF00}, {right, 1, 0, 0xFF00FF00},
                                            {right, bottom, 0, 0xFF00FF00}, {-1, bottom, 0, 0xFF00FF00}};
            device->Draw(Topology::TriangleFan, Layout::Colour, corner, 4);
            EXPECT_TRUE(device->Present(back));
        };
        const auto at = [](const std::vector<uint32_t>& pixels, int x, int rowFromTop) {
            return pixels[size_t((Height - 1 - rowFromTop) * Width + x)] | 0xFF000000u;
        };

        auto same = device->NewWindowSurface(*host, Width, Height, false);
        frame(*same, Width, Height);
        std::vector<uint32_t> shown = WindowPixels(Width, Height);
        ASSERT_EQ(shown.size(), size_t(Width * Height));
        EXPECT_EQ(at(shown, 0, 0), 0xFF00FF00u);
        EXPECT_EQ(at(shown, 1, 0), 0xFFFF0000u);
        EXPECT_EQ(at(shown, Width - 1, 1), 0xFFFF0000u);
        EXPECT_EQ(at(shown, 0, 2), 0xFF0000FFu);
        EXPECT_EQ(at(shown, Width - 1, Height - 1), 0xFF0000FFu);

        // A square a quarter of the window's width: drawn twice as large in its middle, its corner
        // pixels the surface's own (those between blend their neighbours).
        auto narrow = device->NewWindowSurface(*host, Width / 4, Height / 2, false);
        frame(*narrow, Width / 4, Height / 2);
        shown = WindowPixels(Width, Height);
        EXPECT_EQ(at(shown, 0, 0), 0xFF000000u);
        EXPECT_EQ(at(shown, 1, 3), 0xFF000000u);
        EXPECT_EQ(at(shown, Width - 1, 0), 0xFF000000u);
        EXPECT_EQ(at(shown, 6, 2), 0xFF000000u);
        EXPECT_EQ(at(shown, 2, 0), 0xFF00FF00u);
        EXPECT_EQ(at(shown, 5, 0), 0xFFFF0000u);
        EXPECT_EQ(at(shown, 2, 3), 0xFF0000FFu);
        EXPECT_EQ(at(shown, 5, 3), 0xFF0000FFu);
        // What the window showed is not what is drawn next.
        EXPECT_EQ(device->Read(*narrow)[0], 0xFF00FF00u);
    }
}

} // namespace
} // namespace Host::Gpu
