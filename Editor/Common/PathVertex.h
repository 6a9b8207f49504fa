#pragma once
// A vertex of a path that the race boss and the dragon fish follow.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/PathVertexKeys.h"

#include <vector>

class PathVertex : public Qel::RTTIClass<PathVertex, GameObject> {
public:
    static constexpr std::string_view ClassName = "PathVertex";
    static void Register();

    PathVertex();

    const std::string& GetNextVertexName() const { return m_nextVertexName; }
    void SetNextVertexName(const std::string& value) { m_nextVertexName = value; }

    // The links of the paths through this vertex; the tools refill them, the vertex owns none.
    std::vector<PathVertex*>& GetNextVertices() { return m_nextVertices; }
    std::vector<PathVertex*>& GetPreviousVertices() { return m_previousVertices; }

private:
    std::string m_nextVertexName;
    std::vector<PathVertex*> m_nextVertices;
    std::vector<PathVertex*> m_previousVertices;
};
