#pragma once
// The coin-statistics report of "-stats": every story level is loaded in turn and the coins it
// offers are counted, so that the designers can balance the coin income. Three kinds are counted:
// coins placed outside secret areas ("normal"), coins inside them ("secret"), and what the
// level's convertible creatures are expected to drop ("from creatures"), by the drop chances of
// "Config.cfg".

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class Level;

// What one level offers.
struct LevelCoinCount {
    int32_t normal = 0;
    int32_t secret = 0;
    // Enemies that can be converted, by size class (small, medium, large).
    std::array<int32_t, 3> convertible{};
};

// The value of a coin of that size: CoinCost's entry, the last one for a larger size, 0 when the
// list is empty.
int32_t CoinValue(int size);
// What the creatures of a level are expected to drop, rounded to the nearest coin.
int32_t ExpectedCreatureCoins(const std::array<int32_t, 3>& convertible);
// Walks both object collections of a started level.
LevelCoinCount CountLevelCoins(const Level& level);
// Starts the level of the story index (with a helper state of zeros), counts it and lets it go.
LevelCoinCount CountStoryLevel(int storyIndex);

// Builds the report over the 50 story levels: countLevel gives the count of a story index (0..49),
// progress is told the percentage done, 0 first and then after each level.
std::string BuildCoinReport(const std::function<LevelCoinCount(int storyIndex)>& countLevel,
                            const std::function<void(int percent)>& progress);

// Writes the report to the file; a file that cannot be written ends the program.
void WriteCoinReport(const std::string& fileName, const std::string& report);

// The whole tool: starts each story level, shows "Generating statistics... %d%%" on the
// application's root scene, and writes the report to the file. A file that cannot be written
// ends the program ("Failed to open file: %s").
void GenerateCoinStatistics(const std::string& fileName);
