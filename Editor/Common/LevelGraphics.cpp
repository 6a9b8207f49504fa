#include "Editor/Common/LevelGraphics.h"

#include "QelEngine/Common/Actor.h"

void ClearSourcedChildren(Qel::Actor& actor)
{
    if (!actor.GetSource().empty()) {
        actor.GetChildren().Clear();
        actor.GetMarkers().Clear();
        return;
    }
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            ClearSourcedChildren(*entry.item);
}
