/*
 * Shows a copied scene actor and resizes it whenever the scale key is set.
 */
#include "Editor/Common/LostLure.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

void LostLure::Register()
{
    PropertyRows::Declare<LostLure, LostLureKeys>();
}

LostLure::LostLure()
    : m_scale(LostLureKeys::Scale)
{
    UseSceneActor(ObjectVisuals::Characters, "LostLurePuffer");
}

void LostLure::SetScale(float value)
{
    // The key is stored even without a visual; with one, the value is converted to the scale of a
    // scene drawn in pixels.
    m_scale = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale(Pixels::SceneScale(value));
}

QEL_REGISTER_CLASS(LostLure);
PELAMIRA_PLACEABLE_CLASS(LostLure, 420);
