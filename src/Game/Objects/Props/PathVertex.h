#pragma once
// A point of a path in the level: it names the vertex that follows it, and chains of them are the
// routes that racers and the dragon fish follow. The one resolver of such chains lives here.

#include "src/Common/ObjectKeys/PathVertexKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <string>
#include <vector>

class PathVertex : public SerializableClass<PathVertex, GameObject> {
public:
    static constexpr std::string_view ClassName = "PathVertex";
    static void Register();

    // Level-file property: the Name of the vertex that follows this one; empty ends the chain.
    const std::string& GetNextVertexName() const { return m_nextVertexName; }
    void SetNextVertexName(const std::string& name) { m_nextVertexName = name; }

    void Fields(StateIo& io);

    // The chain of the level's active vertices that starts at the one named first, following
    // NextVertexName. Where several candidates share the name one is picked from random stream 0;
    // a vertex is used once. A name that finds no unused vertex is traced ("Path vertex %s not
    // found ...") and the chain ends before it. An empty name gives an empty chain.
    // With loopsTo given, a chain whose last vertex names one of its own vertices is a closed
    // loop: that vertex's index is stored there and nothing is traced; otherwise it is set to -1.
    static std::vector<PathVertex*> ResolveChain(const Level& level, const std::string& first,
                                                 int* loopsTo = nullptr);

private:
    std::string m_nextVertexName = PathVertexKeys::NextVertexName;
};
