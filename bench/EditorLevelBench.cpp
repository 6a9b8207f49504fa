// The editor's level document on a generated level of 256 x 256 cells (caves of solid corners on
// the main layer, 40 pictures on each of three layers) with 2,000 objects (the avatar and 1,999
// stems). Measured, as medians of repeated runs:
// - opening it (LevelDocument::LoadLevel: the file read, layers, grids and objects built, the
//   tiles checked against the tilesets) and the peak resident memory that takes;
// - saving it (LevelDocument::SaveLevel: the text made and written beside the file, then renamed
//   over it) and its peak;
// - the game's own load of the same file (LevelLoadBench, beside this program), and the ratios.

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
        auto start = std::chrono::steady_clock::now();
        if (!document.LoadLevel("Levels/Bench.vql", message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        openMs.push_back(Since(start));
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
        start = std::chrono::steady_clock::now();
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

int main(int argc, char** argv)
{
    Bench::CreateDefaultHeap();
    if (argc == 3 && std::string(argv[1]) == "--measure")
        return Measure(argv[2]);

    QelTest::TempFolder project;
    std::filesystem::create_directories(project / "Levels");
    Bench::MakeEditorLevel(project.Path());
    const std::string file = project / "Levels/Bench.vql";

    double openMs = 0, saveMs = 0, gameMs = 0;
    long openKb = 0, saveKb = 0, gameKb = 0;
    if (!RunBeside("EditorLevelBench", "--measure \"" + project.Path() + "\"", "open_ms %lf open_kb %ld save_ms %lf save_kb %ld",
                   &openMs, &openKb, &saveMs, &saveKb) ||
        !RunBeside("LevelLoadBench", "\"" + file + "\"", "load_ms %lf peak_kb %ld", &gameMs, &gameKb)) {
        std::fprintf(stderr, "EditorLevelBench: a measuring program failed\n");
        return 1;
    }
    std::printf("level of %d x %d cells, %d objects, %ju bytes (median of %d runs; peak: growth of the resident\n"
                "memory during the first run in a fresh process)\n",
                GridSide, GridSide, StemCount + 1, std::uintmax_t(std::filesystem::file_size(file)), Runs);
    std::printf("  %-34s %9.2f ms, peak +%ld KB\n", "opening it in the document", openMs, openKb);
    std::printf("  %-34s %9.2f ms, peak +%ld KB\n", "saving it from the document", saveMs, saveKb);
    std::printf("  %-34s %9.2f ms, peak +%ld KB\n", "the game's load (Level::Start)", gameMs, gameKb);
    std::printf("  opening / the game's load: %.2f x the time, %.2f x the peak memory\n", openMs / gameMs,
                gameKb > 0 ? double(openKb) / double(gameKb) : 0.0);
    return 0;
}
