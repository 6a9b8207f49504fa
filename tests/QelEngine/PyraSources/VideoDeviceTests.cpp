/*
 * Tests how a video device chooses, names and switches its modes, and how the Win32 system builds
 * devices from displays. The device tests fill a VideoDevice with counting modes that touch no
 * real display, so each Apply can be observed or refused. The last test injects made-up displays
 * into the host layer, enumerates them and follows a mode change through to the host and back.
 * Modes are addressed throughout by their index in the order they were added.
 */
#include "QelEngine/PyraSources/Common/VideoDevice.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32VideoSystem.h"

#include "Host/Os/Displays.h"

#include <gtest/gtest.h>

using namespace Qel;

namespace {

// A mode that counts how often it is applied and can be told to refuse.
class CountingMode : public VideoMode {
public:
    // The pixel aspect is fixed at 1, since these tests don't look at it. A mode accepts unless
    // told otherwise.
    CountingMode(int w, int h, int bpp, int hz, bool accept = true) : VideoMode(w, h, bpp, hz, 1.0f), accept(accept) {}
    bool Apply() override
    {
        // Counted before the answer is given, so a refused attempt shows up as well.
        ++applied;
        return accept;
    }
    int applied = 0;
    bool accept;
};

struct Mode {
    int w, h, bpp, hz;
};

std::unique_ptr<VideoDevice> DeviceOf(std::initializer_list<Mode> modes)
{
    auto device = std::make_unique<VideoDevice>();
    // The order of the list becomes the mode index, which is what the expected values in the tests
    // refer to.
    for (const Mode& m : modes)
        device->AddMode(std::make_unique<CountingMode>(m.w, m.h, m.bpp, m.hz));
    return device;
}

} // namespace

TEST(VideoDevice, BestModeScoresWidthThenHeightThenDepthThenRefresh)
{
    // The expected value is an index into the case's own list. For a width of 1000 the differences
    // are 360, 200 and 24, so index 2 wins. In the last case 800 x 600 is nearer and matches the
    // height, yet the result is 0: with no score above 0 the first mode is returned.
    struct Case {
        const char* what;
        std::initializer_list<Mode> modes;
        int w, h, bpp, hz;
        int expected;
    } cases[] = {
        {"width difference 24 beats 200", {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}}, 1000, 700, 32, 60, 2},
        {"width dominates height", {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}}, 800, 768, 32, 60, 1},
        {"depth picks among equal sizes", {{800, 600, 16, 60}, {800, 600, 32, 60}}, 800, 600, 32, 60, 1},
        {"depth beats refresh", {{800, 600, 32, 85}, {800, 600, 16, 60}}, 800, 600, 32, 60, 0},
        {"refresh nearest 60 at equal depth", {{800, 600, 32, 85}, {800, 600, 32, 59}, {800, 600, 32, 75}}, 800, 600, 32, 60, 1},
        {"refresh 0 counts as 60", {{800, 600, 32, 75}, {800, 600, 32, 60}}, 800, 600, 32, 0, 1},
        {"the first of equal scores", {{800, 600, 32, 60}, {800, 600, 32, 60}}, 800, 600, 32, 60, 0},
        {"nothing scores above 0", {{640, 480, 32, 60}, {800, 600, 32, 60}}, 300000, 600, 32, 60, 0},
    };
    for (const Case& c : cases) {
        auto device = DeviceOf(c.modes);
        EXPECT_EQ(device->FindBestMode(c.w, c.h, c.bpp, c.hz), c.expected) << c.what;
    }
}

TEST(VideoDevice, ResolutionNamesAreDistinctSortedAndFiltered)
{
    auto device = DeviceOf({{1024, 768, 32, 60}, {800, 600, 16, 60}, {800, 600, 32, 60}, {800, 600, 32, 75},
                            {640, 480, 32, 60}, {1024, 600, 32, 60}, {1280, 720, 32, 60}});
    // The three 800x600 modes give one name and 640x480 falls below the minimum. Sorting goes by
    // the numbers, width and then height; sorted as text, "1024x600" would come before "800x600".
    EXPECT_EQ(device->GetResolutionNames(800, 600),
              (std::vector<std::string>{"800x600", "1024x600", "1024x768", "1280x720"}));
    EXPECT_EQ(device->GetResolutionNames(0, 0).front(), "640x480");
    // Minimums compare as unsigned numbers: a negative one admits nothing.
    EXPECT_TRUE(device->GetResolutionNames(-1, 0).empty());
}

