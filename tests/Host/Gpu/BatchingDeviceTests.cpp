// Gathering draws into batches: which draws join, and how fans, strips and triangles become quads
// and line strips line lists, in the order the GPU would have drawn their primitives.

#include "Host/Gpu/BatchingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host::Gpu {
namespace {

// Keeps what reaches the GPU; everything else does nothing.
class SubmissionDevice final : public BatchingDevice {
public:
    // One call of Submit, copied out, so that a test can compare batches long after the device has
    // gone on to gather others.
    struct Submission {
        Topology topology;
        Layout layout;
        std::vector<float> xs; // the vertices' x, enough to tell them apart
        DrawState state;
        std::vector<Transforms> sets;
        std::vector<int> placement; // each vertex's set
    };

    // Tests tell textures apart by address alone, so the answers here only have to be valid. It is
    // public so that a test can make one itself and bind it to two devices.
    class Plain final : public Texture {
    public:
        int Width() const override { return 1; }
        int Height() const override { return 1; }
        int Levels() const override { return 1; }
        Format GetFormat() const override { return Format::BGRA8; }
        bool IsRenderTarget() const override { return false; }
    };

    std::unique_ptr<Texture> NewTexture(int, int, int, Format, bool) override { return std::make_unique<Plain>(); }
    bool Upload(Texture&, int, const Rect&, const void*, int) override
    {
        // Draws gathered so far must sample the old contents, so they go out before the texture
        // changes. The cases with an upload between two draws count on this ending the batch.
        Flush();
        return true;
    }
    void BuildMipChain(Texture&) override {}
    int MaxTextureSize() const override { return 4096; }
    std::unique_ptr<Surface> NewWindowSurface(SurfaceHost&, int, int, bool) override { return nullptr; }
    Surface* TextureSurface(Texture&) override { return nullptr; }
    // Gathered draws belong to the old target, so they are submitted before the switch. The flush
    // does not look at the argument: setting a null target again ends the batch too.
    void SetTarget(Surface*) override { Flush(); }
    Surface* Target() const override { return nullptr; }
    void SetViewport(const Rect&) override { Flush(); }
    Rect Viewport() const override { return {}; }
    void Clear(uint32_t) override { Flush(); }
    bool Present(Surface&) override
    {
        Flush();
        return true;
    }
    std::vector<uint32_t> Read(Surface&) override
    {
        Flush();
        return {};
    }
    Health Check() override { return Health::Ok; }
    ResetResult Reset() override
    {
        // Puts the draw settings back but submits nothing itself. Tests that run many cases on one
        // device use it so that a second texture or a combine mode set by one case does not reach
        // the next.
        RestoreDrawState();
        return ResetResult::Ok;
    }
    void InjectLoss(Health, bool) override {}

    void Forget(Texture* texture) { ForgetTexture(texture); }

    std::vector<Submission> submitted;
    // Non-zero: batches start with this much room, and a batch that outgrows it moves each time to
    // fresh memory, its old place overwritten, as a device whose memory is scarce may move it.
    size_t firstRoom = 0;
    // Counts the moves made by MoreBatchMemory below. It stays 0 while firstRoom is 0, as the base
    // class then finds the memory.
    int moves = 0;
    // Off: every quad's room on a texture is asked for on its own, as Bind then TexturedQuadRoom.
    bool quadRuns = true;

protected:
    TexturedVertex* QuadRoomOn(Texture* texture) override
    {
        if (quadRuns)
            return BatchingDevice::QuadRoomOn(texture);
        // The texture stays bound even when no room comes back, so a caller that falls back on
        // DrawTexturedQuad still draws with it.
        Bind(0, texture);
        return TexturedQuadRoom();
    }
    std::byte* BatchMemory(size_t bytes, size_t& room) override
    {
        if (firstRoom == 0)
            return BatchingDevice::BatchMemory(bytes, room);
        // room goes back to the caller as the size of the place. With firstRoom at 100, a first
        // draw of 96 bytes gets 100, while one of 128 bytes gets 128 and nothing to spare.
        room = std::max(bytes, firstRoom);
        m_places.push_back(std::vector<std::byte>(room));
        return m_places.back().data();
    }
    std::byte* MoreBatchMemory(std::byte* batch, size_t used, size_t bytes, size_t& room) override
    {
        if (firstRoom == 0)
            return BatchingDevice::MoreBatchMemory(batch, used, bytes, room);
        // On entry room is the size of the old place and bytes the size now needed, which must be
        // at least used. The new place is exactly that large, so the next draw that does not fit
        // moves the batch again.
        std::vector<std::byte> fresh(bytes);
        std::memcpy(fresh.data(), batch, used);
        // Runs after the copy and before room takes its new value, since it wipes the whole old
        // place. Vertices read from there afterwards come out as 0xEE bytes and fail the
        // comparison of their x.
        std::memset(batch, 0xEE, room);
        room = bytes;
        ++moves;
        m_places.push_back(std::move(fresh));
        return m_places.back().data();
    }

