/*
 * Decides whether the level is calm enough to save. Holds first checks the avatar itself, then
 * walks the level's objects and refuses at the first active one that threatens it, using IsEnemy
 * and IsStrikingProp to pick those that count. It changes nothing, so it can be asked again until
 * it agrees.
 */
#include "src/Game/CheckpointMoment.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/GameObjectCollection.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/AnglerFish.h"
#include "src/Game/Objects/Props/Crusher.h"
#include "src/Game/Objects/Props/Geyser.h"
#include "src/Game/Objects/Props/Jellyfish.h"
#include "src/Game/Objects/Props/LostLure.h"
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/Objects/Props/Tentacle.h"
#include "src/Game/Objects/Props/ToxicJunk.h"
#include "src/Game/TailAttackedObject.h"

bool CheckpointMoment::IsEnemy(const GameObject& object)
{
    // A creature is judged by friendship alone and never falls through to the test for a boss's
    // body.
    if (const auto* creature = Qel::DynamicCast<Creature>(&object))
        return !creature->IsFriend();
    return Qel::DynamicCast<TailAttackedObject>(&object) != nullptr;
}

bool CheckpointMoment::IsStrikingProp(const GameObject& object)
{
    return Qel::DynamicCast<Tentacle>(&object) || Qel::DynamicCast<AnglerFish>(&object) ||
           Qel::DynamicCast<Shell>(&object) || Qel::DynamicCast<Geyser>(&object) ||
           Qel::DynamicCast<Jellyfish>(&object) || Qel::DynamicCast<ToxicJunk>(&object) ||
           Qel::DynamicCast<Crusher>(&object) || Qel::DynamicCast<LostLure>(&object);
}

bool CheckpointMoment::Holds(const Level& level)
{
    const Avatar* avatar = level.GetAvatar();
    // With no avatar there is nothing to endanger.
    if (!avatar)
        return true;
    if (avatar->IsDead() || !avatar->GetLatchedEnemies().empty() || !avatar->GetLures().empty())
        return false;
    const Qel::Vector2 at = avatar->GetPosition();
    for (const auto& entry : level.GetObjects()) {
        const GameObject& object = *entry.item;
        if (object.GetState() != GameObject::Active)
            continue;
        const bool enemy = IsEnemy(object);
        if (!enemy && !IsStrikingProp(object))
            continue;
        const auto* creature = enemy ? Qel::DynamicCast<Creature>(&object) : nullptr;
        // Such a creature is passed over even when it is within reach.
        if (creature && creature->KeepsItsDistance(*avatar))
            continue;
        const float distance = (object.GetPosition() - at).GetLength();
        if (distance < kReach)
            return false;
        // From kReach outwards only a charging creature still forbids the save; props and boss
        // bodies have a null creature here and no longer count.
        if (creature && distance < g_vars.CreatureActivateDistance && creature->IsCharging(*avatar))
            return false;
    }
    return true;
}
