#include "src/Game/Screens/ScreenClasses.h"

ClassTable ScreenClasses()
{
    // One line per class of this folder, as in EngineClasses: &Window::StaticClassInfo(), ...
    return {};
}
