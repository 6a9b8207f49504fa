/*
 * Lists the class infos of Exit, FriendsHouse and Stem in a static array, which outlives the call.
 */
#include "src/Game/Objects/ObjectClasses.h"

#include "src/Game/Objects/Exit.h"
#include "src/Game/Objects/FriendsHouse.h"
#include "src/Game/Objects/Stem.h"

ClassTable ObjectClasses()
{
    static const Qel::ClassInfo* const classes[] = {
        &Exit::StaticClassInfo(),
        &FriendsHouse::StaticClassInfo(),
        &Stem::StaticClassInfo(),
    };
    return classes;
}
