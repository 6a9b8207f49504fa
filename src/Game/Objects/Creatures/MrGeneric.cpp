/*
 * Sets size, scene and starting animation in the constructor and maps the three sound events to
 * the monster sound groups, while movement and behaviour come from GenericCreature unchanged.
 */
#include "src/Game/Objects/Creatures/MrGeneric.h"

#include "src/Common/GameUtils.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"

MrGeneric::MrGeneric()
{
    SetRadius(0.37f);
    SetReferenceRadius(0.35f);
    SetVisualExtent(2.0f);
    SetScene(CreateCharacter("MrGeneric"));
    PlayAnimation("Normal");
}

void MrGeneric::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void MrGeneric::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void MrGeneric::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

QEL_REGISTER_CLASS(MrGeneric);
PELAMIRA_PLACEABLE_CLASS(MrGeneric, 130);
