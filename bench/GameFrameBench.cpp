// The game's real frame: the in-game screen on demo levels, as the program runs it, headless at
// 1024 x 768 on the software GL driver, with fixed 10 ms frames, the avatar steered by the keys of
// a scripted player (tests/Support/LevelPilot.h) who gathers the level's friends, fills its house,
// plays its boss and makes for its end. Printed:
// - launch to the first frame of Level01: the device started (the driver loaded, its shaders
//   compiled), the data mounted with its tuning and tilesets, the screen made (the level read and
//   spawned), and the first frame updated, drawn and read back; copying the demo data aside
//   beforehand, which the program does not do, is left out;
// - per frame over a minute of each level's play (or --seconds=N), as median, 90th and 99.9th
//   percentile and largest: the level's update, the rest of the screen's update (input routing,
//   the HUD, music and effects), the submission (the screen's drawing handed to the renderer and
//   its commands flushed to the driver), the driver's drawing, measured by reading the frame back
//   (which waits for the drawing to finish) less a second read-back of the finished frame (the
//   copy alone), and the whole frame on the wall clock to the drawing finished;
// - the program's resident memory over each level's frames, lowest and highest.
// With QEL_SLOW_FRAMES set, each frame whose update and submission took over 4 ms of processor
// time is printed with the span of its update and submission on the monotonic clock, to pick
// their samples out of a profile recorded on that clock.
// The levels are Level01, Level23 (a dark level of the third stretch of the story, lit by its
// lights) and the boss fight of Level50, the last level: its house is filled first, unmeasured,
// and the fight measured. Other levels can be named on the command line ("Level07"), a boss fight
// with ":fight" ("Level40:fight"). The main thread's parts are on its processor time, the
// driver's (which draws on threads of its own) on the wall clock.

#include "Support/BossLevelPlay.h"
#include "Support/DemoScreen.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"

#include "BenchMemory.h"
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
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

using Bench::ThreadMilliseconds;

double WallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MonoSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frames are read back on demand only.
class QuietHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return false; }
    void ShowFrame(const uint32_t*, int, int) override {}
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

// The benchmark runs in its own folder, where the build's relative paths start.
void EnterProgramFolder()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::current_path(self.parent_path());
}

// The screen's frame drawn and handed to the driver, as the program draws it.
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

// With QEL_PERF_CONTROL naming the control pipe of a profiler started paused (perf record
// --control fifo:PIPE -D -1), the profile covers the measured frames only.
void Profiler(const char* command)
{
    if (const char* pipe = std::getenv("QEL_PERF_CONTROL"))
        if (FILE* control = std::fopen(pipe, "w")) {
            std::fprintf(control, "%s\n", command);
            std::fclose(control);
        }
}

// What is played of a level and measured.
struct Scenario {
    std::string level;
    // Measured from the boss's fight on: the house is filled first, its frames unmeasured (and
    // undrawn, which changes nothing the level does).
    bool fight = false;
};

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

