/*
 * Keeps a tentacle's scale, rotation and amplitude, starting from the key defaults, and hands
 * scale and rotation on to the visual as they are set.
 */
#include "Editor/Common/Tentacle.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

void Tentacle::Register()
{
    PropertyRows::Declare<Tentacle, TentacleKeys>();
}

Tentacle::Tentacle()
    : m_scale(TentacleKeys::Scale), m_rotation(TentacleKeys::Rotation), m_amplitude(TentacleKeys::Amplitude)
{
    UseSceneActor(ObjectVisuals::Characters, "TentaclePlant");
}

void Tentacle::SetScale(float value)
{
    m_scale = value;
    // The value is stored first, so it is kept even when there is no visual to show it.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale(Pixels::SceneScale(value));
}

void Tentacle::SetRotation(float value)
{
    m_rotation = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(value);
}

QEL_REGISTER_CLASS(Tentacle);
PELAMIRA_PLACEABLE_CLASS(Tentacle, 410);