    // Reached when the base class hands over a batch, or a single draw that is not gathered. The
    // pointers are read during the call only; what the tests need is copied into the Submission.
    void Submit(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                const Placement& placement) override
    {
        Submission s{topology, layout, {}, state, {placement.sets, placement.sets + placement.count}, {}};
        const auto* bytes = static_cast<const unsigned char*>(vertices);
        // Both vertex types used here begin with x as a float, so stepping by the layout's vertex
        // size and reading one float is enough. memcpy reads it from raw bytes without assuming
        // their alignment or type.
        for (int i = 0; i < count; ++i) {
            float x;
            std::memcpy(&x, bytes + size_t(i) * VertexSize(layout), sizeof x);
            s.xs.push_back(x);
            // The indices are read only when there are several sets. A batch with one set is
            // recorded as all zeros, so the tests can compare placements in the same form either
            // way.
            s.placement.push_back(placement.count > 1 ? int(placement.indices[i]) : 0);
        }
        submitted.push_back(std::move(s));
    }

private:
    // Old places stay allocated as long as the device does. A write through an outdated pointer
    // therefore lands in memory that is still valid but no longer drawn, and shows up as a wrong
    // vertex in the new place.
    std::deque<std::vector<std::byte>> m_places; // never moved themselves
};

// Vertices numbered by their x.
std::vector<ColourVertex> Numbered(int count, int first = 0)
{
    std::vector<ColourVertex> v;
    for (int i = 0; i < count; ++i)
        v.push_back({float(first + i), 0, 0, 0xFFFFFFFF});
    return v;
}

// A textured quad whose vertices are numbered by their x from x on.
std::vector<TexturedVertex> QuadAt(float x)
{
    // The x values count up instead of outlining a rectangle: QuadAt(10) has 10, 11, 12, 13. Quads
    // placed ten apart therefore have no number in common, and a lost, doubled or reordered vertex
    // can be told from the list.
    return {{x, 0, 0, 0, 0, 0}, {x + 1, 0, 0, 0, 1, 0}, {x + 2, 1, 0, 0, 1, 1}, {x + 3, 1, 0, 0, 0, 1}};
}

// Lets expected lists be written as whole numbers. Integers this small are exact as floats, so
// comparing with == is sound.
std::vector<float> Xs(std::initializer_list<int> list)
{
    return std::vector<float>(list.begin(), list.end());
}

// Eight draws of five topologies share one layout and one state, so only the kind of primitive can
// split them: the first six gather as quads, the last two as lines.
TEST(BatchingDeviceTest, FansStripsAndLineStripsBecomeQuadsAndListsInDrawingOrder)
{
    // A quad a-b-c-d draws the triangles a-b-c and a-c-d; a lone triangle a-b-c is the quad a-b-c-c,
    // whose second triangle has no area.
    SubmissionDevice device;
    // The vertices are a temporary that is gone after this statement, while the batch is submitted
    // much later, so Draw has to have copied them by the time it returns.
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(5).data(), 5);
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(6, 50).data(), 6);
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(3, 60).data(), 3);
    device.Draw(Topology::TriangleStrip, Layout::Colour, Numbered(5, 10).data(), 5);
    device.Draw(Topology::TriangleList, Layout::Colour, Numbered(4, 20).data(), 4); // the stray fourth is dropped
    device.Draw(Topology::QuadList, Layout::Colour, Numbered(6, 70).data(), 6);     // the stray two too
    device.Draw(Topology::LineStrip, Layout::Colour, Numbered(3, 30).data(), 3);
    device.Draw(Topology::LineList, Layout::Colour, Numbered(2, 40).data(), 2);
    // Asked before the Flush: a batch counts as a draw call from the time it is started, so the
    // line batch still being gathered is included.
    EXPECT_EQ(device.DrawCalls(), 2); // triangles, then lines
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 2u);
    EXPECT_EQ(device.submitted[0].topology, Topology::QuadList);
    // The fan of 5 has triangles 0-1-2, 0-2-3 and 0-3-4: the first two pair as quad 0-1-2-3, the
    // third stands alone as 0-3-4-4. The strip from 10 has 10-11-12, 11-12-13 and 12-13-14; the
    // middle one is written 12-11-13 to keep its winding, and each becomes a quad with its last
    // vertex doubled.
    EXPECT_EQ(device.submitted[0].xs, Xs({0, 1, 2, 3, 0, 3, 4, 4,         // fan: around vertex 0
                                          50, 51, 52, 53, 50, 53, 54, 55, // an even fan pairs whole
                                          60, 61, 62, 62,                 // a fan of one triangle
                                          10, 11, 12, 12, 12, 11, 13, 13, // strip: every other one turned
                                          12, 13, 14, 14,
                                          20, 21, 22, 22, 70, 71, 72, 73}));
    EXPECT_EQ(device.submitted[1].topology, Topology::LineList);
    // A strip of three points is two segments that share the middle one, so 31 appears twice; the
    // line list that follows is appended as it is.
    EXPECT_EQ(device.submitted[1].xs, Xs({30, 31, 31, 32, 40, 41}));
}

// Covers too few vertices for one primitive, a null pointer with a positive count, and a count of
// zero with valid vertices. None may open a batch, or DrawCalls would count it and Flush would
// submit an empty one.
TEST(BatchingDeviceTest, DrawsWithoutAWholePrimitiveDrawNothing)
{
    SubmissionDevice device;
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(2).data(), 2);
    device.Draw(Topology::LineStrip, Layout::Colour, Numbered(1).data(), 1);
    device.Draw(Topology::TriangleStrip, Layout::Colour, nullptr, 4);
    device.Draw(Topology::TriangleStrip, Layout::Colour, Numbered(4).data(), 0);
    device.Flush();
    EXPECT_EQ(device.DrawCalls(), 0);
    EXPECT_TRUE(device.submitted.empty());
}

