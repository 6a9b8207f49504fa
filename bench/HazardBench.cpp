// Level hazards spread over a large level: a generated cave level of 256 x 256 cells holding
// 1,000 each of geysers, jellyfish, tentacle plants, toxic junk and lights, with the avatar led
// round the middle, run headless with fixed 10 ms frames for 20 s (the jellyfish reach their
// second swim). Measured on this thread's processor
// time: the level's frame (every object's update, the lists kept, the camera and what each object
// queues for drawing and lighting) and the drawing of the queued scenes submitted to the device,
// against the same level holding only the avatar, in the same run. Also counted: the scenes and
// lights queued per frame, and of those the scenes queued for objects out of view (the
// jellyfish swimming out of view keep animating in the lighting's pass 0).

#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"

#include "QelEngine/Common/StringUtils.h"

#include "BenchLevelLoop.h"
#include "BenchQuick.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 256;
constexpr int PerKind = 1000;
const int Frames = Bench::Scaled(2000, 2);
const int Warmup = Bench::Scaled(50, 1);

// The avatar's way round the middle of the level.
struct Circle {
    static constexpr std::string_view ClassName = "Bench::CircledAvatar";
    static constexpr float X = 128.0f, Y = 128.0f, RadiusX = 60.0f, RadiusY = 40.0f, Rate = 0.2f;
};

} // namespace

QEL_REGISTER_CLASS(Bench::CarriedAvatar<Circle>);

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
    stage.Write("Data/characters.scene", Bench::CharacterLibrary(HazardCharacters()));
    std::string items = "\"Qel::Scene\" {\n Actors [\n"
                        "  \"Qel::Scene\" { Name \"Geyser\" Actors [ \"Qel::Graphic\" { Name \"Jet\" Size [ 64 64 ] } ]"
                        " Markers [ \"Qel::Marker\" { Name \"Min\" Command 1 } \"Qel::Marker\" { Name \"Max\" Frame 10 } ] }\n";
    for (const char* name : {"Barrel1", "Barrel2", "Wheel1", "Wheel2"})
        items += Sprintf("  \"Qel::Scene\" { Name \"%s\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 64 64 ] } ] }\n",
                         name);
    stage.Write("Data/items.scene", items + " ]\n}\n");
}

// Caves round a rim of rock, from a smooth random field, with hazards at random open points.
std::string MakeLevel(bool withHazards)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = Bench::CaveWithTrack(random, GridSide, 127.0f, 127.0f, 60.0f, 40.0f, 0.08f);
    std::vector<Vector2> open;
    std::string text = Bench::MainLayerLevel(corners, [&](int x, int y, int shape) {
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "\t\"Bench::CircledAvatar\" {\n\t\tPosition [ 188.00000 128.00000 ]\n\t}\n";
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
    const std::unique_ptr<::Level> level = Bench::StartLevel(path);
    std::vector<double> submitMs;
    std::vector<double> pass0Ms;
    Run run;
    const auto draw = [&] {
        level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF000000u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(1024.0f, 768.0f));
        level->RenderStandalone();
        renderer.EndRenderFrame();
        level->ReleaseResources();
    };
    const auto seen = [&](int frame, const Bench::FrameClock& clock) {
        const RenderQueue& queue = *level->GetMainLayer()->GetGameObjects();
        if (frame >= 0) {
            submitMs.push_back(clock.end - clock.updated);
            if (queue.GetPassCount(0) > 0)
                pass0Ms.push_back(clock.end - clock.start);
        }
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
        run.queued = std::max(run.queued, queue.GetEntries().size());
        run.pass0 = std::max(run.pass0, size_t(queue.GetPassCount(0)));
    };
    const std::vector<double> frameMs = Bench::TimeFrames(*level, Warmup, Frames, seen, draw);
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = Bench::Worst(frameMs);
    run.submitMs = Bench::Median(submitMs);
    run.pass0Ms = pass0Ms.empty() ? 0.0 : Bench::Median(pass0Ms);
    return run;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    // Nothing is read back: the frame's drawing is submitted, not waited for.
    Bench::LevelBenchRig rig("hazardbench", false);
    MakeData(rig.Stage());
    rig.LoadData();

    rig.Stage().Write("Levels/Hazards.vql", MakeLevel(true));
    rig.Stage().Write("Levels/Empty.vql", MakeLevel(false));
    const Run empty = Measure("Levels/Empty.vql", rig.Renderer());
    const Run full = Measure("Levels/Hazards.vql", rig.Renderer());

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
    return 0;
}
