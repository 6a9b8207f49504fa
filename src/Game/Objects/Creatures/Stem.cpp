/*
 * Sets up a small friend and adds to Creature a roaming speed, a one-time glow change at the first
 * draw, and trigger actions on touch.
 */
#include "src/Game/Objects/Creatures/Stem.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Level.h"

#include "QelEngine/Common/Graphic.h"

Stem::Stem()
{
    SetRadius(0.15f);
    SetReferenceRadius(0.15f);
    SetVisualExtent(2.0f);
    SetFriend(true);
    SetScene(CreateCharacter("Stem"));
    PlayAnimation("Idle");
}

void Stem::Spawn()
{
    Creature::Spawn();
    // Follows the base Spawn so that this roaming speed is the one that stays.
    SetMoveSpeed(GetSpeed() * g_vars.FriendRoamSpeed);
}

void Stem::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    if (!m_drawnOnce) {
        m_drawnOnce = true;
        // Additive glow shows nothing over a black layer.
        const Layer* layer = GetLevel()->GetMainLayer();
        if (layer && layer->GetObjectsColor() == 0xFF000000u)
            ResetAddBlendRecursive(*GetScene());
    }
    Creature::QueueRender(renderQueue, lightQueue, view);
}

void Stem::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    // Unlike other creatures it is not counted before it appears.
    Deactivate();
}

void Stem::OnAvatarContact(Avatar& avatar)
{
    // Tested before the base call, which can attach it to the train; once attached, further
    // touches fire nothing.
    if (!IsAttached())
        ExecuteTriggerActions();
    Creature::OnAvatarContact(avatar);
}

QEL_REGISTER_CLASS(Stem);
PELAMIRA_PLACEABLE_CLASS(Stem, 20);