// Each case draws a quad, makes one change and draws the quad again. The number of draw calls then
// tells whether the second quad joined the first one's batch.
TEST(BatchingDeviceTest, ADrawJoinsTheBatchOnlyWithTheSameSettingsAndLayout)
{
    SubmissionDevice device;
    auto a = device.NewTexture(1, 1, 1, Format::BGRA8, false);
    auto b = device.NewTexture(1, 1, 1, Format::BGRA8, false);
    Mat4 moved = Identity();
    moved.m[3][0] = 5;
    const std::vector<TexturedVertex> quad = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 1},
                                              {0, 1, 0, 0, 0, 1}};
    struct Case {
        const char* between;
        std::function<void()> change;
        // Draw calls expected for the two quads and whatever the change draws itself: 1 if they
        // share a batch, 2 if the change parts them, 3 if another batch comes between.
        int calls;
    } cases[] = {
        {"nothing", [] {}, 1},
        {"the same texture again", [&] { device.Bind(0, a.get()); }, 1},
        {"the same factors again", [&] { device.SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha); }, 1},
        {"a world changed and put back", [&] {
             // Settings are compared when the next draw comes, not when they are set, so a detour
             // that ends where it began costs no batch.
             device.SetTransform(Slot::World, moved);
             device.SetTransform(Slot::World, Identity());
         }, 1},
        {"another texture", [&] { device.Bind(0, b.get()); }, 2},
        {"a second stage", [&] { device.Bind(1, b.get()); }, 2},
        {"other factors", [&] { device.SetBlendFactors(Factor::One, Factor::One); }, 2},
        {"blending off", [&] { device.SetBlend(false); }, 2},
        {"another combine mode", [&] { device.SetCombine(Combine::Silhouette); }, 2},
        {"another world", [&] { device.SetTransform(Slot::World, moved); }, 1},
        {"another view and projection", [&] {
             // View and projection are kept in the sets of transforms along with the world, so
             // changing them adds a set to the batch instead of ending it.
             device.SetTransform(Slot::View, moved);
             device.SetTransform(Slot::Projection, moved);
         }, 1},
        {"a clear", [&] { device.Clear(0); }, 2},
        {"another viewport", [&] { device.SetViewport({0, 0, 4, 4}); }, 2},
        {"another target", [&] { device.SetTarget(nullptr); }, 2},
        {"an upload", [&] { device.Upload(*a, 0, {0, 0, 1, 1}, &quad, 4); }, 2},
        {"a colour draw", [&] {
             // Only the layout differs here, yet the quads cannot meet across it: the textured
             // batch ends, a colour batch starts, and the second quad starts a third, since
             // joining the first would change the drawing order.
             device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4).data(), 4);
         }, 3},
    };
    // The second quad comes through Draw, or as the textured quad it is: both join alike.
    for (const bool asQuad : {false, true})
        for (const Case& c : cases) {
            // Needed because the cases share one device and the table runs twice: with the second
            // stage still bound from the first pass, binding it again would change nothing and the
            // case would count one call, not two.
            device.Reset();
            device.submitted.clear();
            device.SetBlend(true);
            device.SetBlendFactors(Factor::SrcAlpha, Factor::InvSrcAlpha);
            device.Bind(0, a.get());
            // The calls are taken as a difference, since one device serves the whole table.
            const int before = device.DrawCalls();
            device.Draw(Topology::TriangleFan, Layout::Textured, quad.data(), 4);
            c.change();
            if (asQuad)
                device.DrawTexturedQuad(quad.data());
            else
                device.Draw(Topology::TriangleFan, Layout::Textured, quad.data(), 4);
            EXPECT_EQ(device.DrawCalls() - before, c.calls) << "between the draws: " << c.between << ", quad " << asQuad;
            device.Flush();
            EXPECT_EQ(int(device.submitted.size()), c.calls) << c.between;
            // Each batch is drawn in the state its first draw had.
            EXPECT_EQ(device.submitted[0].state.textures[0], a.get()) << c.between;
            // In the case that turns blending off, the device's own setting is already off when
            // this batch is submitted. That it still reads true shows the state was kept from the
            // first draw.
            EXPECT_TRUE(device.submitted[0].state.blend) << c.between;
            if (c.calls == 1) {
                // A fan of four vertices is a single quad a-b-c-d, so both quads keep their
                // vertices in the given order, one after the other.
                EXPECT_EQ(device.submitted[0].xs, Xs({0, 1, 1, 0, 0, 1, 1, 0})) << c.between;
            }
        }
}

