// The steering creatures in a crowd: 300 and 1,200 activated MrGenerics round the avatar in open
// water, as densely packed, each steering in fixed 0.01 s steps and keeping apart from the others
// near it (the neighbour force asks the level's spatial index for them, so its cost should grow
// with the crowd, not its square). Run headless with fixed 10 ms frames; measured on this thread's
// processor time: the level's frame (every object's update and what it queues for drawing) against
// the same level holding only the avatar, in the same run. Also counted: the neighbour pairs the
// index hands the force a frame, against the pairs of a walk over the whole list.

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"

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
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 64;
constexpr int Crowds[] = {300, 1200};
constexpr int Frames = 600;
constexpr int Warmup = 50;
constexpr float TargetMs = 2.0f;

using Bench::ThreadMilliseconds;

class NoHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {1024, 768}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

} // namespace

namespace Bench {

// A MrGeneric that counts the neighbours its force is handed (asking the index as the force
// does: the calm distance 0.2 and 2.5 times the radii) and those a walk over the list would test.
class CountingGeneric : public SerializableClass<CountingGeneric, MrGeneric> {
public:
    static constexpr std::string_view ClassName = "Bench::CountingGeneric";
    static inline uint64_t pairs = 0;
    static inline uint64_t walkPairs = 0;
    static inline bool counting = false;

    void Fields(StateIo&) {}
    void AddNeighbourForce(Vector2& acceleration, const ::Avatar& avatar, int attitude) override
    {
        if (counting) {
            walkPairs += GetLevel()->GetGenericCreatures().GetCount() - 1;
            const float nearest = std::max(0.2f, std::fabs(GetRadius()) * 2.5f);
            GetLevel()->GetSpatialIndex().VisitGenericCreaturesNear(GetSteeringPosition(), nearest, 2.5f,
                                                                    [](GenericCreature&) {
                                                                        ++pairs;
                                                                        return true;
                                                                    });
        }
        MrGeneric::AddNeighbourForce(acceleration, avatar, attitude);
    }
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::CountingGeneric);

namespace {

void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    // The creature's look: a body, and the light that tells whether the avatar is stronger.
    stage.Write("Data/characters.scene",
                "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
                "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n"
                "  \"Qel::Scene\" { Name \"MrGeneric\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 150 150 ] }\n"
                "   \"Qel::Scene\" { Name \"EnemyLight\" Actors [ \"Qel::Scene\" { Name \"EnemyLightStreak\" Markers [\n"
                "    \"Qel::Marker\" { Name \"Normal\" Command 1 } \"Qel::Marker\" { Name \"Bad\" Frame 1 Command 1 } ] } ]\n"
                "    Markers [ \"Qel::Marker\" { Name \"StartFear\" } \"Qel::Marker\" { Name \"Fear\" Frame 8 Command 1 }\n"
                "     \"Qel::Marker\" { Name \"StartAngry\" Frame 9 } \"Qel::Marker\" { Name \"Angry\" Frame 17 Command 1 } ] } ]\n"
                "   Markers [ \"Qel::Marker\" { Name \"Normal\" } \"Qel::Marker\" { Name \"BecomeFriend\" Frame 30 } ] }\n"
                " ]\n}\n");
    stage.Mount();
}

// Open water inside a rim of rock; the creatures on rings round the avatar at the centre.
std::string MakeLevel(int creatures)
{
    std::vector<std::string> lines(size_t(GridSide), std::string(size_t(GridSide), '.'));
    for (int i = 0; i < GridSide; ++i) {
        lines.front()[size_t(i)] = lines.back()[size_t(i)] = '#';
        lines[size_t(i)].front() = lines[size_t(i)].back() = '#';
    }
    const GameTest::CornerPicture corners = GameTest::CornerPicture::FromLines(lines);
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {});
    const float centre = float(GridSide) * 0.5f;
    text += Sprintf("][\n\t\"Avatar\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(centre), double(centre));
    // The crowd's disc grows with it: as many creatures to the square unit in every crowd.
    const float outer = 12.0f * std::sqrt(float(creatures) / float(Crowds[0]));
    {
        for (int i = 0; i < creatures; ++i) {
            const float angle = float(i) * 2.399963f; // the golden angle spreads them evenly
            const float radius = 3.0f + outer * std::sqrt(float(i) / float(creatures));
            text += Sprintf("\t\"Bench::CountingGeneric\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n",
                            double(centre + radius * std::cos(angle)), double(centre + radius * std::sin(angle)));
        }
    }
    text += "]";
    return text;
}

struct Run {
    double medianMs = 0.0;
    double worstMs = 0.0;
    uint32_t steering = 0;
    double pairsPerFrame = 0.0;
    double walkPairsPerFrame = 0.0;
};

Run Measure(const std::string& path)
{
    SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    // Hit as often as they like, the avatar loses nothing and stays.
    level->GetAvatar()->StartInvincibility();
    std::vector<double> frameMs;
    Run run;
    Bench::CountingGeneric::pairs = 0;
    Bench::CountingGeneric::walkPairs = 0;
    for (int frame = -Warmup; frame < Frames; ++frame) {
        // Counted in the warm-up's last frame only, so that the counting costs the measure nothing.
        Bench::CountingGeneric::counting = frame == -1;
        const double start = ThreadMilliseconds();
        level->Update(10);
        const double end = ThreadMilliseconds();
        if (frame >= 0)
            frameMs.push_back(end - start);
    }
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    run.steering = level->GetGenericCreatures().GetCount();
    run.pairsPerFrame = double(Bench::CountingGeneric::pairs);
    run.walkPairsPerFrame = double(Bench::CountingGeneric::walkPairs);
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
    const GameTest::StageFolder stage("genericcreaturebench");
    MakeData(stage);
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);
    g_vars.CreatureActivateDistance = 1000.0f;
    g_vars.InvincibilityPowerUpTime = 1.0e6f;
    g_vars.GenericMaxSpeed = 2.0f;
    g_vars.GenericAttackAcceleration = 6.0f;
    g_vars.GenericRepeatAttackRadius = 2.0f;
    g_vars.GenericRunAwayAcceleration = 1.5f;
    g_vars.GenericFastRunAwayRadius = 2.5f;
    g_vars.GenericFastRunAwayMaxSpeed = 3.5f;
    g_vars.GenericReloadTime = 1.0f;

