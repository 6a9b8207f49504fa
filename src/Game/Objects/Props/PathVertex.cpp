/*
 * Follows vertices by name from a first one and returns them in order as a path. ResolveChain
 * works on the level's active vertices and uses each at most once, so it ends even when the names
 * form a circle.
 */
#include "src/Game/Objects/Props/PathVertex.h"

#include "src/Common/PlaceableClasses.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Log.h"

void PathVertex::Register()
{
    PathVertexKeys::Declare<PathVertex>();
}

void PathVertex::Fields(StateIo& io)
{
    io.Field(m_nextVertexName);
}

std::vector<PathVertex*> PathVertex::ResolveChain(const Level& level, const std::string& first, int* loopsTo)
{
    if (loopsTo)
        *loopsTo = -1;
    std::vector<PathVertex*> candidates;
    for (const auto& entry : level.GetObjects()) {
        auto* vertex = Qel::DynamicCast<PathVertex>(entry.item);
        if (vertex && vertex->GetState() == Active)
            candidates.push_back(vertex);
    }

    std::vector<PathVertex*> chain;
    std::string name = first;
    while (!name.empty()) {
        std::vector<size_t> named;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i]->GetName() == name)
                named.push_back(i);
        // No unused vertex has this name. If the chain already holds one, the path closes there:
        // A, B, C and back to B gives three vertices and a loopsTo of 1. Otherwise, or without
        // loopsTo, the chain found so far is returned after a trace.
        if (named.empty()) {
            if (loopsTo)
                for (size_t i = 0; i < chain.size(); ++i)
                    if (chain[i]->GetName() == name) {
                        *loopsTo = int(i);
                        return chain;
                    }
            Qel::Trace(Qel::Sprintf("Path vertex %s not found (this may be caused by circular references)\n",
                                    Qel::ShownInMessage(name).c_str()));
            break;
        }
        // Where several unused vertices share the name, one is picked at random, so paths can
        // branch.
        const size_t pick = named.size() == 1 ? named[0] : named[size_t(Qel::RandomInt(int(named.size())))];
        PathVertex* vertex = candidates[pick];
        chain.push_back(vertex);
        candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
        name = vertex->GetNextVertexName();
    }
    return chain;
}

QEL_REGISTER_CLASS(PathVertex);
PELAMIRA_PLACEABLE_CLASS(PathVertex, 490);