// The third quad is the point of the test: it changes nothing, but the batch already has two sets,
// so its vertices must name set 1, the latest, and not fall back on 0.
TEST(BatchingDeviceTest, TexturedQuadsJoiningAPlacedBatchNameTheLastTransforms)
{
    SubmissionDevice device;
    const std::vector<TexturedVertex> quad = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 1},
                                              {0, 1, 0, 0, 0, 1}};
    Mat4 moved = Identity();
    moved.m[3][0] = 5;
    device.DrawTexturedQuad(quad.data());
    device.SetTransform(Slot::World, moved);
    device.DrawTexturedQuad(quad.data()); // the batch's second set
    device.DrawTexturedQuad(quad.data()); // nothing changed
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 1u);
    EXPECT_EQ(device.submitted[0].sets.size(), 2u);
    EXPECT_EQ(device.submitted[0].placement, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// Five draws under changing worlds must stay one batch. Each vertex carries the index of a set,
// and the sets are listed in the order in which draws first needed them.
TEST(BatchingDeviceTest, EachGatheredVertexNamesTheTransformsItsDrawWasMadeUnder)
{
    SubmissionDevice device;
    const auto worldAt = [](float x) {
        Mat4 m = Identity();
        m.m[3][0] = x;
        return m;
    };
    Mat4 perspective = Identity();
    perspective.m[2][3] = -1; // a world that moves w: the GPU still applies it
    device.SetTransform(Slot::World, worldAt(1));
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4, 0).data(), 4);  // set 0
    // No draw is made under this world before it is put back, so it must not leave a set behind.
    device.SetTransform(Slot::World, worldAt(2));
    device.SetTransform(Slot::World, worldAt(1));                                   // put back: still set 0
    device.Draw(Topology::TriangleList, Layout::Colour, Numbered(3, 10).data(), 3);
    device.SetTransform(Slot::World, worldAt(2));
    device.Draw(Topology::TriangleStrip, Layout::Colour, Numbered(4, 20).data(), 4); // set 1
    device.SetTransform(Slot::World, perspective);
    device.Draw(Topology::TriangleList, Layout::Colour, Numbered(3, 30).data(), 3); // set 2
    // A draw is compared with the latest set only, not with the earlier ones, so returning to the
    // first world adds a fourth set equal to set 0.
    device.SetTransform(Slot::World, worldAt(1));
    device.Draw(Topology::TriangleList, Layout::Colour, Numbered(3, 40).data(), 3); // set 3, though like set 0
    EXPECT_EQ(device.DrawCalls(), 1);
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 1u);
    const SubmissionDevice::Submission& batch = device.submitted[0];
    ASSERT_EQ(batch.sets.size(), 4u);
    EXPECT_EQ(batch.sets[0][0], worldAt(1));
    EXPECT_EQ(batch.sets[1][0], worldAt(2));
    EXPECT_EQ(batch.sets[2][0], perspective);
    EXPECT_EQ(batch.sets[3][0], worldAt(1));
    // The state handed over with a batch carries the transforms of its first draw, the same as set
    // 0.
    EXPECT_EQ(batch.state.transforms, batch.sets[0]);
    // Indices count vertices after conversion: the fan and the triangle give 4 each under set 0,
    // the strip of four vertices is two triangles and so 8 under set 1, and the last two triangles
    // give 4 each under sets 2 and 3.
    EXPECT_EQ(batch.placement,
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));

    // A batch of one set names none: every vertex takes it.
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4).data(), 4);
    device.Flush();
    EXPECT_EQ(device.submitted[1].sets.size(), 1u);
}

// The loop runs once more than a batch has sets, each time under a world not seen before. The
// world that no longer fits has to start a second batch, as set 0 of that one.
TEST(BatchingDeviceTest, ABatchHoldsALimitedNumberOfTransforms)
{
    SubmissionDevice device;
    const std::vector<ColourVertex> triangle = Numbered(3);
    for (int i = 0; i <= BatchingDevice::MaxBatchTransforms; ++i) {
        Mat4 world = Identity();
        world.m[3][1] = float(i);
        device.SetTransform(Slot::World, world);
        device.Draw(Topology::TriangleList, Layout::Colour, triangle.data(), 3);
        // Drawing again under the same transforms needs no further set.
        device.Draw(Topology::TriangleList, Layout::Colour, triangle.data(), 3);
    }
    EXPECT_EQ(device.DrawCalls(), 2);
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 2u);
    EXPECT_EQ(int(device.submitted[0].sets.size()), BatchingDevice::MaxBatchTransforms);
    // The last vertex of the full batch names the highest index there is; the repeated draw under
    // each world must not have used up a set of its own.
    EXPECT_EQ(device.submitted[0].placement.back(), BatchingDevice::MaxBatchTransforms - 1);
    EXPECT_EQ(device.submitted[1].sets.size(), 1u);
    EXPECT_EQ(device.submitted[1].sets[0][0].m[3][1], float(BatchingDevice::MaxBatchTransforms));
}

// A gathered batch holds the texture by pointer, so forgetting the texture has to submit that
// batch while the pointer is still good, and then clear the binding so that later draws cannot
// pick it up.
TEST(BatchingDeviceTest, AForgottenTextureIsDrawnWithFirstAndThenUnbound)
{
    SubmissionDevice device;
    auto texture = device.NewTexture(1, 1, 1, Format::BGRA8, false);
    device.Bind(0, texture.get());
    device.Draw(Topology::TriangleFan, Layout::Textured, std::vector<TexturedVertex>(4).data(), 4);
    device.Forget(texture.get());
    // Checked without a Flush of the test's own: forgetting alone must have sent the batch.
    ASSERT_EQ(device.submitted.size(), 1u);
    EXPECT_EQ(device.submitted[0].state.textures[0], texture.get());
    device.Draw(Topology::TriangleFan, Layout::Textured, std::vector<TexturedVertex>(4).data(), 4);
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 2u);
    EXPECT_EQ(device.submitted[1].state.textures[0], nullptr);
}

