// Level hazards spread over a large level: a generated cave level of 256 x 256 cells holding
// 1,000 each of geysers, jellyfish, tentacle plants, toxic junk and lights, with the avatar led
// round the middle, run headless with fixed 10 ms frames for 20 s (the jellyfish reach their
// second swim). Measured on this thread's processor
// time: the level's frame (every object's update, the lists kept, the camera and what each object
// queues for drawing and lighting) and the drawing of the queued scenes submitted to the device,
// against the same level holding only the avatar, in the same run. Also counted: the scenes and
// lights queued per frame, and of those the scenes queued for objects out of view (the
// jellyfish swimming out of view keep animating in the lighting's pass 0).

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"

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
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 256;
constexpr int PerKind = 1000;
constexpr int Frames = 2000;
constexpr int Warmup = 50;

using Bench::ThreadMilliseconds;

class NoHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {1024, 768}; }
    // Nothing is read back: the frame's drawing is submitted, not waited for.
    bool TakesFrames() const override { return false; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

} // namespace

namespace Bench {

// The game's avatar, carried round the middle of the level.
class CircledAvatar : public RTTIClass<CircledAvatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Bench::CircledAvatar";
    void Update(float dt) override
    {
        m_time += dt;
        SetPosition({128.0f + 60.0f * std::cos(m_time * 0.2f), 128.0f + 40.0f * std::sin(m_time * 0.2f)});
        ::Avatar::Update(dt);
    }

private:
    float m_time = 0.0f;
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::CircledAvatar);

namespace {

// The hazards' scenes, cut down to their markers and nodes.
std::string HazardCharacters()
{
    std::string bones;
    for (int i = 1; i <= 5; ++i)
        bones += Sprintf("  \"Qel::Bone\" { Name \"Bone%d\" Index %d BaseIndex %d Rotation %s Length 128 "
                         "Animators [ \"Qel::TypedAnimator<float>\" { Property \"Rotation@Qel::Bone\" "
                         "Frames [ 0 20 40 50 70 ] Attributes [ 0 0 0 0 0 ] Keys [ 0 8 0 30 -30 ] } ] }\n",
                         i, i, i - 1, i == 1 ? "-90" : "0");
    return "  \"Qel::Scene\" { Name \"Jellyfish\" Actors [ \"Qel::Graphic\" { Name \"Interpolated\" Size [ 64 64 ] } ]"
           " Markers [ \"Qel::Marker\" { Name \"Start\" } \"Qel::Marker\" { Name \"Normal\" Frame 10 }"
           " \"Qel::Marker\" { Name \"Loop\" Frame 40 Command 2 OtherMarkerName \"Normal\" }"
           " \"Qel::Marker\" { Name \"Relax\" Frame 50 } ] }\n"
           "  \"Qel::Scene\" { Name \"TentaclePlant\" Actors [\n" +
           bones +
           "  \"Qel::Scene\" { Name \"Needle\" Markers [ \"Qel::Marker\" { Name \"Show\" } "
           "\"Qel::Marker\" { Name \"Hide\" Frame 10 } ] } ]\n"
           " Markers [ \"Qel::Marker\" { Name \"Normal\" } \"Qel::Marker\" { Name \"LoopStart\" Frame 1 }"
           " \"Qel::Marker\" { Name \"LoopEnd\" Frame 40 Command 2 OtherMarkerName \"LoopStart\" }"
           " \"Qel::Marker\" { Name \"SwingLeft\" Frame 50 } \"Qel::Marker\" { Name \"SwingRight\" Frame 70 } ] }\n";
}

void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    stage.Write("Data/characters.scene",
                "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
                "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n" +
                    HazardCharacters() + " ]\n}\n");
    std::string items = "\"Qel::Scene\" {\n Actors [\n"
                        "  \"Qel::Scene\" { Name \"Geyser\" Actors [ \"Qel::Graphic\" { Name \"Jet\" Size [ 64 64 ] } ]"
                        " Markers [ \"Qel::Marker\" { Name \"Min\" Command 1 } \"Qel::Marker\" { Name \"Max\" Frame 10 } ] }\n";
    for (const char* name : {"Barrel1", "Barrel2", "Wheel1", "Wheel2"})
        items += Sprintf("  \"Qel::Scene\" { Name \"%s\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 64 64 ] } ] }\n",
                         name);
    stage.Write("Data/items.scene", items + " ]\n}\n");
    stage.Mount();
}

