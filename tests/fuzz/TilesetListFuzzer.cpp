// Feeds arbitrary bytes to the tileset loader as "Data\Tilesets\Tilesets.txt" and uses what it
// loaded: every tileset is asked for its pieces and sizes, and a small level whose grid is painted
// with tileset 1 starts, runs frames with its avatar pressed against the walls (the collision
// margins and the pieces' pixels) and is drawn on the headless device. The scenes the list may
// name ("Rock" and the demo's materials) are pieces of every shape. A fatal error naming the line
// is the expected outcome for bad input (the fatal path throws here instead of ending the
// process); a crash, a hang, a leak or undefined behaviour is a failure. The seeds are the demo
// data's list, copied by the build.

#include "src/Common/GameVariables.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Log.h"

#include "FuzzSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

const std::string kLevelHead = R"("Qel::Scene" {
	Name "LayerGraphics"
	Actors [
		"Qel::Scene" {
			Name "LevelGraphics"
		}
	]
}
[
"Layer" {
	Name "Main"
	Main true
	HasTileLayer true
}
)";

struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(32, 24), folder("qeltilesets")
    {
        for (const char* name : {"Rock", "Reef", "Basalt", "Sand", "Limestone"})
            folder.TilesetScene(name, GameTest::PieceScene(64));
        folder.LevelScenes();
        const GameTest::CornerPicture corners =
            GameTest::CornerPicture::FromLines({"#######", "#.....#", "#.#...#", "#..#..#", "#######"});
        folder.Write("Levels/Tiles.vql", kLevelHead + GameTest::TileGridBlock(corners) +
                                             "][\n\t\"Avatar\" {\n\t\tPosition [ 2.50000 2.50000 ]\n\t\tName \"avatar\"\n\t}\n]");
        folder.Mount();
        GameTest::TuneForPlay(g_vars);
    }

    GameTest::StageFolder folder;
};

void Use(Stage& stage)
{
    for (int i = 0; i < GetTilesetCount(); ++i) {
        const Tileset& tileset = GetTileset(i);
        (void)GetTilesetByIndex(tileset.index);
        tileset.GetCollisionMarginInCells();
        for (int shape = 0; shape < 16; ++shape)
            (void)tileset.pieceCounts[size_t(shape)];
    }
    Level level;
    level.Start("Levels/Tiles.vql", HelperState());
    const Qel::Vector2 stops[] = {{2.5f, 2.5f}, {1.05f, 1.05f}, {3.0f, 3.0f}, {5.9f, 4.1f}};
    for (const Qel::Vector2& stop : stops) {
        if (GameObject* avatar = level.GetAvatar())
            avatar->SetPosition(stop);
        level.Update(16);
    }
    Qel::DX8Renderer& renderer = stage.renderer;
    level.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 24));
    level.RenderStandalone();
    renderer.EndRenderFrame();
    level.ReleaseResources();
}

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    stage.folder.Tilesets(std::string(reinterpret_cast<const char*>(data), size));
    try {
        LoadTilesets(false);
        Fuzz::Use(stage);
    } catch (const Fuzz::FatalError&) {
        Fuzz::SeedRefused("TilesetListFuzzer", "the tilesets ended with an error");
    }
    UnloadTilesets();
    Qel::Actor::DeleteQueuedActors();
    Fuzz::CheckHeaps();
    return 0;
}
