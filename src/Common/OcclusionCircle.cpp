/*
 * Feeds a layer's lighting with round obstacles that can be configured through named properties.
 * Property setters keep derived state in step: the radius drives the image size, and the
 * comma-separated text drives the parsed name list. Each update then looks two parents up for a
 * layer and hands the circle to it; drawing happens only in tool mode.
 */
#include "src/Common/OcclusionCircle.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <memory>

void OcclusionCircle::Register()
{
    using Qel::AddProperty;
    AddProperty<OcclusionCircle, float>("Radius", &OcclusionCircle::GetRadius, &OcclusionCircle::SetRadius);
    AddProperty<OcclusionCircle, float>("OcclusionRadius", &OcclusionCircle::GetOcclusionRadius,
                                        &OcclusionCircle::SetOcclusionRadius);
    AddProperty<OcclusionCircle, std::string>("IgnoreLayers", &OcclusionCircle::GetIgnoreLayers,
                                              &OcclusionCircle::SetIgnoreLayers);
}

OcclusionCircle::OcclusionCircle()
{
    // The found effect is owned here and destroyed when the constructor ends, so the circle keeps
    // only what Assign takes from it.
    const std::unique_ptr<Qel::Graphic> effect(FindEffect("OcclusionCircle"));
    if (auto* image = Qel::DynamicCast<Qel::Image>(effect.get()))
        Assign(*image);
    // These follow Assign so that they override whatever the effect's image brought along.
    SetScale({1.0f, 1.0f});
    SetPivot({0.5f, 0.5f});
    SetRadius(8.0f);
}

void OcclusionCircle::SetRadius(float radius)
{
    m_radius = radius;
    // The size is the diameter: radius 8 gives 16 by 16 world units before conversion to pixels.
    // The occlusion radius is independent and stays as it was.
    SetSize(Pixels::FromGameUnits(Qel::Vector2(2.0f * radius, 2.0f * radius)));
}

void OcclusionCircle::SetIgnoreLayers(const std::string& names)
{
    m_ignoreLayers = names;
    // Cleared before the early return, so an empty text also drops the names parsed earlier.
    m_ignoredLayers.clear();
    if (names.empty())
        return;
    // "a, b" gives "a" and "b"; the text itself is kept unchanged for the getter.
    for (const std::string& name : Qel::Split(names, ','))
        m_ignoredLayers.push_back(Qel::Trim(name));
}

void OcclusionCircle::Update(int32_t timeMs)
{
    // Only circles among a layer's level graphics take part in its lighting.
    Qel::Actor* parent = GetParent();
    // The direct parent is the graphics container, its parent the layer; a circle without a parent
    // registers nowhere.
    if (auto* layer = Qel::DynamicCast<Layer>(parent ? parent->GetParent() : nullptr))
        layer->AddOccluder(this);
    Qel::Image::Update(timeMs);
}

void OcclusionCircle::Render(const Qel::RenderState& state)
{
    // The game draws the circles into its occlusion pass only; the editor, in its tool mode, shows
    // them.
    if (Qel::Actor::GetToolMode() != 0)
        Qel::Image::Render(state);
    else
        (void)state;
}

QEL_REGISTER_CLASS(OcclusionCircle);
