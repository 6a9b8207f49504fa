// The game's real frame: the in-game screen on demo levels, as the program runs it, headless at
// 1024 x 768 on the software GL driver, with fixed 10 ms frames, the avatar steered by the keys of
// a scripted player (tests/Support/LevelPilot.h) who gathers the level's friends, fills its house,
// plays its boss and makes for its end. (The game's launch, from its exec to its first frame shown,
// is LaunchBench's.) Printed:
// - per frame over a minute of each level's play (or --seconds=N), as median, 90th and 99.9th
//   percentile and largest: the level's update, the rest of the screen's update (input routing,
//   the HUD, music and effects, and the sound manager and mixer updated as the application
//   updates them after the screens), the submission (the screen's drawing handed to the renderer and
//   its commands flushed to the driver), the driver's drawing, measured by reading the frame back
//   (which waits for the drawing to finish) less a second read-back of the finished frame (the
//   copy alone), and the whole frame on the wall clock to the drawing finished; the processor time
//   the program's other threads took from the frame's start to its drawing finished: the driver's
//   drawing, which the load of other programs stretches less than its wall time;
// - the program's resident memory over each level's frames, lowest and highest;
// - each checkpoint taken: the wall time of its frame's update and submission, the profile file
//   written as the game writes it (beside the old one, flushed to the disk, renamed over it), in
//   a folder of the demo data's copy.
// With --paced, the frames follow one another as the program's loop paces them (the frame timer's
// wait for the next frame at its target rate, 100 a second) and only one read-back finishes each
// frame's drawing, as presenting it would; the time from one frame's start to the next on the wall
// clock is printed too: the frame time the player sees. The game's own time still steps 10 ms a
// frame.
// With QEL_SLOW_FRAMES set, each frame whose update and submission took over twice their median
// of processor time is listed after its level, with the span of its update and submission on the
// monotonic clock (to pick their samples out of a profile recorded on that clock), its parts, and
// what happened in it: textures made, objects spawned or gone, a checkpoint taken, the level
// replaced (a death), resident memory grown, the page faults the main thread took in it. With
// --paced, the frames late on the wall clock (over one and a half periods to their drawing
// finished) are listed the same way, with how many frames ran past the period at all.
// With --frame-digests=FILE, a digest of each frame's pixels as read back, one line a frame ("Level01 17
// 0123456789abcdef"), is written to the file: two builds that draw the same pictures write the same
// lines.
// The levels are Level01, Level23 (a dark level of the third stretch of the story, lit by its
// lights), the boss fight of Level50, the last level (its house is filled first, drawn but
// unmeasured, and the fight measured), and the crowd of Level44: one creature of each class the
// level holds (every class of the last stretch of the story but the plain crystal shark and the
// bubble, which no level of it places beside the others) set round the avatar's start in view, the
// avatar left still in its power-up's invincibility while they come at it. Other levels can be named on the command
// line ("Level07"), a boss fight with ":fight" ("Level40:fight"), a crowd with ":crowd". The main
// thread's parts are on its processor time, the driver's (which draws on threads of its own) on
// the wall clock.

#include "Support/BossLevelPlay.h"
#include "Support/DemoScreen.h"

#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/GameServices.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/FrameTimer.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/Platforms/Win32/Win32ProfileSystem.h"

#include "BenchMemory.h"
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int FrameMs = 10;
// A minute of each level's play unless told otherwise.
constexpr int PlaySeconds = 60;
// The longest play to a boss level's house before its fight.
constexpr int FillTheHouseMs = 240000;

using Bench::EnterProgramFolder;
using Bench::Profiler;
using Bench::WallMilliseconds;
using Bench::ThreadMilliseconds;
using Bench::ProcessMilliseconds;

double MonoSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The game's own profile storage, in the folder XDG_DATA_HOME names.
struct FileProfiles : Qel::Win32::ProfileSystem {
};

// An actor that notes the thread's time when it is updated: put next to the level among the
// screen's children, two of them take the level's update between them.
class TimeMark : public Qel::Actor {
public:
    void Update(int32_t) override { at = ThreadMilliseconds(); }
    double at = 0.0;
};

struct Figures {
    std::vector<double> values;
    void Print(const char* what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-52s %8.3f %8.3f %8.3f %8.3f ms\n", what, sorted[sorted.size() / 2],
                    sorted[sorted.size() * 9 / 10], sorted[sorted.size() * 999 / 1000], sorted.back());
    }
    double Ratio() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 999 / 1000] / std::max(sorted[sorted.size() / 2], 1e-6);
    }
};

