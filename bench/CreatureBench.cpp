// The creatures at work: a generated cave level of 128 x 128 cells with 500 creatures, all
// active (250 stems wandering as lost friends, 250 enemies wandering and, near the avatar, being
// circled by its train), the avatar with a train of 20 friends led round the level, run headless
// with fixed 10 ms frames. Measured on this thread's processor time: the level's frame (every
// object's update, the lists kept, the camera, what each object queues for drawing), against
// the same level holding only the avatar and its train, in the same run. Also counted: the
// objects each frame updates and the scenes it queues.

#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/StringUtils.h"

#include "BenchLevelLoop.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 128;
constexpr int StemCount = 250;
constexpr int EnemyCount = 250;
constexpr int TrainLength = 20;
constexpr int Frames = 600;
constexpr int Warmup = 50;

// The avatar's way round the middle of the level; its train follows it.
struct Circle {
    static constexpr std::string_view ClassName = "Bench::LedAvatar";
    static constexpr float X = 64.0f, Y = 64.0f, RadiusX = 30.0f, RadiusY = 20.0f, Rate = 0.3f;
};

} // namespace

namespace Bench {

// An enemy that wanders as creatures do by default and shows a scene.
class Wanderer : public SerializableClass<Wanderer, Creature> {
public:
    static constexpr std::string_view ClassName = "Bench::Wanderer";
    Wanderer() { SetScene(CreateCharacter("Stem")); }
    void Fields(StateIo&) {}
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::CarriedAvatar<Circle>);
QEL_REGISTER_CLASS(Bench::Wanderer);

namespace {

// Caves round a rim of rock, from a smooth random field; the open points are returned.
std::string MakeLevel(bool withCreatures)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = Bench::CaveWithTrack(random, GridSide, 63.0f, 63.0f, 30.0f, 20.0f, 0.15f);
    std::vector<Vector2> open;
    std::string text = Bench::MainLayerLevel(corners, [&](int x, int y, int shape) {
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "\t\"Bench::LedAvatar\" {\n\t\tPosition [ 94.00000 64.00000 ]\n\t}\n";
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
    const std::unique_ptr<::Level> level = Bench::StartLevel(path);
    auto* avatar = level->GetAvatar();
    for (int i = 0; i < TrainLength; ++i) {
        auto* stem = new Stem;
        stem->SetPosition(avatar->GetPosition());
        level->AddObject(stem);
        avatar->AttachFriend(stem);
    }
    Run run;
    const auto seen = [&](int, const Bench::FrameClock&) {
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
        run.queued = std::max(run.queued, level->GetMainLayer()->GetGameObjects()->GetEntries().size());
    };
    const std::vector<double> frameMs = Bench::TimeFrames(*level, Warmup, Frames, seen);
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = Bench::Worst(frameMs);
    run.enemies = level->GetEnemies().GetCount();
    run.friends = level->GetFriends().GetCount();
    return run;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::LevelBenchRig rig("creaturebench", true);
    const GameTest::StageFolder& stage = rig.Stage();
    rig.LoadData();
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

    return 0;
}
