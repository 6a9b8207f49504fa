// The swarms in a crowd: 20 beholders that have spat out all their kids (300 kids), 20 electric
// eels and 50 mergers round the avatar in open water, with a helper's queries on every swarm each
// frame (the nearest part round the avatar, whether it lives and where it is, as a fighter and a
// sonar ask) and a sonar blast every second. Run headless with fixed 10 ms frames; measured on this
// thread's processor time: the level's frame (every object's update and what it queues for drawing)
// against the same level holding only the avatar, in the same run.

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/Beholder.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"

#include "QelEngine/Common/BundleSystem.h"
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
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 64;
constexpr int BeholderCount = 20;
constexpr int EelCount = 20;
constexpr int MergerCount = 50;
constexpr int Frames = 600;
// Long enough for every beholder to spit out all its kids.
constexpr int Warmup = 600;
constexpr float TargetMs = 2.0f;

double ThreadMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

class NoHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {1024, 768}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

} // namespace

namespace Bench {

// What the helpers ask of the swarms each frame, and a sonar blast every second.
class SwarmQueries : public SerializableClass<SwarmQueries, GameObject> {
public:
    static constexpr std::string_view ClassName = "Bench::SwarmQueries";
    static inline uint64_t found = 0;

    void Fields(StateIo&) {}
    bool IsPersistent() const override { return false; }
    void Update(float dt) override
    {
        const ::Avatar* avatar = GetLevel()->GetAvatar();
        const Vector2 at = avatar->GetPosition();
        m_sinceBlast += dt;
        const bool blast = m_sinceBlast >= 1.0f;
        if (blast)
            m_sinceBlast = 0.0f;
        for (const auto& entry : GetLevel()->GetSwarms()) {
            BasicSwarm* swarm = entry.item;
            const int id = swarm->FindNearestPart(at.x, at.y, 4.0f);
            if (id >= 0 && swarm->HasPart(id)) {
                swarm->GetPartPosition(id);
                ++found;
            }
            if (blast)
                swarm->PushPartsFrom(at.x, at.y, 1.0f, 1);
        }
    }

private:
    float m_sinceBlast = 0.0f;
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::SwarmQueries);

namespace {

std::string Markers(const std::vector<std::pair<std::string, int>>& markers)
{
    std::string text = "Markers [";
    for (const auto& [name, frame] : markers)
        text += Sprintf(" \"Qel::Marker\" { Name \"%s\" Frame %d%s }", name.c_str(), frame,
                        name.ends_with("End") ? " Command 1" : "");
    return text + " ]";
}

void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    const std::string light = "\"Qel::Scene\" { Name \"EnemyLight\" " +
                              Markers({{"StartFear", 0}, {"FearEnd", 8}, {"StartAngry", 9}, {"AngryEnd", 17}}) +
                              " }";
    std::vector<std::pair<std::string, int>> beholder = {{"Normal", 0}, {"NormalEnd", 20}};
    for (int k = 1; k <= 15; ++k) {
        beholder.push_back({"Go" + std::to_string(k), 20 + 10 * k});
        beholder.push_back({"Go" + std::to_string(k) + "End", 24 + 10 * k});
    }
    beholder.push_back({"End", 180});
    beholder.push_back({"EndEnd", 189});
    beholder.push_back({"BecomeFriend", 200});
    std::vector<std::pair<std::string, int>> morpher = {{"Normal", 0}, {"NormalEnd", 20}};
    for (int k = 1; k <= 6; ++k) {
        morpher.push_back({"Morph" + std::to_string(k), 20 + 10 * k});
        morpher.push_back({"Morph" + std::to_string(k) + "End", 26 + 10 * k});
    }
    std::string eel = "\"Qel::Scene\" { Name \"Eel\" Actors [ \"Qel::Graphic\" { Name \"Head\" Size [ 150 110 ] }";
    for (int k = 1; k <= 6; ++k)
        eel += Sprintf(" \"Qel::Graphic\" { Name \"Part\" Position [ %d 0 ] Size [ 120 90 ] }", -80 * k);
    eel += " \"Qel::Graphic\" { Name \"Tail\" Position [ -560 0 ] Size [ 90 60 ] } ] " +
           Markers({{"Normal", 0}, {"Attack", 21}, {"Sticky", 31}}) + " }";
    stage.Write("Data/characters.scene",
                "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
                "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n"
                "  \"Qel::Scene\" { Name \"AquaticBeholder\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 300 300 ] } " +
                    light + " \"Qel::Scene\" { Name \"Mouth\" " + Markers({{"Emo1", 0}, {"Emo1End", 28}}) + " } ] " +
                    Markers(beholder) +
                    " }\n"
                    "  \"Qel::Scene\" { Name \"AquaticBeholderKid\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 64 64 ] } " +
                    light + " ] " + Markers({{"Normal", 0}, {"Show", 11}, {"Dead", 21}, {"DeadEnd", 29}}) +
                    " }\n"
                    "  \"Qel::Scene\" { Name \"Morpher\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 150 150 ] } " +
                    light + " ] " + Markers(morpher) + " }\n  " + eel + "\n ]\n}\n");
    stage.Mount();
}

// Open water inside a rim of rock: the beholders close round the avatar at the centre, so that
// they spit out their kids, the mergers and eels farther out.
std::string MakeLevel(bool withSwarms)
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
    auto place = [&](const char* className, int count, float inner, float outer, const char* extra) {
        for (int i = 0; i < count; ++i) {
            const float angle = float(i) * 2.399963f; // the golden angle spreads them evenly
            const float radius = inner + (outer - inner) * std::sqrt(float(i) / float(count));
            text += Sprintf("\t\"%s\" {\n\t\tPosition [ %.5f %.5f ]\n%s\t}\n", className,
                            double(centre + radius * std::cos(angle)), double(centre + radius * std::sin(angle)),
                            extra);
        }
    };
    if (withSwarms) {
        place("Beholder", BeholderCount, 1.0f, 2.2f, "");
        place("Merger", MergerCount, 5.0f, 14.0f, "");
        place("ElectricEel", EelCount, 8.0f, 20.0f, "\t\tRotation 45.00000\n");
    }
    text += "\t\"Bench::SwarmQueries\" {\n\t}\n]";
    return text;
}