// The screen's frame drawn and handed to the driver, as the program draws it.
// The sound the application's frame runs after the screens: the game's sound manager, then the
// engine's mixer and fades.
void SoundFrame(int ms)
{
    GameServices::Get().UpdateSoundManager(ms);
    Qel::SoundSystem::Instance().Update(float(ms) * 0.001f);
}

void DrawFrame(Qel::DX8Renderer& renderer, GameScreen& game)
{
    game.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(float(Width), float(Height)));
    game.RenderStandalone();
    renderer.EndRenderFrame();
    game.ReleaseResources();
}

// What is played of a level and measured.
struct Scenario {
    enum class Kind {
        // The scripted player from the level's start.
        Play,
        // Measured from the boss's fight on: the house is filled first, its frames drawn but
        // unmeasured.
        Fight,
        // One creature of each class of the level round the avatar's start, the avatar left still.
        Crowd,
    };
    std::string level;
    Kind kind = Kind::Play;
};

// What one measured frame took and what happened in it.
struct FrameRecord {
    int index = 0;
    double mainMs = 0.0, levelMs = 0.0, restMs = 0.0, submitMs = 0.0, driverMs = 0.0;
    double wallMs = 0.0; // from the frame's start to its drawing finished
    double sinceLastMs = 0.0; // from the previous frame's start to this one's
    double monoStart = 0.0, monoEnd = 0.0;
    int texturesMade = 0;
    int objectsChange = 0;
    bool checkpoint = false;
    bool levelReplaced = false;
    long residentChangeKb = 0;
    long pageFaults = 0; // the main thread's, in its update and submission
};

// One listed frame: its times and what happened in it.
void PrintFrame(const char* what, const FrameRecord& r)
{
    std::printf("    %s %5d %6.3f ms (level %.3f, screen %.3f, submission %.3f; driver %.3f, whole %.3f, since the "
                "last %.3f wall) mono %.6f..%.6f%s%s%s",
                what, r.index, r.mainMs, r.levelMs, r.restMs, r.submitMs, r.driverMs, r.wallMs, r.sinceLastMs,
                r.monoStart,
                r.monoEnd, r.texturesMade > 0 ? " texture made" : "", r.checkpoint ? " checkpoint" : "",
                r.levelReplaced ? " level replaced" : "");
    if (r.objectsChange != 0)
        std::printf(" objects %+d", r.objectsChange);
    if (r.residentChangeKb != 0)
        std::printf(" resident %+ld KiB", r.residentChangeKb);
    if (r.pageFaults != 0)
        std::printf(" page faults %ld", r.pageFaults);
    std::printf("\n");
}

// Paced frames whose whole frame, to the drawing finished, took over one and a half frame periods
// on the wall clock (each holds back the next frame's start by as much), or that started as late
// after the one before (a wait that overslept). Their count past the period tells how close the
// frames run to their budget.
void PrintLateFrames(const std::vector<FrameRecord>& records)
{
    const double late = 1.5 * FrameMs;
    int over = 0, listed = 0;
    double mainSum = 0.0, driverSum = 0.0;
    for (const FrameRecord& r : records) {
        over += r.wallMs > FrameMs;
        if (r.wallMs <= late && r.sinceLastMs <= late)
            continue;
        ++listed;
        mainSum += r.mainMs;
        driverSum += r.driverMs;
        PrintFrame("late frame", r);
    }
    std::printf("  %d frames over the period of %d ms on the wall clock, %d over %.1f ms (update and submission %.3f "
                "ms, driver %.3f ms on average in those)\n",
                over, FrameMs, listed, late, listed ? mainSum / listed : 0.0, listed ? driverSum / listed : 0.0);
}

// The frames over twice the median of update and submission, with what happened in them.
void PrintSlowFrames(const std::vector<FrameRecord>& records)
{
    if (records.empty())
        return;
    std::vector<double> main;
    for (const FrameRecord& record : records)
        main.push_back(record.mainMs);
    const double limit = 2.0 * Bench::Median(main);
    int slow = 0, textures = 0, spawns = 0, checkpoints = 0, replaced = 0, grown = 0;
    for (const FrameRecord& r : records) {
        if (r.mainMs <= limit)
            continue;
        ++slow;
        textures += r.texturesMade > 0;
        spawns += r.objectsChange != 0;
        checkpoints += r.checkpoint;
        replaced += r.levelReplaced;
        grown += r.residentChangeKb >= 1024;
        PrintFrame("slow frame", r);
    }
    std::printf("  %d frames over twice the median (%.3f ms): %d made a texture, %d spawned or removed objects, %d "
                "took a checkpoint, %d replaced the level, %d grew the resident memory by 1 MiB or more\n",
                slow, limit, textures, spawns, checkpoints, replaced, grown);
}

