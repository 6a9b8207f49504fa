// How the generated levels look at their start. The rule the demo data keeps: dark is the mood,
// black is not. At a level's start, with the avatar's light alone, at least a third of a frame's
// pixels show rock, water or background brighter than 16 of 255 (in any channel). Each level also
// has parallax layers behind its main layer and one in front, and only the main layer collides.
//
// The test prints a table of the levels: the visible share at the start, the size, the open
// share, the swim from the start to the exit and the count of each class of object. The same start
// through the in-game screen, with its HUD, keeps to the rule too; that frame is the contact
// sheet's.

#include "Support/DemoData.h"
#include "Support/DemoLevelSwim.h"
#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Common/Debris.h"
#include "src/Common/Layer.h"
#include "src/Game/Creature.h"
#include "src/Game/LevelList.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <map>
#include <string>
#include <vector>

using GameTest::DemoData;
using GameTest::DemoLevelData;
using GameTest::DemoLevelSwim;
using GameTest::DemoScreen;
using GameTest::Picture;
using GameTest::TestLevel;

namespace {

constexpr int kWidth = 512, kHeight = 384;
constexpr int kVisibleLevel = 16;          // of 255
constexpr double kVisibleShare = 1.0 / 3.0; // of a frame's pixels
constexpr int kFadeInMs = 600;             // the in-game screen's fade from black, and a little
// What a start frame keeps to (brightness 0..255, the eye's weights): a mean brightness, a share of
// its pixels darker than 32 at most, and a difference between the mean of the rock and the mean of
// the water of a tenth of the scale at least.
constexpr double kReadableMean = 40.0;
constexpr double kDarkShare = 0.25;
constexpr double kRockWaterContrast = 0.1 * 255.0;
// The stages' waters lie this many degrees apart on the colour wheel at least.
constexpr double kStageHuesApart = 20.0;
// The levels where a boss is met: their fights, not the enemies on their swims, make them hard, so
// the ramp of a stage's difficulty is read from its other levels.
constexpr int kBossLevels[] = {10, 14, 20, 25, 30, 35, 40, 45, 50};

// Corner steps over open corners from one corner to another; -1 when it cannot be reached.
int SwimLength(const TileGrid& grid, const Qel::IntVector2& from, const Qel::IntVector2& to)
{
    const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
    std::vector<int> distance(size_t(width) * size_t(height), -1);
    auto at = [&](const Qel::IntVector2& c) -> int& { return distance[size_t(c.y) * size_t(width) + size_t(c.x)]; };
    std::deque<Qel::IntVector2> queue{from};
    at(from) = 0;
    while (!queue.empty()) {
        const Qel::IntVector2 c = queue.front();
        queue.pop_front();
        if (c.x == to.x && c.y == to.y)
            return at(c);
        for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                        Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)})
            if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height && at(n) < 0 && grid.GetCornerOrEmpty(n.x, n.y) == 0) {
                at(n) = at(c) + 1;
                queue.push_back(n);
            }
    }
    return -1;
}

double OpenShare(const TileGrid& grid)
{
    const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
    int open = 0;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            open += grid.GetCornerOrEmpty(j, i) == 0;
    return double(open) / (double(width) * double(height));
}

// With QEL_CONTACT_SHEET_DIR set, each level's start frame goes there as LevelNN-start.png, beside
// the maps of the contact sheet tool (README, "Looking at the levels").
void KeepFrame(const Picture& frame, const std::string& level)
{
    const char* folder = std::getenv("QEL_CONTACT_SHEET_DIR");
    if (!folder || !*folder)
        return;
    const std::string name = level.substr(level.rfind('/') + 1);
    const std::string path = std::string(folder) + "/" + name.substr(0, name.rfind('.')) + "-start.png";
    EXPECT_TRUE(frame.Write(path)) << path;
}

// The share of a frame's pixels brighter than kVisibleLevel in any channel.
double Share(const std::vector<uint32_t>& pixels)
{
    size_t visible = 0;
    for (const uint32_t pixel : pixels)
        if (int(pixel >> 16 & 0xFF) > kVisibleLevel || int(pixel >> 8 & 0xFF) > kVisibleLevel ||
            int(pixel & 0xFF) > kVisibleLevel)
            ++visible;
    return double(visible) / double(pixels.size());
}

