/*
 * Checks the choice of the nearest display and the switching of modes against two injected
 * displays, then reads the host's real list. The injected list lives outside the fixture object,
 * so it is set before each fixture test and cleared after it. The last test uses no fixture and
 * therefore sees the host's own displays.
 */
#include "Host/Os/Displays.h"

#include <gtest/gtest.h>

using namespace Host::Os;

namespace {

struct InjectedDisplays : ::testing::Test {
    void SetUp() override
    {
        Display left{"left", {0, 0, 1920, 1080}, 520, 290, {{1920, 1080, 32, 60}, {1280, 720, 32, 60}}, {1920, 1080, 32, 60}};
        Display right{"right", {1920, 0, 1024, 768}, 0, 0, {{1024, 768, 32, 75}, {800, 600, 16, 60}}, {1024, 768, 32, 75}};
        InjectDisplays({left, right});
    }
    // Without this the made-up displays would still be listed when the host's own are checked.
    void TearDown() override { ClearInjectedDisplays(); }
};

} // namespace

TEST_F(InjectedDisplays, NearestDisplayByOverlapThenByDistance)
{
    // Columns decide here, as the heights fit both displays: x 1700 to 2100 has 220 columns left
    // of 1920 and 180 right of it, so display 0 wins.
    struct Case {
        Rect area;
        int display;
    } cases[] = {
        {{100, 100, 640, 480}, 0},
        {{1800, 100, 640, 480}, 1},  // mostly on the right display
        {{1700, 100, 400, 480}, 0},  // mostly on the left one
        {{5000, 100, 10, 10}, 1},    // off every display: the nearest
        {{-900, -900, 10, 10}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayNearest(c.area), c.display) << c.area.x;
}

TEST_F(InjectedDisplays, OnlyOfferedModesAreRecordedAndRestoringReturnsToTheDesktopMode)
{
    ASSERT_EQ(Displays().size(), 2u);
    EXPECT_EQ(Displays()[1].name, "right");
    EXPECT_EQ(CurrentDisplayMode(1), (DisplayMode{1024, 768, 32, 75}));

    EXPECT_TRUE(ApplyDisplayMode(1, {800, 600, 16, 60}));
    EXPECT_EQ(CurrentDisplayMode(1), (DisplayMode{800, 600, 16, 60}));
    EXPECT_FALSE(ApplyDisplayMode(1, {1920, 1080, 32, 60})); // not offered there
    EXPECT_FALSE(ApplyDisplayMode(2, {800, 600, 16, 60}));   // no such display
    // Neither refused call disturbed the mode applied before them.
    EXPECT_EQ(CurrentDisplayMode(1), (DisplayMode{800, 600, 16, 60}));

    EXPECT_TRUE(RestoreDisplayMode(1));
    EXPECT_EQ(CurrentDisplayMode(1), (DisplayMode{1024, 768, 32, 75}));
    // An index without a display reads as an all-zero mode.
    EXPECT_EQ(CurrentDisplayMode(7), (DisplayMode{0, 0, 0, 0}));
}

TEST(HostDisplays, TheHostListsAtLeastOneDisplayWithUsableModes)
{
    const std::vector<Display> displays = Displays();
    ASSERT_FALSE(displays.empty());
    for (const Display& d : displays) {
        EXPECT_GT(d.bounds.width, 0);
        ASSERT_FALSE(d.modes.empty());
        for (const DisplayMode& m : d.modes) {
            EXPECT_GT(m.width, 0);
            EXPECT_GT(m.height, 0);
            EXPECT_GT(m.bitsPerPixel, 0);
        }
    }
}
