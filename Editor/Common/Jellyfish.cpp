/*
 * Builds a jellyfish whose values start from its key constants, and sizes its visual relative to
 * the scale that visual had at construction.
 */
#include "Editor/Common/Jellyfish.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void Jellyfish::Register()
{
    PropertyRows::Declare<Jellyfish, JellyfishKeys>();
}

Jellyfish::Jellyfish()
    : m_scale(JellyfishKeys::Scale), m_upSpeed(JellyfishKeys::UpSpeed), m_downSpeed(JellyfishKeys::DownSpeed),
      m_distance(JellyfishKeys::Distance), m_animationSpeed(JellyfishKeys::AnimationSpeed),
      m_initialDelay(JellyfishKeys::InitialDelay)
{
    UseSceneActor(ObjectVisuals::Characters, "Jellyfish");
    if (Qel::Graphic* visual = GetVisual())
        m_ownScale = visual->GetScale();
}

void Jellyfish::SetScale(float value)
{
    m_scale = value;
    // Multiplying the stored scale keeps calls from compounding: from 0.5, values 2 and then 3
    // give 1.0 and 1.5.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale({m_ownScale.x * value, m_ownScale.y * value});
}

QEL_REGISTER_CLASS(Jellyfish);
