#include "Editor/Common/BossDrUrchin.h"

#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"

void BossDrUrchin::Register()
{
    // The game's urchin has "Radius" from its base.
    TailAttackedObjectKeys::Declare<BossDrUrchin>();
    BossDrUrchinKeys::Declare<BossDrUrchin>();
}

BossDrUrchin::BossDrUrchin()
    : m_radius(BossDrUrchinKeys::Radius), m_weakenMessage(BossDrUrchinKeys::WeakenMessage),
      m_vulnerableMessage(BossDrUrchinKeys::VulnerableMessage)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(BossDrUrchin);
