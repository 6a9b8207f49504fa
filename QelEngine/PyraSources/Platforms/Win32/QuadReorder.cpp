/*
 * Gathers quads into runs of equal look without changing the order of quads that may overlap.
 * BoxOf gives a quad's area on the target, and Add uses such boxes to decide how far back the quad
 * may move. A run is a chain of indices through m_next, which grows in step with m_quads.
 */
#include "QelEngine/PyraSources/Platforms/Win32/QuadReorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qel {

// Boxes that only touch count as overlapping.
bool QuadReorder::Box::Overlaps(const Box& other) const
{
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
}

QuadReorder::QuadReorder()
{
    // Steady frames allocate nothing.
    m_quads.reserve(256);
    m_next.reserve(256);
    m_runs.reserve(64);
}

QuadReorder::Box QuadReorder::BoxOf(const Host::Gpu::TexturedVertex* vertices,
                                    const std::array<Host::Gpu::Mat4, 3>& transforms, int width, int height)
{
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    // This box overlaps every other, so a quad that cannot be placed never moves past a run.
    const Box everywhere{-Infinity, -Infinity, Infinity, Infinity};
    const Host::Gpu::Mat4 placing =
        Host::Gpu::Multiply(Host::Gpu::Multiply(transforms[0], transforms[1]), transforms[2]);
    Box box{Infinity, Infinity, -Infinity, -Infinity};
    for (int i = 0; i < 4; ++i) {
        float p[4];
        Host::Gpu::TransformPoint(placing, vertices[i].x, vertices[i].y, vertices[i].z, p);
        // At or behind the eye the corner has no place on the target (and NaN fails this too).
        if (!(p[3] > 1e-6f))
            return everywhere;
        // Maps -1..1 to pixels, with y turned downwards: on an 800 x 600 target, 0.5 and 0.5 give
        // x = 600 and y = 150.
        const float x = (p[0] / p[3] + 1.0f) * 0.5f * float(width);
        const float y = (1.0f - p[1] / p[3]) * 0.5f * float(height);
        if (!std::isfinite(x) || !std::isfinite(y))
            return everywhere;
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
    }
    return {box.minX - Margin, box.minY - Margin, box.maxX + Margin, box.maxY + Margin};
}

bool QuadReorder::Passes(const Run& run, const Box& box) const
{
    // The run's box encloses all its quads, so missing it settles the matter. Hitting it may mean
    // only a gap between them, hence the walk.
    if (!run.box.Overlaps(box))
        return true;
    for (uint32_t i = run.first; i != None; i = m_next[i])
        if (m_quads[i].box.Overlaps(box))
            return false;
    return true;
}

bool QuadReorder::Add(const Quad& quad)
{
    // When full, the quad is not stored and the caller must deal with it.
    if (m_quads.size() >= MaxQuads)
        return false;
    const auto index = uint32_t(m_quads.size());
    m_quads.push_back(quad);
    m_next.push_back(None);
    // The latest run of the quad's look that it can join: every run after it must be passable.
    Run* joined = nullptr;
    const size_t passable = std::min(m_runs.size(), MaxRunsPassed);
    for (size_t k = 0; k < passable; ++k) {
        Run& run = m_runs[m_runs.size() - 1 - k];
        // Tested before Passes, because a quad appended to its own run still comes after that
        // run's quads, overlapping or not.
        if (run.look == quad.look) {
            joined = &run;
            break;
        }
        if (!Passes(run, quad.box))
            break;
    }
    if (!joined) {
        m_runs.push_back({quad.look, quad.box, index, index});
        return true;
    }
    m_next[joined->last] = index;
    joined->last = index;
    // The box must grow with each quad, or the quick test in Passes would miss overlaps.
    joined->box = {std::min(joined->box.minX, quad.box.minX), std::min(joined->box.minY, quad.box.minY),
                   std::max(joined->box.maxX, quad.box.maxX), std::max(joined->box.maxY, quad.box.maxY)};
    return true;
}

void QuadReorder::Clear()
{
    // Clearing keeps the vectors' capacity for the next use.
    m_quads.clear();
    m_next.clear();
    m_runs.clear();
}

} // namespace Qel
