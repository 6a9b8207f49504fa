#include "src/Common/CommonClasses.h"

ClassTable CommonClasses()
{
    // One line per class of this folder, as in EngineClasses: &Layer::StaticClassInfo(), ...
    return {};
}
