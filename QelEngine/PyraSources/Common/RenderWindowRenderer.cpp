#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"

namespace Qel {

namespace {

// Until a renderer subsystem exists, the window has nothing to draw through: one display device,
// no contexts.
class NoRenderer final : public RenderWindowRenderer {
public:
    RenderContext* CreateRenderContext(Host::Os::Window*, bool) override { return nullptr; }
    void SetRenderContext(RenderContext*) override {}
    int GetDeviceIndex(Host::Os::Window*) override { return 0; }
    bool MoveContextToDevice(RenderContext*) override { return false; }
    void ResizeMainContext(int, int, bool) override {}
};

} // namespace

RenderWindowRenderer& RenderWindowRenderer::Default()
{
    static NoRenderer renderer;
    return renderer;
}

} // namespace Qel
