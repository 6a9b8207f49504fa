// Feeds arbitrary bytes as a ".vql" file to the level, which reads it through the level-file
// reader (LevelFileReader), and plays what it read: the level starts (layers, graphics, grids,
// objects created by class name and spawned), runs frames with its avatar swimming through it,
// answers collision queries around the avatar and its objects, is drawn on the headless device,
// and saves a checkpoint that must read back into a level that saves the same text. What the
// game's classes read of the file (its layers and objects as read, before the level spawns them
// or plays) is then written back as a level file, which must read again and write the same bytes:
// a played level's objects hold where they are and what they have become, and what the level
// made during play, which a level file does not describe; the checkpoint is their record. A syntax or
// content error is the expected outcome for bad input (the reader reports it, the level ends the
// game with it, and the fatal path throws here instead of ending the process); a crash, a hang, a
// leak, undefined behaviour or something written that does not read back is a failure.
//
// The level's scenes come from the game tests' libraries, so that any of the game's classes may be
// placed and play. Run with the variable FUZZ_MAKE_SEEDS set to a folder, the target writes seeds
// there and ends: a level of each placeable class beside the avatar ("class-<name>") and one of
// them all ("every-placeable-class"); the build checks that each loads.

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "FuzzSupport.h"
#include "support/ClassSeedLevels.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Fuzz {

// The avatar of a fuzzed level: the game's own, under the name the fuzzed files use.
class Avatar : public Qel::RTTIClass<Avatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Fuzz::Avatar";
};

// The headless device, a tileset of every piece shape, the effects the level makes, and a folder
// for the level files, made once.
struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(32, 24), folder("qellevel")
    {
        folder.Tilesets("1 Rock 8 2 \"Rock\"\n2 Sand 16 0\n");
        folder.TilesetScene("Rock", GameTest::PieceScene(8));
        folder.TilesetScene("Sand", GameTest::FullPieceScene(16));
        Fuzz::WriteGameSceneLibraries(folder);
        Fuzz::StartSystemFont();
        folder.Mount();
        LoadTilesets(false);
        GameTest::TuneForPlay(g_vars);
        g_vars.MaxMouseRadius = 100.0f;
    }

    GameTest::StageFolder folder;
};

std::unique_ptr<Level> StartLevel(const std::string& path)
{
    auto level = std::make_unique<Level>();
    level->Start(path, HelperState());
    return level;
}

// The layers and objects of a level file as the game's classes read them, unspawned.
class FileContent final : public LevelFileReceiver {
public:
    void AddLayer(std::unique_ptr<Layer> layer) override { layers.push_back(std::move(layer)); }

    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) override
    {
        if (!info.IsKindOf(&GameObject::StaticClassInfo()))
            return nullptr;
        return std::unique_ptr<Qel::Object>(info.CreateInstance());
    }

    void AddObject(std::unique_ptr<Qel::Object> object) override { objects.push_back(std::move(object)); }

    std::vector<std::unique_ptr<Layer>> layers;
    std::vector<std::unique_ptr<Qel::Object>> objects;
};

// The level file read through the game's classes and written back; throws LevelFileError.
std::string WriteBack(const std::string& path)
{
    FileContent content;
    LevelFileReader reader(path);
    reader.ReadLayers(content);
    reader.ReadObjects(content);
    Qel::Scene graphics;
    graphics.SetName("LayerGraphics");
    std::vector<const Layer*> layers;
    for (const auto& layer : content.layers) {
        graphics.GetChildren().Add(layer->GetLevelGraphics()->Clone());
        layers.push_back(layer.get());
    }
    std::vector<const Qel::Object*> objects;
    for (const auto& object : content.objects)
        objects.push_back(object.get());
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelFile(out, graphics, layers, objects);
    return Bytes(out);
}

std::string SaveCheckpoint(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return Bytes(out);
}

void Draw(Stage& stage, Level& level)
{
    Qel::DX8Renderer& renderer = stage.renderer;
    level.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 24));
    level.RenderStandalone();
    renderer.EndRenderFrame();
    level.ReleaseResources();
}

