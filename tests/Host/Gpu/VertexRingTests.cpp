// The vertex ring against a GPU that reads what was written some fences late: the writer never
// hands out bytes a draw in flight may still read, nor lets a write run on over them, and waits
// only when it has caught up with them.

#include "Host/Gpu/VertexRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Host::Gpu {
namespace {

// Fences are numbered 1, 2, ... as inserted; the GPU is past fence `done` and all before it.
class LaggingGpu final : public RingFences {
public:
    Fence Insert() override { return reinterpret_cast<Fence>(++inserted); }
    bool Passed(Fence fence, bool wait) override
    {
        const auto number = reinterpret_cast<uintptr_t>(fence);
        if (wait && number > done)
            done = number;
        return number <= done;
    }
    void Delete(Fence) override { ++deleted; }

    uintptr_t inserted = 0;
    uintptr_t done = 0;
    size_t deleted = 0;
};

struct Write {
    size_t from, to;
    uintptr_t coveredBy; // the first fence inserted after its draws were issued
};

struct RingCase {
    const char* name;
    size_t minBytes, maxBytes, alignment;
    int lagFences;  // how many fences the GPU stays behind at each frame's end (-1: only when waited for)
    bool expectWaits;
    bool doneMidWrite; // the GPU reads everything issued while a write that runs on is made
};

class VertexRingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(VertexRingTest, NeverHandsOutWhatADrawInFlightReads)
{
    const RingCase& c = GetParam();
    constexpr size_t Size = 1 << 20;
    LaggingGpu gpu;
    std::vector<Write> writes;
    {
        VertexRing ring(Size, Size / 8, gpu);
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> sizes(c.minBytes, c.maxBytes);
        for (int frame = 0; frame < 400; ++frame) {
            for (int draw = 0; draw < 6; ++draw) {
                size_t bytes = sizes(random);
                // A fence the ring puts covers every write issued before it.
                const auto cover = [&](uintptr_t before) {
                    for (Write& w : writes)
                        if (w.coveredBy == 0 && gpu.inserted > before)
                            w.coveredBy = before + 1;
                };
                // Ready says beforehand whether Reserve waits, which a ring that may grow instead asks.
                const size_t waitsBefore = ring.Waits();
                const bool ready = ring.Ready(bytes, c.alignment);
                const uintptr_t beforeReserve = gpu.inserted;
                const size_t at = ring.Reserve(bytes, c.alignment);
                cover(beforeReserve);
                ASSERT_EQ(ring.Waits() > waitsBefore, !ready) << "frame " << frame;
                ASSERT_EQ(at % c.alignment, 0u);
                ASSERT_LE(at + bytes, Size);
                // Every other write asks to run on where it is, as a batch that outgrows its room does.
                if (draw % 2 == 1) {
                    if (c.doneMidWrite)
                        gpu.done = gpu.inserted;
                    const size_t longer = bytes + sizes(random);
                    if (ring.Holds(at, longer)) {
                        ASSERT_LE(at + longer, Size) << "frame " << frame;
                        bytes = longer;
                    }
                }
                for (const Write& w : writes) {
                    const bool inFlight = w.coveredBy == 0 || w.coveredBy > gpu.done;
                    ASSERT_FALSE(inFlight && at < w.to && w.from < at + bytes)
                        << "frame " << frame << ": [" << at << ", " << at + bytes << ") over [" << w.from << ", "
                        << w.to << ") still read";
                }
                const uintptr_t before = gpu.inserted;
                ring.Issued(at + bytes);
                cover(before);
                writes.push_back({at, at + bytes, gpu.inserted > before ? before + 1 : 0});
            }
            if (c.lagFences >= 0 && gpu.inserted > uintptr_t(c.lagFences))
                gpu.done = std::max(gpu.done, gpu.inserted - uintptr_t(c.lagFences));
            std::erase_if(writes, [&](const Write& w) { return w.coveredBy != 0 && w.coveredBy <= gpu.done; });
        }
        EXPECT_EQ(ring.Waits() > 0, c.expectWaits);
    }
    EXPECT_EQ(gpu.deleted, gpu.inserted) << "every fence is deleted, the last ones with the ring";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, VertexRingTest,
    ::testing::Values(RingCase{"SmallDrawsGpuKeepsUp", 96, 20'000, 96, 1, false, false},
                      RingCase{"BatchesGpuKeepsUp", 40'000, 100'000, 96, 1, false, false},
                      RingCase{"OddSizesAndStrides", 1, 90'000, 20, 2, false, false},
                      RingCase{"GpuFarBehind", 40'000, 200'000, 96, 40, true, false},
                      RingCase{"GpuOnlyWhenWaited", 1'000, 300'000, 96, -1, true, false},
                      RingCase{"WholeRingWrites", 1 << 19, 1 << 20, 96, 0, true, false},
                      RingCase{"GpuDoneWhileAWriteRunsOn", 100'000, 500'000, 96, 4, true, true}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

} // namespace
} // namespace Host::Gpu
