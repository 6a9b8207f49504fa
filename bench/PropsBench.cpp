// Level props at scale: a generated level of 256 x 256 cells with 1,000 each of the lost lure,
// the angler fish, the shell and the crusher (of every look) spread over it, and 20 schools of
// 30 fish, run headless with fixed 10 ms frames while the avatar is carried round the middle.
// Measured on this thread's processor time: the level's frame (every object's update and what it
// queues for drawing), against the same level holding only the avatar, in the same run. Also
// counted: the scenes queued each frame; props out of view queue nothing (a striking angler fish
// or shell is drawn wherever it is).

#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"

#include "QelEngine/Common/StringUtils.h"

#include "BenchLevelLoop.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Qel;

namespace {

constexpr int GridSide = 256;
// These three counts also stand as fixed text in main's report ("4,000 props", which is four kinds
// of 1,000 each, and "20 schools of 30"), so a change here needs that label changed too.
constexpr int EachKind = 1000;
constexpr int Schools = 20;
constexpr int SchoolSize = 30;
constexpr int Frames = 600;
// Measure leaves the warm-up frames out of the queued-scene counts but not out of the peak object
// count.
constexpr int Warmup = 50;

// The avatar's way round the middle of the level.
struct Circle {
    // MakeLevel writes this same string at the head of the avatar's block, so the two must change
    // together.
    static constexpr std::string_view ClassName = "Bench::PropsAvatar";
    static constexpr float X = 128.0f, Y = 128.0f, RadiusX = 60.0f, RadiusY = 40.0f, Rate = 0.3f;
};

} // namespace

QEL_REGISTER_CLASS(Bench::CarriedAvatar<Circle>);

namespace {

// Builds the text of one scene from a list of marker names parted by single spaces. The markers
// stand ten frames apart in list order: "Normal Show Attack" gives Normal at 0, Show at 10 and
// Attack at 20. An empty list gives no markers, and a doubled space would give one with an empty
// name.
std::string Scene(const char* name, const char* markers, const char* children = "")
{
    // The children go in as they are, so they must be a complete property such as "Actors [ ...
    // ]".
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
        // After the last name end is the list's size, so start passes it and the loop stops.
        start = end + 1;
    }
    return text + "] }\n";
}

// Must run before the rig loads its data. The character scenes are wrapped by CharacterLibrary,
// while the item scenes get their enclosing scene and actor list here, closed again in the last
// write.
void MakeData(const GameTest::StageFolder& stage)
{
    std::string characters;
    characters += Scene("LostLurePuffer", "Normal Show Attack");
    characters += Scene("AnglerFish", "StaticF Static Show");
    characters += Scene("Shell", "Idle Attack");
    characters += Scene("FireFly", "Start");
    characters += Scene("SchoolOfFish", "Start");
    stage.Write("Data/characters.scene", Bench::CharacterLibrary(characters));
    std::string items = "\"Qel::Scene\" {\n Actors [\n";
    items += Scene("Crusher", "Start");
    items += Scene("HammerFish", "Min Max");
    items += Scene("CoralBarb", "Min Max", "Actors [ \"Qel::Scene\" { Name \"CoralBarb\" } ]");
    for (int i = 1; i <= 8; ++i)
        items += Scene(Sprintf("Crystal%02d", i).c_str(), "Start");
    for (const char* name : {"CoralBarb04", "CoralBarb03"})
        items += Scene(name, "Min Max", "Actors [ \"Qel::Scene\" { Name \"Anim\" Markers [ \"Qel::Marker\" { Name \"Start\" } ] } ]");
    stage.Write("Data/items.scene", items + " ]\n}\n");
}

