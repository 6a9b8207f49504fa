#pragma once
// The part of a device that gathers draws. It keeps the state that draws depend on (transforms,
// blending, bound textures, combine mode) and joins consecutive draws of one layout made in the
// same state into one batch: fans and strips become triangle lists, line strips line lists, with
// the primitives and their vertices in the order they were asked for. A device built on it draws
// batches (Submit) and flushes before anything that must see the draws made so far; the target
// and the viewport are its own, and changing them flushes too.

#include "Host/Gpu/Device.h"

#include <array>
#include <cstddef>
#include <memory>

namespace Host::Gpu {

struct DrawState {
    std::array<Mat4, 3> transforms{Identity(), Identity(), Identity()}; // by Slot
    bool blend = false;
    Factor source = Factor::One;
    Factor destination = Factor::Zero;
    std::array<Texture*, 2> textures{};
    Combine combine = Combine::Modulate;

    // Transforms compare bit for bit: a draw joins a batch only when nothing about it can differ.
    bool operator==(const DrawState& other) const;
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
    void Flush() override;
    int DrawCalls() const override { return m_drawCalls; }

    // Off: every draw is submitted at once, as it was asked.
    void SetBatching(bool on);

    // The most a batch holds (a frame's worth of small sprites); a larger draw goes on its own.
    static constexpr size_t MaxBatchBytes = size_t(4) << 20;

protected:
    BatchingDevice() = default;

    // Draws count vertices in the state: the topology asked for, or a list for a batch.
    virtual void Submit(const DrawState& state, Topology topology, Layout layout, const void* vertices,
                        int count) = 0;

    const DrawState& State() const { return m_state; }
    // Flushes, then puts the state back to its defaults (see DrawState).
    void RestoreDrawState();
    // For a texture that goes away: draws gathered with it are drawn first, then it is unbound.
    void ForgetTexture(Texture* texture);

private:
    void Append(Topology topology, Layout layout, const void* vertices, int count, size_t bytes);

    DrawState m_state;           // as set
    DrawState m_batchState;      // of the batch being gathered
    bool m_stateChanged = false; // m_state may differ from m_batchState
    Layout m_batchLayout = Layout::Colour;
    bool m_batchLines = false;
    std::unique_ptr<std::byte[]> m_batch; // grows as batches need, up to MaxBatchBytes
    size_t m_batchCapacity = 0;
    size_t m_batchBytes = 0;
    int m_drawCalls = 0;
    bool m_batching = true;
};

} // namespace Host::Gpu
