// The render window with the real renderer: its context follows the display mode.

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32VideoSystem.h"

#include "Host/Os/Displays.h"
#include "Host/Os/Window.h"
#include "Support/AddressSanitizer.h"

#include <gtest/gtest.h>

#if QEL_TEST_UNDER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace Qel;

namespace {

class QuarterWindow : public Win32GameRenderWindow {
protected:
    RenderWindowSettings ReadSettings() const override { return {320, 240, false, "renderer"}; }
};

// Clears a frame to a colour and returns the back buffer as the context holds it.
std::vector<uint32_t> ClearedFrame(PlatformRenderer& renderer, RenderContext& context, uint32_t argb, int& w, int& h)
{
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Color(argb));
    std::vector<uint32_t> pixels = context.CaptureBackBuffer(w, h);
    renderer.EndRenderFrame();
    return pixels;
}

} // namespace

TEST(RenderWindowWithRendererGlTest, TheContextsBackBufferFollowsTheDisplayMode)
{
#if QEL_TEST_UNDER_ASAN
    // The system's GL driver keeps a few blocks for window contexts that it never frees and that
    // cannot be attributed once it is unloaded; the engine's own objects are checked elsewhere.
    __lsan::ScopedDisabler driverAllocations;
#endif
    Host::Os::InjectDisplays({{"primary", {0, 0, 1920, 1080}, 0, 0,
                               {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {800, 600, 32, 60}}, {1920, 1080, 32, 60}}});
    Win32VideoSystem video;
    video.EnumerateDevices();
    VideoSubsystem::Set(&video);
    DX8Renderer renderer;
    RendererSubsystem::Set(&renderer);
    renderer.Initialize();
    QuarterWindow window;
    GameRenderWindowSubsystem::Set(&window);

    window.Initialize();
    RenderContext* context = window.GetRenderContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(renderer.GetMainContext(), context);

    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClearedFrame(renderer, *context, 0xFF336699u, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.front(), 0xFF336699u);
    EXPECT_EQ(pixels.back(), 0xFF336699u);

    window.SetMode(800, 600, true);
    ASSERT_TRUE(window.IsFullscreen());
    EXPECT_EQ(window.GetHandle()->PresentRect(), (Host::Os::Rect{240, 0, 1440, 1080}));
    pixels = ClearedFrame(renderer, *context, 0xFF102030u, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(pixels.back(), 0xFF102030u);

    window.SetMode(320, 240, false);
    pixels = ClearedFrame(renderer, *context, 0xFF000000u, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    RendererSubsystem::Set(nullptr);
    VideoSubsystem::Set(nullptr);
    Host::Os::ClearInjectedDisplays();
}
