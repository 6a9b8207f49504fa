/*
 * Shows an eel actor that turns and scales with the object's values.
 */
#include "Editor/Common/ElectricEel.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void ElectricEel::Register()
{
    PropertyRows::Declare<ElectricEel, ElectricEelKeys>();
}

ElectricEel::ElectricEel()
    : m_rotation(ElectricEelKeys::Rotation), m_scale(ElectricEelKeys::Scale), m_speed(ElectricEelKeys::Speed)
{
    UseSceneActor(ObjectVisuals::Characters, "Eel");
    if (Qel::Graphic* visual = GetVisual()) {
        // Read after the base has turned the actor's scale into game units, so SetScale multiplies
        // a base already in the level's units.
        m_ownScale = visual->GetScale().x;
        visual->SetScale({m_ownScale, m_ownScale});
    }
}

void ElectricEel::SetRotation(float value)
{
    m_rotation = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(value);
}

void ElectricEel::SetScale(float value)
{
    m_scale = value;
    // Works from the kept base, so calls do not compound: 2 and then 3 gives three times the base,
    // not six.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale({m_ownScale * value, m_ownScale * value});
}

QEL_REGISTER_CLASS(ElectricEel);
