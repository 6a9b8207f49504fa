// The demo program started as a whole, headless: it runs a number of frames through the message
// loop and writes its last frame, whose pixels show the scene (shapes and a texture) after its
// animation came to rest.
// A second instance under the same name ends at once.

#include "Support/ChildProcess.h"

#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using QelTest::ChildResult;

ChildResult Demo(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{QEL_ENGINE_DEMO, "--data", QEL_ENGINE_DEMO_DATA};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return QelTest::RunChild(argv, {"DISPLAY=", "WAYLAND_DISPLAY="});
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

Picture ReadPpm(const std::string& path)
{
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> p.width >> p.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || p.width <= 0 || p.height <= 0)
        return {};
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return in ? p : Picture{};
}

// Instance names are machine-wide: test runs side by side on one machine must not meet.
std::string InstanceName(const char* name)
{
    return std::string(name) + "-" + std::to_string(getpid());
}

} // namespace

TEST(EngineDemo, RunsItsFramesAndDrawsTheSceneAtRest)
{
    QelTest::TempFolder folder;
    const std::string capture = folder / "frame.ppm";
    const ChildResult r = Demo({"--frames", "60", "--capture", capture, "--instance", InstanceName("EngineDemoTest-frames")});
    ASSERT_TRUE(r.exited) << "ended by signal " << r.code << "\n" << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("EngineDemo: 60 frames\n"), std::string::npos) << r.out;

    const Picture frame = ReadPpm(capture);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    // Every frame advances the timeline by at least its 10 ms, so 60 frames take the red square
    // past the half second of its slide: it rests at (200, 80)-(240, 120).
    struct Sample {
        int x, y;
        uint32_t rgb;
    } samples[] = {
        {5, 5, 0x000000},     {30, 30, 0x0000FF},  {79, 59, 0x0000FF},  {81, 61, 0x000000},
        {201, 81, 0xFF0000},  {238, 118, 0xFF0000}, {198, 100, 0x000000}, {10, 100, 0x000000},
        {245, 165, 0x00FF00}, {299, 219, 0x00FF00}, {310, 230, 0x000000},
        {142, 22, 0xFFDC00},  {160, 40, 0xFFDC00},  {178, 58, 0xFFDC00}, {185, 40, 0x000000},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(frame.At(s.x, s.y), s.rgb) << "at " << s.x << ", " << s.y;
}

TEST(EngineDemo, ASecondInstanceSeesTheNamedMutexTakenAndEndsAtOnce)
{
    const std::string name = InstanceName("EngineDemoTest-single-instance");
    {
        Qel::Win32::Mutex held(name.c_str());
        ASSERT_TRUE(held.TryLock());
        const ChildResult second = Demo({"--frames", "5", "--instance", name});
        EXPECT_TRUE(second.exited);
        EXPECT_EQ(second.code, 0);
        EXPECT_NE(second.out.find("EngineDemo: another instance is running\n"), std::string::npos) << second.out;
        EXPECT_EQ(second.out.find("frames"), std::string::npos);
        EXPECT_EQ(second.err.find("Creating a rendering window"), std::string::npos) << second.err;
        held.Unlock();
    }
    const ChildResult alone = Demo({"--frames", "5", "--instance", name});
    EXPECT_EQ(alone.code, 0) << alone.err;
    EXPECT_NE(alone.out.find("EngineDemo: 5 frames\n"), std::string::npos) << alone.out;
}