// Frames of the in-game screen on one level, the avatar steered by the keys of a player who
// gathers the level's friends, fills its house, plays its boss and makes for its end; false when
// it could not start.
bool MeasureLevel(Qel::DX8Renderer& renderer, Qel::RenderContext* context, const GameTest::DemoLevelData& demo,
                  const Scenario& scenario, int seconds)
{
    const std::string& name = scenario.level;
    std::optional<GameTest::DemoScreen> screen(std::in_place, demo, "Data/Levels/" + name + ".vql");
    if (!screen->screen->GetLevel()) {
        std::fprintf(stderr, "the in-game screen started no level on %s\n", name.c_str());
        return false;
    }
    auto readBack = [&] {
        int w = 0, h = 0;
        return context->CaptureBackBuffer(w, h);
    };
    LevelMarks marks(*screen->screen);
    const size_t objects = screen->screen->GetLevel()->GetObjects().GetCount();

    Figures levelMs, screenRestMs, submitMs, driverMs, mainMs, wallMs;
    long lowestKb = 0, highestKb = 0;
    bool measuring = !scenario.fight;
    int frame = -20; // the first are warm-up
    const int frames = seconds * 1000 / FrameMs;
    auto run = [&](int ms) {
        Level* level = screen->screen->GetLevel();
        marks.Round(level);
        if (!measuring) {
            screen->Frame(ms);
            return;
        }
        const double wall0 = WallMilliseconds();
        const double mono0 = MonoSeconds();
        const double start = ThreadMilliseconds();
        screen->Frame(ms);
        const double updated = ThreadMilliseconds();
        DrawFrame(renderer, *screen->screen);
        const double submitted = ThreadMilliseconds();
        const double mono1 = MonoSeconds();
        const double readStart = WallMilliseconds();
        readBack();
        const double finished = WallMilliseconds();
        readBack();
        const double copied = WallMilliseconds();
        if (frame++ < 0)
            return;
        // A frame whose level was replaced (a death) has no level's part of its own.
        const double levelPart = level && screen->screen->GetLevel() == level ? marks.LevelMs() : 0.0;
        levelMs.values.push_back(levelPart);
        screenRestMs.values.push_back(updated - start - levelPart);
        submitMs.values.push_back(submitted - updated);
        driverMs.values.push_back(std::max(0.0, (finished - readStart) - (copied - finished)));
        mainMs.values.push_back(submitted - start);
        wallMs.values.push_back(finished - wall0);
        if (std::getenv("QEL_SLOW_FRAMES") && submitted - start > 4.0)
            std::fprintf(stderr, "slow frame %d: %.3f ms, wall %.6f..%.6f\n", frame - 1, submitted - start, mono0,
                         mono1);
        const long residentKb = Bench::ResidentKb();
        lowestKb = lowestKb == 0 ? residentKb : std::min(lowestKb, residentKb);
        highestKb = std::max(highestKb, residentKb);
    };
    GameTest::LevelPilot pilot([&] { return screen->screen->GetLevel(); }, run, &GameTest::DemoScreen::Key,
                               GameTest::FrameClock::Fixed(FrameMs));
    GameTest::BossLevelPlay play(pilot);
    if (scenario.fight && !play.FillTheHouse(FillTheHouseMs)) {
        std::fprintf(stderr, "%s: the house was not filled in %d s of play\n", name.c_str(), FillTheHouseMs / 1000);
        return false;
    }
    const int64_t unmeasuredMs = pilot.ms;
    const int deathsBefore = pilot.deaths;
    measuring = true;
    Profiler("enable");
    pilot.Drive([&] { return frame >= frames; }, [&] { return play.Next(); }, (frames + 100) * FrameMs);
    Profiler("disable");
    pilot.Release();
    marks.Round(nullptr);
    const bool won = pilot.Won();

    std::printf("%s%s, %zu objects at the start: per frame over %zu frames (%.0f s of play before them; %d deaths, "
                "%s): median, 90th and 99.9th percentile, largest\n",
                name.c_str(), scenario.fight ? "'s boss fight" : "", objects, levelMs.values.size(),
                double(unmeasuredMs) / 1000, pilot.deaths - deathsBefore, won ? "won" : "not won yet");
    if (levelMs.values.empty())
        return true;
    levelMs.Print("level update (processor)");
    screenRestMs.Print("input, HUD and the rest of the screen (processor)");
    submitMs.Print("submission to the renderer and driver (processor)");
    mainMs.Print("update and submission together (processor)");
    driverMs.Print("driver's drawing, finished (wall)");
    wallMs.Print("whole frame, to the drawing finished (wall)");
    std::printf("  %-52s %8.2f %8.2f\n", "99.9th percentile / median: processor, wall", mainMs.Ratio(), wallMs.Ratio());
    std::printf("  %-52s %8.1f %8.1f MiB\n", "resident memory while it plays, lowest and highest", double(lowestKb) / 1024,
                double(highestKb) / 1024);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double launch = WallMilliseconds();
    const double launchProcessor = ThreadMilliseconds();
    EnterProgramFolder();
    Bench::CreateDefaultHeap();

    std::vector<Scenario> scenarios;
    int seconds = PlaySeconds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--seconds=")) {
            seconds = std::clamp(std::atoi(arg.c_str() + 10), 1, 3600);
            continue;
        }
        const size_t colon = arg.find(':');
        scenarios.push_back({arg.substr(0, colon), colon != std::string::npos && arg.substr(colon + 1) == "fight"});
    }
    if (scenarios.empty())
        scenarios = {{"Level01"}, {"Level23"}, {"Level50", true}};

    // Launch: the device, the data, the screen, the first frame.
    double mark = WallMilliseconds();
    const double startMs = mark - launch;
    Bench::Window window(Width, Height);
    QuietHost host;
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = Bench::StartRenderer(window, renderer, host);
    const double deviceMs = WallMilliseconds() - mark;

    // The harness copies the data aside before mounting it; a copy made and dropped first tells
    // how long that takes (its mount stays behind, empty).
    std::optional<GameTest::DemoData> trial(std::in_place);
    trial.reset();
    mark = WallMilliseconds();
    trial.emplace();
    const double copyMs = WallMilliseconds() - mark;
    trial.reset();
    mark = WallMilliseconds();
    GameTest::DemoLevelData demo;
    const double dataMs = WallMilliseconds() - mark;

    {
        mark = WallMilliseconds();
        GameTest::DemoScreen screen(demo);
        if (!screen.screen->GetLevel()) {
            std::fprintf(stderr, "the in-game screen started no level\n");
            return 1;
        }
        const double screenMs = WallMilliseconds() - mark;
        mark = WallMilliseconds();
        screen.Frame(FrameMs);
        DrawFrame(renderer, *screen.screen);
        int w = 0, h = 0;
        context->CaptureBackBuffer(w, h);
        const double firstFrameMs = WallMilliseconds() - mark;
        // The steps below from the program's start, without the copies the harness makes.
        const double totalMs = startMs + deviceMs + (dataMs - copyMs) + screenMs + firstFrameMs;

        std::printf("the in-game screen at %d x %d headless, %d ms frames\n", Width, Height, FrameMs);
        std::printf("launch to the first frame of Level01 %27.1f ms wall\n", totalMs);
        // The main thread's own part, copies included, which other programs' load disturbs less.
        std::printf("  %-52s %8.1f ms\n", "the main thread's processor time (copies included)",
                    ThreadMilliseconds() - launchProcessor);
        std::printf("  %-52s %8.1f ms\n", "device started", deviceMs);
        std::printf("  %-52s %8.1f ms\n", "data copied aside and mounted, tuning and tilesets", dataMs);
        std::printf("  %-52s %8.1f ms\n", "screen made, level read and spawned", screenMs);
        std::printf("  %-52s %8.1f ms\n", "first frame updated, drawn and read back", firstFrameMs);
        std::printf("  %-52s %8.1f ms\n", "(of which copying the data aside, left out)", copyMs);
    }

    int failed = 0;
    for (const Scenario& scenario : scenarios)
        failed += MeasureLevel(renderer, context, demo, scenario, seconds) ? 0 : 1;

    Qel::RendererSubsystem::Set(nullptr);
    while (Qel::TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return failed == 0 ? 0 : 1;
}
