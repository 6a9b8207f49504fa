/*
 * Gathers the class descriptions of the game's core classes into one fixed table and hands it to
 * the caller.
 */
#include "src/Game/GameClasses.h"

#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/Bullet.h"
#include "src/Game/Creature.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/GameObject.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/TailAttackedObject.h"

ClassTable GameClasses()
{
    // Static, so the array outlives the call and a table that merely refers to it stays valid. A
    // new core class needs its line here to be part of the table.
    static const Qel::ClassInfo* const classes[] = {
        &GameObject::StaticClassInfo(),
        &Blocker::StaticClassInfo(),
        &DefaultBoxBlocker::StaticClassInfo(),
        &RoamAttractor::StaticClassInfo(),
        &TailAttackedObject::StaticClassInfo(),
        &Creature::StaticClassInfo(),
        &Avatar::StaticClassInfo(),
        &Bullet::StaticClassInfo(),
        &ProgressChainElement::StaticClassInfo(),
    };
    return classes;
}