// The level alone drawn as the in-game screen draws it: the logical screen of 1024 x 768 on the
// window.
const std::vector<uint32_t>& DrawLevel(TestLevel& test)
{
    Qel::DX8Renderer& renderer = test.Device().renderer;
    test.level->AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
    test.level->RenderStandalone();
    renderer.EndRenderFrame();
    test.level->ReleaseResources();
    return test.Device().host.frames.back();
}

// A pixel's brightness, 0..255 (the eye's weights of red, green and blue).
double Brightness(uint32_t pixel)
{
    return 0.299 * double(pixel >> 16 & 0xFF) + 0.587 * double(pixel >> 8 & 0xFF) + 0.114 * double(pixel & 0xFF);
}

// How a frame of a level reads: its mean brightness, the share of its pixels darker than 32, and
// the mean brightness of the pixels that show rock and of those that show water. A pixel counts as
// rock or water when the four corners of its cell of the grid are all solid or all open: the
// wobbling edges of the tiles lie in the cells between, which count as neither.
struct FrameLook {
    double mean = 0.0;
    double darkShare = 0.0;
    double rock = 0.0;
    double water = 0.0;
    size_t rockPixels = 0;
    size_t waterPixels = 0;
};

FrameLook Measure(const std::vector<uint32_t>& pixels, const TileGrid& grid, const Qel::Aabb2& view)
{
    FrameLook look;
    double rock = 0.0, water = 0.0, all = 0.0;
    size_t dark = 0;
    const Qel::Vector2 size = view.max - view.min;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double brightness = Brightness(pixels[size_t(y) * kWidth + size_t(x)]);
            all += brightness;
            dark += brightness < 32.0;
            // Corner (j, i) of the grid stands at the world point (j + 1, i + 1) over its offset.
            const float wx = view.min.x + size.x * (float(x) + 0.5f) / float(kWidth);
            const float wy = view.min.y + size.y * (float(y) + 0.5f) / float(kHeight);
            const int j0 = int(std::floor(wx / grid.GetCellSize())) - grid.GetOffsetX() - 1;
            const int i0 = int(std::floor(wy / grid.GetCellSize())) - grid.GetOffsetY() - 1;
            int solid = 0;
            for (int i = i0; i <= i0 + 1; ++i)
                for (int j = j0; j <= j0 + 1; ++j)
                    solid += grid.GetCornerOrEmpty(j, i) != 0;
            if (solid == 4) {
                rock += brightness;
                ++look.rockPixels;
            } else if (solid == 0) {
                water += brightness;
                ++look.waterPixels;
            }
        }
    const double count = double(pixels.size());
    look.mean = all / count;
    look.darkShare = double(dark) / count;
    look.rock = look.rockPixels ? rock / double(look.rockPixels) : 0.0;
    look.water = look.waterPixels ? water / double(look.waterPixels) : 0.0;
    return look;
}

// With QEL_CONTACT_SHEET_DIR set, a frame of the level's busiest knot of enemies goes there too, as
// LevelNN-enemies.png: the avatar a few units off the enemy with the most others round it, drawn
// after a few frames, so that the enemies can be looked at against their stage's water.
void KeepEnemiesFrame(DemoScreen& screen, TestLevel& test, const std::string& level)
{
    const char* folder = std::getenv("QEL_CONTACT_SHEET_DIR");
    if (!folder || !*folder)
        return;
    std::vector<const Creature*> enemies;
    for (const auto& entry : screen.screen->GetLevel()->GetObjects())
        if (const auto* creature = Qel::DynamicCast<Creature>(entry.item); creature && !creature->IsFriend())
            enemies.push_back(creature);
    if (enemies.empty())
        return;
    const Creature* busiest = enemies.front();
    int most = -1;
    for (const Creature* enemy : enemies) {
        int near = 0;
        for (const Creature* other : enemies)
            near += (other->GetPosition() - enemy->GetPosition()).GetLength() < 5.0f;
        if (near > most) {
            most = near;
            busiest = enemy;
        }
    }
    // An open corner three or four units off it.
    Level& played = *screen.screen->GetLevel();
    const TileGrid& grid = *played.GetMainGrid();
    const Qel::Vector2 at = busiest->GetPosition();
    Qel::Vector2 spot = at;
    for (int k = 0; k < 16; ++k) {
        const float angle = float(k) * 0.3927f;
        const Qel::Vector2 p = at + Qel::Vector2(std::cos(angle), std::sin(angle)) * 3.5f;
        const Qel::IntVector2 corner = grid.NearestCorner(p.x, p.y);
        if (grid.GetCornerOrEmpty(corner.x, corner.y) == 0) {
            spot = p;
            break;
        }
    }
    played.GetAvatar()->SetPosition(spot);
    played.SetCameraCenter((spot + at) * 0.5f);
    for (int frame = 0; frame < 5; ++frame)
        screen.Frame(10);
    const Picture picture = screen.Draw(test.Device(), kWidth, kHeight);
    const std::string name = level.substr(level.rfind('/') + 1);
    const std::string path = std::string(folder) + "/" + name.substr(0, name.rfind('.')) + "-enemies.png";
    EXPECT_TRUE(picture.Write(path)) << path;
}

