// Frame time of four parallax layers, each with a tile grid of 256 x 256 cells, on the headless
// device: the camera sweeps across the grids, and every frame positions the layers, updates them
// and draws them into a 1024 x 768 frame that is read back. The same four layers without grids
// give the empty frame of the same run. Also counted: the cells the tile renderers visit per
// frame, against the cells of the grids, and the draw calls. Each tile piece is drawn under its
// own world matrix; the grids are drawn a second time with the device sending every draw on its
// own, and both must give the same pixels.

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/BatchingDevice.h"

#include "BenchSupport.h"
#include "tests/Support/StageFolder.h"
#include "BenchQuick.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Qel;
using Bench::Median;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int GridSide = 256;
constexpr int LayerCount = 4;
// The view: 32 x 24 cells of one unit, 32 pixels a cell.
constexpr float ViewWidth = 32.0f, ViewHeight = 24.0f;
constexpr int PiecePixels = 32;
const int Frames = Bench::Scaled(120, 2);

// Takes the presented frame (the device reads it back, which waits for the drawing to finish).
class DiscardingHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int width, int height) override
    {
        last.assign(pixels, pixels + size_t(width) * size_t(height));
    }
    std::vector<uint32_t> last; // the last frame shown
};

// A tileset of every shape, two variants each, in one 32-square atlas, mounted from the folder.
void MakeTileset(const GameTest::StageFolder& stage)
{
    stage.Tilesets(Sprintf("1 Rock %d 0\n", PiecePixels));
    const int atlasWidth = 32 * PiecePixels;
    std::vector<uint32_t> atlas(size_t(atlasWidth * PiecePixels));
    for (int y = 0; y < PiecePixels; ++y)
        for (int x = 0; x < atlasWidth; ++x)
            atlas[size_t(y * atlasWidth + x)] = 0xE0000000u | uint32_t(x / PiecePixels * 8) << 16 | uint32_t(y * 8) << 8 | 0x40u;
    Bench::WritePng(stage.Path() + "/Data/Tilesets/Rock.png", atlasWidth, PiecePixels, atlas);
    stage.TilesetScene("Rock", GameTest::PieceScene(PiecePixels, [](int) { return 2; }, [](int shape, int variant) {
                           const int square = (shape - 1) * 2 + variant;
                           return Sprintf("Rock.png?%03x000%03x800", square * 64, square * 64 + 64);
                       }));
    stage.Mount();
}

// The text block of a grid with a seeded mix of cells: a third empty, most with one piece, some
// with two.
std::string GridBlock(uint32_t seed)
{
    auto next = [&] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    std::string block = Sprintf("%d x %d x 1.000000 (ofs 0 x 0)\n", GridSide, GridSide);
    for (int i = 0; i < GridSide * GridSide; ++i) {
        const uint32_t r = next();
        const int shape = 1 + int(r % 15);
        const int variant = int(r >> 4) & 1;
        if (r % 3 == 0)
            block += "\n";
        else if (r % 7 == 0)
            block += Sprintf("%X %X\n", 0x100 | variant << 4 | shape, 0x100 | 15);
        else
            block += Sprintf("%X\n", 0x100 | variant << 4 | shape);
    }
    for (int i = 0; i < GridSide * GridSide; ++i)
        block += "1\n";
    return block;
}

struct Level {
    explicit Level(bool withGrids)
    {
        for (int i = 0; i < LayerCount; ++i) {
            const std::string record = Sprintf("\"Layer\" { SpeedFactor %0.5f%s }\n", 1.0 - 0.2 * i,
                                               withGrids ? " HasTileLayer true" : "");
            const std::string text = withGrids ? record + GridBlock(uint32_t(17 + i)) : record;
            MemoryStream stream(text.data(), int32_t(text.size()), 0);
            auto* layer = new Layer;
            layer->Read(stream, "bench.vql");
            root.GetChildren().Add(layer);
            layers.push_back(layer);
        }
    }

    // The camera sweeps diagonally across the grids.
    void Place(int frame)
    {
        const float t = float(frame) / float(Frames);
        const float x = 20.0f + t * (GridSide - 40);
        const float y = 20.0f + t * 0.6f * (GridSide - 40);
        for (Layer* layer : layers)
            layer->SetView(x, y, ViewWidth, ViewHeight, false);
    }

