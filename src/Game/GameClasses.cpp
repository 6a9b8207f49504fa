#include "src/Game/GameClasses.h"

#include "src/Game/Blocker.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/GameObject.h"
#include "src/Game/RoamAttractor.h"

ClassTable GameClasses()
{
    static const Qel::ClassInfo* const classes[] = {
        &GameObject::StaticClassInfo(),
        &Blocker::StaticClassInfo(),
        &DefaultBoxBlocker::StaticClassInfo(),
        &RoamAttractor::StaticClassInfo(),
    };
    return classes;
}
