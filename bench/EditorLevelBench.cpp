// The editor's level document on a generated level of 256 x 256 cells (caves of solid corners on
// the main layer, 40 pictures on each of three layers) with 2,000 objects (the avatar and 1,999
// stems). Measured, as medians of repeated runs:
// - opening it (LevelDocument::LoadLevel: the file read, layers, grids and objects built, the
//   tiles checked against the tilesets) and the peak resident memory that takes;
// - saving it (LevelDocument::SaveLevel: the text made and written beside the file, then renamed
//   over it) and its peak;
// - the game's own load of the same file (LevelLoadBench, beside this program), and the ratios.
// The editor's side and the game's run in processes of their own, taking turns (editor first in
// one round, the game first in the next), so that both see the machine as it is; each round's
// ratio of the game's load to the editor's open is printed, then their median and range. Opening
// and the game's load are timed in the processor time of their process, which a busy machine's
// other work does not lengthen; saving, which waits for the disk, on the clock.
//
//   EditorLevelBench [--quick]
//
// With --quick one round is run (as in the test suite, where the figures are not judged).

#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "tests/QelEngine/Common/TempFolder.h"

#include "BenchMemory.h"
#include "EditorBenchLevel.h"
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int GridSide = Bench::EditorLevelSide;
constexpr int StemCount = Bench::EditorLevelStems;
constexpr int Runs = 5;
constexpr int Rounds = 5;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The measurements, in a process of their own so that the first open's peak is its own.
int Measure(const std::string& projectFolder)
{
    std::vector<double> openMs, saveMs;
    long openKb = 0, saveKb = 0;
    for (int run = 0; run < Runs; ++run) {
        LevelDocument document(projectFolder);
        std::string message;
        long before = Bench::ResidentKb();
        Bench::ResetPeak();
        const double openStart = Bench::ProcessMilliseconds();
        if (!document.LoadLevel("Levels/Bench.vql", message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        openMs.push_back(Bench::ProcessMilliseconds() - openStart);
        const Layer* main = document.GetMainLayer();
        if (document.GetObjects().GetCount() != StemCount + 1 || !main || !main->GetGrid() ||
            main->GetGrid()->GetWidth() != GridSide || main->GetGrid()->GetHeight() != GridSide) {
            std::fprintf(stderr, "the level did not open whole\n");
            return 1;
        }
        if (run == 0)
            openKb = Bench::PeakResidentKb() - before;

        before = Bench::ResidentKb();
        Bench::ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        if (!document.SaveLevel(message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        saveMs.push_back(Since(start));
        if (run == 0)
            saveKb = Bench::PeakResidentKb() - before;
    }
    std::printf("open_ms %.3f open_kb %ld save_ms %.3f save_kb %ld\n", Bench::Median(openMs), openKb,
                Bench::Median(saveMs), saveKb);
    return 0;
}

// Runs a program beside this one and reads its one line of figures.
bool RunBeside(const std::string& program, const std::string& arguments, const char* format, double* a, long* b,
               double* c = nullptr, long* d = nullptr)
{
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
    FILE* pipe = popen(("\"" + path + "\" " + arguments).c_str(), "r");
    if (!pipe)
        return false;
    const int expected = c ? 4 : 2;
    const bool read = (c ? std::fscanf(pipe, format, a, b, c, d) : std::fscanf(pipe, format, a, b)) == expected;
    return pclose(pipe) == 0 && read;
}

} // namespace

// One round's figures of both sides.
struct Round {
    double openMs = 0, saveMs = 0, gameMs = 0;
    long openKb = 0, saveKb = 0, gameKb = 0;
    double load = 0;
};

int main(int argc, char** argv)
{
    Bench::CreateDefaultHeap();
    if (argc == 3 && std::string(argv[1]) == "--measure")
        return Measure(argv[2]);
    const bool quick = argc == 2 && std::string(argv[1]) == "--quick";
    if (argc > 1 && !quick) {
        std::fprintf(stderr, "usage: EditorLevelBench [--quick]\n");
        return 2;
    }

    QelTest::TempFolder project;
    std::filesystem::create_directories(project / "Levels");
    Bench::MakeEditorLevel(project.Path());
    const std::string file = project / "Levels/Bench.vql";

    std::vector<Round> rounds(quick ? 1 : Rounds);
    for (size_t r = 0; r < rounds.size(); ++r) {
        Round& round = rounds[r];
        round.load = Bench::LoadAverage();
        auto editor = [&] {
            return RunBeside("EditorLevelBench", "--measure \"" + project.Path() + "\"",
                             "open_ms %lf open_kb %ld save_ms %lf save_kb %ld", &round.openMs, &round.openKb,
                             &round.saveMs, &round.saveKb);
        };
        auto game = [&] {
            return RunBeside("LevelLoadBench", "\"" + file + "\"", "load_ms %lf peak_kb %ld", &round.gameMs, &round.gameKb);
        };
        if (!(r % 2 == 0 ? editor() && game() : game() && editor())) {
            std::fprintf(stderr, "EditorLevelBench: a measuring program failed\n");
            return 1;
        }
    }
    std::printf("level of %d x %d cells, %d objects, %ju bytes (each side: median of %d runs in a process of its\n"
                "own; peak: growth of the resident memory during the first run; %zu rounds, the sides taking turns)\n",
                GridSide, GridSide, StemCount + 1, std::uintmax_t(std::filesystem::file_size(file)), Runs,
                rounds.size());
    std::vector<double> ratios;
    for (size_t r = 0; r < rounds.size(); ++r) {
        const Round& round = rounds[r];
        ratios.push_back(round.gameMs / round.openMs);
        std::printf("  round %zu (load %.1f): open %.2f ms (+%ld KB), save %.2f ms (+%ld KB), the game's load "
                    "(Level::Start) %.2f ms (+%ld KB): %.2f x the open\n",
                    r + 1, round.load, round.openMs, round.openKb, round.saveMs, round.saveKb, round.gameMs,
                    round.gameKb, ratios.back());
    }
    std::printf("  the game's load / the editor's open: %.2f x (median of the rounds; %.2f to %.2f)\n",
                Bench::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
