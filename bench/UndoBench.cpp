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
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
    std::vector<double> steps;
    double total = 0.0;

    double Median()
    {
        std::vector<double> sorted = steps;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    double Worst() const { return steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()); }
};

template <class F> void Measure(Times& times, int count, F step)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const Clock::time_point at = Clock::now();
        step(i);
        times.steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
    }
    times.total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    Times dab, undo, redo;
    Measure(dab, dabs, [&](int i) {
        if (!TileBrush::Dab(document, listener, stack, layer, vertices[size_t(i)], 0, 1))
            std::abort();
    });
    const long residentAfter = Bench::ResidentKb();
    const long peakAfter = Bench::PeakResidentKb();
    Measure(undo, dabs, [&](int) { stack.Undo(); });
    Measure(redo, dabs, [&](int) { stack.Redo(); });
    if (stack.CanRedo() || int(stack.GetSize()) != dabs)
        std::abort();

    const double growthKb = double(residentAfter - residentBefore);
    std::printf("%d x %d cells, %d dabs:\n", side, side, dabs);
    std::printf("  dab   median %.2f us, worst %.2f us, total %.1f ms\n", dab.Median() * 1000, dab.Worst() * 1000, dab.total);
    std::printf("  undo  median %.2f us, worst %.2f us, total %.1f ms\n", undo.Median() * 1000, undo.Worst() * 1000, undo.total);
    std::printf("  redo  median %.2f us, worst %.2f us, total %.1f ms\n", redo.Median() * 1000, redo.Worst() * 1000, redo.total);
    std::printf("  history: resident growth %.0f KB, peak growth %ld KB, %.0f bytes per action\n", growthKb,
                peakAfter - peakBefore, growthKb * 1024.0 / dabs);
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
