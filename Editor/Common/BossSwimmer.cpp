#include "Editor/Common/BossSwimmer.h"

#include "Editor/Common/ObjectVisuals.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

void BossSwimmer::Register()
{
    BossSwimmerKeys::Declare<BossSwimmer>();
}

BossSwimmer::BossSwimmer()
    : m_pathVertex(BossSwimmerKeys::PathVertex)
{
    UseSceneActor(ObjectVisuals::Characters, "BadSwimer");
}

QEL_REGISTER_CLASS(BossSwimmer);
PELAMIRA_PLACEABLE_CLASS(BossSwimmer, 220);
