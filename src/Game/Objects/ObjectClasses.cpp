#include "src/Game/Objects/ObjectClasses.h"

ClassTable ObjectClasses()
{
    // One line per class of this folder, as in EngineClasses: &Chomper::StaticClassInfo(), ...
    return {};
}
