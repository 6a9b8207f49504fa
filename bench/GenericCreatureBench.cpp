// The steering creatures in a crowd: 300 and 1,200 activated MrGenerics round the avatar in open
// water, as densely packed, each steering in fixed 0.01 s steps and keeping apart from the others
// near it (the neighbour force asks the level's spatial index for them, so its cost should grow
// with the crowd, not its square). Run headless with fixed 10 ms frames; measured on this thread's
// processor time: the level's frame (every object's update and what it queues for drawing) against
// the same level holding only the avatar, in the same run. Also counted: the neighbour pairs the
// index hands the force a frame, against the pairs of a walk over the whole list.

#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"

#include "QelEngine/Common/StringUtils.h"

#include "BenchLevelLoop.h"
#include "BenchQuick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 64;
constexpr int Crowds[] = {300, 1200};
const int Frames = Bench::Scaled(600, 2);
const int Warmup = Bench::Scaled(50, 1);
constexpr float TargetMs = 2.0f;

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
    // The creature's look: a body, and the light that tells whether the avatar is stronger.
    stage.Write("Data/characters.scene",
                Bench::CharacterLibrary(
                    "  \"Qel::Scene\" { Name \"MrGeneric\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 150 150 ] }\n"
                    "   \"Qel::Scene\" { Name \"EnemyLight\" Actors [ \"Qel::Scene\" { Name \"EnemyLightStreak\" Markers [\n"
                    "    \"Qel::Marker\" { Name \"Normal\" Command 1 } \"Qel::Marker\" { Name \"Bad\" Frame 1 Command 1 } ] } ]\n"
                    "    Markers [ \"Qel::Marker\" { Name \"StartFear\" } \"Qel::Marker\" { Name \"Fear\" Frame 8 Command 1 }\n"
                    "     \"Qel::Marker\" { Name \"StartAngry\" Frame 9 } \"Qel::Marker\" { Name \"Angry\" Frame 17 Command 1 } ] } ]\n"
                    "   Markers [ \"Qel::Marker\" { Name \"Normal\" } \"Qel::Marker\" { Name \"BecomeFriend\" Frame 30 } ] }\n"));
}

// Open water inside a rim of rock; the creatures on rings round the avatar at the centre.
std::string MakeLevel(int creatures)
{
    std::string text = Bench::MainLayerLevel(Bench::OpenWater(GridSide));
    const float centre = float(GridSide) * 0.5f;
    text += Sprintf("\t\"Avatar\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(centre), double(centre));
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
    const std::unique_ptr<::Level> level = Bench::StartLevel(path);
    // Hit as often as they like, the avatar loses nothing and stays.
    level->GetAvatar()->StartInvincibility();
    Run run;
    Bench::CountingGeneric::pairs = 0;
    Bench::CountingGeneric::walkPairs = 0;
    // Counted in the warm-up's last frame only (the frame after -2), so that the counting costs the
    // measure nothing.
    Bench::CountingGeneric::counting = false;
    const auto seen = [](int frame, const Bench::FrameClock&) { Bench::CountingGeneric::counting = frame == -2; };
    const std::vector<double> frameMs = Bench::TimeFrames(*level, Warmup, Frames, seen);
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = Bench::Worst(frameMs);
    run.steering = level->GetGenericCreatures().GetCount();
    run.pairsPerFrame = double(Bench::CountingGeneric::pairs);
    run.walkPairsPerFrame = double(Bench::CountingGeneric::walkPairs);
    return run;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::LevelBenchRig rig("genericcreaturebench", true);
    const GameTest::StageFolder& stage = rig.Stage();
    MakeData(stage);
    rig.LoadData();
    Bench::TuneSteeringCrowd(g_vars);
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

    return 0;
}
