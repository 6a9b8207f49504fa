/*
 * Answers size and handle queries from the window it refers to, which must outlive it.
 */
#include "Host/Gpu/OsWindowHost.h"

#include "Host/Os/Window.h"

namespace Host::Gpu {

Size OsWindowHost::ClientSize() const
{
    // Both sides must be positive, or the client rectangle is used instead.
    if (m_window.BackBufferWidth() > 0 && m_window.BackBufferHeight() > 0)
        return {m_window.BackBufferWidth(), m_window.BackBufferHeight()};
    Os::Rect client = m_window.ClientRect();
    return {client.width, client.height};
}

void* OsWindowHost::NativeWindow() const
{
    return m_window.Native();
}

} // namespace Host::Gpu
