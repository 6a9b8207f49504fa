#pragma once
// The game objects' drawing in a layer. Game objects are not actors: every frame each object hands
// the queue of its layer the scenes it shows, with a pass number. The queue advances them with
// the tree's update and draws them pass by pass, a higher pass over a lower one and, within a
// pass, in the order queued. Pass 0 is advanced but drawn only by the level's lighting.
//
// The callers' passes: 0 glows for the lighting, 1 props, 2 creatures and bosses, 3 the avatar,
// its train and some projectiles, 4 and 5 coins, exits and effects, 6 spawn effects, 7 power-up
// icons, 8 score pop-ups.

#include "QelEngine/Common/Actor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qel {
class Graphic;
}

class RenderQueue : public Qel::Actor {
public:
    static constexpr int PassCount = 9;

    struct Entry {
        // Belongs to its object, which keeps it alive until the frame has been drawn.
        Qel::Graphic* graphic = nullptr;
        // 1 for normal time; other values advance the graphic faster or slower.
        float timeScale = 1.0f;
        int32_t pass = 0;
    };

    RenderQueue();

    // Queues a graphic for this frame. A pass outside 0..8 is ignored with a warning.
    void Add(Qel::Graphic* graphic, int pass, float timeScale = 1.0f);
    void Clear();
    // Orders the entries by pass, keeping the queued order within a pass.
    void Sort();

    // The layer's objects colour, white by default.
    Qel::Color GetColor() const { return m_color; }
    void SetColor(Qel::Color color) { m_color = color; }

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::vector<Entry>& GetSorted() const { return m_sorted; }
    int GetPassCount(int pass) const { return m_passCounts[size_t(pass)]; }
    // After Sort: the end of a pass in the sorted entries (so GetPassEnd(0) is where pass 1 starts).
    int GetPassEnd(int pass) const { return m_passEnds[size_t(pass)]; }

    // Advances the queued graphics (all passes, in the order queued); not the queue's children.
    void Update(int32_t timeMs) override;
    void AcquireResources() override;
    void ReleaseResources() override;
    // Draws passes 1 to 8 from a fresh state (identity, the queue's colour, default blending).
    void Render(const Qel::RenderState& state) override;

private:
    // The sorted entries that are drawn.
    size_t FirstDrawn() const;

    std::vector<Entry> m_entries;
    std::vector<Entry> m_sorted;
    std::array<int32_t, PassCount> m_passCounts{};
    std::array<int32_t, PassCount> m_passEnds{};
    Qel::Color m_color{0xFFFFFFFFu};
};