// The hue of a colour 0xAARRGGBB, in degrees.
double Hue(uint32_t colour)
{
    const double r = double(colour >> 16 & 0xFF), g = double(colour >> 8 & 0xFF), b = double(colour & 0xFF);
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high == low)
        return 0.0;
    const double span = high - low;
    const double hue = high == r ? (g - b) / span : high == g ? 2.0 + (b - r) / span : 4.0 + (r - g) / span;
    return std::fmod(hue * 60.0 + 360.0, 360.0);
}

// How far apart two colours lie on the colour wheel, 0 to 180 degrees.
double HueApart(uint32_t a, uint32_t b)
{
    const double d = std::abs(Hue(a) - Hue(b));
    return std::min(d, 360.0 - d);
}

// The enemies the avatar meets at a level's start: the creatures that are no friends, active or
// waiting to be woken.
int EnemyCount(Level& level)
{
    int count = 0;
    for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *list)
            if (const auto* creature = Qel::DynamicCast<Creature>(entry.item))
                count += !creature->IsFriend() && !creature->GetClassInfo()->GetName().starts_with("Boss");
    return count;
}

// The level's hazards: what hurts the avatar where it stands or swims in place, off the way.
int HazardCount(Level& level)
{
    static const char* const kinds[] = {"Geyser", "ToxicJunk", "Jellyfish", "Tentacle", "Crusher"};
    int count = 0;
    for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *list)
            count += std::any_of(std::begin(kinds), std::end(kinds),
                                 [&](const char* kind) { return entry.item->GetClassInfo()->GetName() == kind; });
    return count;
}

// What a stage's levels add up to: the colour of their open water and their rock, their sizes,
// their enemies for ten units of swim, level by level, and their hazards.
struct StageFigures {
    uint32_t water = 0;
    uint32_t rock = 0;
    double levels = 0.0;
    double width = 0.0;
    double height = 0.0;
    double open = 0.0;
    double enemies = 0.0;
    double hazards = 0.0;
    std::vector<double> density;
    // The levels between the bosses: their enemies for ten units of swim, in story order.
    std::vector<double> ramp;
    int smallestWidth = INT_MAX, largestWidth = 0, smallestHeight = INT_MAX, largestHeight = 0;

    void Add(Level& level, int number, double perTen, int w, int h, double openShare)
    {
        hazards += HazardCount(level);
        if (std::find(std::begin(kBossLevels), std::end(kBossLevels), number) == std::end(kBossLevels))
            ramp.push_back(perTen);
        smallestWidth = std::min(smallestWidth, w);
        largestWidth = std::max(largestWidth, w);
        smallestHeight = std::min(smallestHeight, h);
        largestHeight = std::max(largestHeight, h);
        for (const Layer* layer : level.GetLayers()) {
            if (layer->IsMain())
                rock = layer->GetColor().value;
            else if (layer->GetName() == "Water")
                water = layer->GetColor().value;
        }
        levels += 1.0;
        width += w;
        height += h;
        open += openShare;
        enemies += perTen;
        density.push_back(perTen);
    }
};

} // namespace

