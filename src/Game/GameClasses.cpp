#include "src/Game/GameClasses.h"

ClassTable GameClasses()
{
    // One line per class of this folder, as in EngineClasses: &GameObject::StaticClassInfo(), ...
    return {};
}
