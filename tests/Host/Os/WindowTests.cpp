#include "Host/Os/Displays.h"
#include "Host/Os/Window.h"

#include "Support/StandInWindowManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Host::Os;

namespace {

class HostWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override { InjectDisplays({{"primary", screen, 0, 0, {{1280, 1024, 32, 60}}, {1280, 1024, 32, 60}}}); }
    void TearDown() override { ClearInjectedDisplays(); }

    bool Bordered() const { return (SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_BORDERLESS) == 0; }

    const Rect screen{0, 0, 1280, 1024};
    const Rect windowed{100, 80, 640, 480};
    std::unique_ptr<Window> window;
};

} // namespace

// Full screen is what the window reaches, whoever gives it the display: a window manager at once
// or late, or the window itself where no window manager answers. Only a system that leaves the
// window where it was refuses it, and the window is then as it was.
TEST_F(HostWindowGlTest, FullScreenIsJudgedByTheAreaTheWindowReaches)
{
    struct Case {
        const char* system;
        bool grantsFullScreen;
        bool followsPlacement;
        uint64_t lagMs;
        bool granted;
    };
    const Case cases[] = {
        {"a window manager that answers at once", true, true, 0, true},
        {"a window manager that answers late", true, true, 700, true},
        {"no window manager", false, true, 0, true},
        {"no window manager, slow server", false, true, 200, true},
        {"a window manager that keeps the window's size", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::string error;
        window = Window::Create({"placement", windowed, true, true}, &error);
        ASSERT_TRUE(window) << error;
        ASSERT_FALSE(window->IsFullscreen());
        QelTest::StandInWindowManager system{screen, c.grantsFullScreen, c.followsPlacement, c.lagMs};
        system.Manage(*window);

        EXPECT_EQ(window->SetFullscreen(true), c.granted);
        EXPECT_EQ(window->IsFullscreen(), c.granted);
        if (c.granted) {
            EXPECT_EQ(window->ClientRect(), screen);
            ASSERT_TRUE(window->SetFullscreen(false));
        }
        EXPECT_FALSE(window->IsFullscreen());
        EXPECT_EQ(window->ClientRect(), windowed);
        EXPECT_TRUE(Bordered()) << "framed again";
        int width = 0, height = 0;
        SDL_GetWindowSize(window->Native(), &width, &height);
        EXPECT_EQ(width, windowed.width);
        EXPECT_EQ(height, windowed.height);
    }
}
