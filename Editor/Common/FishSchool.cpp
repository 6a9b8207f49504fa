/*
 * Shows a school as one of two actors, chosen by its visual kind.
 */
#include "Editor/Common/FishSchool.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

void FishSchool::Register()
{
    PropertyRows::Declare<FishSchool, FishSchoolKeys>();
}

FishSchool::FishSchool()
    : m_count(FishSchoolKeys::Count), m_visualKind(FishSchoolKeys::Visual)
{
    // Kind 0 supplies the first actor; the next line then puts back the key's kind without
    // changing the actor.
    SetVisualKind(FishSchoolVisual{0});
    m_visualKind = FishSchoolKeys::Visual;
}

void FishSchool::SetVisualKind(FishSchoolVisual value)
{
    m_visualKind = value;
    switch (static_cast<int32_t>(value)) {
    // This actor keeps its file's scale, while that of kind 1 is converted from pixels.
    case 0: UseSceneActorInGameUnits(ObjectVisuals::Characters, "FireFly"); break;
    case 1: UseSceneActor(ObjectVisuals::Characters, "SchoolOfFish"); break;
    default: break;
    }
}

QEL_REGISTER_CLASS(FishSchool);
PELAMIRA_PLACEABLE_CLASS(FishSchool, 90);
