// Undo of tile dabs on the editor's level document, without a window: single-vertex dabs at
// distinct vertices of the main layer, then undo of them all, then redo of them all. Reported per
// step (median and worst), in total, and the resident memory the history holds. Runs on a
// 256 x 256 level with 10,000 and 1,000 dabs and on a 64 x 64 level with 1,000, so per-step costs
// can be compared across level and history sizes. The memory is that of the first run; later runs
// reuse what the earlier ones freed. No tilesets are loaded: the cells' codes come
// out empty, the blocks are copied all the same.

#include "Editor/Common/Action.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/TileBrush.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Layer.h"

#include "BenchMemory.h"
#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

void Run(int side, int dabs)
{
    LevelDocument document("");
    if (!document.NewLevel(side, side, 256.0f).empty())
        std::abort();
    Layer& layer = *document.GetMainLayer();
    // Distinct vertices well inside the grid, in a random order.
    std::vector<Qel::IntVector2> vertices;
    for (int y = 1; y <= side - 3; ++y)
        for (int x = 1; x <= side - 3; ++x)
            vertices.push_back({x, y});
    std::mt19937 random(60);
    std::shuffle(vertices.begin(), vertices.end(), random);
    if (int(vertices.size()) < dabs)
        std::abort();

    ActionListener listener;
    UndoStack stack;
    const long residentBefore = Bench::ResidentKb();
    const long peakBefore = Bench::PeakResidentKb();
    Bench::StepTimes dab, undo, redo;
    Bench::TimeSteps(dab, dabs, [&](int i) {
        if (!TileBrush::Dab(document, listener, stack, layer, vertices[size_t(i)], 0, 1))
            std::abort();
    });
    const long residentAfter = Bench::ResidentKb();
    const long peakAfter = Bench::PeakResidentKb();
    Bench::TimeSteps(undo, dabs, [&](int) { stack.Undo(); });
    Bench::TimeSteps(redo, dabs, [&](int) { stack.Redo(); });
    if (stack.CanRedo() || int(stack.GetSize()) != dabs)
        std::abort();

    const double growthKb = double(residentAfter - residentBefore);
    std::printf("%d x %d cells, %d dabs:\n", side, side, dabs);
    std::printf("  dab   median %.2f us, worst %.2f us, total %.1f ms\n", dab.Median() * 1000, dab.Worst() * 1000, dab.total);
    std::printf("  undo  median %.2f us, worst %.2f us, total %.1f ms\n", undo.Median() * 1000, undo.Worst() * 1000, undo.total);
    std::printf("  redo  median %.2f us, worst %.2f us, total %.1f ms\n", redo.Median() * 1000, redo.Worst() * 1000, redo.total);
    Bench::PrintHistoryMemory(growthKb, peakAfter - peakBefore, dabs);
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Run(256, 10000);
    Run(256, 1000);
    Run(64, 1000);
    return 0;
}
