// The two scripted runs of the whole game (tests/GameRun/GameRuns.h) timed on this machine: the
// wall time of each run, and for every button pressed the time from the frame of the click to the
// first frame drawn with the next screen in front. The runs go as their tests run them: headless,
// a fixed 10 ms frame step, the game's own start, data and profile file (in a temporary folder).
// So each press shows two times: the game time the screens' own animations take (the frames times
// the step), and the wall time this machine took to compute and draw those frames. A player
// waits for the longer of the two; a press where that is over 200 ms is flagged. Presses that
// start a level are listed apart, as level loads.
//
//   build/bench/GameRunBench [WIDTHxHEIGHT]
//
// The window is the game's own unless a size is given (the tests run at 512x384): the frames are
// drawn by the software rasteriser, whose cost grows with the pixels.

#include "GameRun/GameRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    EnterProgramFolder();
    // The game's own window size unless one is given, and no pictures kept.
    GameDriver::Options newPlayer;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &newPlayer.windowWidth, &newPlayer.windowHeight) != 2) {
        std::fprintf(stderr, "usage: GameRunBench [WIDTHxHEIGHT]\n");
        return 2;
    }
    std::printf("window: %s\n", argc > 1 ? argv[1] : "the game's own");
    GameDriver::Options lastLevel = newPlayer;
    lastLevel.beforeProfilesLoad = &GameTest::GameRuns::WriteLastLevelPlayer;
    const RunReport runs[] = {
        TimeRun("run 1 (a new player, levels 1 and 2)", newPlayer,
                &GameTest::GameRuns::NewPlayerRun),
        TimeRun("run 2 (the last level and the final credits)", lastLevel, &GameTest::GameRuns::LastLevelRun),
    };
    bool ok = true;
    for (const RunReport& run : runs) {
        Print(run);
        ok = ok && run.code == 0;
    }
    return ok && !::testing::Test::HasFailure() ? 0 : 1;
}
