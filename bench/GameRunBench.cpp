// The two scripted runs of the whole game (tests/GameRun/GameRuns.h) timed on this machine: the
// wall time of each run, and for every button pressed the time from the frame of the click to the
// first frame drawn with the next screen in front. The runs go as their tests run them: headless,
// a fixed 10 ms frame step, the game's own start, data and profile file (in a temporary folder).
// So each press shows two times: the game time the screens' own animations take (the frames times
// the step), and the wall time this machine took to compute and draw those frames. A player
// waits for the longer of the two; a press where that is over 200 ms is flagged. Presses that
// start a level are listed apart, as level loads.
//
//   build/bench/GameRunBench [WIDTHxHEIGHT [BUSY_SECONDS]]
//
// The window is the game's own unless a size is given (the tests run at 512x384): the frames are
// drawn by the software rasteriser, whose cost grows with the pixels.
//
// A third run times the busiest frames of the game as the program runs them: from the player at
// the last level, Play, the stage map, level 50's house filled by the keys (undrawn, untimed), then
// its boss fight played on by the keys for BUSY_SECONDS of game time (20 unless given), every frame
// drawn: per frame, the main thread's processor time and the wall time of the program's whole
// frame (input, update, drawing handed to the driver and the frame shown), as median, 90th and
// 99.9th percentile and largest, with the frames over twice the median.

#include "GameRun/GameRuns.h"
#include "BenchQuick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kSlowPressMs = 200.0;
constexpr double kFrameMs = 10.0;

double WallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The paths the build gave are relative to the program's folder.
void EnterProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
}

struct RunReport {
    const char* name;
    double wallMs = 0.0;
    int64_t gameMs = 0;
    int code = -1;
    std::vector<GameDriver::PressTiming> presses;
};

RunReport TimeRun(const char* name, GameDriver::Options options,
                  void (*script)(GameDriver&, GameTest::GameRunChecks&))
{
    RunReport report{name, 0.0, 0, -1, {}};
    GameTest::GameRunChecks checks;
    checks.keepCaptures = false;
    const double start = WallMilliseconds();
    report.code = GameDriver::Run(options, [&](GameDriver& game) {
        checks.Attach(game);
        script(game, checks);
        report.presses = game.PressTimings();
        report.gameMs = game.ElapsedMs();
    });
    report.wallMs = WallMilliseconds() - start;
    return report;
}

void Print(const RunReport& run)
{
    std::printf("%s: %.1f s wall for %.1f s of game time, exit code %d%s\n", run.name, run.wallMs / 1000.0,
                double(run.gameMs) / 1000.0, run.code, run.wallMs > 60000.0 ? "  (over a minute)" : "");
    std::printf("  %-12s %-21s %-21s %8s %8s\n", "press", "from", "to", "game ms", "wall ms");
    for (const bool levelLoads : {false, true}) {
        if (levelLoads)
            std::printf("  level loads:\n");
        for (const GameDriver::PressTiming& press : run.presses) {
            const bool startsLevel =
                press.to == "GameScreen" && (press.node == "BtnPlay" || press.node == "BtnContinue");
            if (startsLevel != levelLoads)
                continue;
            // A press that pages within its screen brings no screen to wait for.
            const double gameMs = double(press.frames) * kFrameMs;
            const char* flag = press.to.empty() || std::max(gameMs, press.wallMs) <= kSlowPressMs ? ""
                               : press.wallMs > gameMs ? "  > 200 ms (computing)"
                                                       : "  > 200 ms (the screens' animation)";
            std::printf("  %-12s %-21s %-21s %8.0f %8.1f%s\n", press.node.c_str(), press.from.c_str(),
                        press.to.empty() ? "(same screen)" : press.to.c_str(), gameMs, press.wallMs, flag);
        }
    }
}

// The busy run's frames: each one's main-thread processor time and wall time.
struct BusyFrames {
    std::vector<double> processorMs;
    std::vector<double> wallMs;
    int64_t fightStartMs = 0;
    bool houseFilled = false;
};

