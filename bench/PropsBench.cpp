// Level props at scale: a generated level of 256 x 256 cells with 1,000 each of the lost lure,
// the angler fish, the shell and the crusher (of every look) spread over it, and 20 schools of
// 30 fish, run headless with fixed 10 ms frames while the avatar is carried round the middle.
// Measured on this thread's processor time: the level's frame (every object's update and what it
// queues for drawing), against the same level holding only the avatar, in the same run. Also
// counted: the scenes queued each frame; props out of view queue nothing (a striking angler fish
// or shell is drawn wherever it is).

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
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
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 256;
constexpr int EachKind = 1000;
constexpr int Schools = 20;
constexpr int SchoolSize = 30;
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

// The game's avatar, carried round the middle of the level.
class PropsAvatar : public RTTIClass<PropsAvatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Bench::PropsAvatar";
    void Update(float dt) override
    {
        m_time += dt;
        SetPosition({128.0f + 60.0f * std::cos(m_time * 0.3f), 128.0f + 40.0f * std::sin(m_time * 0.3f)});
        ::Avatar::Update(dt);
    }

private:
    float m_time = 0.0f;
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::PropsAvatar);

namespace {

std::string Scene(const char* name, const char* markers, const char* children = "")
{
    std::string text = Sprintf("  \"Qel::Scene\" { Name \"%s\" Size [ 64 64 ] %s", name, children);
    text += " Markers [ ";
    std::string list = markers;
    size_t start = 0;
    int frame = 0;
    while (start < list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        text += Sprintf("\"Qel::Marker\" { Name \"%s\" Frame %d } ", list.substr(start, end - start).c_str(), frame);
        frame += 10;
        start = end + 1;
    }
    return text + "] }\n";
}

void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    std::string characters = "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
                             "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n";
    characters += Scene("LostLurePuffer", "Normal Show Attack");
    characters += Scene("AnglerFish", "StaticF Static Show");
    characters += Scene("Shell", "Idle Attack");
    characters += Scene("FireFly", "Start");
    characters += Scene("SchoolOfFish", "Start");
    stage.Write("Data/characters.scene", characters + " ]\n}\n");
    std::string items = "\"Qel::Scene\" {\n Actors [\n";
    items += Scene("Crusher", "Start");
    items += Scene("HammerFish", "Min Max");
    items += Scene("CoralBarb", "Min Max", "Actors [ \"Qel::Scene\" { Name \"CoralBarb\" } ]");
    for (int i = 1; i <= 8; ++i)
        items += Scene(Sprintf("Crystal%02d", i).c_str(), "Start");
    for (const char* name : {"CoralBarb04", "CoralBarb03"})
        items += Scene(name, "Min Max", "Actors [ \"Qel::Scene\" { Name \"Anim\" Markers [ \"Qel::Marker\" { Name \"Start\" } ] } ]");
    stage.Write("Data/items.scene", items + " ]\n}\n");
    stage.Mount();
}

std::string MakeLevel(bool withProps)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = GameTest::Cave(random, GridSide, 9, [](float value, int i, int j) {
        const bool track =
            std::abs(std::hypot((float(j) - 127.0f) / 60.0f, (float(i) - 127.0f) / 40.0f) - 1.0f) < 0.1f;
        return value > 0.7f && !track;
    });
    std::vector<Vector2> open;
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {}, [&](int x, int y, int shape) {
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "][\n\t\"Bench::PropsAvatar\" {\n\t\tPosition [ 188.00000 128.00000 ]\n\t}\n";
    if (withProps) {
        auto at = [&]() { return open[random() % open.size()]; };
        for (int i = 0; i < EachKind; ++i) {
            Vector2 p = at();
            text += Sprintf("\t\"LostLure\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            text += Sprintf("\t\"AnglerFish\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            text += Sprintf("\t\"Shell\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            text += Sprintf("\t\"Crusher\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tVisual %d\n\t\tDistance 1.5\n\t}\n",
                            double(p.x), double(p.y), 1 + i % 13);
        }
        for (int i = 0; i < Schools; ++i) {
            const Vector2 p = at();
            text += Sprintf("\t\"FishSchool\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tCount %d\n\t\tVisual %d\n\t}\n",
                            double(p.x), double(p.y), SchoolSize, i % 2);
        }
    }
    text += "]";
    return text;
}

struct Run {
    double medianMs = 0.0;
    double worstMs = 0.0;
    size_t objects = 0;
    size_t queuedMedian = 0;
    size_t queuedMost = 0;
};

Run Measure(const std::string& path)
{
    SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    std::vector<double> frameMs;
    std::vector<double> queued;
    Run run;
    for (int frame = -Warmup; frame < Frames; ++frame) {
        const double start = ThreadMilliseconds();
        level->Update(10);
        const double end = ThreadMilliseconds();
        if (frame >= 0) {
            frameMs.push_back(end - start);
            const size_t count = level->GetMainLayer()->GetGameObjects()->GetEntries().size();
            queued.push_back(double(count));
            run.queuedMost = std::max(run.queuedMost, count);
        }
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
    }
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    run.queuedMedian = size_t(Bench::Median(queued));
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
    const GameTest::StageFolder stage("propsbench");
    MakeData(stage);
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);
    g_vars.AnglerFishAttackRange = 2.0f;
    g_vars.AnglerFishDamageRange = 1.2f;
    g_vars.AnglerFishAttackDelay = 0.4f;
    g_vars.AnglerFishTimeBetweenAttacks = 2.0f;
    g_vars.ShellAttackRange = 2.0f;
    g_vars.ShellDamageRange = 1.0f;
    g_vars.ShellReactionTime = 0.3f;
    g_vars.ShellAttackDelay = 0.3f;
    g_vars.ShellTimeBetweenAttacks = 2.5f;

    stage.Write("Levels/Props.vql", MakeLevel(true));
    stage.Write("Levels/Empty.vql", MakeLevel(false));
    const Run empty = Measure("Levels/Empty.vql");
    const Run full = Measure("Levels/Props.vql");

    std::printf("level of %d x %d cells, fixed 10 ms frames, median of %d frames (processor time of this thread)\n",
                GridSide, GridSide, Frames);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects, scenes queued %zu (most %zu)\n", "avatar alone",
                empty.medianMs, empty.worstMs, empty.objects, empty.queuedMedian, empty.queuedMost);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects, scenes queued %zu (most %zu)\n",
                "with 4,000 props and 20 schools of 30", full.medianMs, full.worstMs, full.objects, full.queuedMedian,
                full.queuedMost);
    std::printf("  %-44s %8.3f ms a frame\n", "the props' share", full.medianMs - empty.medianMs);

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
