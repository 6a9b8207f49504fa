#include "Editor/Common/Exit.h"

Exit::Exit()
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Exit);
