// The swarms in a crowd: 20 beholders that have spat out all their kids (300 kids), 20 electric
// eels and 50 mergers round the avatar in open water, with a helper's queries on every swarm each
// frame (the nearest part round the avatar, whether it lives and where it is, as a fighter and a
// sonar ask) and a sonar blast every second. Run headless with fixed 10 ms frames; measured on this
// thread's processor time: the level's frame (every object's update and what it queues for drawing)
// against the same level holding only the avatar, in the same run.

#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/Beholder.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"

#include "QelEngine/Common/StringUtils.h"

#include "BenchLevelLoop.h"

#include <cmath>
#include <cstdio>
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
                Bench::CharacterLibrary(
                    "  \"Qel::Scene\" { Name \"AquaticBeholder\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 300 300 ] } " +
                    light + " \"Qel::Scene\" { Name \"Mouth\" " + Markers({{"Emo1", 0}, {"Emo1End", 28}}) + " } ] " +
                    Markers(beholder) +
                    " }\n"
                    "  \"Qel::Scene\" { Name \"AquaticBeholderKid\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 64 64 ] } " +
                    light + " ] " + Markers({{"Normal", 0}, {"Show", 11}, {"Dead", 21}, {"DeadEnd", 29}}) +
                    " }\n"
                    "  \"Qel::Scene\" { Name \"Morpher\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 150 150 ] } " +
                    light + " ] " + Markers(morpher) + " }\n  " + eel + "\n"));
}

// Open water inside a rim of rock: the beholders close round the avatar at the centre, so that
// they spit out their kids, the mergers and eels farther out.
std::string MakeLevel(bool withSwarms)
{
    std::string text = Bench::MainLayerLevel(Bench::OpenWater(GridSide));
    const float centre = float(GridSide) * 0.5f;
    text += Sprintf("\t\"Avatar\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(centre), double(centre));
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
    const std::unique_ptr<::Level> level = Bench::StartLevel(path);
    // Bitten as often as they like, the avatar loses nothing and stays.
    level->GetAvatar()->StartInvincibility();
    Run run;
    // The parts found are counted from the first measured frame on.
    const auto seen = [](int frame, const Bench::FrameClock&) {
        if (frame == -1)
            Bench::SwarmQueries::found = 0;
    };
    const std::vector<double> frameMs = Bench::TimeFrames(*level, Warmup, Frames, seen);
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = Bench::Worst(frameMs);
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
    Bench::LevelBenchRig rig("swarmbench", true);
    const GameTest::StageFolder& stage = rig.Stage();
    MakeData(stage);
    rig.LoadData();
    Bench::TuneSteeringCrowd(g_vars);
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

    return 0;
}
