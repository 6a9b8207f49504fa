#pragma once
// A host window as a place to present into: the device blits into its SDL window.

#include "Host/Gpu/SurfaceHost.h"

namespace Host::Os { class Window; }

namespace Host::Gpu {

class OsWindowHost final : public SurfaceHost {
public:
    explicit OsWindowHost(Os::Window& window) : m_window(window) {}

    // The back buffer size the window shows when it has one, else its drawing area.
    Size ClientSize() const override;
    void* NativeWindow() const override;

private:
    Os::Window& m_window;
};

} // namespace Host::Gpu
