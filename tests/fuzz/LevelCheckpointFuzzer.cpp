// Feeds arbitrary bytes to the checkpoint reader as a saved level: the header line, the class
// list, the level's own fields and each object's section. A checkpoint the reader takes becomes a
// level that plays on (frames with the avatar swimming, collision queries, drawing on the
// headless device) and saves a checkpoint that reads back and saves the same text. A refused
// checkpoint is the expected outcome for damaged input, and so is a syntax error (the fatal path
// throws here instead of ending the process); a crash, a hang, a leak, undefined behaviour or a
// saved state that does not read back is a failure.
//
// The checkpoints name the level file "Levels/Checkpoint.vql", which the fuzzer writes once: two
// layers, a grid with walls, the avatar, a blocker and a roam attractor; the blocker has a goal
// target, so that a goal record takes one entry and refuses a second. Run with the variable
// FUZZ_MAKE_SEEDS set to a folder, the fuzzer starts that level, plays a few frames and writes
// their checkpoint there as "played", then ends: the build makes the seed so, from the current
// writer, and checks that it loads. It also starts a level of each boss beside the avatar
// ("Levels/<boss>.vql", written with the other) and saves its checkpoint in the middle of the
// fight as "mid-fight-<boss>".

#include "src/Common/GameVariables.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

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

// The avatar of the fuzzed levels: the game's own, under the name the fuzzed states use.
class Avatar : public Qel::RTTIClass<Avatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Fuzz::Avatar";
};

// The level file up to its grid, a grid of 8 x 6 cells: walls round a pool, one diagonal.
const std::string kLevel = R"("Qel::Scene" {
	Name "LayerGraphics"
	Actors [
		"Qel::Scene" {
			Name "LevelGraphics"
		}
		"Qel::Scene" {
			Name "LevelGraphics"
			Actors [
				"Qel::Image" {
					Name "Rock"
					Position [ 512.00000 256.00000 ]
				}
			]
		}
	]
}
[
"Layer" {
	Name "Far"
	SpeedFactor 0.50000
}
"Layer" {
	Name "Main"
	Main true
	HasTileLayer true
}
)";

// The placeable classes that are bosses.
std::vector<std::string> Bosses()
{
    std::vector<std::string> bosses;
    for (const std::string& name : SeedClasses())
        if (name.starts_with("Boss"))
            bosses.push_back(name);
    return bosses;
}

struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(32, 24), folder("qelcheckpoint")
    {
        folder.Tilesets("1 Rock 8 2 \"Rock\"\n");
        folder.TilesetScene("Rock", GameTest::PieceScene(8));
        Fuzz::WriteGameSceneLibraries(folder);
        Fuzz::StartSystemFont();
        // Solid corners: the rim of the pool and one diagonal pair.
        const GameTest::CornerPicture corners =
            GameTest::CornerPicture::FromLines({"#######", "#.....#", "#.#...#", "#..#..#", "#######"});
        folder.Write("Levels/Checkpoint.vql",
                     kLevel + GameTest::TileGridBlock(corners) +
                         "][\n\t\"Fuzz::Avatar\" {\n\t\tPosition [ 2.50000 1.50000 ]\n\t\tName \"avatar\"\n\t}\n"
                         "\t\"DefaultBoxBlocker\" {\n\t\tPosition [ 5.00000 2.50000 ]\n\t\tName \"gate\"\n"
                         "\t\tGoalTarget \"shell\"\n\t}\n"
                         "\t\"RoamAttractor\" {\n\t\tPosition [ 4.50000 3.50000 ]\n\t\tName \"shell\"\n\t}\n]");
        for (const std::string& boss : Bosses())
            folder.Write("Levels/" + boss + ".vql", SeedLevelOf(boss));
        folder.Mount();
        LoadTilesets(false);
        GameTest::TuneForPlay(g_vars);
        g_vars.TemporaryInvincibilityTime = 3.0f;
    }

    GameTest::StageFolder folder;
};

std::string Save(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return Bytes(out);
}

std::unique_ptr<Level> Read(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

void Play(Stage& stage, Level& level)
{
    const Qel::Vector2 stops[] = {{2.5f, 1.5f}, {4.5f, 3.5f}, {6.5f, 4.5f}, {-3.0f, 9.0f}};
    Qel::Vector2 previous = level.GetAvatar() ? level.GetAvatar()->GetPosition() : Qel::Vector2();
    for (const Qel::Vector2& stop : stops) {
        if (GameObject* avatar = level.GetAvatar())
            avatar->SetPosition(stop);
        level.Update(16);
        Qel::Vector2 position = stop;
        Qel::Vector2 normal;
        Blocker* crusher = nullptr;
        ResolveCircleCollision(level.GetAvatar(), previous.x, previous.y, position, 0.25f, normal, level, &crusher);
        CollideCircleWithTiles(position, 0.25f, normal, level, &crusher);
        MovementBlockedByGrid(previous.x, previous.y, stop.x, stop.y, level);
        previous = stop;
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

QEL_REGISTER_CLASS(Fuzz::Avatar);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = Fuzz::SeedFolder();
    if (!folder)
        return 0;
    static Fuzz::Stage stage;
    Level level;
    level.Start("Levels/Checkpoint.vql", HelperState());
    level.SetGoalTarget(level.FindObject("shell"));
    level.ShowMessage("Find the shell");
    Fuzz::Play(stage, level);
    std::ofstream out(std::filesystem::path(folder) / "played", std::ios::binary);
    out << Fuzz::Save(level);
    // Three seconds into each boss's fight, the avatar beside it.
    for (const std::string& boss : Fuzz::Bosses()) {
        Level fight;
        fight.Start("Levels/" + boss + ".vql", HelperState());
        for (int frame = 0; frame < 300; ++frame)
            fight.Update(10);
        std::ofstream(std::filesystem::path(folder) / ("mid-fight-" + boss), std::ios::binary) << Fuzz::Save(fight);
    }
    std::exit(out.good() ? 0 : 1);
}

namespace Fuzz {
int CheckpointInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::CheckpointInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::CheckpointInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    std::unique_ptr<Level> level;
    try {
        std::string error;
        level = Fuzz::Read(std::string(reinterpret_cast<const char*>(data), size), error);
        if (!level)
            Fuzz::SeedRefused("LevelCheckpointFuzzer", error);
    } catch (const Fuzz::FatalError&) {
        Fuzz::SeedRefused("LevelCheckpointFuzzer", "a syntax error");
        Qel::Actor::DeleteQueuedActors();
        return 0;
    }
    if (!level)
        return 0;
    // What was read saves a state that reads back and saves the same, before it plays and after.
    for (int round = 0; round < 2; ++round) {
        const std::string saved = Fuzz::Save(*level);
        try {
            std::string error;
            std::unique_ptr<Level> copy = Fuzz::Read(saved, error);
            if (!copy || Fuzz::Save(*copy) != saved)
                std::abort();
        } catch (const Fuzz::FatalError&) {
            std::abort();
        }
        if (round == 0)
            Fuzz::Play(stage, *level);
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
