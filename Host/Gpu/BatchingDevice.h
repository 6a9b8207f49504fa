#pragma once
// The part of a device that gathers draws. It keeps the state that draws depend on (transforms,
// blending, bound textures, combine mode) and joins consecutive draws of one layout made with the
// same blending, textures and combine mode into one batch: fans, strips and triangles become quads
// (four vertices each, drawn through one index pattern the GPU keeps), line strips line lists, with
// the primitives and their vertices in the order they were asked for.
// Transforms do not split a batch: the batch keeps each draw's transforms, and every vertex names
// the ones it is placed by, so the GPU places it exactly as it would have placed the draw alone.
// Sprites, tiles and glyphs that each push a matrix of their own thus still share a draw call. A
// device built on it draws batches (Submit) and flushes before anything that must see the draws
// made so far; the target and the viewport are its own, and changing them flushes too. A device
// may also hand out the memory batches are gathered in (BatchMemory), so that their vertices are
// written where the GPU reads them, once; a batch that outgrows the room it was given asks for
// more (MoreBatchMemory), which the device may give where the batch is or by moving it.

#include "Host/Gpu/Device.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Host::Gpu {

// World, view and projection, by Slot.
using Transforms = std::array<Mat4, 3>;

struct DrawState {
    Transforms transforms{Identity(), Identity(), Identity()};
    bool blend = false;
    Factor source = Factor::One;
    Factor destination = Factor::Zero;
    std::array<Texture*, 2> textures{};
    Combine combine = Combine::Modulate;

    // Transforms compare bit for bit.
    bool operator==(const DrawState& other) const;
    // Everything but the transforms is the same: draws in the two states may share a batch.
    bool SharesBatch(const DrawState& other) const;
};

// How the vertices of a submission are placed: by one set of transforms each. With one set every
// vertex takes it (and there are no indices); with more, indices[i] is the set of vertex i.
struct Placement {
    const Transforms* sets = nullptr;
    int count = 0;
    const uint16_t* indices = nullptr;
};

class BatchingDevice : public Device {
public:
    ~BatchingDevice() override;

    void SetTransform(Slot slot, const Mat4& matrix) override;
    Mat4 GetTransform(Slot slot) const override { return m_state.transforms[size_t(slot)]; }
    void SetBlend(bool enable) override;
    void SetBlendFactors(Factor source, Factor destination) override;
    void Bind(int stage, Texture* texture) override;
    void SetCombine(Combine combine) override;
    void Draw(Topology topology, Layout layout, const void* vertices, int count) override;
    // Joins the batch being gathered without Draw's checks when nothing has changed since the last
    // draw, a textured one.
    void DrawTexturedQuad(const TexturedVertex* vertices) override;
    TexturedVertex* TexturedQuadRoom() override
    {
        CloseQuadRun();
        return QuadRoom();
    }
    void Flush() override;
    // Each look is drawn as quads of no area: alone, and as a batch placed by two sets of
    // transforms, both under the world as set and under one turned a quarter, with a texture of
    // the device's own.
    void WarmLooks(const Look* looks, int count) override;
    int DrawCalls() const override { return m_drawCalls; }
    // The bytes of vertices (and of their set indices) handed to Submit so far.
    size_t VertexBytes() const { return m_vertexBytes; }

    // Off: every draw is submitted at once, as it was asked.
    void SetBatching(bool on);

    // The most a batch holds (a frame's worth of small sprites); a larger draw goes on its own.
    static constexpr size_t MaxBatchBytes = size_t(4) << 20;
    // The most sets of transforms a batch holds; a draw that needs one more starts a new batch.
    // Their matrices, a MiB at most, go to the GPU beside the batch's vertices.
    static constexpr int MaxBatchTransforms = 16384;

protected:
    BatchingDevice() = default;

    // Without a call to Bind or TexturedQuadRoom: a device that overrides either overrides this too.
    // A quad that joins a batch of quads on its texture opens a run of rooms for those that follow,
    // up to the room the batch has.
    TexturedVertex* QuadRoomOn(Texture* texture) override;