    stage.Write("Levels/Empty.vql", MakeLevel(0));
    const Run empty = Measure("Levels/Empty.vql");
    std::printf("open water of %d x %d cells, fixed 10 ms frames, median of %d frames (processor time of this thread)\n",
                GridSide, GridSide, Frames);
    std::printf("  %-44s %8.3f ms (worst %.3f)\n", "the avatar alone", empty.medianMs, empty.worstMs);
    for (const int crowd : Crowds) {
        const std::string path = Sprintf("Levels/Crowd%d.vql", crowd);
        stage.Write(path, MakeLevel(crowd));
        const Run full = Measure(path);
        std::printf("  %-44s %8.3f ms (worst %.3f), %u in the steering list\n",
                    Sprintf("with %d activated MrGenerics", crowd).c_str(), full.medianMs, full.worstMs, full.steering);
        std::printf("  %-44s %.0f a frame (a walk over the list: %.0f)\n", "neighbour pairs handed to the force",
                    full.pairsPerFrame, full.walkPairsPerFrame);
        const double share = full.medianMs - empty.medianMs;
        std::printf("  %-44s %8.3f ms a frame, %.2f us a creature%s\n", "the crowd's share", share,
                    share * 1000.0 / crowd,
                    crowd == Crowds[0] ? Sprintf(" (target at most %.1f ms): %s", double(TargetMs),
                                                 share <= TargetMs ? "met" : "MISSED").c_str()
                                       : "");
    }

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
