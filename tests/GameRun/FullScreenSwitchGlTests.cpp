// Frames read back after F12 has switched full screen on and off, with the GL driver rasterising
// on threads of its own as it does in the shipped game: a frame drawn again without the game moving
// on, and presented into the window, is the same picture, whole, every time it is read.

#include "GameRun/GameRuns.h"

#include "Support/AddressSanitizer.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace GameTest::GameRuns;

namespace {

constexpr int kF12 = 0x7B;

// The driver's rasteriser on several threads of its own for the scope, where the driver is loaded
// after it opens (the tests otherwise rasterise on the calling thread). Left as it is under the
// address checks, whose leak checker must stop the process with no such threads about.
class RasteriserThreads {
public:
    RasteriserThreads()
    {
        if (QEL_TEST_UNDER_ASAN)
            return;
        if (const char* was = std::getenv("LP_NUM_THREADS"))
            m_was = was;
        setenv("LP_NUM_THREADS", "4", 1);
    }
    ~RasteriserThreads()
    {
        if (QEL_TEST_UNDER_ASAN)
            return;
        if (m_was)
            setenv("LP_NUM_THREADS", m_was->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
    }
    RasteriserThreads(const RasteriserThreads&) = delete;
    RasteriserThreads& operator=(const RasteriserThreads&) = delete;

private:
    std::optional<std::string> m_was;
};

// Threads that keep half the cores busy while it lives, as other programs do on a player's machine:
// the driver's threads then take turns with them and finish their drawing later.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency() / 2);
        for (unsigned i = 0; i < cores; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The frame drawn now, as the renderer left it.
GameDriver::Picture Drawn(GameDriver& game)
{
    Qel::Application::Instance().Render();
    return game.Capture("frame");
}

// The 64 x 64 blocks in which two pictures of one size differ, as "x,y" of their top-left pixels.
std::string DifferingBlocks(const GameDriver::Picture& a, const GameDriver::Picture& b)
{
    std::ostringstream blocks;
    for (int top = 0; top < a.height; top += 64)
        for (int left = 0; left < a.width; left += 64) {
            bool differs = false;
            for (int y = top; y < std::min(a.height, top + 64) && !differs; ++y)
                for (int x = left; x < std::min(a.width, left + 64) && !differs; ++x)
                    differs = a.pixels[size_t(y) * size_t(a.width) + size_t(x)] !=
                              b.pixels[size_t(y) * size_t(a.width) + size_t(x)];
            if (differs)
                blocks << " " << left << "," << top;
        }
    return blocks.str();
}

// The frame drawn until it comes out the same three times running, with the game standing still.
GameDriver::Picture Settled(GameDriver& game)
{
    GameDriver::Picture settled = Drawn(game);
    for (int same = 0, tries = 0; same < 2 && tries < 50; ++tries) {
        GameDriver::Picture next = Drawn(game);
        same = next.pixels == settled.pixels ? same + 1 : 0;
        settled = std::move(next);
    }
    return settled;
}

} // namespace

// The menu, and F12 pressed six times as a player presses it: every frame drawn after that, with the
// game standing still, is the picture the frames settled on (the menu's plants sway with the game's
// time, so a picture from before the switches is not the same).
TEST(FullScreenSwitchGlTest, EveryFrameReadAfterTheSwitchesIsWhole)
{
    const RasteriserThreads threads;
    GameDriver::Options options;
    options.desktopDisplay = true;
    const int code = GameDriver::Run(options, [](GameDriver& game) {
        game.draw = false;
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.Key(kSpace);
        ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
        for (int press = 0; press < 6; ++press) {
            game.KeyDown(kF12);
            game.Frame(1);
            game.KeyUp(kF12);
            game.Frame(1);
            ASSERT_EQ(Qel::GameRenderWindowSubsystem::Get().IsFullscreen(), press % 2 == 0);
        }
        const GameDriver::Picture settled = Settled(game);
        ASSERT_EQ(settled.width, 1024);
        ASSERT_EQ(settled.height, 768);
        int stale = 0;
        const BusyMachine busy;
        for (int frame = 0; frame < 200; ++frame) {
            const GameDriver::Picture next = Drawn(game);
            if (next.pixels == settled.pixels)
                continue;
            if (++stale <= 3)
                ADD_FAILURE() << "frame " << frame << " differs from the settled picture in the blocks at"
                              << DifferingBlocks(next, settled);
        }
        EXPECT_EQ(stale, 0) << "frames of 200 that differ from the settled picture";
    });
    EXPECT_EQ(code, 0);
}
