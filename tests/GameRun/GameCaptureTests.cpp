// The driver as a program of its own (Support/GameCapture.cpp), started as a process with the
// game's command line, as the level editor starts the game: the frames asked for are written as
// pictures of the size asked for, and the game's exit code comes back.

#include "Support/ChildProcess.h"
#include "Support/DemoScreen.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

TEST(GameCaptureTest, AForcedLevelRunsItsFramesAndTheChosenOnesAreWritten)
{
    const QelTest::TempFolder out;
    const QelTest::ChildResult run = QelTest::RunChild({GAME_CAPTURE, "--frames", "60", "--capture", "5,60", "--size",
                                                        "320x240", "--out", out.Path(), "--", "-level",
                                                        "Data/Levels/Level03.vql"});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.code, 0) << run.err;
    for (const char* name : {"frame-00005.png", "frame-00060.png"}) {
        GameTest::Picture picture;
        ASSERT_TRUE(picture.Read(out / name)) << name << "\n" << run.err;
        EXPECT_EQ(picture.width, 320);
        EXPECT_EQ(picture.height, 240);
        // The level shows: more than a few pixels are lit.
        const auto lit = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                       [](uint32_t pixel) { return (pixel & 0xFFFFFF) > 0x101010; });
        EXPECT_GT(lit, 320 * 240 / 20) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "frame-00006.png"));
}

TEST(GameCaptureTest, ABadCommandLineIsRefusedWithItsReason)
{
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--frames", "0"}, "--frames takes a positive count, not 0"},
        {{"--capture", "3,x"}, "--capture takes frame numbers from 1, not x"},
        {{"--size", "640"}, "--size takes WIDTHxHEIGHT (up to 8192 each), not 640"},
        {{"--frames"}, "--frames needs a value"},
        {{"--fast", "1"}, "unknown option --fast"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{GAME_CAPTURE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const QelTest::ChildResult run = QelTest::RunChild(argv);
        EXPECT_EQ(run.code, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}
