/*
 * Makes every visual a container and exposes its control class as a property.
 */
#include "QelEngine/Common/Visual.h"

namespace Qel {

void Visual::Register()
{
    AddProperty<Visual, std::string>("ControlClass", &Visual::GetControlClass, &Visual::SetControlClass);
}

Visual::Visual()
{
    SetContainer(true);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Visual);
