/*
 * Sets up a control that holds children and takes focus.
 */
#include "src/Game/Screens/HelperSlot.h"

HelperSlot::HelperSlot()
{
    SetContainer(true);
    SetFocusable(true);
}

QEL_REGISTER_CLASS(HelperSlot);