// The level file with the first object of each creature class in it (its friends, the stems, aside) set
// round the avatar's start at radius, in the level's units; the classes moved in classes. Objects of
// the level are the lines one tab in after the layers' list ends.
std::string CrowdRoundTheAvatar(const std::string& text, float radius, std::vector<std::string>& classes)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const Qel::ClassInfo& creature = Creature::StaticClassInfo();
    size_t objects = 0;
    while (objects < lines.size() && lines[objects] != "][")
        ++objects;
    float avatarX = 0.0f, avatarY = 0.0f;
    std::vector<size_t> positions;
    std::set<std::string> seen;
    for (size_t i = objects; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with("\t\"") || !line.ends_with("\" {"))
            continue;
        const std::string name = line.substr(2, line.size() - 5);
        const std::string& next = lines[i + 1];
        if (name == "Avatar") {
            std::sscanf(next.c_str(), " Position [ %f %f ]", &avatarX, &avatarY);
            continue;
        }
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        if (!info || !info->IsKindOf(&creature) || name == "Stem" || !seen.insert(name).second ||
            !next.starts_with("\t\tPosition ["))
            continue;
        classes.push_back(name);
        positions.push_back(i + 1);
    }
    for (size_t k = 0; k < positions.size(); ++k) {
        const double angle = 2.0 * 3.14159265358979 * double(k) / double(positions.size());
        char position[96];
        std::snprintf(position, sizeof position, "\t\tPosition [ %.5f %.5f ]", avatarX + radius * std::cos(angle),
                      avatarY + radius * std::sin(angle));
        lines[positions[k]] = position;
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The marks round the level among the screen's children, which update from the last to the
// first; put round the level anew when a death replaces it.
class LevelMarks {
public:
    explicit LevelMarks(Qel::Scene& screen) : m_screen(screen) {}
    ~LevelMarks() { Detach(); }
    LevelMarks(const LevelMarks&) = delete;
    LevelMarks& operator=(const LevelMarks&) = delete;

    void Round(Level* level)
    {
        if (level == m_level)
            return;
        Detach();
        m_level = level;
        if (!level)
            return;
        const auto at = uint32_t(m_screen.GetChildren().GetIndex(level));
        m_screen.GetChildren().InsertAt(at + 1, &before);
        m_screen.GetChildren().InsertAt(at, &after);
    }
    double LevelMs() const { return after.at - before.at; }

    TimeMark before, after;

private:
    void Detach()
    {
        if (!m_level)
            return;
        m_screen.GetChildren().Remove(&after);
        m_screen.GetChildren().Remove(&before);
        m_level = nullptr;
    }

    Qel::Scene& m_screen;
    Level* m_level = nullptr;
};

// A level file of the data copy replaced for a scope, and put back.
class ReplacedFile {
public:
    ReplacedFile(std::string path, const std::string& text) : m_path(std::move(path))
    {
        std::ifstream in(m_path, std::ios::binary);
        m_original.assign(std::istreambuf_iterator<char>(in), {});
        Write(text);
    }
    ~ReplacedFile() { Write(m_original); }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

private:
    void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text; }

    std::string m_path;
    std::string m_original;
};