// Caves round a rim of rock, from a smooth random field, with hazards at random open points.
std::string MakeLevel(bool withHazards)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = GameTest::Cave(random, GridSide, 9, [](float value, int i, int j) {
        const bool track =
            std::abs(std::hypot((float(j) - 127.0f) / 60.0f, (float(i) - 127.0f) / 40.0f) - 1.0f) < 0.08f;
        return value > 0.7f && !track;
    });
    std::vector<Vector2> open;
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {}, [&](int x, int y, int shape) {
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "][\n\t\"Bench::CircledAvatar\" {\n\t\tPosition [ 188.00000 128.00000 ]\n\t}\n";
    if (withHazards) {
        for (const char* kind : {"Geyser", "Jellyfish", "Tentacle", "ToxicJunk", "Light"}) {
            for (int i = 0; i < PerKind; ++i) {
                const Vector2 p = open[random() % open.size()];
                text += Sprintf("\t\"%s\" {\n\t\tPosition [ %.5f %.5f ]\n", kind, double(p.x), double(p.y));
                if (std::string(kind) == "Geyser")
                    text += Sprintf("\t\tInitialDelay %.5f\n", double(i % 7) * 0.3);
                if (std::string(kind) == "Jellyfish")
                    text += Sprintf("\t\tInitialDelay %.5f\n", double(i % 5) * 0.5);
                if (std::string(kind) == "ToxicJunk")
                    text += Sprintf("\t\tVisual %d\n", i % 4);
                text += "\t}\n";
            }
        }
    }
    text += "]";
    return text;
}

struct Run {
    double medianMs = 0.0;
    double worstMs = 0.0;
    double submitMs = 0.0;
    // The median over the frames that queued something in pass 0 (0 without such frames).
    double pass0Ms = 0.0;
    size_t objects = 0;
    size_t queued = 0;
    size_t pass0 = 0;
    size_t lights = 0;
};

Run Measure(const std::string& path, DX8Renderer& renderer)
{
    SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    std::vector<double> frameMs;
    std::vector<double> submitMs;
    std::vector<double> pass0Ms;
    Run run;
    for (int frame = -Warmup; frame < Frames; ++frame) {
        const double start = ThreadMilliseconds();
        level->Update(10);
        const double updated = ThreadMilliseconds();
        level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF000000u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(1024.0f, 768.0f));
        level->RenderStandalone();
        renderer.EndRenderFrame();
        level->ReleaseResources();
        const double end = ThreadMilliseconds();
        const RenderQueue& queue = *level->GetMainLayer()->GetGameObjects();
        if (frame >= 0) {
            frameMs.push_back(end - start);
            submitMs.push_back(end - updated);
            if (queue.GetPassCount(0) > 0)
                pass0Ms.push_back(end - start);
        }
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
        run.queued = std::max(run.queued, queue.GetEntries().size());
        run.pass0 = std::max(run.pass0, size_t(queue.GetPassCount(0)));
    }
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    run.submitMs = Bench::Median(submitMs);
    run.pass0Ms = pass0Ms.empty() ? 0.0 : Bench::Median(pass0Ms);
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
    const GameTest::StageFolder stage("hazardbench");
    MakeData(stage);
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);

    stage.Write("Levels/Hazards.vql", MakeLevel(true));
    stage.Write("Levels/Empty.vql", MakeLevel(false));
    const Run empty = Measure("Levels/Empty.vql", renderer);
    const Run full = Measure("Levels/Hazards.vql", renderer);

    std::printf("level of %d x %d cells, fixed 10 ms frames, median of %d frames (processor time of this thread)\n",
                GridSide, GridSide, Frames);
    for (const auto& [what, run] : {std::pair<const char*, const Run&>{"the avatar alone", empty},
                                    std::pair<const char*, const Run&>{"with 1,000 of each hazard", full}})
        std::printf("  %-28s %8.3f ms a frame (worst %.3f; submission %.3f), %zu objects, at most %zu scenes "
                    "queued, %zu of them in pass 0\n",
                    what, run.medianMs, run.worstMs, run.submitMs, run.objects, run.queued, run.pass0);
    std::printf("  %-28s %8.3f ms a frame while jellyfish swim out of view (pass 0 in use)\n", "", full.pass0Ms);
    std::printf("  %-28s %8.3f ms a frame, %.3f us a hazard\n", "the hazards' share", full.medianMs - empty.medianMs,
                (full.medianMs - empty.medianMs) * 1000.0 / (5.0 * PerKind));

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
