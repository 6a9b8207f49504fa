#include "QelEngine/Platforms/Win32/Win32Application.h"

namespace Qel::Win32 {

int Application::Run()
{
    // The frame loop arrives with the render window and input; until then there is nothing to pump.
    return 0;
}

} // namespace Qel::Win32
