#pragma once
// A smooth path through a chain of path vertices: a Catmull-Rom curve through their positions,
// measured segment by segment. A distance along it is spread evenly over the segments.

#include "QelEngine/Common/Vector2.h"

#include <vector>

class GameObject;
class PathVertex;
class StateIo;

class VertexPath {
public:
    // Takes the chain and measures it.
    void Build(std::vector<PathVertex*> vertices);
    void Clear() { Build({}); }

    const std::vector<PathVertex*>& GetVertices() const { return m_vertices; }
    // One entry a segment: the length from the first vertex to the segment's end.
    const std::vector<float>& GetLengths() const { return m_lengths; }
    float GetTotalLength() const { return m_totalLength; }

    // The point at the distance (clamped to the path): (0, 0) without vertices, the first vertex
    // for a path of no length.
    Qel::Vector2 PointAt(float distance) const;

    // A vertex that leaves the level leaves the path, which is measured again; true when it was
    // on it.
    bool Forget(const GameObject* object);

    // Total length, vertex count, lengths count, the vertices, the lengths. A vertex count that
    // disagrees with the lengths count is refused. Read, a reference that did not come back as a
    // vertex leaves a hole (null) that MissesVertices reports.
    void Fields(StateIo& io);
    bool MissesVertices() const;

private:
    void Measure();

    std::vector<PathVertex*> m_vertices;
    std::vector<float> m_lengths;
    float m_totalLength = 0.0f;
};
