#include "Editor/Common/PathVertex.h"

void PathVertex::Register()
{
    PathVertexKeys::Declare<PathVertex>();
}

PathVertex::PathVertex()
    : m_nextVertexName(PathVertexKeys::NextVertexName)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(PathVertex);
