#include "QelEngine/PyraSources/Common/RenderList.h"

#include "QelEngine/Common/ScrapMemory.h"

#include "RecordingDevice.h"
#include "RendererTestSupport.h"

#include <string>

namespace Qel::Testing {
namespace {

Texture* const T1 = reinterpret_cast<Texture*>(0x1000);
Texture* const T2 = reinterpret_cast<Texture*>(0x2000);
Actor* ActorNo(int n)
{
    return reinterpret_cast<Actor*>(uintptr_t(n) * 16);
}

// Batches in order as "texture:actor,actor" with textures named 1, 2 and 0 for none.
std::string Describe(const RenderList& list)
{
    std::string out;
    for (const RenderList::Batch* b = list.GetFirstBatch(); b; b = b->next) {
        out += out.empty() ? "" : " ";
        out += b->texture == T1 ? "1" : b->texture == T2 ? "2" : "0";
        out += ":";
        for (const RenderList::Item* i = b->first; i; i = i->next)
            out += std::to_string(reinterpret_cast<uintptr_t>(i->actor) / 16) + (i->next ? "," : "");
    }
    return out;
}

TEST(RenderListTests, BatchesBeforeTheCursorAreNeverJoined)
{
    ScrapMemory scrap;
    RenderList list(scrap);
    const RenderState state;
    list.Add(ActorNo(1), state, T1, 0, 0);
    list.Add(ActorNo(2), state, T2, 0, 0);
    list.Add(ActorNo(3), state, T1, 0, 0); // T1 lies before the cursor: a second T1 batch
    list.Add(ActorNo(4), state, T2, 0, 0); // likewise for T2
    list.Add(ActorNo(5), state, T2, 0, 0); // the cursor batch itself is joined
    EXPECT_EQ(Describe(list), "1:1 2:2 1:3 2:4,5");

    // After a restart the scan starts at the first batch again; only a miss right after the
    // restart goes to the front, later misses go after the cursor.
    list.Restart();
    list.Add(ActorNo(6), state, T2, 0, 0);
    list.Add(ActorNo(7), state, nullptr, 0, 0);
    list.Add(ActorNo(8), state, T1, 0, 0);
    EXPECT_EQ(Describe(list), "1:1 2:2,6 0:7 1:3,8 2:4,5");
    list.Restart();
    list.Add(ActorNo(9), state, T1, 1, 0);
    EXPECT_EQ(Describe(list), "1:9 1:1 2:2,6 0:7 1:3,8 2:4,5");
    EXPECT_FALSE(list.IsRestarting());
}

TEST(RenderListTests, DrawAndBlendModesSplitTexturedBatchesOnly)
{
    ScrapMemory scrap;
    RenderList list(scrap);
    RenderState state;
    list.Add(ActorNo(1), state, T1, 0, 0);
    list.Add(ActorNo(2), state, T1, 0, 2);  // same texture, other blend mode
    list.Add(ActorNo(3), state, T1, 2, 2);  // other draw mode
    list.Add(ActorNo(4), state, nullptr, 0, 0);
    list.Add(ActorNo(5), state, nullptr, 5, 8); // no texture: any modes share the batch
    EXPECT_EQ(Describe(list), "1:1 1:2 1:3 0:4,5");
    const RenderList::Batch* b = list.GetFirstBatch()->next;
    EXPECT_EQ(b->blendMode, 2);
    EXPECT_EQ(b->next->drawMode, 2);
}

TEST(RenderListTests, ItemsKeepTheirStateAndTheListsDepthAndGoBackToTheScrapMemory)
{
    ScrapMemory scrap;
    {
        RenderList list(scrap);
        RenderState state;
        state.color = Color(0x80FF0000u);
        state.matrix = Matrix32(2, 0, 0, 2, 7, 9);
        list.SetDepth(0.25f);
        list.Add(ActorNo(1), state, T1, 0, 1);
        EXPECT_GT(scrap.UseCount(), 0);
        const RenderList::Item* item = list.GetFirstBatch()->first;
        EXPECT_EQ(item->state.color.value, 0x80FF0000u);
        EXPECT_EQ(item->state.matrix.tx, 7.0f);
        EXPECT_EQ(item->depth, 0.25f);
        list.Clear();
        EXPECT_EQ(scrap.UseCount(), 0);
        EXPECT_EQ(list.GetFirstBatch(), nullptr);
        EXPECT_EQ(list.GetDepth(), 0.0f);
        list.Add(ActorNo(2), state, T1, 0, 1);
    }
    EXPECT_EQ(scrap.UseCount(), 0); // the destructor empties the list
}

// Items go into the scrap memory a run at a time; those that join the batch at the cursor, across
// the runs' ends and between batches, keep their order, state and depth.
TEST(RenderListTests, ItemsJoiningTheCursorsBatchAcrossRunsKeepOrderStateAndDepth)
{
    ScrapMemory scrap;
    RenderList list(scrap);
    std::string expected1 = "1:", expected2 = " 2:";
    for (int i = 1; i <= 300; ++i) {
        RenderState state;
        state.color = Color(uint32_t(i));
        state.matrix = Matrix32(1, 0, 0, 1, float(i), 0);
        list.SetDepth(float(i) / 4);
        const bool second = i > 150 && i % 7 == 0; // the rest of the items join the first batch again
        std::string& expected = second ? expected2 : expected1;
        expected += (expected.back() == ':' ? "" : ",") + std::to_string(i);
        if (second) {
            list.Add(ActorNo(i), state, T2, 0, 0);
            list.Restart(); // back to the first batch, past which the second one lies
        } else {
            list.Add(ActorNo(i), state, T1, 0, 0);
        }
    }
    ASSERT_EQ(Describe(list), expected1 + expected2);
    int items = 0;
    for (const RenderList::Batch* b = list.GetFirstBatch(); b; b = b->next)
        for (const RenderList::Item* item = b->first; item; item = item->next) {
            const auto n = uint32_t(reinterpret_cast<uintptr_t>(item->actor) / 16);
            EXPECT_EQ(item->state.color.value, n);
            EXPECT_EQ(item->state.matrix.tx, float(n));
            EXPECT_EQ(item->depth, float(n) / 4);
            EXPECT_EQ(b->last == item, item->next == nullptr);
            ++items;
        }
    EXPECT_EQ(items, 300);
}

TEST(RenderListTests, DrawingBindsEachBatchOnceAndRendersItsItemsInOrder)
{
    RenderWindowScope window(16, 16);
    FrameHost host(16, 16);
    RecordingDevice* device = nullptr;
    DX8Renderer renderer([&] { return std::make_unique<RecordingDriver>(&device); });
    renderer.Initialize();
    renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
    PixelTexture a(renderer, 1, 1, {0xFFFFFFFF});
    PixelTexture b(renderer, 1, 1, {0xFFFFFFFF});

    ScrapMemory scrap;
    RenderList list(scrap);
    RenderState state;
    list.Add(ActorNo(1), state, &a, 0, int(BlendMode::Add));
    list.Add(ActorNo(2), state, &b, 0, int(BlendMode::Default));
    list.Add(ActorNo(3), state, &b, 0, int(BlendMode::Default));
    device->ClearLog();
    std::vector<std::pair<Actor*, Host::Gpu::Texture*>> rendered;
    list.Draw(renderer, [&](Actor* actor, const RenderState&, float) {
        rendered.emplace_back(actor, device->stages[0]);
    });
    ASSERT_EQ(rendered.size(), 3u);
    EXPECT_EQ(rendered[0], std::make_pair(ActorNo(1), a.GetDeviceTexture()));
    EXPECT_EQ(rendered[1], std::make_pair(ActorNo(2), b.GetDeviceTexture()));
    EXPECT_EQ(rendered[2], std::make_pair(ActorNo(3), b.GetDeviceTexture()));
    const std::vector<std::string> factors = {"SetBlendFactors 4 1", "SetBlendFactors 4 5"};
    EXPECT_EQ(device->log, factors);
    renderer.SetCurrentTexture(nullptr, 0);
    renderer.DestroyAllRenderContexts();
}

TEST(RenderListTests, DrawingTheListCostsOneDrawCallPerBatch)
{
    RenderWindowScope window(16, 16);
    FrameHost host(16, 16);
    RecordingDevice* device = nullptr;
    DX8Renderer renderer([&] { return std::make_unique<RecordingDriver>(&device); });
    renderer.Initialize();
    renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
    PixelTexture textures[3] = {{renderer, 1, 1, {0xFFFFFFFF}}, {renderer, 1, 1, {0xFFFFFFFF}},
                                {renderer, 1, 1, {0xFFFFFFFF}}};

    // Runs of items by texture and blend mode, as the tiles and sprites of a layer come.
    ScrapMemory scrap;
    RenderList list(scrap);
    RenderState state;
    std::vector<Texture*> textureOf(301);
    for (int n = 1; n <= 300; ++n) {
        const int run = (n - 1) / 12;
        textureOf[size_t(n)] = &textures[run % 3];
        list.Add(ActorNo(n), state, textureOf[size_t(n)], 0, int(run % 5 == 4 ? BlendMode::Add : BlendMode::Alpha));
    }
    int batches = 0;
    for (const RenderList::Batch* b = list.GetFirstBatch(); b; b = b->next)
        ++batches;
    ASSERT_GT(batches, 3);

    renderer.BeginRenderFrame();
    list.Draw(renderer, [&](Actor* actor, const RenderState&, float) {
        // What an actor does: draw itself with its texture.
        Texture* texture = textureOf[reinterpret_cast<uintptr_t>(actor) / 16];
        renderer.DrawTexturedRect2d(texture, Vector2(0, 0), Vector2(4, 4), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                    Vector2(1, 1), Color(0xFFFFFFFFu), 0);
    });
    EXPECT_EQ(renderer.GetDrawCallCount(), batches);
    EXPECT_EQ(device->draws.size(), 300u);
    device->Flush();
    EXPECT_EQ(int(device->batches.size()), batches);
    renderer.EndRenderFrame();
    list.Clear();
    renderer.DestroyAllRenderContexts();
}

} // namespace
} // namespace Qel::Testing