    int64_t VisitedCells() const
    {
        int64_t cells = 0;
        for (Layer* layer : layers)
            cells += layer->GetTileRenderer()->GetVisitedCellCount();
        return cells;
    }

    Scene root;
    std::vector<Layer*> layers;
};

// Processor time of the process in milliseconds, the driver's threads included: unlike the wall
// clock it does not grow when other programs compete for the processors.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Result {
    double frameMs;  // placing, updating and drawing, until the frame is read back
    double updateMs; // placing and updating alone
    double submitMs; // placing, updating and issuing the draws, before the device finishes them
    double cpuMs;    // processor time of the whole frame
    int64_t cellsPerFrame;
    int drawCalls;
};

Result Run(DX8Renderer& renderer, Level& level)
{
    std::vector<double> frameMs, updateMs, submitMs, cpuMs;
    int drawCalls = 0;
    for (Layer* layer : level.layers)
        layer->GetTileRenderer()->ResetVisitedCellCount();
    for (int frame = -10; frame < Frames; ++frame) {
        const double cpu = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        level.Place(std::max(frame, 0));
        level.root.Update(16);
        const auto updated = std::chrono::steady_clock::now();
        level.root.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF000000u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
        level.root.RenderStandalone();
        const auto submitted = std::chrono::steady_clock::now();
        renderer.EndRenderFrame();
        drawCalls = renderer.GetDrawCallCount();
        level.root.ReleaseResources();
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = CpuMs();
        if (frame == -1)
            for (Layer* layer : level.layers)
                layer->GetTileRenderer()->ResetVisitedCellCount();
        if (frame < 0)
            continue;
        frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        updateMs.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
        submitMs.push_back(std::chrono::duration<double, std::milli>(submitted - start).count());
        cpuMs.push_back(cpuEnd - cpu);
    }
    return {Median(frameMs), Median(updateMs), Median(submitMs), Median(cpuMs), level.VisitedCells() / Frames,
            drawCalls};
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    DiscardingHost host;
    DX8Renderer renderer;
    Bench::StartRenderer(window, renderer, host);
    const GameTest::StageFolder stage("tilebench");
    MakeTileset(stage);
    LoadTilesets(false);
    g_vars.DebrisWindowWidth = ViewWidth;
    g_vars.DebrisWindowHeight = ViewHeight;

    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    if (!gathering) {
        std::fprintf(stderr, "the renderer's device does not gather draws\n");
        return 1;
    }
    Result empty, tiles, oneByOne;
    std::vector<uint32_t> frames[2]; // the last frame of the grids, gathered and one by one
    {
        Level level(false);
        empty = Run(renderer, level);
    }
    {
        Level level(true);
        tiles = Run(renderer, level);
        frames[0] = host.last;
        gathering->SetBatching(false);
        oneByOne = Run(renderer, level);
        frames[1] = host.last;
        gathering->SetBatching(true);
    }
    std::printf("four layers of %d x %d cells, %d x %d pixels, %.0f x %.0f cells in view (median of %d frames)\n",
                GridSide, GridSide, Width, Height, ViewWidth, ViewHeight, Frames);
    for (const auto& [name, r] : {std::pair{"empty frame, layers without grids", empty},
                                  {"frame with the four grids", tiles},
                                  {"the same, device not gathering", oneByOne}})
        std::printf("  %-34s %8.3f ms per frame (processor %.3f ms; update %.3f ms, draws issued by %.3f ms), %d draw "
                    "calls\n",
                    name, r.frameMs, r.cpuMs, r.updateMs, r.submitMs, r.drawCalls);
    std::printf("  %-34s %8.3f ms per frame, %.1f x the empty frame\n", "the tiles' own cost",
                tiles.frameMs - empty.frameMs, tiles.frameMs / empty.frameMs);
    std::printf("  %-34s %s\n", "pixels, gathered and one by one:",
                frames[0] == frames[1] && !frames[0].empty() ? "identical" : "DIFFERENT");
    std::printf("  %-34s %8lld per frame (update and drawing), of %d cells in the grids\n", "cells visited",
                static_cast<long long>(tiles.cellsPerFrame), LayerCount * GridSide * GridSide);

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
