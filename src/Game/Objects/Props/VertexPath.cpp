#include "src/Game/Objects/Props/VertexPath.h"

#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/StateIo.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Each segment is measured by the chords between these many equal steps of its parameter.
constexpr int kMeasureSteps = 4;

} // namespace

void VertexPath::Build(std::vector<PathVertex*> vertices)
{
    m_vertices = std::move(vertices);
    Measure();
}

void VertexPath::Measure()
{
    m_lengths.clear();
    m_totalLength = 0.0f;
    const int n = int(m_vertices.size());
    if (n < 2)
        return;
    const int c = n - 1;
    auto at = [this, c](int i) { return m_vertices[size_t(std::clamp(i, 0, c))]->GetPosition(); };
    for (int m = 0; m < c; ++m) {
        const Vector2 p0 = at(m - 1), p1 = at(m), p2 = at(m + 1), p3 = at(m + 2);
        Vector2 previous = Qel::CatmullRomVector2(0.0f, p0, p1, p2, p3);
        float length = 0.0f;
        for (int step = 1; step <= kMeasureSteps; ++step) {
            const Vector2 point = Qel::CatmullRomVector2(float(step) / kMeasureSteps, p0, p1, p2, p3);
            length += (point - previous).GetLength();
            previous = point;
        }
        m_totalLength += length;
        m_lengths.push_back(m_totalLength);
    }
}

Vector2 VertexPath::PointAt(float distance) const
{
    if (m_vertices.empty())
        return Vector2(0.0f, 0.0f);
    // A path whose vertices all coincide has no length to spread a distance over.
    if (m_vertices.size() == 1 || !(m_totalLength > 0.0f))
        return m_vertices.front()->GetPosition();
    const int c = int(m_vertices.size()) - 1;
    // A distance that is no number counts from the start.
    const float d = std::isnan(distance) ? 0.0f : std::clamp(distance, 0.0f, m_totalLength);
    const float u = d * float(c) / m_totalLength;
    const int k = std::clamp(int(std::floor(u)), 0, c);
    const float t = u - float(k);
    auto at = [this, c](int i) { return m_vertices[size_t(std::clamp(i, 0, c))]->GetPosition(); };
    return Qel::CatmullRomVector2(t, at(k - 1), at(k), at(k + 1), at(k + 2));
}

bool VertexPath::Forget(const GameObject* object)
{
    const auto it = std::find(m_vertices.begin(), m_vertices.end(), object);
    if (it == m_vertices.end())
        return false;
    m_vertices.erase(it);
    // A restored path with holes waits to be resolved again; it is not measured meanwhile.
    if (!MissesVertices())
        Measure();
    return true;
}

void VertexPath::Fields(StateIo& io)
{
    io.Field(m_totalLength);
    io.Require(std::isfinite(m_totalLength) && m_totalLength >= 0.0f, "a path of length %g", double(m_totalLength));
    const uint32_t vertexCount = io.Count(m_vertices.size());
    const uint32_t lengthCount = io.Count(m_lengths.size());
    io.Require(lengthCount == (vertexCount < 2 ? 0u : vertexCount - 1),
               "a path of %u vertices with %u lengths", unsigned(vertexCount), unsigned(lengthCount));
    // Keep every element read, holes included, so that the lengths still match the vertices.
    io.Elements(m_vertices, vertexCount, [&io](PathVertex*& vertex) {
        io.Ref(vertex);
        return true;
    });
    io.Elements(m_lengths, lengthCount, [&io](float& length) {
        io.Field(length);
        return true;
    });
}

bool VertexPath::MissesVertices() const
{
    return std::find(m_vertices.begin(), m_vertices.end(), nullptr) != m_vertices.end();
}