    // Draws count vertices: the topology asked for, or quads or a line list for a batch. state holds
    // the transforms of the first draw; placement says which transforms place each vertex. A batch's
    // vertices are at the address BatchMemory gave it.
    virtual void Submit(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                        const Placement& placement) = 0;
    // Where a batch that is starting is gathered: memory that stays the batch's until it is
    // submitted, with `room` set to the bytes it holds, at least `bytes` and at most MaxBatchBytes.
    // By default a buffer of the gathering's own, which holds MaxBatchBytes.
    virtual std::byte* BatchMemory(size_t bytes, size_t& room);
    // The batch gathered at `batch`, whose first `used` bytes are written, needs room for `bytes`
    // (at most MaxBatchBytes): where it goes on, its written bytes kept, with `room` set to the
    // bytes it now holds. What was handed out at its old place is not written again. By default
    // the batch moves to the gathering's own buffer.
    virtual std::byte* MoreBatchMemory(std::byte* batch, size_t used, size_t bytes, size_t& room);

    // Flushes, then puts the state back to its defaults (see DrawState).
    void RestoreDrawState();
    // For a texture that goes away: the watcher is told, draws gathered with it are drawn, then it
    // is unbound.
    void ForgetTexture(Texture* texture);

private:
    void Append(Topology topology, Layout layout, const void* vertices, int count, size_t bytes);
    // Makes room in the batch for `bytes` more.
    void Reserve(size_t bytes)
    {
        if (m_batchBytes + bytes > m_batchRoom)
            m_batch = MoreBatchMemory(m_batch, m_batchBytes, m_batchBytes + bytes, m_batchRoom);
    }
    TexturedVertex* QuadRoom()
    {
        constexpr size_t bytes = 4 * sizeof(TexturedVertex);
        if (!m_quadsJoin)
            return nullptr;
        if (m_batchBytes + bytes > m_batchRoom) { // the room never exceeds MaxBatchBytes
            if (m_batchBytes + bytes > MaxBatchBytes)
                return nullptr;
            Reserve(bytes);
        }
        auto* room = reinterpret_cast<TexturedVertex*>(m_batch + m_batchBytes);
        if (m_batchPlaced)
            PlaceQuad();
        m_batchBytes += bytes;
        return room;
    }
    // The rooms taken from the open run join the batch, and the run closes. Done before anything
    // that reads the batch's bytes or stops quads joining it.
    void CloseQuadRun()
    {
        if (!m_quadRun.end)
            return;
        m_batchBytes = size_t(reinterpret_cast<std::byte*>(m_quadRun.next) - m_batch);
        m_quadRun = {};
    }
    // Stops quads joining the batch by way of the rooms handed out.
    void StopQuadsJoining()
    {
        CloseQuadRun();
        m_quadsJoin = false;
    }
    // The quad at the batch's end takes the batch's last set.
    void PlaceQuad();
    // The batch's vertices so far take set 0; those that follow name their own.
    void StartPlacing(Layout layout);

    DrawState m_state;                // as set
    DrawState m_batchState;           // of the batch being gathered: its first draw's
    bool m_settingsChanged = false;   // blending, textures or combine may differ from the batch's
    bool m_transformsChanged = false; // the transforms may differ from the batch's last set
    // A textured quad may join the batch as it stands: one is being gathered, of textured
    // triangles, and nothing has changed since its last draw. Cleared wherever either flag above
    // is set and when the batch is flushed.
    bool m_quadsJoin = false;
    Layout m_batchLayout = Layout::Colour;
    bool m_batchLines = false;
    std::byte* m_batch = nullptr; // from BatchMemory, while a batch is gathered
    size_t m_batchBytes = 0;
    size_t m_batchRoom = 0; // the bytes m_batch holds
    std::unique_ptr<std::byte[]> m_ownBatch; // the default BatchMemory
    std::vector<Transforms> m_batchTransforms; // the sets of the batch, in order of first use
    // Per gathered vertex, its set; written once a batch has a second set.
    std::unique_ptr<uint16_t[]> m_batchIndices;
    bool m_batchPlaced = false;
    int m_drawCalls = 0;
    size_t m_vertexBytes = 0;
    bool m_batching = true;
};

} // namespace Host::Gpu
