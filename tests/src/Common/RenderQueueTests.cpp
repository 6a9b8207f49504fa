// The layers' queues of object graphics: drawing order by pass, pass 0 kept from drawing and from
// sounding, time scales, the objects colour and passes outside the nine.

#include "src/Common/RenderQueue.h"

#include "Support/LogRecorder.h"

#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes what happens to it into a shared log.
class Probe : public Qel::Graphic {
public:
    Probe(std::vector<std::string>& log, const std::string& name) : m_log(log) { SetName(name); }

    void Update(int32_t timeMs) override
    {
        // The line is logged before the base update runs, so it holds the colour and the global
        // sound switch as the queue set them for this call.
        m_log.push_back(Qel::Sprintf("%s update %d%s colour %08X", GetName().c_str(), timeMs,
                                     Qel::Audio::sSoundsEnabled ? "" : " muted", GetColor().value));
        Qel::Graphic::Update(timeMs);
    }

    void Render(const Qel::RenderState& state) override
    {
        // The base Render is not called, so nothing is really drawn; the log shows only the colour
        // that the queue hands down in the state.
        m_log.push_back(Qel::Sprintf("%s render %08X", GetName().c_str(), state.color.value));
    }

private:
    std::vector<std::string>& m_log;
};

class RenderQueueTest : public testing::Test {
protected:
    // Each probe lives on the heap, so the returned reference stays valid when later calls make
    // the vector grow.
    Probe& Make(const std::string& name)
    {
        probes.push_back(std::make_unique<Probe>(log, name));
        return *probes.back();
    }

    std::vector<std::string> Renders()
    {
        std::vector<std::string> renders;
        // Update lines are dropped here, so a test can check drawing order alone.
        for (const std::string& line : log)
            if (line.find(" render ") != std::string::npos)
                renders.push_back(line);
        return renders;
    }

    // Declared before the probes, which hold a reference to it, so it is destroyed after them. The
    // queue is given plain pointers to the probes and, declared last, goes first.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Probe>> probes;
    RenderQueue queue;
};

} // namespace

TEST_F(RenderQueueTest, PassesDrawInOrderAndEntriesOfAPassAsQueued)
{
    Probe& a = Make("a");
    Probe& b = Make("b");
    Probe& c = Make("c");
    Probe& d = Make("d");
    queue.Add(&a, 3);
    queue.Add(&b, 1);
    queue.Add(&c, 3);
    queue.Add(&d, 2);
    // Sorting turns the queued passes 3, 1, 3, 2 into b, d, a, c. A pass's end is the index just
    // past its last entry: 0 for the empty pass 0, 1 after b, and 4 after a and c.
    queue.Sort();
    EXPECT_EQ(queue.GetPassEnd(0), 0);
    EXPECT_EQ(queue.GetPassEnd(1), 1);
    EXPECT_EQ(queue.GetPassEnd(3), 4);
    queue.Update(16);
    log.clear();
    queue.Render(Qel::RenderState());
    const std::vector<std::string> expected = {"b render FFFFFFFF", "d render FFFFFFFF", "a render FFFFFFFF",
                                               "c render FFFFFFFF"};
    EXPECT_EQ(Renders(), expected);

    // The next frame starts empty and keeps the lists' room.
    queue.Clear();
    EXPECT_TRUE(queue.GetEntries().empty());
    EXPECT_EQ(queue.GetPassCount(3), 0);
    queue.Update(16);
    log.clear();
    queue.Render(Qel::RenderState());
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderQueueTest, PassZeroIsUpdatedSilentlyButNotDrawn)
{
    Probe& glow = Make("glow");
    Probe& prop = Make("prop");
    queue.Add(&glow, 0);
    queue.Add(&prop, 1);
    queue.Sort();
    // Sounds must be on beforehand, or the check that the update restored them would prove
    // nothing.
    ASSERT_TRUE(Qel::Audio::sSoundsEnabled);
    queue.Update(16);
    EXPECT_TRUE(Qel::Audio::sSoundsEnabled) << "restored";
    queue.Render(Qel::RenderState());
    const std::vector<std::string> expected = {"glow update 16 muted colour FFFFFFFF", "prop update 16 colour FFFFFFFF",
                                               "prop render FFFFFFFF"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(queue.GetPassCount(0), 1);
    // Pass 0 sorts to the front, so its entries start at index 0 although they are never rendered.
    EXPECT_EQ(queue.GetSorted()[0].graphic, &glow) << "where the lighting finds it";
}

TEST_F(RenderQueueTest, TimeScalesAdvanceByTheScaledTime)
{
    Probe& half = Make("half");
    Probe& slow = Make("slow");
    Probe& fast = Make("fast");
    Probe& twice = Make("twice");
    // With 20 ms, factor 0.5 gives 10 ms, 0.1 gives 2 ms and 4.0 gives 80 ms, which is split into
    // 49 and 31. Without a factor the full 20 ms is passed on.
    queue.Add(&half, 1, 0.5f);
    queue.Add(&slow, 1, 0.1f);
    queue.Add(&fast, 1, 4.0f);
    // A graphic queued twice is updated twice.
    queue.Add(&twice, 1);
    queue.Add(&twice, 2);
    queue.Update(20);
    const std::vector<std::string> expected = {
        "half update 10 colour FFFFFFFF", "slow update 2 colour FFFFFFFF",
        // 80 ms in steps below 50 ms.
        "fast update 49 colour FFFFFFFF", "fast update 31 colour FFFFFFFF", "twice update 20 colour FFFFFFFF",
        "twice update 20 colour FFFFFFFF"};
    EXPECT_EQ(log, expected);
}

TEST_F(RenderQueueTest, TheObjectsColourTintsUpdatesAndDrawing)
{
    Probe& coin = Make("coin");
    coin.SetColor(Qel::Color(0xFF204060u));
    // Multiplied channel by channel, the white half-alpha tint leaves 204060 alone and lowers
    // alpha from FF to 80, hence 80204060 in both lines.
    queue.SetColor(Qel::Color(0x80FFFFFFu));
    queue.Add(&coin, 4);
    queue.Sort();
    queue.Update(16);
    // If the tint stayed on the graphic, it would be multiplied in again on every frame.
    EXPECT_EQ(coin.GetColor(), Qel::Color(0xFF204060u)) << "restored after the update";
    queue.Render(Qel::RenderState());
    const std::vector<std::string> expected = {"coin update 16 colour 80204060", "coin render 80204060"};
    EXPECT_EQ(log, expected);
}

TEST_F(RenderQueueTest, PassesOutsideTheNineAreIgnoredWithAWarning)
{
    // The recorder has to exist before the passes are added, since Add itself gives the warning.
    GameTest::LogRecorder recorder;
    Probe& stray = Make("stray");
    for (int pass : {-1, 9, 1000})
        queue.Add(&stray, pass);
    EXPECT_TRUE(queue.GetEntries().empty());
    EXPECT_NE(recorder.Text().find("Warning: render pass 9 of \"stray\" is not 0 to 8; it is not drawn"),
              std::string::npos)
        << recorder.Text();
    // The whole frame is run to show that a refused graphic is not updated either, not merely left
    // undrawn.
    queue.Sort();
    queue.Update(16);
    queue.Render(Qel::RenderState());
    EXPECT_TRUE(log.empty());
}
