// Presenting into an SDL window: the device's context lives on the window and blits into it.

#include "Host/Gpu/Device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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

class PixelHost final : public SurfaceHost {
public:
    Size ClientSize() const override { return {4, 4}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int, int) override { first = pixels[0]; }
    uint32_t first = 0;
};

TEST(WindowPresentGlTest, FramesAreBlittedIntoTheWindowAndOtherHostsStillTakePixels)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The GL driver stays loaded until the process ends: unloading it with the last window would
    // lose what its threads hold.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    PrepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 80, 40, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    {
        SdlWindowHost host(window);
        auto driver = CreateDriver();
        std::string error;
        auto device = driver->CreateDevice(&host, error);
        ASSERT_TRUE(device) << error;

        // A back buffer of another shape than the window: letterboxed into it.
        auto back = device->NewWindowSurface(host, 40, 40, false);
        device->SetTarget(back.get());
        device->Clear(0xFF204060);
        EXPECT_TRUE(device->Present(*back));
        EXPECT_EQ(host.framesAsPixels, 0);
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
    SDL_DestroyWindow(window);
}

} // namespace
} // namespace Host::Gpu
