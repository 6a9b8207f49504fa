/*
 * Shows the exit's actor from its "Idle" marker and makes the class placeable.
 */
#include "Editor/Common/Exit.h"

#include "Editor/Common/ObjectVisuals.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

Exit::Exit()
{
    UseSceneActor(ObjectVisuals::Items, "Exit", "Idle");
}

QEL_REGISTER_CLASS(Exit);
PELAMIRA_PLACEABLE_CLASS(Exit, 460);
