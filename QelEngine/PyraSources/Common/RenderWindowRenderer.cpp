/*
 * Forwards the render window's requests to the renderer subsystem, which is looked up anew on
 * every call. Nothing is cached, so a renderer may appear or go away between calls. While there is
 * none, queries answer null, 0 or false and the other requests do nothing.
 */
#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

namespace Qel {

namespace {

// The renderer subsystem's instance when there is one; without it the window has nothing to draw
// through: one display device, no contexts.
class SubsystemRenderer final : public RenderWindowRenderer {
public:
    // Null means either that no renderer exists or that the renderer returned null itself.
    RenderContext* CreateRenderContext(Host::Os::Window* window, bool fullscreen) override
    {
        PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
        return renderer ? renderer->CreateRenderContext(window, fullscreen) : nullptr;
    }
    void SetRenderContext(RenderContext* context) override
    {
        if (PlatformRenderer* renderer = RendererSubsystem::GetIfExists())
            renderer->SetRenderContext(context);
    }
    // Without a renderer the answer is 0, the index of the single device assumed then.
    int GetDeviceIndex(Host::Os::Window* window) override
    {
        PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
        return renderer ? renderer->GetDeviceIndex(window) : 0;
    }
    bool MoveContextToDevice(RenderContext* context) override
    {
        PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
        return renderer ? renderer->MoveContextToDevice(context) : false;
    }
    void ResizeMainContext(int width, int height, bool fullscreen) override
    {
        if (PlatformRenderer* renderer = RendererSubsystem::GetIfExists())
            renderer->ResizeMainContext(width, height, fullscreen);
    }
    int GetLargestBackBufferSide() override
    {
        PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
        return renderer ? renderer->GetLargestBackBufferSide() : 0;
    }
};

} // namespace

RenderWindowRenderer& RenderWindowRenderer::Default()
{
    // Built on the first call and kept until the program ends; it holds no state, so callers may
    // keep the reference before a renderer exists.
    static SubsystemRenderer renderer;
    return renderer;
}

} // namespace Qel