// Level02 as the player sees it through the in-game screen, kept as golden pictures: its start
// ("golden/Level02-start.png": once the screen has faded in, the avatar swims on until the level
// gives its first goal and the goal panel has slid in), and the swim on to its two friends
// ("golden/Level02-house.png": once both swim with the avatar, the goal is the house away to the
// right, past the ring button, and the arrow that points at it stands clear of the button).
TEST(DemoLevelLookGlTest, Level02AsTheGoldenPictures)
{
    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    const DemoLevelData demo;
    DemoScreen screen(demo, "Data/Levels/Level02.vql");
    ASSERT_NE(screen.screen->GetLevel(), nullptr);
    const auto run = [&](int ms) {
        for (int passed = 0; passed < ms; passed += 10)
            screen.Frame(10);
    };
    run(kFadeInMs);
    Level& level = *screen.screen->GetLevel();
    DemoScreen::Key("RIGHT_ARROW", true);
    for (int ms = 0; ms < 3000 && level.GetMessage().empty(); ms += 10)
        screen.Frame(10);
    DemoScreen::Key("RIGHT_ARROW", false);
    ASSERT_FALSE(level.GetMessage().empty()) << "no goal in the first three seconds";
    run(500);
    GameTest::ExpectLikeGolden(screen.Draw(test.Device(), kWidth, kHeight), "Level02-start", 6, 0.001);

    DemoLevelSwim swim(level, [&](int ms) { screen.Frame(ms); }, &DemoScreen::Key);
    ASSERT_EQ(swim.stems.size(), 2u);
    ASSERT_NE(swim.house, nullptr);
    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.Catch(stem)) << swim.Where();
    swim.Release();
    for (int ms = 0; ms < 3000 && level.GetGoalTarget() != swim.house; ms += 10)
        screen.Frame(10);
    ASSERT_EQ(level.GetGoalTarget(), swim.house) << "the goal is not the house" << swim.Where();
    run(500);
    GameTest::ExpectLikeGolden(screen.Draw(test.Device(), kWidth, kHeight), "Level02-house", 6, 0.001);
}