// The crowd's level written over the data copy's file: its creatures round the avatar within a third of
// the smaller side of the view the level starts with.
bool PrepareCrowd(const GameTest::DemoLevelData& demo, const std::string& file, std::optional<ReplacedFile>& replaced)
{
    float radius = 0.0f;
    {
        GameTest::DemoScreen probe(demo, file);
        if (!probe.screen->GetLevel())
            return false;
        const Qel::Vector2 view = probe.screen->GetLevel()->GetViewRect().GetSize();
        radius = std::min(view.x, view.y) / 3.0f;
    }
    std::ifstream in(demo.data.HostPath(file), std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> classes;
    replaced.emplace(demo.data.HostPath(file), CrowdRoundTheAvatar(original, radius, classes));
    std::printf("%s's crowd: %zu creatures round the avatar at %.1f units:", file.c_str(), classes.size(),
                double(radius));
    for (const std::string& name : classes)
        std::printf(" %s", name.c_str());
    std::printf("\n");
    return true;
}

// Frames of the in-game screen on one level, the avatar steered by the keys of a player who gathers the
// level's friends, fills its house, plays its boss and makes for its end (or left still in a crowd);
// false when it could not start.
bool MeasureLevel(Qel::DX8Renderer& renderer, Qel::RenderContext* context, const GameTest::DemoLevelData& demo,
                  const Scenario& scenario, int seconds, bool paced, std::FILE* digests)
{
    using Kind = Scenario::Kind;
    const std::string& name = scenario.level;
    const std::string file = "Data/Levels/" + name + ".vql";
    // Each level plays the same whatever was played before it, as after the game's start: the
    // game's random stream from the same seed, and the sound manager's groups as start-up fills
    // them. Its picks draw on that stream, and a group re-draws a pick that repeats one of its
    // last (which the previous level's sounds would have left) and drops a request while it
    // holds off after a friend's sound.
    Qel::SetRandomSeed(1, 0);
    g_soundManager.Clear();
    GameServices::Get().InitializeSoundManager();
    std::optional<ReplacedFile> crowd;
    if (scenario.kind == Kind::Crowd && !PrepareCrowd(demo, file, crowd)) {
        std::fprintf(stderr, "the in-game screen started no level on %s\n", name.c_str());
        return false;
    }
    // The profiles saved to a file, as the game saves them (the screen's own storage keeps them
    // in memory); the screen puts its storage back when it goes, before this one goes.
    FileProfiles profiles;
    std::optional<GameTest::DemoScreen> screen(std::in_place, demo, file);
    if (!screen->screen->GetLevel()) {
        std::fprintf(stderr, "the in-game screen started no level on %s\n", name.c_str());
        return false;
    }
    GetGameData().SetStorage(&profiles);
    auto readBack = [&] {
        int w = 0, h = 0;
        return context->CaptureBackBuffer(w, h);
    };
    // FNV-1a over the frame's pixels.
    auto digestOf = [](const auto& pixels) {
        uint64_t digest = 1469598103934665603ull;
        for (const auto pixel : pixels)
            for (int shift = 0; shift < 32; shift += 8)
                digest = (digest ^ ((uint64_t(pixel) >> shift) & 0xFF)) * 1099511628211ull;
        return digest;
    };
    LevelMarks marks(*screen->screen);
    const size_t objects = screen->screen->GetLevel()->GetObjects().GetCount();
    const bool listSlow = std::getenv("QEL_SLOW_FRAMES") != nullptr;

    Figures levelMs, screenRestMs, submitMs, driverMs, mainMs, mainWallMs, wallMs, drawCalls, intervalMs, othersMs;
    Qel::FrameTimer timer;
    double lastStart = 0.0;
    std::vector<FrameRecord> records;
    std::vector<double> checkpointWallMs;
    long lowestKb = 0, highestKb = 0;
    long lastKb = Bench::ResidentKb();
    bool measuring = scenario.kind != Kind::Fight;
    int frame = -20; // the first are warm-up
    int replacements = 0;
    const int frames = seconds * 1000 / FrameMs;
    auto run = [&](int ms) {
        Level* level = screen->screen->GetLevel();
        marks.Round(level);
        if (!measuring) {
            // Drawn as the game draws them: the fight's first measured frames find the driver as
            // the game leaves it, its state for the level's looks made and its memory in use.
            screen->Frame(ms);
            SoundFrame(ms);
            DrawFrame(renderer, *screen->screen);
            return;
        }
        if (paced) {
            // As the program's loop: wait until the frame is due, then its update takes the tick.
            while (!timer.WaitForNextFrame()) {
            }
            timer.Tick();
        }
        const int textures = Qel::TextureManager::Instance().GetTextureCount();
        const Qel::MemoryStream* saved = screen->screen->GetProfile().GetSavedGame();
        const int objectsBefore = level ? int(level->GetObjects().GetCount()) : 0;
        const double wall0 = WallMilliseconds();
        const double mono0 = MonoSeconds();
        const long faults0 = Bench::ThreadPageFaults();
        const double process0 = ProcessMilliseconds();
        const double start = ThreadMilliseconds();
        screen->Frame(ms);
        SoundFrame(ms);
        const double updated = ThreadMilliseconds();
        DrawFrame(renderer, *screen->screen);
        const double submitted = ThreadMilliseconds();
        const long faults = Bench::ThreadPageFaults() - faults0;
        const double mono1 = MonoSeconds();
        const double readStart = WallMilliseconds();
        const auto pixels = readBack();
        const double finished = WallMilliseconds();
        const double othersPart = (ProcessMilliseconds() - process0) - (ThreadMilliseconds() - start);
        if (!paced)
            readBack();
        const double copied = paced ? finished : WallMilliseconds();
        const long residentKb = Bench::ResidentKb();
        const long grownKb = residentKb - lastKb;
        lastKb = residentKb;
        Level* after = screen->screen->GetLevel();
        const bool replaced = after != level;
        const bool checkpoint = screen->screen->GetProfile().GetSavedGame() != saved;
        replacements += replaced;
        const double sinceLast = wall0 - lastStart;
        lastStart = wall0;
        if (digests)
            std::fprintf(digests, "%s %d %016llx\n", name.c_str(), frame,
                         static_cast<unsigned long long>(digestOf(pixels)));
        if (frame++ < 0)
            return;
        // From the second measured frame on: the first follows a warm-up frame.
        if (frame > 1)
            intervalMs.values.push_back(sinceLast);
        if (checkpoint)
            checkpointWallMs.push_back((mono1 - mono0) * 1000.0);
        // A frame whose level was replaced (a death) has no level's part of its own.
        const double levelPart = level && !replaced ? marks.LevelMs() : 0.0;
        const double driverPart = std::max(0.0, (finished - readStart) - (copied - finished));
        levelMs.values.push_back(levelPart);
        screenRestMs.values.push_back(updated - start - levelPart);
        submitMs.values.push_back(submitted - updated);
        driverMs.values.push_back(driverPart);
        othersMs.values.push_back(othersPart);
        mainMs.values.push_back(submitted - start);
        mainWallMs.values.push_back((mono1 - mono0) * 1000.0);
        wallMs.values.push_back(finished - wall0);
        drawCalls.values.push_back(double(renderer.GetDrawCallCount()));
        if (listSlow)
            records.push_back({frame - 1, submitted - start, levelPart, updated - start - levelPart,
                               submitted - updated, driverPart, finished - wall0, frame > 1 ? sinceLast : 0.0,
                               mono0, mono1,
                               Qel::TextureManager::Instance().GetTextureCount() - textures,
                               replaced || !after ? 0 : int(after->GetObjects().GetCount()) - objectsBefore,
                               checkpoint, replaced, grownKb, faults});
        lowestKb = lowestKb == 0 ? residentKb : std::min(lowestKb, residentKb);
        highestKb = std::max(highestKb, residentKb);
    };
    GameTest::LevelPilot pilot([&] { return screen->screen->GetLevel(); }, run, &GameTest::DemoScreen::Key,
                               GameTest::FrameClock::Fixed(FrameMs));
    GameTest::BossLevelPlay play(pilot);
    if (scenario.kind == Kind::Fight && !play.FillTheHouse(FillTheHouseMs)) {
        std::fprintf(stderr, "%s: the house was not filled in %d s of play\n", name.c_str(), FillTheHouseMs / 1000);
        return false;
    }
    const int64_t unmeasuredMs = pilot.ms;
    const int deathsBefore = pilot.deaths;
    measuring = true;
    replacements = 0;
    Profiler("enable");
    if (scenario.kind == Kind::Crowd) {
        // The avatar kept in its power-up's invincibility: the creatures keep coming at it without ending
        // the level.
        while (frame < frames) {
            if (Avatar* avatar = screen->screen->GetLevel() ? screen->screen->GetLevel()->GetAvatar() : nullptr)
                if (avatar->GetInvincibilityTimer() < 1.0f)
                    avatar->StartInvincibility();
            run(FrameMs);
        }
    } else {
        pilot.Drive([&] { return frame >= frames; }, [&] { return play.Next(); }, (frames + 100) * FrameMs);
    }
    Profiler("disable");
    pilot.Release();
    marks.Round(nullptr);
    const bool won = pilot.Won();
    const int deaths = scenario.kind == Kind::Crowd ? replacements : pilot.deaths - deathsBefore;

    const char* what = scenario.kind == Kind::Fight ? "'s boss fight" : scenario.kind == Kind::Crowd ? "'s crowd" : "";
    std::printf("%s%s, %zu objects at the start: per frame over %zu frames (%.0f s of play before them; %d deaths, "
                "%s): median, 90th and 99.9th percentile, largest\n",
                name.c_str(), what, objects, levelMs.values.size(), double(unmeasuredMs) / 1000, deaths,
                scenario.kind == Kind::Crowd ? "the avatar still"
                    : won                    ? "won"
                                             : "not won yet");
    if (levelMs.values.empty())
        return true;
    levelMs.Print("level update (processor)");
    screenRestMs.Print("input, HUD and the rest of the screen (processor)");
    submitMs.Print("submission to the renderer and driver (processor)");
    mainMs.Print("update and submission together (processor)");
    mainWallMs.Print("update and submission together (wall)");
    driverMs.Print(paced ? "driver's drawing, finished and read back (wall)" : "driver's drawing, finished (wall)");
    wallMs.Print("whole frame, to the drawing finished (wall)");
    othersMs.Print("the driver's and other threads' drawing (processor)");
    std::printf("  %-52s %8.2f %8.2f\n", "99.9th percentile / median: processor, wall", mainMs.Ratio(), wallMs.Ratio());
    if (paced && !intervalMs.values.empty()) {
        intervalMs.Print("frame to frame, paced as the program runs (wall)");
        std::printf("  %-52s %8.2f\n", "99.9th percentile / median: frame to frame", intervalMs.Ratio());
    }
    std::sort(drawCalls.values.begin(), drawCalls.values.end());
    std::printf("  %-52s %8.0f %8.0f\n", "draw calls per frame: median, largest", drawCalls.values[drawCalls.values.size() / 2],
                drawCalls.values.back());
    std::printf("  %-52s %8.1f %8.1f MiB\n", "resident memory while it plays, lowest and highest", double(lowestKb) / 1024,
                double(highestKb) / 1024);
    std::printf("  %-52s", "checkpoints, update and submission of each (wall)");
    for (const double ms : checkpointWallMs)
        std::printf(" %.3f", ms);
    std::printf("%s\n", checkpointWallMs.empty() ? " none" : " ms");
    PrintSlowFrames(records);
    if (paced && listSlow)
        PrintLateFrames(records);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    EnterProgramFolder();
    Bench::CreateDefaultHeap();
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::vector<Scenario> scenarios;
    int seconds = PlaySeconds;
    bool paced = false;
    std::FILE* digests = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--frame-digests=")) {
            digests = std::fopen(arg.c_str() + 16, "w");
            if (!digests) {
                std::fprintf(stderr, "cannot write %s\n", arg.c_str() + 16);
                return 1;
            }
            continue;
        }
        if (arg == "--paced") {
            paced = true;
            continue;
        }
        if (arg.starts_with("--seconds=")) {
            seconds = std::clamp(std::atoi(arg.c_str() + 10), 1, 3600);
            continue;
        }
        const size_t colon = arg.find(':');
        const std::string kind = colon == std::string::npos ? "" : arg.substr(colon + 1);
        scenarios.push_back({arg.substr(0, colon),
                             kind == "fight"       ? Scenario::Kind::Fight
                                 : kind == "crowd" ? Scenario::Kind::Crowd
                                                   : Scenario::Kind::Play});
    }
    if (scenarios.empty())
        scenarios = {{"Level01"}, {"Level23"}, {"Level50", Scenario::Kind::Fight}, {"Level44", Scenario::Kind::Crowd}};

    Bench::Window window(Width, Height);
    Bench::DiscardingHost host(Width, Height);
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = Bench::StartRenderer(window, renderer, host);
    GameTest::DemoLevelData demo;
    // Sound starts as the game starts it, on a silent device where there is no sound hardware.
    GameServices::Get().InitializeSoundManager();
    ::setenv("XDG_DATA_HOME", demo.data.HostPath("profiles").c_str(), 1);
    std::printf("the in-game screen at %d x %d headless, %d ms frames\n", Width, Height, FrameMs);

    int failed = 0;
    for (const Scenario& scenario : scenarios)
        failed += MeasureLevel(renderer, context, demo, scenario, seconds, paced, digests) ? 0 : 1;
    if (digests)
        std::fclose(digests);

    Qel::RendererSubsystem::Set(nullptr);
    while (Qel::TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return failed == 0 ? 0 : 1;
}
