#pragma once
// What the editor does with the level graphics of a layer beyond the engine's actors.

namespace Qel {
class Actor;
}

// Empties the children and markers of every actor of the tree that has a Source, so that only
// the reference to its file is written; other actors pass the call to their children.
void ClearSourcedChildren(Qel::Actor& actor);