// A sprite's vertices may be written where the batch is gathered: only when the quad joins the
// batch as DrawTexturedQuad would, and then they are drawn there, in order, in the same call.
TEST(BatchingDeviceTest, TexturedQuadsWrittenInPlaceJoinOnlyABatchTheyWouldJoinCopied)
{
    // The two flags are separate because a quad may be refused a place in the batch and still join
    // it when copied. The reverse, room without joining, does not occur.
    struct Case {
        const char* between;
        std::function<void(SubmissionDevice&, Texture*)> change;
        bool room;
        bool joins; // the quad shares the first one's draw call, in place or copied
    };
    Mat4 moved = Identity();
    moved.m[3][0] = 5;
    const Case cases[] = {
        {"nothing", [](SubmissionDevice&, Texture*) {}, true, true},
        {"the same texture and blending again",
         [](SubmissionDevice& d, Texture* t) {
             d.Bind(0, t);
             d.SetBlend(true);
         },
         true, true},
        {"another texture", [](SubmissionDevice& d, Texture*) { d.Bind(0, nullptr); }, false, false},
        {"other blending", [](SubmissionDevice& d, Texture*) { d.SetBlend(false); }, false, false},
        {"other blend factors",
         [](SubmissionDevice& d, Texture*) { d.SetBlendFactors(Factor::SrcAlpha, Factor::One); }, false, false},
        {"another combine mode", [](SubmissionDevice& d, Texture*) { d.SetCombine(Combine::Silhouette); }, false,
         false},
        {"a second texture", [](SubmissionDevice& d, Texture* t) { d.Bind(1, t); }, false, false},
        {"textured lines",
         [](SubmissionDevice& d, Texture*) { d.Draw(Topology::LineStrip, Layout::Textured, QuadAt(50).data(), 4); },
         false, false},
        // Copied, the quad joins as a placed draw.
        {"another world", [&](SubmissionDevice& d, Texture*) { d.SetTransform(Slot::World, moved); }, false, true},
        {"a draw of untextured vertices",
         [](SubmissionDevice& d, Texture*) {
             d.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4, 50).data(), 4);
         },
         false, false},
        {"a flush", [](SubmissionDevice& d, Texture*) { d.Flush(); }, false, false},
        {"gathering turned off", [](SubmissionDevice& d, Texture*) { d.SetBatching(false); }, false, false},
    };
    for (const Case& c : cases) {
        SubmissionDevice device;
        const auto texture = device.NewTexture(1, 1, 1, Format::BGRA8, false);
        device.Bind(0, texture.get());
        device.SetBlend(true);
        device.DrawTexturedQuad(QuadAt(0).data());
        c.change(device, texture.get());
        const size_t bytesBefore = device.VertexBytes();
        // Non-null means the quad already counts as part of the batch. There is no call to finish
        // it, so its four vertices must be written before the device is used again; null means
        // nothing was drawn and the caller has to draw the quad itself.
        TexturedVertex* room = device.TexturedQuadRoom();
        EXPECT_EQ(room != nullptr, c.room) << c.between;
        if (room)
            std::copy_n(QuadAt(10).data(), 4, room);
        else
            device.DrawTexturedQuad(QuadAt(10).data());
        device.Flush();
        ASSERT_FALSE(device.submitted.empty()) << c.between;
        // The quad is looked for in the last batch, because some changes submit or gather a batch
        // of their own between the first quad and this one.
        EXPECT_EQ(device.submitted.back().xs, c.joins ? Xs({0, 1, 2, 3, 10, 11, 12, 13}) : Xs({10, 11, 12, 13}))
            << c.between;
        EXPECT_EQ(device.DrawCalls(), c.joins ? 1 : int(device.submitted.size())) << c.between;
        EXPECT_GE(device.VertexBytes() - bytesBefore, 4 * sizeof(TexturedVertex)) << c.between;
    }

    // A full batch gives no room; the quad starts the next one.
    SubmissionDevice device;
    // A textured vertex takes 24 bytes and a quad 96. That many quads leave less than one quad's
    // space in the batch, so the next request must be refused.
    const int perBatch = int(BatchingDevice::MaxBatchBytes / (4 * sizeof(TexturedVertex)));
    for (int i = 0; i < perBatch; ++i)
        device.DrawTexturedQuad(QuadAt(float(i)).data());
    EXPECT_EQ(device.TexturedQuadRoom(), nullptr);
    device.DrawTexturedQuad(QuadAt(-1).data());
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 2u);
    EXPECT_EQ(device.submitted[0].xs.size(), size_t(perBatch) * 4);
    EXPECT_EQ(device.submitted[1].xs, Xs({-1, 0, 1, 2}));
}