// Run 3: level 50 from the player at the last level, its house filled undrawn, then its fight
// drawn and timed frame by frame for busyMs of game time.
void BusyFightRun(GameDriver& game, int busyMs, BusyFrames& frames)
{
    using namespace GameTest::GameRuns;
    PlayTheMapsLevel(game);
    if (::testing::Test::HasFatalFailure())
        return;
    auto* screen = game.WaitFor<GameScreen>();
    ASSERT_NE(screen, nullptr) << game.LastError();
    ASSERT_NE(screen->GetLevel(), nullptr);
    bool timing = false;
    GameTest::LevelPilot pilot([&] { return screen->GetLevel(); },
                               [&](int ms) {
                                   if (!timing) {
                                       game.Frame(ms);
                                       return;
                                   }
                                   const double wall = WallMilliseconds();
                                   const double processor = ThreadMilliseconds();
                                   game.Frame(ms);
                                   frames.processorMs.push_back(ThreadMilliseconds() - processor);
                                   frames.wallMs.push_back(WallMilliseconds() - wall);
                               },
                               [&](const char* key, bool down) {
                                   if (down)
                                       game.KeyDown(ArrowKey(key));
                                   else
                                       game.KeyUp(ArrowKey(key));
                               },
                               GameTest::FrameClock::Fixed(int(kFrameMs)));
    GameTest::BossLevelPlay play(pilot);
    game.draw = false;
    frames.houseFilled = play.FillTheHouse(240000);
    game.draw = true;
    frames.fightStartMs = game.ElapsedMs();
    timing = frames.houseFilled;
    if (timing)
        pilot.Drive([&] { return game.ElapsedMs() - frames.fightStartMs >= busyMs; }, [&] { return play.Next(); },
                    busyMs + 1000);
    timing = false;
    pilot.Release();
}

void PrintPercentiles(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-44s %8.3f %8.3f %8.3f %8.3f ms\n", what, values[values.size() / 2], values[values.size() * 9 / 10],
                values[values.size() * 999 / 1000], values.back());
}

void Print(const BusyFrames& busy, double runWallMs, int code)
{
    std::printf("run 3 (level 50's boss fight, drawn): %.1f s wall, exit code %d; the house filled %.1f s into the "
                "run's game time%s\n",
                runWallMs / 1000.0, code, double(busy.fightStartMs) / 1000.0, busy.houseFilled ? "" : " (not filled)");
    if (busy.wallMs.empty())
        return;
    std::printf("  per frame over %zu frames of the fight: median, 90th and 99.9th percentile, largest\n",
                busy.wallMs.size());
    PrintPercentiles("main thread's processor time", busy.processorMs);
    PrintPercentiles("whole frame (wall)", busy.wallMs);
    std::vector<double> sorted = busy.wallMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto over = std::count_if(sorted.begin(), sorted.end(), [&](double ms) { return ms > 2.0 * median; });
    std::printf("  %-44s %8.2f, %td frames over twice the median\n", "99.9th percentile / median (wall)",
                sorted[sorted.size() * 999 / 1000] / std::max(median, 1e-6), over);
}

} // namespace

int main(int argc, char** argv)
{
    EnterProgramFolder();
    // The game's own window size unless one is given, and no pictures kept.
    GameDriver::Options newPlayer;
    const int busySeconds = argc > 2 ? std::atoi(argv[2]) : 20;
    if ((argc > 1 && std::sscanf(argv[1], "%dx%d", &newPlayer.windowWidth, &newPlayer.windowHeight) != 2) ||
        busySeconds < 1 || busySeconds > 3600) {
        std::fprintf(stderr, "usage: GameRunBench [WIDTHxHEIGHT [BUSY_SECONDS]]\n");
        return 2;
    }
    std::printf("window: %s\n", argc > 1 ? argv[1] : "the game's own");
    GameDriver::Options lastLevel = newPlayer;
    lastLevel.beforeProfilesLoad = &GameTest::GameRuns::WriteLastLevelPlayer;
    bool ok = true;
    // A quick pass leaves out the two scripted runs, which the game's own tests play anyway.
    if (!Bench::Quick()) {
        const RunReport runs[] = {
            TimeRun("run 1 (a new player, levels 1 and 2)", newPlayer, &GameTest::GameRuns::NewPlayerRun),
            TimeRun("run 2 (the last level and the final credits)", lastLevel, &GameTest::GameRuns::LastLevelRun),
        };
        for (const RunReport& run : runs) {
            Print(run);
            ok = ok && run.code == 0;
        }
    }
    BusyFrames busy;
    const double busyStart = WallMilliseconds();
    const int busyCode =
        GameDriver::Run(lastLevel, [&](GameDriver& game) { BusyFightRun(game, busySeconds * 1000, busy); });
    Print(busy, WallMilliseconds() - busyStart, busyCode);
    ok = ok && busyCode == 0 && busy.houseFilled;
    return ok && !::testing::Test::HasFailure() ? 0 : 1;
}