TEST(DemoLevelLookGlTest, EveryLevelIsLegibleAtItsStartAndHasDepth)
{
    std::vector<std::string> levels;
    {
        const DemoData data;
        levels = data.Files({".vql"});
    }
    ASSERT_GE(levels.size(), 10u);
    std::printf("%-12s %8s %5s %6s %5s %5s %9s %6s %6s %7s  %s\n", "level", "visible", "mean", "dark", "rock", "water",
                "size", "open", "swim", "enemies", "objects");
    std::vector<StageFigures> stages;
    // Each level's size in grid cells, by its story number.
    std::map<int, std::pair<int, int>> sizes;
    for (const std::string& file : levels) {
        TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
        test.services.windowSize = {kWidth, kHeight};
        const DemoLevelData demo;
        const DemoData& data = demo.data;
        test.level = std::make_unique<Level>();
        test.level->Start(data.Path(file), HelperState());
        const GameObject* avatar = test.level->GetAvatar();
        const TileGrid* grid = test.level->GetMainGrid();
        ASSERT_NE(avatar, nullptr) << file;
        ASSERT_NE(grid, nullptr) << file;

        // Depth: two or three layers behind the main one that move slower than the camera, at
        // least one in front of it, drifting plankton, and no grid but the main layer's.
        const std::vector<Layer*>& layers = test.level->GetLayers();
        int behind = 0, inFront = 0, withDebris = 0;
        bool pastMain = false;
        for (const Layer* layer : layers) {
            if (layer->IsMain()) {
                pastMain = true;
            } else {
                EXPECT_EQ(layer->GetGrid(), nullptr) << file << ": layer " << layer->GetName() << " collides";
                if (pastMain) {
                    ++behind;
                    EXPECT_LT(layer->GetSpeedFactor(), 1.0f) << file << ": layer " << layer->GetName();
                    EXPECT_GT(layer->GetLevelGraphics()->GetChildren().GetCount(), 0u) << file << ": " << layer->GetName();
                } else {
                    ++inFront;
                }
            }
            withDebris += layer->GetDebris()->GetCount() > 0;
            // Every picture a layer names is in the data (paths from the data folder).
            if (layer->GetDebris()->GetCount() > 0) {
                EXPECT_TRUE(Qel::FileExists(layer->GetDebris()->GetTexturePath()))
                    << file << ": " << layer->GetName() << " drifts " << layer->GetDebris()->GetTexturePath();
            }
            for (const auto& entry : layer->GetLevelGraphics()->GetChildren()) {
                if (const auto* image = Qel::DynamicCast<Qel::Image>(entry.item)) {
                    EXPECT_TRUE(Qel::FileExists(image->GetTexturePath()))
                        << file << ": " << layer->GetName() << " shows " << image->GetTexturePath();
                }
            }
        }
        EXPECT_GE(behind, 2) << file;
        EXPECT_LE(behind, 3) << file;
        EXPECT_GE(inFront, 1) << file;
        EXPECT_GE(withDebris, 1) << file;

        // A frame at the start, once the camera and the debris have settled.
        test.Frame(10);
        const std::vector<uint32_t>& pixels = DrawLevel(test);
        const double visible = Share(pixels);
        EXPECT_GE(visible, kVisibleShare) << file << ": too dark at the start";
        // Readable, not murky: the frame bright on the whole, little of it near black, and the
        // water well apart from the rock.
        const FrameLook look = Measure(pixels, *grid, test.level->GetViewRect());
        EXPECT_GE(look.mean, kReadableMean) << file << ": murky at the start";
        EXPECT_LE(look.darkShare, kDarkShare) << file << ": near black at the start";
        ASSERT_GT(look.rockPixels, 0u) << file;
        ASSERT_GT(look.waterPixels, 0u) << file;
        EXPECT_GE(std::abs(look.water - look.rock), kRockWaterContrast)
            << file << ": rock " << look.rock << " and water " << look.water << " look alike at the start";

        const Qel::Vector2 start = avatar->GetPosition();
        const GameObject* exit = nullptr;
        std::map<std::string, int> counts;
        for (const auto& entry : test.level->GetObjects()) {
            if (!entry.item)
                continue;
            const std::string name = entry.item->GetClassInfo()->GetName();
            ++counts[name];
            if (name == "Exit")
                exit = entry.item;
        }
        // The urchin's level ends where the urchin's death opens the way, a trigger that waits
        // disabled.
        for (const auto& entry : test.level->GetInactiveObjects())
            if (entry.item && entry.item->GetName() == "Level_end_special")
                exit = entry.item;
        // A boss whose fight ends its level stands where the level ends.
        for (const auto& entry : test.level->GetObjects())
            if (!exit && entry.item && entry.item->GetClassInfo()->GetName().starts_with("Boss"))
                exit = entry.item;
        ASSERT_NE(exit, nullptr) << file;
        const int swim = SwimLength(*grid, grid->NearestCorner(start.x, start.y),
                                    grid->NearestCorner(exit->GetPosition().x, exit->GetPosition().y));
        EXPECT_GT(swim, 0) << file << ": the exit cannot be reached";
        std::string objects;
        for (const auto& [name, count] : counts)
            objects += Qel::Sprintf("%s %d  ", name.c_str(), count);
        const double enemies = swim > 0 ? 10.0 * EnemyCount(*test.level) / swim : 0.0;
        std::printf("%-12s %7.1f%% %5.1f %5.1f%% %5.1f %5.1f %4dx%-4d %5.1f%% %6d %7.2f  %s\n",
                    file.substr(file.rfind('/') + 1).c_str(), visible * 100.0, look.mean, look.darkShare * 100.0,
                    look.rock, look.water, grid->GetWidth() - 1, grid->GetHeight() - 1, OpenShare(*grid) * 100.0,
                    swim, enemies, objects.c_str());
        const size_t stage = size_t(std::distance(levels.begin(), std::find(levels.begin(), levels.end(), file))) /
                             kLevelsPerStage;
        if (stages.size() <= stage)
            stages.resize(stage + 1);
        const int number = int(std::distance(levels.begin(), std::find(levels.begin(), levels.end(), file))) + 1;
        stages[stage].Add(*test.level, number, enemies, grid->GetWidth() - 1, grid->GetHeight() - 1, OpenShare(*grid));
        sizes[number] = {grid->GetWidth() - 1, grid->GetHeight() - 1};
        test.level.reset();

        // The start as the player sees it: the level started by the in-game screen, with its HUD,
        // once the screen has faded in from black (half a second).
        DemoScreen screen(demo, file);
        ASSERT_NE(screen.screen->GetLevel(), nullptr) << file;
        for (int ms = 0; ms < kFadeInMs; ms += 10)
            screen.Frame(10);
        const Picture frame = screen.Draw(test.Device(), kWidth, kHeight);
        EXPECT_GE(Share(frame.pixels), kVisibleShare) << file << ": too dark at the start on the in-game screen";
        KeepFrame(frame, file);
        KeepEnemiesFrame(screen, test, file);
    }

    // The stages side by side, and the difficulty as a ramp: each stage meets more enemies for its
    // swim than the one before, none opens with its densest level (the one after a boss), and
    // between the bosses each rises: its opener below each of its last three levels, its second
    // half denser than its first.
    std::printf("\n%-6s %-10s %-10s %13s %15s %6s %8s %11s %7s %7s %7s\n", "stage", "water", "rock", "mean size",
                "sizes", "open", "enemies", "range", "first", "densest", "hazards");
    for (size_t s = 0; s < stages.size(); ++s) {
        const StageFigures& stage = stages[s];
        const auto [fewest, most] = std::minmax_element(stage.density.begin(), stage.density.end());
        std::printf("%-6zu 0x%08X 0x%08X %6.0f x %-4.0f %3d-%-3d x %2d-%-2d %5.1f%% %8.2f %5.2f-%-5.2f %7.2f %7.2f"
                    " %7.1f\n",
                    s + 1, stage.water, stage.rock, stage.width / stage.levels, stage.height / stage.levels,
                    stage.smallestWidth, stage.largestWidth, stage.smallestHeight, stage.largestHeight,
                    100.0 * stage.open / stage.levels, stage.enemies / stage.levels, *fewest, *most,
                    stage.density.front(), *most, stage.hazards / stage.levels);
        const std::vector<double>& ramp = stage.ramp;
        ASSERT_GE(ramp.size(), 6u) << "stage " << s + 1;
        for (size_t last = ramp.size() - 3; last < ramp.size(); ++last)
            EXPECT_LT(ramp.front(), ramp[last])
                << "stage " << s + 1 << " opens denser than its level " << last + 1 << " between the bosses";
        const size_t half = ramp.size() / 2;
        double first = 0.0, second = 0.0;
        for (size_t k = 0; k < half; ++k) {
            first += ramp[k];
            second += ramp[ramp.size() - 1 - k];
        }
        EXPECT_LT(first, second) << "stage " << s + 1 << " thins out between its bosses";
        if (s > 0) {
            EXPECT_GT(stage.enemies / stage.levels, stages[s - 1].enemies / stages[s - 1].levels)
                << "stage " << s + 1 << " meets no more enemies than the one before";
            EXPECT_LT(stage.density.front(), *std::max_element(stage.density.begin(), stage.density.end()))
                << "stage " << s + 1 << " opens with its densest level";
        }
        // From the second stage on, the hazards grow with the caves: no stage has fewer a level
        // than the one before.
        if (s > 1) {
            EXPECT_GE(stage.hazards / stage.levels, stages[s - 1].hazards / stages[s - 1].levels)
                << "stage " << s + 1 << " has fewer hazards a level than the one before";
        }
    }
    // The caves grow with the story: from the second stage on, each level between the bosses is
    // wider and higher than the level of its number in the stage before (of the same style, so
    // that a shaft is measured upright against a shaft).
    for (const auto& [number, size] : sizes) {
        if (number <= kLevelsPerStage ||
            std::find(std::begin(kBossLevels), std::end(kBossLevels), number) != std::end(kBossLevels) ||
            !sizes.count(number - kLevelsPerStage))
            continue;
        const std::pair<int, int>& before = sizes[number - kLevelsPerStage];
        EXPECT_TRUE(size.first > before.first && size.second > before.second)
            << "Level" << number << " is " << size.first << "x" << size.second << ", Level" << number - kLevelsPerStage
            << " " << before.first << "x" << before.second;
    }
    // Each stage's water has a hue of its own.
    for (size_t s = 1; s < stages.size(); ++s)
        for (size_t before = 0; before < s; ++before)
            EXPECT_GE(HueApart(stages[s].water, stages[before].water), kStageHuesApart)
                << "the water of stages " << before + 1 << " and " << s + 1 << " looks alike";
}
