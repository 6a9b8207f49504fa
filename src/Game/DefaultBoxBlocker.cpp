/*
 * Passes the two corner offsets through the saved state and adds them to the current Position on
 * every GetBox call, so a moved blocker needs no refresh.
 */
#include "src/Game/DefaultBoxBlocker.h"

#include "src/Game/StateIo.h"

void DefaultBoxBlocker::Fields(StateIo& io)
{
    io.Field(m_cornerA);
    io.Field(m_cornerB);
}

bool DefaultBoxBlocker::GetBox(Qel::Aabb2& box) const
{
    box.Set(GetPosition() + m_cornerA, GetPosition() + m_cornerB);
    return true;
}

QEL_REGISTER_CLASS(DefaultBoxBlocker);