// Each case starts a batch on the first texture, then asks for a quad's room on a texture of its
// own. Room and joining are expected separately, as a refused quad may still join when it is
// copied.
TEST(BatchingDeviceTest, AQuadsRoomOnATextureIsInTheBatchOnlyWhenTheBatchDrawsWithThatTexture)
{
    // Room on a texture binds it and gives room only where the quad would join the batch with it;
    // else the quad goes by way of DrawTexturedQuad, which starts a batch or joins as Draw does.
    SubmissionDevice device;
    const auto first = device.NewTexture(1, 1, 1, Format::BGRA8, false);
    const auto other = device.NewTexture(1, 1, 1, Format::BGRA8, false);
    struct Case {
        const char* quadOn;
        std::function<void(SubmissionDevice&)> before;
        Texture* texture;
        bool room;
        bool joins;
    };
    const Case cases[] = {
        {"the batch's texture", [](SubmissionDevice&) {}, first.get(), true, true},
        {"another texture", [](SubmissionDevice&) {}, other.get(), false, false},
        {"no texture", [](SubmissionDevice&) {}, nullptr, false, false},
        {"the batch's texture, bound back after another",
         [&](SubmissionDevice& d) { d.Bind(0, other.get()); }, first.get(), false, true},
        {"the batch's texture, blended otherwise", [](SubmissionDevice& d) { d.SetBlend(false); }, first.get(), false,
         false},
    };
    for (const Case& c : cases) {
        // One device runs all the cases. Clearing the record, binding the first texture and
        // turning blending on undo what the case before left, and the Flush further down leaves no
        // batch open for the next.
        device.submitted.clear();
        device.Bind(0, first.get());
        device.SetBlend(true);
        device.DrawTexturedQuad(QuadAt(0).data());
        c.before(device);
        // Binds the texture whether or not it gives room, so DrawTexturedQuad below needs no Bind
        // of its own. The check of the last batch's texture relies on this, also for a null
        // texture.
        TexturedVertex* room = device.TexturedQuadRoomOn(c.texture);
        EXPECT_EQ(room != nullptr, c.room) << c.quadOn;
        if (room)
            std::copy_n(QuadAt(10).data(), 4, room);
        else
            device.DrawTexturedQuad(QuadAt(10).data());
        device.Flush();
        ASSERT_FALSE(device.submitted.empty()) << c.quadOn;
        const SubmissionDevice::Submission& last = device.submitted.back();
        EXPECT_EQ(last.xs, c.joins ? Xs({0, 1, 2, 3, 10, 11, 12, 13}) : Xs({10, 11, 12, 13})) << c.quadOn;
        EXPECT_EQ(last.state.textures[0], c.texture) << c.quadOn; // the quad is drawn with its texture
        EXPECT_EQ(device.submitted.size(), c.joins ? 1u : 2u) << c.quadOn;
    }
}

// Quads on one texture take their rooms in turn from a run the device keeps open; whatever comes
// between them, the device draws what it draws when each quad asks for its room on its own.
TEST(BatchingDeviceTest, QuadsTakingRoomsInTurnDrawAsQuadsAskingOneByOne)
{
    // The cases carry no expected result. The same calls go to a device that uses runs and to one
    // that does not, and whatever the second submits is what the first must submit.
    struct Case {
        const char* between;
        std::function<void(SubmissionDevice&, Texture*, Texture*)> change;
    };
    Mat4 moved = Identity();
    moved.m[3][0] = 5;
    const int perBatch = int(BatchingDevice::MaxBatchBytes / (4 * sizeof(TexturedVertex)));
    // The way a caller is meant to draw a quad: write into the room if there is any, else let the
    // device copy the vertices. Either way one quad is drawn on the texture.
    const auto quadOn = [](SubmissionDevice& d, Texture* t, float x) {
        if (TexturedVertex* room = d.TexturedQuadRoomOn(t))
            std::copy_n(QuadAt(x).data(), 4, room);
        else
            d.DrawTexturedQuad(QuadAt(x).data());
    };
    const Case cases[] = {
        {"nothing", [](SubmissionDevice&, Texture*, Texture*) {}},
        {"the same texture and blending again",
         [](SubmissionDevice& d, Texture* t, Texture*) {
             d.Bind(0, t);
             d.SetBlend(true);
         }},
        {"another texture and back",
         [](SubmissionDevice& d, Texture* t, Texture* other) {
             // The binding ends where it was, but a run that was open has seen another texture in
             // between. The quads that follow must still land behind the earlier ones.
             d.Bind(0, other);
             d.Bind(0, t);
         }},
        {"a quad on another texture", [&](SubmissionDevice& d, Texture*, Texture* other) { quadOn(d, other, 50); }},
        {"other blending", [](SubmissionDevice& d, Texture*, Texture*) { d.SetBlend(false); }},
        {"other blend factors",
         [](SubmissionDevice& d, Texture*, Texture*) { d.SetBlendFactors(Factor::SrcAlpha, Factor::One); }},
        {"another combine mode", [](SubmissionDevice& d, Texture*, Texture*) { d.SetCombine(Combine::Silhouette); }},
        {"a second texture", [](SubmissionDevice& d, Texture* t, Texture*) { d.Bind(1, t); }},
        {"another world", [&](SubmissionDevice& d, Texture*, Texture*) { d.SetTransform(Slot::World, moved); }},
        {"another world and back",
         [&](SubmissionDevice& d, Texture*, Texture*) {
             d.SetTransform(Slot::World, moved);
             d.SetTransform(Slot::World, Identity());
         }},
        {"a draw of untextured vertices",
         [](SubmissionDevice& d, Texture*, Texture*) {
             d.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4, 50).data(), 4);
         }},
        {"a fan on the texture, copied",
         [](SubmissionDevice& d, Texture*, Texture*) {
             d.Draw(Topology::TriangleFan, Layout::Textured, QuadAt(50).data(), 4);
         }},
        {"a quad copied", [](SubmissionDevice& d, Texture*, Texture*) { d.DrawTexturedQuad(QuadAt(50).data()); }},
        {"a quad in the room of the batch",
         [](SubmissionDevice& d, Texture*, Texture*) {
             // Takes a place from the batch directly while a run may be open on it. Both ways must
             // agree on where the next quad goes, or one quad would overwrite another.
             if (TexturedVertex* room = d.TexturedQuadRoom())
                 std::copy_n(QuadAt(50).data(), 4, room);
         }},
        {"a flush", [](SubmissionDevice& d, Texture*, Texture*) { d.Flush(); }},
        {"an upload", [](SubmissionDevice& d, Texture* t, Texture*) { d.Upload(*t, 0, {0, 0, 1, 1}, "....", 4); }},
        {"gathering turned off", [](SubmissionDevice& d, Texture*, Texture*) { d.SetBatching(false); }},
        {"the texture forgotten and bound again",
         [](SubmissionDevice& d, Texture* t, Texture*) {
             // The same address comes back after the batch was submitted, so a run recognised by
             // its texture pointer alone would look valid while its memory belongs to a batch that
             // is gone.
             d.Forget(t);
             d.Bind(0, t);
         }},
        {"a reset", [](SubmissionDevice& d, Texture*, Texture*) { d.Reset(); }},
        {"the batch filled to its most",
         [&](SubmissionDevice& d, Texture* t, Texture*) {
             // With the quads drawn before, this is more than one batch can hold, so a run meets
             // the limit and has to go on in a new batch. The case must stay last in the table,
             // since the loop below leaves out the last one when batches move.
             for (int i = 0; i < perBatch; ++i)
                 quadOn(d, t, float(1000 + i));
         }},
    };
    // 0 uses the base class's own memory. 1000 bytes hold ten quads of 96, and the sixteen quads
    // of an undisturbed case need 1536, so the batch has to move while quads are still being
    // added.
    for (const size_t firstRoom : {size_t(0), size_t(1000)}) {
        // (The last case is left out when the batch moves: the test device keeps every place a
        // batch had, and a full one moved a quad at a time would take gigabytes.)
        for (size_t k = 0; k + (firstRoom ? 1 : 0) < std::size(cases); ++k) {
            const Case& c = cases[k];
            SubmissionDevice inTurn, oneByOne;
            // This device answers each request through Bind and TexturedQuadRoom, without a run,
            // and so gives the result to compare with.
            oneByOne.quadRuns = false;
            SubmissionDevice::Plain texture, other; // the same for both, for their states to compare
            for (SubmissionDevice* d : {&inTurn, &oneByOne}) {
                d->firstRoom = firstRoom;
                d->Bind(0, &texture);
                d->SetBlend(true);
                // A copied quad opens the batch on the texture, and three more take rooms, so the
                // change falls into the middle of a run. Twelve quads after it show whether the
                // run was closed, kept or reopened rightly.
                d->DrawTexturedQuad(QuadAt(0).data());
                for (int i = 1; i < 4; ++i)
                    quadOn(*d, &texture, float(10 * i));
                c.change(*d, &texture, &other);
                for (int i = 4; i < 16; ++i)
                    quadOn(*d, &texture, float(10 * i));
                d->Flush();
            }
            const std::string what = std::string(c.between) + (firstRoom ? ", the batch moving" : "");
            // Has to hold before the loop below, which uses one index for both lists.
            ASSERT_EQ(inTurn.submitted.size(), oneByOne.submitted.size()) << what;
            for (size_t i = 0; i < inTurn.submitted.size(); ++i) {
                const SubmissionDevice::Submission& a = inTurn.submitted[i];
                const SubmissionDevice::Submission& b = oneByOne.submitted[i];
                EXPECT_EQ(a.xs, b.xs) << what << ", batch " << i;
                EXPECT_EQ(a.placement, b.placement) << what << ", batch " << i;
                EXPECT_EQ(a.sets.size(), b.sets.size()) << what << ", batch " << i;
                // Compares the settings that decide whether draws may share a batch. Both devices
                // were given the same two textures, so equal bindings are equal pointers here.
                EXPECT_TRUE(a.state.SharesBatch(b.state)) << what << ", batch " << i;
            }
            EXPECT_EQ(inTurn.DrawCalls(), oneByOne.DrawCalls()) << what;
            // Space that a run holds open but no quad has taken must not be counted as vertex
            // data.
            EXPECT_EQ(inTurn.VertexBytes(), oneByOne.VertexBytes()) << what;
            // Runs must not change how often the batch outgrows its place: a run may use the room
            // there is, but not bring a move forward or add one.
            EXPECT_EQ(inTurn.moves, oneByOne.moves) << what;
        }
    }
}

