#pragma once
// The renderer on the Host::Gpu device: fixed render states, the three vertex layouts, the draw
// modes as texture combine modes, contexts for further windows and recovery from a lost device.

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Device.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8RenderContext.h"
#include "QelEngine/PyraSources/Platforms/Win32/QuadReorder.h"

#include "Host/Gpu/Device.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Qel {

class DX8Renderer : public PlatformRenderer, public Host::Gpu::TextureWatcher {
public:
    using DriverFactory = std::function<std::unique_ptr<Host::Gpu::Driver>()>;

    // The driver factory opens the graphics interface at Initialize (tests give their own).
    explicit DX8Renderer(DriverFactory factory = &Host::Gpu::CreateDriver);
    ~DX8Renderer() override;

    using PlatformRenderer::SetProjection2d;

    void ResetView() override;
    void SetProjection2d(float left, float top, float right, float bottom, float z) override;
    void DrawAabb2d(const Vector2& min, const Vector2& max, const Color& color, bool filled) override;
    void DrawTexturedQuad2D(Texture* texture, const Vector2 positions[4], const Vector2 texCoords[4],
                            const Color colors[4], int drawMode) override;
    void DrawTexturedQuad3D(Texture* texture, const Vector3 positions[4], const Vector2 texCoords[4],
                            const Color colors[4], int drawMode) override;
    void DrawTexturedRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                            const Vector2& texMax, float rotation, const Vector2& scale, const Color& color,
                            int drawMode) override;
    void DrawMaskedTriangleFans2d(Texture* texture, Texture* mask, const Vector2* positions, const Vector2* texCoords,
                                  const Vector2* maskCoords, int count, const Color& color) override;
    void ResizeMainContext(int width, int height, bool fullscreen) override;
    void GetViewport(IntVector2& position, IntVector2& size) override;
    void SetViewport(const IntVector2& position, const IntVector2& size) override;
    void SetClipRect(const IntVector2& position, const IntVector2& size) override;
    void ClearScreen(const Color& color) override;
    void SetCamera3d(const Vector3& eye, const Vector3& target, const Vector3& up, float fovX, float fovY,
                     float zNear, float zFar) override;
    void MultiplyWorldMatrix(const Matrix32& matrix) override;
    void PushMatrix(bool projection) override;
    void PopMatrix(bool projection) override;
    void SetCurrentTexture(Texture* texture, int stage) override;
    void DrawVector2d(const Vector2& from, const Vector2& to, const Color& fromColor, const Color& toColor,
                      float width) override;
    void DrawCircle2d(const Vector2& center, float radius, const Color& color, int segments) override;
    void DrawGradientCircle2d(const Vector2& center, float radius, const Color& innerColor, const Color& outerColor,
                              int segments) override;
    void DrawLines(const Vector2* positions, int count, float width, const Color& color) override;
    void EnableAlphaBlending(bool enable) override;
    void SetBlendFactors(int source, int destination) override;
    bool MoveContextToDevice(RenderContext* context) override;
    void SetRenderTargetTexture(Texture* texture) override;
    void ResumeRenderTargetTexture(Texture* texture) override;
    void Initialize() override;
    void Shutdown() override;
    void OnBeginFrame() override;
    void OnFramePresented(bool presented) override;
    void ReleaseRenderContext(RenderContext* context) override;
    bool IsDeviceReady() override;
    int GetLargestBackBufferSide() override;
    bool WarmBlendModes(int looks) override;
    RenderContext* CreatePlatformContext(WindowHandle window, bool fullscreen) override;
    void BeginQuadReorder() override;
    void EndQuadReorder() override;
    // Draws the textured quads held back for reordering; anything else that draws, clears,
    // changes the target or the viewport, or touches a texture does this first.
    void DrawHeldQuads();
    // A device texture goes: quads held back that may sample it are drawn while it is there.
    void TextureGoing(Host::Gpu::Texture& texture) override;

    // The current device's Host::Gpu device; asking before it exists is a fatal error.
    Host::Gpu::Device& GetCurrentDevice() const;
    Win32DX8Device* GetCurrentDX8Device() const;
    // Makes the device current, releasing the bound textures when it changes.
    void SelectDevice(Win32DX8Device& device);
    Host::Gpu::Driver* GetDriver() const { return m_driver.get(); }
    DX8RenderContext* GetMainDX8Context() const { return m_mainDX8Context; }

    // The number of vertices a circle of the radius gets for segments -1.
    static int CircleSegments(float radius, int segments, bool gradient);

