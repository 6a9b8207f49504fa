/*
 * Builds a large, repeatable level in memory through the editor's own document and writes it to
 * disk, for the benchmarks to open. One fixed-seed generator feeds the corners, then the pictures,
 * then the stems, so an added or removed draw shifts everything generated after it. The tile codes
 * are derived from the finished corners, so the corners come first. Failure to create or save the
 * level aborts the program.
 */
#pragma once
// The editor benchmarks' level: 256 x 256 cells (caves of solid corners on the main layer, in
// tileset 1, and 40 pictures on each of three layers) with 2,000 objects (the avatar and 1,999
// stems), saved as "Levels/Bench.vql" of a project folder.

#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Bench {

constexpr int EditorLevelSide = 256;
// The avatar comes on top of these: EditorLevelBench expects this count plus one after loading.
constexpr int EditorLevelStems = 1999;

// The level, saved as "Levels/Bench.vql" of the project.
inline void MakeEditorLevel(const std::string& project)
{
    std::mt19937 random(1234);
    LevelDocument document(project);
    if (!document.NewLevel(EditorLevelSide, EditorLevelSide, 256.0f).empty())
        std::abort();
    TileGrid& grid = *document.GetMainLayer()->GetGrid();
    // Solid corners in lumps, a solid rim, and each cell's piece of them.
    std::vector<uint8_t> solid(size_t(EditorLevelSide) * EditorLevelSide);
    for (int i = 0; i < EditorLevelSide - 1; ++i)
        for (int j = 0; j < EditorLevelSide - 1; ++j) {
            // Corners lie between cells, so 255 a side are used; the rim is indices 0, 1, 253 and
            // 254.
            const bool rim = i < 2 || j < 2 || i > EditorLevelSide - 4 || j > EditorLevelSide - 4;
            const bool lump = (std::sin(float(i) * 0.21f) + std::cos(float(j) * 0.17f) + float(random() % 100) / 150.0f) > 1.2f;
            solid[size_t(i) * EditorLevelSide + size_t(j)] = rim || lump;
            grid.GetCornerRow(i)[j] = rim || lump ? 1 : 0;
        }
    auto at = [&](int j, int i) { return solid[size_t(i) * EditorLevelSide + size_t(j)] != 0; };
    for (int y = 0; y < EditorLevelSide; ++y)
        for (int x = 0; x < EditorLevelSide; ++x) {
            // Cell x lies between corners x - 1 and x; border cells use the nearest corner twice.
            const int left = std::max(x - 1, 0), right = std::min(x, EditorLevelSide - 2);
            const int top = std::max(y - 1, 0), bottom = std::min(y, EditorLevelSide - 2);
            // One bit a corner: with only the two bottom ones solid, 4 | 8 gives 12 and the code
            // 0x010C.
            const int shape = at(left, top) | at(right, top) << 1 | at(left, bottom) << 2 | at(right, bottom) << 3;
            grid.GetCodeRow(y)[x * TileGrid::LayerCount] = shape ? uint16_t(0x0100 | shape) : 0;
        }
    for (const char* name : {"Front", "Far"}) {
        auto layer = LevelDocument::MakeLayer(name);
        layer->SetSpeedFactor(name[0] == 'F' && name[1] == 'r' ? 1.2f : 0.5f);
        document.InsertLayer(std::move(layer), document.GetLayerCount());
    }
    for (size_t l = 0; l < document.GetLayerCount(); ++l)
        for (int k = 0; k < 40; ++k) {
            auto* image = new Qel::Image;
            image->SetPosition({float(random() % (EditorLevelSide * 256)), float(random() % (EditorLevelSide * 256))});
            document.GetLayer(l)->GetLevelGraphics()->GetChildren().Add(image);
        }
    auto* avatar = new Avatar;
    avatar->SetPosition({128.0f, 128.0f});
    document.AddObject(avatar);
    for (int i = 0; i < EditorLevelStems; ++i) {
        auto* stem = new Stem;
        // From 3 to 252.99, which keeps stems off the cells touching the rim, though not out of
        // the lumps.
        stem->SetPosition({float(random() % 25000) / 100.0f + 3.0f, float(random() % 25000) / 100.0f + 3.0f});
        document.AddObject(stem);
    }
    // SaveLevel is given no path, so it is set first; callers create the Levels folder beforehand.
    document.SetLevelPath("Levels/Bench.vql");
    std::string error;
    if (!document.SaveLevel(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

} // namespace Bench