// A batch that outgrows its room and moves while it is written, between draws and between a quad's
// room and the next, reaches the GPU as one gathered where it started.
TEST(BatchingDeviceTest, ABatchMovedWhileItIsWrittenDrawsAsOneThatStayed)
{
    struct Case {
        const char* drawn;
        std::function<void(SubmissionDevice&)> draw;
    };
    // Asks anew for each quad, as a room is good only until the next call: the batch may have
    // moved by then.
    const auto inPlace = [](SubmissionDevice& d, float x) {
        if (TexturedVertex* room = d.TexturedQuadRoom())
            std::copy_n(QuadAt(x).data(), 4, room);
        else
            d.DrawTexturedQuad(QuadAt(x).data());
    };
    Mat4 moved = Identity();
    moved.m[3][0] = 5;
    const Case cases[] = {
        {"quads written in place",
         [&](SubmissionDevice& d) {
             for (int i = 0; i < 40; ++i)
                 inPlace(d, float(10 * i));
         }},
        {"quads copied and written in place, in turn",
         [&](SubmissionDevice& d) {
             // Copying and writing in place alternate, so a move caused by one has to be noticed
             // by the other before it writes the next quad.
             for (int i = 0; i < 40; ++i)
                 if (i % 2 == 0)
                     d.DrawTexturedQuad(QuadAt(float(10 * i)).data());
                 else
                     inPlace(d, float(10 * i));
         }},
        {"fans, strips and triangles",
         [](SubmissionDevice& d) {
             for (int i = 0; i < 12; ++i) {
                 // One round gathers 2 quads from the fan, 3 from the strip and 1 from the
                 // triangle, 6 times 64 bytes. Conversion writes more vertices than it reads, so
                 // room has to be reckoned from the converted size.
                 d.Draw(Topology::TriangleFan, Layout::Colour, Numbered(6, 100 * i).data(), 6);
                 d.Draw(Topology::TriangleStrip, Layout::Colour, Numbered(5, 100 * i + 10).data(), 5);
                 d.Draw(Topology::TriangleList, Layout::Colour, Numbered(3, 100 * i + 20).data(), 3);
             }
         }},
        {"a draw larger than the room at once",
         [](SubmissionDevice& d) {
             d.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4).data(), 4);
             // After a first quad of 64 bytes, 20 triangles become 20 quads, 1280 bytes in one
             // draw. The growth must cover the whole draw at once; merely doubling a place of 100
             // bytes would fall short.
             d.Draw(Topology::TriangleList, Layout::Colour, Numbered(60, 10).data(), 60);
         }},
        {"quads under worlds of their own, then in place",
         [&](SubmissionDevice& d) {
             for (int i = 0; i < 20; ++i) {
                 // The world alternates, so each copied quad needs a new set and the quad after it
                 // is drawn under the same one. The set indices have to stay right across moves,
                 // just as the vertices do.
                 d.SetTransform(Slot::World, i % 2 ? moved : Identity());
                 d.DrawTexturedQuad(QuadAt(float(10 * i)).data());
                 inPlace(d, float(10 * i + 5));
             }
         }},
    };
    for (const Case& c : cases) {
        SubmissionDevice stays, moves;
        // The first quad fits with 4 bytes left over, so the second one already forces a move.
        moves.firstRoom = 100; // a quad of textured vertices (96 bytes) and a little
        c.draw(stays);
        c.draw(moves);
        stays.Flush();
        moves.Flush();
        // Makes sure that the case did outgrow its room; without a move the comparisons below
        // would show nothing.
        EXPECT_GT(moves.moves, 0) << c.drawn;
        ASSERT_EQ(moves.submitted.size(), stays.submitted.size()) << c.drawn;
        for (size_t i = 0; i < stays.submitted.size(); ++i) {
            EXPECT_EQ(moves.submitted[i].xs, stays.submitted[i].xs) << c.drawn << ", batch " << i;
            EXPECT_EQ(moves.submitted[i].placement, stays.submitted[i].placement) << c.drawn << ", batch " << i;
        }
        EXPECT_EQ(moves.DrawCalls(), stays.DrawCalls()) << c.drawn;
    }
}

