// Feeds arbitrary bytes to the level-file reader's reading of layer records and the tile-grid
// blocks behind them, as a level reads them: up to four records in a row from one stream. What was
// read is written back, read again and written again, which must give the same bytes; then each
// layer is placed at views around its grid, updated and drawn on the headless device, its region
// drawn and every code resolved. A LevelFileError is the expected outcome for bad input; the
// fatal path (which throws here instead of ending the process) must never be reached by a record,
// as the editor shows such errors and goes on. A crash, a hang, a leak, undefined behaviour or a
// record that does not read back is a failure.

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Fuzz {

// The headless device and two tilesets (1 and 2, every piece shape, some variants), made once.
struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(32, 24), folder("qeltiles")
    {
        folder.Tilesets("1 Rock 8 2 \"Rock\"\n2 Sand 16 0\n");
        folder.TilesetScene("Rock", GameTest::PieceScene(8, [](int shape) { return shape == 15 ? 3 : 1; },
                                                         [](int, int) { return std::string("Missing.png"); }));
        folder.TilesetScene("Sand", GameTest::FullPieceScene(16));
        folder.Mount();
        LoadTilesets(false);
        g_vars.DebrisWindowWidth = 40.0f;
        g_vars.DebrisWindowHeight = 30.0f;
    }

    GameTest::StageFolder folder;
};

std::string WriteLayers(const std::vector<std::unique_ptr<Layer>>& layers)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    for (const auto& layer : layers)
        layer->Write(out);
    return Bytes(out);
}

// Records until the data ends, at most four.
std::vector<std::unique_ptr<Layer>> ReadLayers(Qel::Stream& stream)
{
    std::vector<std::unique_ptr<Layer>> layers;
    for (int i = 0; i < 4; ++i) {
        Qel::Lexer(stream).SkipWhitespace();
        if (stream.GetPosition() >= stream.GetSize())
            break;
        layers.push_back(std::make_unique<Layer>());
        LevelFileReader::ReadLayer(*layers.back(), stream, "fuzz.vql");
    }
    return layers;
}

void Draw(Stage& stage, Layer& layer, float x, float y)
{
    layer.SetView(x, y, 32.0f, 24.0f, false);
    layer.Update(16);
    Qel::DX8Renderer& renderer = stage.renderer;
    layer.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 24));
    layer.RenderStandalone();
    layer.RenderRegion(Qel::RenderState(), {x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f});
    renderer.EndRenderFrame();
    layer.ReleaseResources();
}

void Use(Stage& stage, Layer& layer)
{
    TileGrid* grid = layer.GetGrid();
    if (!grid) {
        Draw(stage, layer, 0.0f, 0.0f);
        return;
    }
    const float size = grid->GetCellSize();
    const Qel::IntAabb2& extent = layer.GetGridExtent();
    // The middle in 64 bits: an extent may reach from below zero to near the int limit.
    const int middle = static_cast<int>((int64_t{extent.min.x} + extent.max.x) / 2);
    for (auto [cx, cy] : {std::pair{extent.min.x, extent.min.y}, {extent.max.x, extent.max.y}, {middle, extent.max.y}})
        Draw(stage, layer, float(cx) * size, float(cy) * size);
    TileRenderer& tiles = *layer.GetTileRenderer();
    for (int y = 0; y < grid->GetHeight(); ++y) {
        const uint16_t* codes = grid->GetCodeRow(y);
        for (int i = 0; i < grid->GetWidth() * TileGrid::LayerCount; ++i)
            tiles.GetTileGraphic(codes[i]);
        if (y < grid->GetHeight() - 1)
            (void)grid->GetCornerRow(y)[grid->GetWidth() - 1];
    }
    grid->WorldToCell(float(extent.max.x) * size, float(extent.min.y) * size);
}

} // namespace Fuzz

namespace Fuzz {
int LayersInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::LayersInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::LayersInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    std::vector<std::unique_ptr<Layer>> layers;
    try {
        Qel::MemoryStream stream(data, static_cast<int32_t>(size), 0);
        layers = Fuzz::ReadLayers(stream);
    } catch (const LevelFileError&) {
        return 0;
    } catch (const Fuzz::FatalError&) {
        std::abort();
    }
    // What the writer writes reads back, and writes again the same.
    const std::string written = Fuzz::WriteLayers(layers);
    Qel::MemoryStream again(written.data(), static_cast<int32_t>(written.size()), 0);
    std::vector<std::unique_ptr<Layer>> copies;
    try {
        copies = Fuzz::ReadLayers(again);
    } catch (const LevelFileError&) {
        std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort();
    }
    if (copies.size() != layers.size() || Fuzz::WriteLayers(copies) != written)
        std::abort();
    for (auto& layer : layers)
        Fuzz::Use(stage, *layer);
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
