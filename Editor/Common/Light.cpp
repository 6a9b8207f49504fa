/*
 * Builds a light's visual from a bulb image and a glow copied from a scene file, and keeps both in
 * step with the light's keys. The colour and radius setters store their value and then go through
 * ApplyLook, as the constructor does once both children exist; selection switches only the glow.
 */
#include "Editor/Common/Light.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Scene.h"

namespace {
constexpr float kBulbScale = 0.75f;
} // namespace

void Light::Register()
{
    PropertyRows::Declare<Light, LightKeys>();
}

Light::Light()
    : m_enabled(LightKeys::Enabled), m_color(LightKeys::Color), m_radius(LightKeys::Radius),
      m_enableTime(LightKeys::EnableTime)
{
    m_bulb = CreateImageVisual(ObjectVisuals::BulbImage);
    m_bulb->SetScale({kBulbScale, kBulbScale});
    m_bulb->SetHitTestMethod(Qel::HitTestMethod::Contents);
    m_glow = CloneSceneActor(ObjectVisuals::Effects, "DefaultLight");
    // The bulb, and round it the glow it casts, which the scene draws as light: never picked.
    auto* visual = new Qel::Scene();
    visual->SetHitTestMethod(Qel::HitTestMethod::Contents);
    visual->GetChildren().Add(m_bulb);
    // The copy is null when the named actor is not a graphic; the light then has its bulb alone.
    if (m_glow) {
        m_glow->SetHitTestMethod(Qel::HitTestMethod::Skip);
        m_glow->SetPosition({0.0f, 0.0f});
        visual->GetChildren().Add(m_glow);
    }
    SetVisual(visual);
    ApplyLook();
}

void Light::SetColor(Qel::Color value)
{
    m_color = value;
    ApplyLook();
}

void Light::SetRadius(float value)
{
    m_radius = value;
    ApplyLook();
}

void Light::SetSelected(bool selected)
{
    GameObject::SetSelected(selected);
    if (m_glow)
        m_glow->SetVisible(selected);
}

void Light::ApplyLook()
{
    // Setting the top byte makes the bulb opaque: 0x40FF8000 becomes 0xFFFF8000, while the glow
    // keeps its 0x40.
    if (m_bulb)
        m_bulb->SetColor(Qel::Color(m_color.value | 0xFF000000u));
    if (m_glow) {
        m_glow->SetColor(m_color);
        m_glow->SetScale({m_radius, m_radius});
    }
}

QEL_REGISTER_CLASS(Light);
PELAMIRA_PLACEABLE_CLASS(Light, 450);