// Two limits are tried: small draws that add up to more than a batch, and a single draw that is
// larger than a batch by itself.
TEST(BatchingDeviceTest, BatchesStayWithinTheirSizeAndLargerDrawsGoAsTheyAre)
{
    SubmissionDevice device;
    // Quads of 4 colour vertices (64 bytes): a batch holds this many of them.
    const int perBatch = int(BatchingDevice::MaxBatchBytes / (4 * sizeof(ColourVertex)));
    const std::vector<ColourVertex> quad = Numbered(4);
    for (int i = 0; i < perBatch + 1; ++i)
        device.Draw(Topology::TriangleFan, Layout::Colour, quad.data(), 4);
    // The quad beyond the limit has started a second batch, which counts although it is still
    // being gathered.
    EXPECT_EQ(device.DrawCalls(), 2);

    // Two vertices more than a batch has space for, even before the strip is turned into quads,
    // which would make it larger still.
    const int huge = int(BatchingDevice::MaxBatchBytes / sizeof(ColourVertex)) + 2;
    const std::vector<ColourVertex> big = Numbered(huge);
    device.Draw(Topology::TriangleStrip, Layout::Colour, big.data(), huge);
    device.Flush();
    ASSERT_EQ(device.submitted.size(), 3u);
    EXPECT_EQ(device.submitted[0].xs.size(), size_t(perBatch) * 4);
    // The single quad left over is submitted ahead of the large draw, which keeps the drawing
    // order although that draw is not gathered.
    EXPECT_EQ(device.submitted[1].xs.size(), 4u);
    // Still a strip with its own vertex count: a draw too large to gather is passed on without
    // conversion.
    EXPECT_EQ(device.submitted[2].topology, Topology::TriangleStrip);
    EXPECT_EQ(device.submitted[2].xs.size(), size_t(huge));
}

// With gathering off, two draws that could have been converted must arrive one by one, with the
// topology and vertices the caller gave.
TEST(BatchingDeviceTest, WithoutGatheringEveryDrawGoesOnItsOwnAsAsked)
{
    SubmissionDevice device;
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4).data(), 4);
    device.SetBatching(false); // draws what was gathered first
    ASSERT_EQ(device.submitted.size(), 1u);
    device.Draw(Topology::TriangleFan, Layout::Colour, Numbered(4).data(), 4);
    device.Draw(Topology::LineStrip, Layout::Colour, Numbered(3).data(), 3);
    EXPECT_EQ(device.DrawCalls(), 3);
    // There is no Flush before this check: each draw must have been submitted by the time its call
    // returned.
    ASSERT_EQ(device.submitted.size(), 3u);
    EXPECT_EQ(device.submitted[1].topology, Topology::TriangleFan);
    EXPECT_EQ(device.submitted[1].xs, Xs({0, 1, 2, 3}));
    EXPECT_EQ(device.submitted[2].topology, Topology::LineStrip);
}

} // namespace
} // namespace Host::Gpu
