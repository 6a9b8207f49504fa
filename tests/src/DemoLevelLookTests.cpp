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
#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Common/Debris.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <map>
#include <string>
#include <vector>

using GameTest::DemoData;
using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::Picture;
using GameTest::TestLevel;

namespace {

constexpr int kWidth = 512, kHeight = 384;
constexpr int kVisibleLevel = 16;          // of 255
constexpr double kVisibleShare = 1.0 / 3.0; // of a frame's pixels
constexpr int kFadeInMs = 600;             // the in-game screen's fade from black, and a little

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
double VisibleShare(TestLevel& test)
{
    Qel::DX8Renderer& renderer = test.Device().renderer;
    test.level->AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
    test.level->RenderStandalone();
    renderer.EndRenderFrame();
    test.level->ReleaseResources();
    return Share(test.Device().host.frames.back());
}

} // namespace

TEST(DemoLevelLookGlTest, EveryLevelIsLegibleAtItsStartAndHasDepth)
{
    std::vector<std::string> levels;
    {
        const DemoData data;
        levels = data.Files({".vql"});
    }
    ASSERT_GE(levels.size(), 10u);
    std::printf("%-12s %8s %9s %6s %6s  %s\n", "level", "visible", "size", "open", "swim", "objects");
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
        const double visible = VisibleShare(test);
        EXPECT_GE(visible, kVisibleShare) << file << ": too dark at the start";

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
        std::printf("%-12s %7.1f%% %4dx%-4d %5.1f%% %6d  %s\n",
                    file.substr(file.rfind('/') + 1).c_str(), visible * 100.0, grid->GetWidth() - 1,
                    grid->GetHeight() - 1, OpenShare(*grid) * 100.0, swim, objects.c_str());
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
    }
}
