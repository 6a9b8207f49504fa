/*
 * Gives a path vertex its look, a copied scene actor brought from pixels to game units at scale 1.
 */
#include "Editor/Common/PathVertex.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

void PathVertex::Register()
{
    PropertyRows::Declare<PathVertex, PathVertexKeys>();
}

PathVertex::PathVertex()
    : m_nextVertexName(PathVertexKeys::NextVertexName)
{
    UseSceneActor(ObjectVisuals::Items, "PathVertex");
    // The visual can be null, when the named actor is not a graphic.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale(Pixels::SceneScale(1.0f));
}

QEL_REGISTER_CLASS(PathVertex);
PELAMIRA_PLACEABLE_CLASS(PathVertex, 490);
