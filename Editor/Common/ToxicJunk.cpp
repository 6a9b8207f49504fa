/*
 * Keeps a junk piece's rotation, scale and kind, and mirrors them in its visual. The kind chooses
 * the scene actor, after which the other two are applied again through their own setters.
 */
#include "Editor/Common/ToxicJunk.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

#include <iterator>

void ToxicJunk::Register()
{
    PropertyRows::Declare<ToxicJunk, ToxicJunkKeys>();
}

ToxicJunk::ToxicJunk()
    : m_rotation(ToxicJunkKeys::Rotation), m_scale(ToxicJunkKeys::Scale), m_visualKind(ToxicJunkKeys::Visual)
{
    UseSceneActor(ObjectVisuals::Items, "Barrel1");
}

void ToxicJunk::SetRotation(float value)
{
    m_rotation = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(value);
}

void ToxicJunk::SetScale(float value)
{
    m_scale = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale(Pixels::SceneScale(value));
}

void ToxicJunk::SetVisualKind(ToxicJunkVisual value)
{
    static constexpr const char* kActors[] = {"Barrel1", "Barrel2", "Wheel1", "Wheel2"};
    m_visualKind = value;
    const auto kind = static_cast<int32_t>(value);
    // The kind indexes the table, so 2 shows Wheel1; the check keeps other numbers from reading
    // outside it, though they are still stored.
    if (kind >= 0 && kind < int32_t(std::size(kActors)))
        UseSceneActor(ObjectVisuals::Items, kActors[kind]);
    // The actor may just have been replaced, and the stored values must reach the new one.
    SetRotation(m_rotation);
    SetScale(m_scale);
}

QEL_REGISTER_CLASS(ToxicJunk);
PELAMIRA_PLACEABLE_CLASS(ToxicJunk, 430);
