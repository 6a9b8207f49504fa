// The fonts of the in-game screen and its heads-up display are loaded when the screen is made,
// before its first frame is drawn: the frame that first draws a text does not load its font.

#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <gtest/gtest.h>

namespace ScreenFontsTests {

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::TestLevel;

TEST(ScreenFontsGlTest, TheHudsFontsAreLoadedBeforeTheFirstFrame)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    DemoScreen screen(demo);
    ASSERT_NE(screen.screen->GetLevel(), nullptr);
    const Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
    // The coin and score counters, the level's name and the notices.
    for (const char* font : {"Kabel_36", "VQnt"})
        EXPECT_TRUE(fonts.IsLoaded(font)) << font << " is left for the first frame to load";
}

} // namespace ScreenFontsTests
