#include "Editor/Common/BossDrUrchin.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"

void BossDrUrchin::Register()
{
    // The game's urchin has "Radius" from its base; the pane does not show it.
    TailAttackedObjectKeys::Declare<BossDrUrchin>();
    PropertyRows::Declare<BossDrUrchin, BossDrUrchinKeys>();
    PropertyRows::For<BossDrUrchin>().Show("Action");
}

BossDrUrchin::BossDrUrchin()
    : m_radius(BossDrUrchinKeys::Radius), m_weakenMessage(BossDrUrchinKeys::WeakenMessage),
      m_vulnerableMessage(BossDrUrchinKeys::VulnerableMessage)
{
    UseSceneActor(ObjectVisuals::DrUrchinDemo, "Demo");
}

QEL_REGISTER_CLASS(BossDrUrchin);