struct Run {
    double medianMs = 0.0;
    double worstMs = 0.0;
    size_t kids = 0;
    int swarms = 0;
    double foundPerFrame = 0.0;
};

Run Measure(const std::string& path)
{
    SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    // Bitten as often as they like, the avatar loses nothing and stays.
    level->GetAvatar()->StartInvincibility();
    std::vector<double> frameMs;
    Run run;
    for (int frame = -Warmup; frame < Frames; ++frame) {
        if (frame == 0)
            Bench::SwarmQueries::found = 0;
        const double start = ThreadMilliseconds();
        level->Update(10);
        const double end = ThreadMilliseconds();
        if (frame >= 0)
            frameMs.push_back(end - start);
    }
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    for (const auto& entry : level->GetSwarms()) {
        ++run.swarms;
        if (auto* swarm = Qel::DynamicCast<BeholderSwarm>(entry.item))
            run.kids += swarm->GetKids().size();
    }
    run.foundPerFrame = double(Bench::SwarmQueries::found) / Frames;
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
    const GameTest::StageFolder stage("swarmbench");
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
    g_vars.BeholderSpeedFull = 0.0f; // they stay close enough to spit out every kid
    g_vars.BeholderSpeedEmpty = 1.4f;
    g_vars.BeholderBurstAmount = 15;
    g_vars.BeholderTimeBetweenBursts = 0.0f;
    g_vars.BeholderScoreForKillingChild = 10;
    g_vars.BeholderChildSonarPunchFactor = 1.0f;
    g_vars.SonarMaxPushForce = {8.0f, 10.0f};
    g_vars.SonarMinPushForce = {2.0f, 3.0f};
    g_vars.MergerSearchForAnotherMergerRadius = 5.0f;
    g_vars.MergerTimeBetweenMergesMin = 2.0f;
    g_vars.MergerTimeBetweenMergesMax = 4.0f;
    g_vars.MergerMergeFactor = 0.8f;
    g_vars.ElectricEelAlertRadius = 3.0f;
    g_vars.ElectricEelCalmRadius = 5.5f;
    g_vars.ElectricEelFlashTime = 0.8f;
    g_vars.ElectricEelTimeBetweenFlashes = 1.5f;
    g_vars.ElectricEelTimeBetweenAttacks = 3.0f;
    g_vars.ElectricEelPlayerShockTime = 1.2f;

    stage.Write("Levels/Swarms.vql", MakeLevel(true));
    stage.Write("Levels/Empty.vql", MakeLevel(false));
    const Run empty = Measure("Levels/Empty.vql");
    const Run full = Measure("Levels/Swarms.vql");

    std::printf("open water of %d x %d cells, fixed 10 ms frames, median of %d frames after %d to release the "
                "kids (processor time of this thread)\n",
                GridSide, GridSide, Frames, Warmup);
    std::printf("  %-52s %8.3f ms (worst %.3f)\n", "the avatar alone, with the queries", empty.medianMs,
                empty.worstMs);
    std::printf("  %-52s %8.3f ms (worst %.3f)\n", "20 beholders, 20 eels, 50 mergers", full.medianMs, full.worstMs);
    std::printf("  %-52s %zu kids in %d swarms, a part found %.1f times a frame\n", "at the end", full.kids,
                full.swarms, full.foundPerFrame);
    const double share = full.medianMs - empty.medianMs;
    std::printf("  %-52s %8.3f ms a frame (target at most %.1f ms): %s\n", "the swarms' share", share,
                double(TargetMs), share <= TargetMs ? "met" : "MISSED");

    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return 0;
}
