#pragma once
// What the editor does with the level graphics of a layer beyond the engine's actors.

#include "QelEngine/Common/Aabb2.h"

namespace Qel {
class Actor;
}

// The box round a graphic tree in the root's own coordinates (the root's own transform left to
// the caller): the corners of its visible pictures (images, distortion meshes, texts, movies,
// nine-grids), or, when it has none, the origins of its visible point objects. The walk does not
// go below a distortion mesh. Empty when the tree has neither.
Qel::Aabb2 GetGraphicBounds(const Qel::Actor& root);

// Empties the children and markers of every actor of the tree that has a Source, so that only
// the reference to its file is written; other actors pass the call to their children.
void ClearSourcedChildren(Qel::Actor& actor);
