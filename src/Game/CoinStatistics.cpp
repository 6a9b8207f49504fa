/*
 * Counts the coins that each story level offers and formats them as a text report with sums per
 * level, per stage and overall. GenerateCoinStatistics hands BuildCoinReport two callbacks, one
 * that starts and counts a level and one that draws the progress, so the report code itself
 * touches neither levels nor the screen. The text is written to the file only after all levels
 * have been counted.
 */
#include "src/Game/CoinStatistics.h"

#include "src/Common/GameVariables.h"
#include "src/Game/GameServices.h"
#include "src/Game/Level.h"
#include "src/Game/LevelList.h"
#include "src/Game/StatisticsHooks.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

struct CoinSums {
    int32_t normal = 0;
    int32_t secret = 0;
    int32_t creatures = 0;

    int32_t Total() const { return normal + secret + creatures; }
    void Add(const CoinSums& other)
    {
        normal += other.normal;
        secret += other.secret;
        creatures += other.creatures;
    }
};

std::string FormatSums(const CoinSums& sums)
{
    return Qel::Sprintf("%d (%d normal, %d secret, %d from creatures)\n", sums.Total(), sums.normal, sums.secret,
                        sums.creatures);
}

const std::string kSeparator = std::string(59, '-') + "\n";

// Coins add their value, creatures only their number; ExpectedCreatureCoins turns those numbers
// into coins later. Objects that are neither are skipped.
void CountCollection(const GameObjectCollection& objects, LevelCoinCount& count)
{
    for (const auto& entry : objects) {
        const GameObject* object = entry.item;
        if (const auto* coin = dynamic_cast<const CoinHooks*>(object)) {
            (coin->IsInSecretArea() ? count.secret : count.normal) += CoinValue(coin->GetCoinSize());
        } else if (const auto* creature = dynamic_cast<const ConvertibleHooks*>(object)) {
            const int sizeClass = creature->GetSizeClass();
            // Friends and creatures that cannot be converted do not count. The range test also
            // guards the index into the three entries of convertible.
            if (!creature->IsFriend() && creature->CanBecomeFriend() && sizeClass >= 0 && sizeClass < 3)
                ++count.convertible[static_cast<size_t>(sizeClass)];
        }
    }
}

// "Generating statistics... %d%%" in the middle of the logical screen, drawn at once.
class ProgressDisplay {
public:
    ProgressDisplay()
    {
        auto text = std::make_unique<Qel::Text>();
        text->SetSize({1024.0f, 768.0f});
        text->SetTextColor(Qel::Color(0xFFFFFFFFu));
        text->SetHAlign(HorizontalAlignment::Center);
        text->SetVAlign(VerticalAlignment::Center);
        text->SetFontSize(30.0f);
        m_text = text.get();
        // After release() the display keeps a plain pointer for changing the text and does not
        // delete it.
        GameServices::Get().GetRootScene()->GetChildren().Add(text.release());
    }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void Show(int percent)
    {
        m_text->SetText(Qel::Sprintf("Generating statistics... %d%%", percent));
        Qel::Application& application = Qel::Application::Instance();
        // The report is built in one long call, so each step has to update and render by itself
        // for the new percentage to appear.
        application.Update();
        application.Render();
    }

private:
    Qel::Text* m_text;
};

} // namespace

int32_t CoinValue(int size)
{
    return GetListValue(g_vars.CoinCost, size);
}

// Sums value times chance times number over the size classes and coin sizes, with chances in
// percent. Ten creatures with a 20 percent chance of a coin worth 5 add 5 * 20 * 10 * 0.01 = 10.
int32_t ExpectedCreatureCoins(const std::array<int32_t, 3>& convertible)
{
    const std::vector<int32_t>* chances[3] = {&g_vars.CoinSmallCreatureDropChance, &g_vars.CoinMediumCreatureDropChance,
                                              &g_vars.CoinLargeCreatureDropChance};
    double expected = 0.0;
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (int coinSize = 0; coinSize < 3; ++coinSize)
            expected += double(CoinValue(coinSize)) * double(GetListValue(*chances[sizeClass], coinSize)) *
                        double(convertible[static_cast<size_t>(sizeClass)]) * 0.01;
    // Rounds halves up: 2.5 becomes 3. Rounding comes after the whole sum, so small contributions
    // are not lost one by one.
    return static_cast<int32_t>(std::floor(expected + 0.5));
}

LevelCoinCount CountLevelCoins(const Level& level)
{
    LevelCoinCount count;
    CountCollection(level.GetObjects(), count);
    // Objects that are not active at the start are kept apart and would otherwise be missing from
    // the count.
    CountCollection(level.GetInactiveObjects(), count);
    return count;
}

LevelCoinCount CountStoryLevel(int storyIndex)
{
    HelperState zeros;
    std::fill(zeros.begin(), zeros.end(), 0);
    // Local to the call, so each level is destroyed before the next one is started.
    Level level;
    level.Start(GetLevelName(StoryIndexToLevelIndex(storyIndex)), zeros);
    return CountLevelCoins(level);
}

std::string BuildCoinReport(const std::function<LevelCoinCount(int storyIndex)>& countLevel,
                            const std::function<void(int percent)>& progress)
{
    std::string report;
    CoinSums total;
    progress(0);
    for (int stage = 1; stage <= kStageCount; ++stage) {
        report += kSeparator;
        CoinSums stageSums;
        for (int i = 0; i < kLevelsPerStage; ++i) {
            // Stages are numbered from 1 but story indices from 0, hence the subtraction here and
            // the added 1 in the printed level number.
            const int storyIndex = (stage - 1) * kLevelsPerStage + i;
            const LevelCoinCount count = countLevel(storyIndex);
            CoinSums level;
            level.normal = count.normal;
            level.secret = count.secret;
            // Rounded per level: a stage adds up what its levels report.
            level.creatures = ExpectedCreatureCoins(count.convertible);
            report += Qel::Sprintf("Level %02d coins: ", storyIndex + 1) + FormatSums(level);
            stageSums.Add(level);
            // Multiplied before the integer division, which would otherwise give 0 until the last
            // level. With 50 levels the first reports 2 and the last 100.
            progress((storyIndex + 1) * 100 / kStoryLevelCount);
        }
        report += kSeparator;
        report += Qel::Sprintf("Stage %d coins: ", stage) + FormatSums(stageSums);
        report += kSeparator + "\n";
        total.Add(stageSums);
    }
    report += "Total coins: " + FormatSums(total);
    return report;
}

void GenerateCoinStatistics(const std::string& fileName)
{
    ProgressDisplay display;
    const std::string report = BuildCoinReport(CountStoryLevel, [&display](int percent) { display.Show(percent); });
    WriteCoinReport(fileName, report);
}

void WriteCoinReport(const std::string& fileName, const std::string& report)
{
    // Binary mode keeps the line ends as they are in the report, and an existing file is replaced.
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        QEL_PANIC(Qel::Sprintf("Failed to open file: %s", Qel::ShownInMessage(fileName).c_str()));
    file.write(report.data(), static_cast<std::streamsize>(report.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only at that point, such as on a full disk.
    file.close();
    if (!file)
        QEL_PANIC(Qel::Sprintf("Failed to write file: %s", Qel::ShownInMessage(fileName).c_str()));
}