TEST(VideoDevice, SetCurrentModeAppliesOnlyOnChangeAndKeepsTheOldModeWhenRefused)
{
    VideoDevice device;
    device.AddMode(std::make_unique<CountingMode>(800, 600, 32, 60));
    device.AddMode(std::make_unique<CountingMode>(1024, 768, 32, 60));
    device.AddMode(std::make_unique<CountingMode>(1280, 720, 32, 60, false));
    auto& modes = device.GetModes();
    // The cast is valid because this test adds nothing but CountingMode objects to the device.
    auto applied = [&](int i) { return static_cast<CountingMode&>(*modes[i]).applied; };

    EXPECT_EQ(device.SetCurrentMode(0, false), 0); // current already: nothing applied
    EXPECT_EQ(applied(0), 0);
    EXPECT_EQ(device.SetCurrentMode(0, true), 0);  // forced
    EXPECT_EQ(applied(0), 1);
    EXPECT_EQ(device.SetCurrentMode(1, false), 1);
    EXPECT_EQ(applied(1), 1);
    EXPECT_EQ(device.GetCurrentMode()->width, 1024);
    EXPECT_EQ(device.SetCurrentMode(2, false), 1); // refused: 1024 x 768 stays
    EXPECT_EQ(applied(2), 1);
    EXPECT_EQ(device.GetCurrentMode()->width, 1024);

    std::string name;
    // A mode's own name pads each number to four places, unlike the compact "800x600" of the
    // resolution list.
    modes[0]->GetName(name);
    EXPECT_EQ(name, " 800 x  600");
}

TEST(VideoDeviceDeathTest, ModeIndexOutOfRangeIsFatal)
{
    // Two modes make 0 and 1 the valid indices, so 2 is the first one outside. The program ends
    // with exit code 1 and not by a signal, and the check runs it in a child process.
    EXPECT_EXIT(
        {
            auto device = DeviceOf({{800, 600, 32, 60}, {1024, 768, 32, 60}});
            device->SetCurrentMode(2, false);
        },
        ::testing::ExitedWithCode(1), "Video System: vidMode 2 out of range \\[0,1\\]!");
}

TEST(Win32VideoSystem, DevicesAndModesComeFromTheDisplays)
{
    // The physical size of 480 x 270 gives the 16:9 shape used for the pixel aspect. The desktop's
    // mode appears twice, first and last, to show which of the two becomes current.
    Host::Os::Display wide{"wide", {0, 0, 1920, 1080}, 480, 270,
                           {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1280, 720, 8, 60}, {1024, 768, 16, 60}, {1920, 1080, 32, 60}},
                           {1920, 1080, 32, 60}};
    Host::Os::Display plain{"plain", {1920, 0, 1024, 768}, 0, 0, {{1024, 768, 32, 60}}, {1024, 768, 32, 60}};
    // Must come before EnumerateDevices, which reads the displays.
    Host::Os::InjectDisplays({wide, plain});
    Win32VideoSystem video;
    video.EnumerateDevices();
    ASSERT_EQ(video.GetDeviceCount(), 2);
    auto& first = static_cast<Win32VideoDevice&>(*video.GetDevice(0));
    EXPECT_EQ(first.GetName(), "wide");
    // Dropping the 8-bit mode moves the later ones up: 1024x768 is now index 2 and the second
    // 1920x1080 index 3. Equal modes are not merged.
    ASSERT_EQ(first.GetModes().size(), 4u); // the 8-bit mode is not offered
    EXPECT_EQ(first.GetCurrentModeIndex(), 3); // the last mode equal to the desktop's
    // 16:9 physical on a 4:3 mode: pixels are wider than tall.
    EXPECT_FLOAT_EQ(first.GetModes()[2]->pixelAspect, (16.0f / 9.0f) / (1024.0f / 768.0f));
    EXPECT_FLOAT_EQ(video.GetDevice(1)->GetModes()[0]->pixelAspect, 1.0f); // unknown physical size

    // Applying records the mode with the host; restoring returns to the desktop's.
    EXPECT_EQ(first.SetCurrentMode(1, false), 1);
    EXPECT_EQ(Host::Os::CurrentDisplayMode(0), (Host::Os::DisplayMode{1280, 720, 32, 60}));
    video.RestoreDesktopModes();
    EXPECT_EQ(Host::Os::CurrentDisplayMode(0), (Host::Os::DisplayMode{1920, 1080, 32, 60}));
    // Restoring also resets the device's own current mode, not just the host's record.
    EXPECT_EQ(first.GetCurrentMode()->width, 1920);
    // A device index out of range gives null, whereas a mode index out of range is fatal.
    EXPECT_EQ(video.GetCurrentMode(5), nullptr);
    Host::Os::ClearInjectedDisplays();
}