private:
    // Every sprite's quad binds its texture: the usual case, the same one again, costs a compare.
    void Bind(int slot, Texture* texture)
    {
        if (m_bound[size_t(slot)] != texture)
            Rebind(slot, texture);
    }
    void Rebind(int slot, Texture* texture);
    // Points m_current at the device m_currentDevice names, when either it or the devices change.
    void FindCurrentDevice();
    void BindRenderTarget(Texture* texture, bool clear);
    void ApplyDrawMode(int drawMode);
    void RestoreDrawMode(int drawMode);
    void Draw(Host::Gpu::Topology topology, Host::Gpu::Layout layout, const void* vertices, int count);
    void DrawTextured(Texture* texture, const Host::Gpu::TexturedVertex* vertices, int drawMode);
    // DrawTexturedRect2d for any rectangle, in any state.
    [[gnu::noinline]] void DrawAnyRect2d(Texture* texture, const Vector2& min, const Vector2& max,
                                         const Vector2& texMin, const Vector2& texMax, float rotation,
                                         const Vector2& scale, const Color& color, int drawMode);
    // DrawTexturedRect2d's rectangle turned or scaled about its centre; uv holds s0, t0, s1, t1.
    [[gnu::noinline]] void DrawTurnedRect2d(Texture* texture, const Vector2& min, const Vector2& max,
                                            const std::array<float, 4>& uv, float rotation, const Vector2& scale,
                                            uint32_t color, int drawMode);
    // Draws the textured quad whose four vertices write(Host::Gpu::TexturedVertex*) makes.
    template <class Write>
    void DrawTexturedMadeBy(Texture* texture, int drawMode, const Write& write);
    // A quad made while quads are reordered: held back, or drawn now when it cannot be.
    [[gnu::noinline]] void DrawMadeQuad(Host::Gpu::Device& device, Texture* texture,
                                        const Host::Gpu::TexturedVertex* vertices, int drawMode);
    // Draws the quad through the device, counting the draw calls it makes.
    [[gnu::noinline]] void DrawQuadNow(Host::Gpu::Device& device, const Host::Gpu::TexturedVertex* vertices);
    // Holds the quad back to be reordered, when its state is known; false when it must be drawn now.
    bool HoldQuad(Host::Gpu::Device& device, Texture* texture, const Host::Gpu::TexturedVertex* vertices,
                  int drawMode);
    void CirclePoints(const Vector2& center, float radius, int segments);

    DriverFactory m_driverFactory;
    std::unique_ptr<Host::Gpu::Driver> m_driver;
    DX8RenderContext* m_mainDX8Context = nullptr;
    std::vector<std::unique_ptr<Win32DX8Device>> m_devices;
    unsigned m_currentDevice = 0;
    Win32DX8Device* m_current = nullptr; // m_devices[m_currentDevice], looked up once it changes
    // A saved transform; a saved projection keeps its 2D rectangle and depth with it.
    struct SavedMatrix {
        Host::Gpu::Mat4 matrix;
        Aabb2 rect2d;
        float depth2d;
    };
    std::vector<SavedMatrix> m_matrixStack;
    std::array<Texture*, 3> m_bound{}; // stage 0, stage 1, render target
    int m_drawMode = -1;
    // The texture of the last quad that asked for its device texture, and the answer (see
    // DrawTexturedMadeBy).
    Texture* m_runTexture = nullptr;
    Host::Gpu::Texture* m_runDeviceTexture = nullptr;
    // The device's draw calls when the back buffer last became the target (or the frame began).
    int m_screenDrawsFrom = 0;
    std::vector<Vector2> m_points; // circle points, reused
    std::vector<Host::Gpu::ColourVertex> m_vertices;
    // Reordering quads: its nesting, the quads held, and the blending as set since it began
    // (unknown until then: the device keeps what it was given before).
    int m_reorderDepth = 0;
    QuadReorder m_heldQuads;
    bool m_blendKnown = false, m_factorsKnown = false;
    bool m_blend = false;
    int m_source = 0, m_destination = 0;
    bool m_framePresented = false; // since the renderer was made
    const Host::Gpu::Device* m_looksWarmedOn = nullptr; // the device whose looks are warmed
    int m_looksWarmed = 0;                              // the first of them
};

} // namespace Qel