// Every query of the toolkit at a point and towards another.
void Query(Level& level, const Qel::Vector2& at, const Qel::Vector2& to)
{
    Qel::Vector2 normal;
    IsPointBlocked(at.x, at.y, level, &normal);
    GetGridNormal(at.x, at.y, level);
    Qel::Vector2 position = at;
    Blocker* crusher = nullptr;
    CollideCircleWithTiles(position, 0.3f, normal, level, &crusher);
    position = to;
    bool touched = false;
    ResolveCircleCollision(level.GetAvatar(), at.x, at.y, position, 0.25f, normal, level, &crusher, &touched);
    GetSmoothWallNormal(at.x, at.y, level);
    GetWallRepulsion(at.x, at.y, level);
    MovementBlockedByGrid(at.x, at.y, to.x, to.y, level);
}

// Frames with the avatar sent to each object in turn and to the grid's corners.
void Play(Stage& stage, Level& level)
{
    std::vector<Qel::Vector2> stops;
    for (const auto& entry : level.GetObjects())
        if (entry.item)
            stops.push_back(entry.item->GetPosition());
    if (const TileGrid* grid = level.GetMainGrid()) {
        const float size = grid->GetCellSize();
        stops.push_back({float(grid->GetOffsetX()) * size, float(grid->GetOffsetY()) * size});
        stops.push_back({float(grid->GetOffsetX() + grid->GetWidth()) * size, float(grid->GetOffsetY() + grid->GetHeight()) * size});
    }
    if (stops.size() > 8)
        stops.resize(8);
    level.SetMouseSteering(true);
    level.SetPointerDirection({30.0f, -40.0f});
    Qel::Vector2 previous = level.GetAvatar() ? level.GetAvatar()->GetPosition() : Qel::Vector2();
    for (const Qel::Vector2& stop : stops) {
        if (GameObject* avatar = level.GetAvatar())
            avatar->SetPosition(stop);
        level.SetGoalTarget(level.GetObjects().GetCount() ? level.GetObjects().Get(0) : nullptr);
        level.Update(16);
        Query(level, previous, stop);
        previous = stop;
    }
    Draw(stage, level);
    level.SetOverview(true);
    level.Update(16);
    Draw(stage, level);
}

void WriteSeed(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.good())
        std::exit(1);
}

void MakeSeeds(const std::filesystem::path& folder)
{
    for (const std::string& name : SeedClasses())
        WriteSeed(folder / ("class-" + name), SeedLevelOf(name));
    WriteSeed(folder / "every-placeable-class", SeedLevelOfAll());
}

} // namespace Fuzz

QEL_REGISTER_CLASS(Fuzz::Avatar);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = Fuzz::SeedFolder()) {
        Fuzz::MakeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

namespace Fuzz {
int LevelInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::LevelInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::LevelInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    stage.folder.Write("Levels/Fuzz.vql", std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<Level> level;
    try {
        level = Fuzz::StartLevel("Levels/Fuzz.vql");
        Fuzz::Play(stage, *level);
    } catch (const Fuzz::FatalError&) {
        Fuzz::SeedRefused("LevelFileFuzzer", "the level ended with an error");
        Qel::Actor::DeleteQueuedActors();
        return 0;
    }

    // A checkpoint of what plays reads back into a level that saves the same text.
    const std::string checkpoint = Fuzz::SaveCheckpoint(*level);
    {
        Qel::MemoryStream in(checkpoint.data(), int32_t(checkpoint.size()), 0);
        std::string error;
        std::unique_ptr<Level> restored;
        try {
            restored = ReadLevelCheckpoint(in, error);
        } catch (const Fuzz::FatalError&) {
            std::abort();
        }
        if (!restored || Fuzz::SaveCheckpoint(*restored) != checkpoint)
            std::abort();
    }

    // The file as the game's classes read it, written back, reads again and writes the same bytes.
    level.reset();
    try {
        const std::string written = Fuzz::WriteBack("Levels/Fuzz.vql");
        stage.folder.Write("Levels/Again.vql", written);
        if (Fuzz::WriteBack("Levels/Again.vql") != written)
            std::abort();
    } catch (const LevelFileError&) {
        std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort();
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
