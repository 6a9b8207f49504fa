// A frame of no time changes nothing. The paused in-game screen goes on updating its level with
// 0 ms a frame, so every object must take a zero step as no step: a level holding an object of
// every placeable class, each at work (a light half-way through its fade among them), writes the
// same checkpoint before and after a second of such frames.

#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Game/HelperState.h"
#include "src/Game/Objects/Props/Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ZeroTimeFrameTests {

using GameTest::TestLevel;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that differ, each with the section (an object's class) it is in.
std::string Differences(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = Lines(before);
    const std::vector<std::string> b = Lines(after);
    std::string report;
    std::string section;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string& left = i < a.size() ? a[i] : std::string("(none)");
        const std::string& right = i < b.size() ? b[i] : std::string("(none)");
        if (!left.empty() && left[0] == '"')
            section = left;
        if (left != right)
            report += section + " line " + std::to_string(i + 1) + ": " + left + " -> " + right + "\n";
    }
    return report;
}

TEST(ZeroTimeFrameTest, AFrameOfNoTimeChangesNoObjectOfAnyClass)
{
    TestLevel test;
    const std::string folder = std::string(QEL_TEST_DATA_DIR) + "/checkpoints/";
    TestLevel::WriteFile(TestLevel::LevelPath(), GameTest::ReadWholeFile(folder + "EveryClass.vql"));
    test.level = std::make_unique<Level>();
    test.level->Start(TestLevel::LevelPath(), HelperState());
    Level& level = *test.level;

    test.Run(100);
    auto* light = Qel::DynamicCast<Light>(level.FindObject("Light"));
    ASSERT_NE(light, nullptr);
    light->SetEnableTime(2.0f);
    light->Trigger(nullptr);
    test.Run(50);
    ASSERT_GT(light->GetIntensity(), 0.5f);
    ASSERT_LT(light->GetIntensity(), 1.0f) << "the light fades";

    const std::string before = GameTest::SaveCheckpoint(level);
    for (int i = 0; i < 100; ++i)
        test.Frame(0);
    const std::string after = GameTest::SaveCheckpoint(level);
    EXPECT_EQ(Differences(before, after), "");

    // Time moves again: the fade goes on from where it stood.
    const float paused = light->GetIntensity();
    test.Frame();
    EXPECT_NEAR(light->GetIntensity(), paused - 0.005f, 1e-4f);
}

} // namespace ZeroTimeFrameTests
