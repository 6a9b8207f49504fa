#pragma once
// Textured quads held back and handed on in an order that joins quads of one look (texture,
// blending, combine mode) into one run, without changing a single pixel: a quad moves ahead of
// quads drawn before it only when none of those it passes covers a pixel it may cover. Two quads
// that touch the same pixels thus keep their order, and quads that touch different pixels draw
// the same in either order. Each quad keeps its own transforms; where it may cover pixels is the
// box round its corners on the target, widened by a margin, or the whole target when a corner
// lies behind the eye.

#include "Host/Gpu/Device.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qel {

class QuadReorder {
public:
    // What a run of quads shares.
    struct Look {
        Host::Gpu::Texture* texture = nullptr;
        Host::Gpu::Texture* secondTexture = nullptr;
        bool blend = false;
        int source = 0, destination = 0; // the renderer's blend factors
        Host::Gpu::Combine combine = Host::Gpu::Combine::Modulate;
        bool operator==(const Look&) const = default;
    };
    // Pixels of the target a quad may cover, from min to max (inclusive).
    struct Box {
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        bool Overlaps(const Box& other) const;
    };
    struct Quad {
        std::array<Host::Gpu::TexturedVertex, 4> vertices;
        std::array<Host::Gpu::Mat4, 3> transforms; // world, view, projection
        Look look;
        Box box;
    };

    // The most quads held at once, and the most runs a quad looks back over for one of its look.
    static constexpr size_t MaxQuads = 2048;
    static constexpr size_t MaxRunsPassed = 64;
    // Pixels added round each quad's box, for the rounding between this and the GPU's placing.
    static constexpr float Margin = 2.0f;

    QuadReorder();

    // The box of the quad's corners placed by the transforms on a target whose viewport is
    // width x height pixels.
    static Box BoxOf(const Host::Gpu::TexturedVertex* vertices, const std::array<Host::Gpu::Mat4, 3>& transforms,
                     int width, int height);

    // Holds the quad (its box already set); false when MaxQuads are held, and nothing is added.
    bool Add(const Quad& quad);
    bool Empty() const { return m_quads.empty(); }
    size_t Size() const { return m_quads.size(); }
    // The runs so far: how many draws of one look the quads would take, in their order.
    size_t Runs() const { return m_runs.size(); }

    // Calls draw(quad) for every quad held, run by run, and lets them go.
    template <class Draw>
    void Drain(Draw&& draw)
    {
        for (const Run& run : m_runs)
            for (uint32_t i = run.first; i != None; i = m_next[i])
                draw(static_cast<const Quad&>(m_quads[i]));
        Clear();
    }
    void Clear();

private:
    static constexpr uint32_t None = UINT32_MAX;
    struct Run {
        Look look;
        Box box; // round all its quads
        uint32_t first = None, last = None;
    };
    // Whether a quad with the box may be drawn before all of run's quads.
    bool Passes(const Run& run, const Box& box) const;

    std::vector<Quad> m_quads;
    std::vector<uint32_t> m_next; // per quad, the next of its run
    std::vector<Run> m_runs;
};

} // namespace Qel
