// What stands at the friends' houses of the generated levels: nothing covers a house's centre (no
// coin lies in its doorway, no trigger's area takes it in), and the contact sheet's maps, drawn by
// their tool as "make contact-sheet" draws them, show every house and exit in their own colours.

#include "Support/ChildProcess.h"
#include "Support/DemoData.h"
#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/Coin.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace DemoLevelHouseTests {

using GameTest::DemoData;
using GameTest::DemoLevelData;
using GameTest::Picture;
using GameTest::TestLevel;

// A coin this near a house's centre (along either axis) lies in its doorway.
constexpr float kDoorway = 1.0f;

// The colours of the maps' marks (tools/ContactSheet): a house orange, an exit cyan.
constexpr uint32_t kHouseColour = 0xFFFFA030u;
constexpr uint32_t kExitColour = 0xFF40E0FFu;
// Of the mark's disc (radius 7.8 pixels), at least this many pixels show its colour.
constexpr int kShownPixels = 60;

TEST(DemoLevelHouseGlTest, NoCoinOrTriggerStandsOnAHousesCentre)
{
    std::vector<std::string> levels;
    {
        const DemoData data;
        levels = data.Files({".vql"});
    }
    ASSERT_GE(levels.size(), 50u);
    for (const std::string& file : levels) {
        SCOPED_TRACE(file);
        TestLevel test(TestLevel::WithDevice);
        const DemoLevelData demo;
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(file), HelperState());
        std::vector<const FriendsHouse*> houses;
        for (const auto& entry : test.level->GetObjects())
            if (const auto* house = Qel::DynamicCast<FriendsHouse>(entry.item))
                houses.push_back(house);
        ASSERT_FALSE(houses.empty());
        for (const GameObjectCollection* list : {&test.level->GetObjects(), &test.level->GetInactiveObjects()})
            for (const auto& entry : *list)
                for (const FriendsHouse* house : houses) {
                    const Qel::Vector2 centre = house->GetPosition();
                    const Qel::Vector2 d = entry.item->GetPosition() - centre;
                    if (Qel::DynamicCast<Coin>(entry.item)) {
                        EXPECT_FALSE(std::fabs(d.x) < kDoorway && std::fabs(d.y) < kDoorway)
                            << "a coin at " << entry.item->GetPosition().x << ", " << entry.item->GetPosition().y;
                    } else if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(entry.item)) {
                        EXPECT_FALSE(trigger->Contains(centre)) << trigger->GetName() << " takes in the house's centre";
                    }
                }
    }
}

TEST(DemoLevelHouseTest, ContactSheetMapsShowEveryHouseAndExitInTheirColours)
{
    const DemoData data;
    const std::vector<std::string> levels = data.Files({".vql"});
    ASSERT_GE(levels.size(), 50u);
    const QelTest::TempFolder out;
    const QelTest::ChildResult drawn =
        QelTest::RunChild({CONTACT_SHEET_PROGRAM, "--data", PELAMIRA_GAME_DIR, "--out", out.Path()},
                          {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"});
    ASSERT_TRUE(drawn.exited && drawn.code == 0) << drawn.err;
    for (const std::string& file : levels) {
        SCOPED_TRACE(file);
        const std::string text = data.Read(file);
        const std::string name = file.substr(file.rfind('/') + 1);
        Picture map;
        ASSERT_TRUE(map.Read(out.Path() + "/" + name.substr(0, name.rfind('.')) + "-map.png"));
        const auto shown = [&](uint32_t colour) {
            return int(std::count(map.pixels.begin(), map.pixels.end(), colour));
        };
        EXPECT_GE(shown(kHouseColour), kShownPixels) << "the house is not shown in orange";
        if (text.find("\"Exit\" {") != std::string::npos) {
            EXPECT_GE(shown(kExitColour), kShownPixels) << "the exit is not shown in cyan";
        }
    }
}

} // namespace DemoLevelHouseTests
