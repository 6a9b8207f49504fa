// The creatures at work: a generated cave level of 128 x 128 cells with 500 creatures, all
// active (250 stems wandering as lost friends, 250 enemies wandering and, near the avatar, being
// circled by its train), the avatar with a train of 20 friends led round the level, run headless
// with fixed 10 ms frames. Measured on this thread's processor time: the level's frame (every
// object's update, the lists kept, the camera, what each object queues for drawing), against
// the same level holding only the avatar and its train, in the same run. Also counted: the
// objects each frame updates and the scenes it queues.

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "BenchSupport.h"
#include "tests/Support/StageFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 128;
constexpr int StemCount = 250;
constexpr int EnemyCount = 250;
constexpr int TrainLength = 20;
constexpr int Frames = 600;
constexpr int Warmup = 50;

using Bench::ThreadMilliseconds;

class NoHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {1024, 768}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

} // namespace

namespace Bench {

// The game's avatar, carried round the middle of the level; its train follows it.
class LedAvatar : public RTTIClass<LedAvatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Bench::LedAvatar";
    void Update(float dt) override
    {
        m_time += dt;
        SetPosition({64.0f + 30.0f * std::cos(m_time * 0.3f), 64.0f + 20.0f * std::sin(m_time * 0.3f)});
        ::Avatar::Update(dt);
    }

private:
    float m_time = 0.0f;
};

// An enemy that wanders as creatures do by default and shows a scene.
class Wanderer : public SerializableClass<Wanderer, Creature> {
public:
    static constexpr std::string_view ClassName = "Bench::Wanderer";
    Wanderer() { SetScene(CreateCharacter("Stem")); }
    void Fields(StateIo&) {}
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::LedAvatar);
QEL_REGISTER_CLASS(Bench::Wanderer);

namespace {

// The tileset (its picture is missing: its pieces are drawn as nothing) and the scenes the level
// takes its graphics from, in a mounted folder.
void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    stage.Mount();
}

// Caves round a rim of rock, from a smooth random field; the open points are returned.
std::string MakeLevel(bool withCreatures)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = GameTest::Cave(random, GridSide, 9, [](float value, int i, int j) {
        const bool track = std::abs(std::hypot((float(j) - 63.0f) / 30.0f, (float(i) - 63.0f) / 20.0f) - 1.0f) < 0.15f;
        return value > 0.7f && !track;
    });
    std::vector<Vector2> open;
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {}, [&](int x, int y, int shape) {
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "][\n\t\"Bench::LedAvatar\" {\n\t\tPosition [ 94.00000 64.00000 ]\n\t}\n";
    if (withCreatures) {
        for (int i = 0; i < StemCount + EnemyCount; ++i) {
            const Vector2 p = open[random() % open.size()];
            text += Sprintf("\t\"%s\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", i < StemCount ? "Stem" : "Bench::Wanderer",
                            double(p.x), double(p.y));
        }
    }
    text += "]";
    return text;
}

struct Run {
    double medianMs = 0.0;
    double worstMs = 0.0;
    size_t objects = 0;
    size_t queued = 0;
    uint32_t enemies = 0;
    uint32_t friends = 0;
};

Run Measure(const std::string& path)
{
    SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    auto* avatar = level->GetAvatar();
    for (int i = 0; i < TrainLength; ++i) {
        auto* stem = new Stem;
        stem->SetPosition(avatar->GetPosition());
        level->AddObject(stem);
        avatar->AttachFriend(stem);
    }
    std::vector<double> frameMs;
    Run run;
    for (int frame = -Warmup; frame < Frames; ++frame) {
        const double start = ThreadMilliseconds();
        level->Update(10);
        const double end = ThreadMilliseconds();
        if (frame >= 0)
            frameMs.push_back(end - start);
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
        run.queued = std::max(run.queued, level->GetMainLayer()->GetGameObjects()->GetEntries().size());
    }
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    run.enemies = level->GetEnemies().GetCount();
    run.friends = level->GetFriends().GetCount();
    return run;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(1024, 768);
    NoHost host;
    DX8Renderer renderer;
    Bench::StartRenderer(window, renderer, host);
    const GameTest::StageFolder stage("creaturebench");
    MakeData(stage);
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);
    // Every creature is active from the first frame.
    g_vars.CreatureActivateDistance = 1000.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.MaxChainAttackDist = 3.0f;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;

    stage.Write("Levels/Creatures.vql", MakeLevel(true));
    stage.Write("Levels/Empty.vql", MakeLevel(false));
    const Run empty = Measure("Levels/Empty.vql");
    const Run full = Measure("Levels/Creatures.vql");

    std::printf("level of %d x %d cells, fixed 10 ms frames, median of %d frames (processor time of this thread)\n",
                GridSide, GridSide, Frames);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects updated, %zu scenes queued\n",
                "avatar and train of 20 alone", empty.medianMs, empty.worstMs, empty.objects, empty.queued);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects updated, %zu scenes queued\n",
                "with 500 active creatures", full.medianMs, full.worstMs, full.objects, full.queued);
    std::printf("  %-44s %u enemies, %u friends in the lists\n", "", full.enemies, full.friends);
    std::printf("  %-44s %8.3f ms a frame, %.2f us a creature\n", "the creatures' share", full.medianMs - empty.medianMs,
                (full.medianMs - empty.medianMs) * 1000.0 / (StemCount + EnemyCount));

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
