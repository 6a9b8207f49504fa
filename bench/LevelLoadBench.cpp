// The game's own load of a level file (Level::Start: the file read, layers and grids built,
// objects created and spawned), for the editor's benchmark to compare its document with:
//
//   LevelLoadBench FILE
//
// The file is started in a scratch data folder with the tilesets and libraries a level needs.
// Prints one line: "load_ms <median of the runs> peak_kb <peak resident growth of the first load>",
// the time being the processor time of the process.

#include "src/Common/GameVariables.h"
#include "src/Common/Tileset.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"

#include "BenchMemory.h"
#include "BenchSupport.h"
#include "tests/Support/StageFolder.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LevelLoadBench FILE\n");
        return 2;
    }
    Bench::CreateDefaultHeap();
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
        std::fprintf(stderr, "LevelLoadBench: cannot read %s\n", argv[1]);
        return 1;
    }
    const GameTest::StageFolder stage("levelloadbench");
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    stage.TilesetScene("Rock", GameTest::FullPieceScene(32));
    stage.LevelScenes();
    stage.Mount();
    stage.Write("Levels/Bench.vql", text.str());
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);

    constexpr int Runs = 5;
    std::vector<double> loadMs;
    long peakKb = 0;
    for (int run = 0; run < Runs; ++run) {
        const long before = Bench::ResidentKb();
        Bench::ResetPeak();
        const double start = Bench::ProcessMilliseconds();
        {
            auto level = std::make_unique<Level>();
            level->Start("Levels/Bench.vql", HelperState());
            loadMs.push_back(Bench::ProcessMilliseconds() - start);
        }
        // The first load's, in this fresh process; later loads reuse its memory.
        if (run == 0)
            peakKb = Bench::PeakResidentKb() - before;
    }
    UnloadTilesets();
    std::printf("load_ms %.3f peak_kb %ld\n", Bench::Median(loadMs), peakKb);
    return 0;
}