// Both levels start from the same seed and draw the props' places only after the cave is made, so
// they share one cave and differ only by the props.
std::string MakeLevel(bool withProps)
{
    std::mt19937 random(4321);
    const GameTest::CornerPicture corners = Bench::CaveWithTrack(random, GridSide, 127.0f, 127.0f, 60.0f, 40.0f, 0.1f);
    std::vector<Vector2> open;
    std::string text = Bench::MainLayerLevel(corners, [&](int x, int y, int shape) {
        // Shape 0 counts as open, and props go to the middle of such a cell: cell (10, 20) gives
        // (10.5, 20.5).
        if (shape == 0)
            open.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    // The avatar starts at the rightmost point of its ellipse: X + RadiusX = 128 + 60 = 188, at
    // height Y = 128.
    text += "\t\"Bench::PropsAvatar\" {\n\t\tPosition [ 188.00000 128.00000 ]\n\t}\n";
    if (withProps) {
        // Needs at least one open cell, since the remainder is taken by their number. Cells are
        // not used up, so several props may share one.
        auto at = [&]() { return open[random() % open.size()]; };
        for (int i = 0; i < EachKind; ++i) {
            Vector2 p = at();
            text += Sprintf("\t\"LostLure\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            text += Sprintf("\t\"AnglerFish\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            text += Sprintf("\t\"Shell\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
            p = at();
            // Visual runs from 1 to 13 and round again: i = 12 gives 13 and i = 13 gives 1.
            text += Sprintf("\t\"Crusher\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tVisual %d\n\t\tDistance 1.5\n\t}\n",
                            double(p.x), double(p.y), 1 + i % 13);
        }
        for (int i = 0; i < Schools; ++i) {
            const Vector2 p = at();
            text += Sprintf("\t\"FishSchool\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tCount %d\n\t\tVisual %d\n\t}\n",
                            double(p.x), double(p.y), SchoolSize, i % 2);
        }
    }
    // Closes the list that the text from MainLayerLevel leaves open.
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

// Plays one level from its start and gathers its figures. The level is destroyed on return, so the
// next call does not run beside it.
Run Measure(const std::string& path)
{
    const std::unique_ptr<::Level> level = Bench::StartLevel(path);
    std::vector<double> queued;
    Run run;
    const auto seen = [&](int frame, const Bench::FrameClock&) {
        if (frame >= 0) {
            const size_t count = level->GetMainLayer()->GetGameObjects()->GetEntries().size();
            queued.push_back(double(count));
            run.queuedMost = std::max(run.queuedMost, count);
        }
        // Stands outside the check above, so this is the peak over the warm-up too.
        run.objects = std::max<size_t>(run.objects, level->GetObjects().GetCount());
    };
    const std::vector<double> frameMs = Bench::TimeFrames(*level, Warmup, Frames, seen);
    run.medianMs = Bench::Median(frameMs);
    run.worstMs = Bench::Worst(frameMs);
    // The counts were kept as doubles for Median; any fraction is dropped here.
    run.queuedMedian = size_t(Bench::Median(queued));
    return run;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::LevelBenchRig rig("propsbench", true);
    const GameTest::StageFolder& stage = rig.Stage();
    MakeData(stage);
    rig.LoadData();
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
    // Both levels run after the settings above are made, so they are measured under the same ones.
    const Run empty = Measure("Levels/Empty.vql");
    const Run full = Measure("Levels/Props.vql");

    std::printf("level of %d x %d cells, fixed 10 ms frames, median of %d frames (processor time of this thread)\n",
                GridSide, GridSide, Frames);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects, scenes queued %zu (most %zu)\n", "avatar alone",
                empty.medianMs, empty.worstMs, empty.objects, empty.queuedMedian, empty.queuedMost);
    std::printf("  %-44s %8.3f ms (worst %.3f), %zu objects, scenes queued %zu (most %zu)\n",
                "with 4,000 props and 20 schools of 30", full.medianMs, full.worstMs, full.objects, full.queuedMedian,
                full.queuedMost);
    // A difference of two medians, not a median of differences: the cost of the cave and the
    // avatar, present in both levels, drops out.
    std::printf("  %-44s %8.3f ms a frame\n", "the props' share", full.medianMs - empty.medianMs);

    return 0;
}
