#pragma once
// The engine's one drawing interface: draws of a few vertices each, in order (the device joins
// consecutive draws made with the same blending, textures and draw mode into one draw call, even
// under different matrices), the render contexts of the
// windows drawn into, the frame guard, the resources to give up before a device reset, and text
// drawn from bitmap fonts.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/Vector2.h"
#include "QelEngine/Common/Vector3.h"
#include "QelEngine/PyraSources/Common/PyraCommon.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"

#include <string_view>
#include <vector>

namespace Qel {

class Font;
class Texture;

// Blend factors in the engine's numbering.
enum BlendFactor : int {
    BlendZero = 0,
    BlendOne = 1,
    BlendSrcColor = 2,
    BlendInvSrcColor = 3,
    BlendSrcAlpha = 4,
    BlendInvSrcAlpha = 5,
    BlendDestColor = 6,
    BlendInvDestColor = 7,
    BlendDestAlpha = 8,
    BlendInvDestAlpha = 9,
};

class PlatformRenderer {
public:
    PlatformRenderer() = default;
    // Contexts must already be destroyed.
    virtual ~PlatformRenderer() = default;
    PlatformRenderer(const PlatformRenderer&) = delete;
    PlatformRenderer& operator=(const PlatformRenderer&) = delete;

    // ResetViewport and ResetClipRect.
    virtual void ResetView();
    // World and view become identity; the rectangle maps onto the viewport with pixel boundaries
    // on world coordinates; z is added to the depth offset.
    virtual void SetProjection2d(float left, float top, float right, float bottom, float z) = 0;
    virtual void DrawAabb2d(const Vector2& min, const Vector2& max, const Color& color, bool filled) = 0;
    // A fan through the four corners in order.
    virtual void DrawTexturedQuad2D(Texture* texture, const Vector2 positions[4], const Vector2 texCoords[4],
                                    const Color colors[4], int drawMode) = 0;
    virtual void DrawTexturedQuad3D(Texture* texture, const Vector3 positions[4], const Vector2 texCoords[4],
                                    const Color colors[4], int drawMode) = 0;
    // An axis-aligned rectangle, rotated (degrees) and scaled about its centre.
    virtual void DrawTexturedRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                                    const Vector2& texMax, float rotation, const Vector2& scale, const Color& color,
                                    int drawMode) = 0;
    // One fan of 3 to 99 vertices, the texture masked by the mask texture.
    virtual void DrawMaskedTriangleFans2d(Texture* texture, Texture* mask, const Vector2* positions,
                                          const Vector2* texCoords, const Vector2* maskCoords, int count,
                                          const Color& color) = 0;
    virtual void ResizeMainContext(int width, int height, bool fullscreen) = 0;
    virtual void GetViewport(IntVector2& position, IntVector2& size) = 0;
    virtual void SetViewport(const IntVector2& position, const IntVector2& size) = 0;
    virtual void SetClipRect(const IntVector2& position, const IntVector2& size) = 0;
    virtual void ClearScreen(const Color& color) = 0;
    // Fields of view in degrees.
    virtual void SetCamera3d(const Vector3& eye, const Vector3& target, const Vector3& up, float fovX, float fovY,
                             float zNear, float zFar) = 0;
    // world := matrix x world.
    virtual void MultiplyWorldMatrix(const Matrix32& matrix) = 0;
    // Saves the projection (true) or world (false) transform on one shared stack.
    virtual void PushMatrix(bool projection) = 0;
    virtual void PopMatrix(bool projection) = 0;
    virtual void SetCurrentTexture(Texture* texture, int stage) = 0;
    // A thick line with rounded ends, the colour blended along it.
    virtual void DrawVector2d(const Vector2& from, const Vector2& to, const Color& fromColor, const Color& toColor,
                              float width) = 0;
    // Segments -1 picks a count from the radius.
    virtual void DrawCircle2d(const Vector2& center, float radius, const Color& color, int segments) = 0;
    virtual void DrawGradientCircle2d(const Vector2& center, float radius, const Color& innerColor,
                                      const Color& outerColor, int segments) = 0;
    // count / 2 separate lines; count must be even.
    virtual void DrawLines(const Vector2* positions, int count, float width, const Color& color) = 0;
    virtual void EnableAlphaBlending(bool enable) = 0;
    virtual void SetBlendFactors(int source, int destination) = 0;
    virtual int GetDeviceIndex(WindowHandle /*window*/) { return 0; }
    virtual bool MoveContextToDevice(RenderContext* /*context*/) { return false; }
    // Draws into the texture from now on (cleared to transparent black), or, for null, into the
    // current context's back buffer.
    virtual void SetRenderTargetTexture(Texture* texture) = 0;
    // Draws into the texture again without clearing what it holds.
    virtual void ResumeRenderTargetTexture(Texture* texture) { SetRenderTargetTexture(texture); }
    // Creates the graphics interface and display device(s); called once.
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void OnBeginFrame() {}
    virtual void OnEndFrame() {}
    virtual void OnFramePresented(bool /*presented*/) {}
    virtual void ReleaseRenderContext(RenderContext* /*context*/) {}
    virtual bool IsDeviceReady() { return false; }
    // The longest side of a back buffer the main context's device takes; 0 when there is no
    // device to ask.
    virtual int GetLargestBackBufferSide() { return 0; }
    // Has the device draw, where nothing is seen, up to that many more of the looks the blend
    // modes give textured draws, so that the first draws of one in the middle of play find the
    // driver ready for it; true once every look is ready on the current device. Nothing before the
    // program's first frame. With the driver's cache of code cold a look costs tens of
    // milliseconds: for screens the player lingers on, a look a frame.
    virtual bool WarmBlendModes(int /*looks*/) { return true; }
    virtual RenderContext* CreatePlatformContext(WindowHandle /*window*/, bool /*fullscreen*/) { return nullptr; }
    // Between these (they nest), textured quads may reach the device in another order where no
    // pixel changes, quads of one texture and blending next to each other. See QuadReorder.
    virtual void BeginQuadReorder() {}
    virtual void EndQuadReorder() {}

    void BeginRenderFrame();
    void EndRenderFrame();
    bool IsInFrame() const { return m_inFrame; }

    // Nested drawing into textures: PushRenderTarget draws into the texture (cleared) from now
    // on; PopRenderTarget goes back to the texture pushed before it, keeping what that holds, or
    // to the back buffer when none is left.
    void PushRenderTarget(Texture* texture);
    void PopRenderTarget();
    int GetRenderTargetDepth() const { return static_cast<int>(m_renderTargets.size()); }

    void SetProjection2d(const Vector2& topLeft, const Vector2& bottomRight);
    void DrawTexturedRectCentered2d(Texture* texture, const Vector2& center, const Vector2& size,
                                    const Vector2& texMin, const Vector2& texMax, float rotation,
                                    const Vector2& scale, const Color& color, int drawMode);
    // The whole render window.
    void ResetViewport();
    void ResetClipRect();

    // Makes the context the main and current one, then runs two frames that only clear to black.
    void SetRenderContext(RenderContext* context);
    RenderContext* CreateRenderContext(WindowHandle window, bool fullscreen);
    // Draws into the context from now on; the main context stays the main one.
    void MakeContextCurrent(RenderContext* context);
    void DestroyRenderContext(RenderContext* context);
    // Destroys every context, then shuts down.
    void DestroyAllRenderContexts();
    RenderContext* GetCurrentContext() const { return m_currentContext; }
    RenderContext* GetMainContext() const { return m_mainContext; }

    void AddDiscardableResource(DiscardableResource* resource);
    void RemoveDiscardableResource(DiscardableResource* resource);
    // Every registered resource gives up its device object, in registration order.
    void DiscardResources();

    // Draws a line of text along a base line rotated by rotation degrees.
    void DrawTextLine(const Vector2& position, std::u16string_view text, const Font& font, const Color& color,
                      float size, float rotation);
    // Draws text wrapped into the rectangle. Horizontal alignment 0 left, 1 centre, 2 right;
    // vertical 0 top, 1 centre, 2 bottom.
    void DrawText(const Aabb2& rect, std::u16string_view text, const Color& color, float size, const Font& font,
                  int horizontalAlignment, int verticalAlignment, float lineSpacing);
    void DrawTextDefaultFont(const Aabb2& rect, std::u16string_view text, const Color& color, float size,
                             int horizontalAlignment, int verticalAlignment, float lineSpacing);

    // The draw calls the device made for this frame so far.
    int GetDrawCallCount() const { return m_drawCalls; }
    // The times this frame went from the back buffer to a render target, and of those the ones
    // after draws into the back buffer: where such a target's texture is sampled, the driver
    // finishes those draws first.
    int GetTargetPasses() const { return m_targetPasses; }
    int GetLateTargetPasses() const { return m_lateTargetPasses; }

    // The rectangle the current 2D projection shows: min is its left and top, max its right and
    // bottom, as given to SetProjection2d (so top may lie below bottom). Pushing and popping the
    // projection save and restore it with the matrix. Before any 2D projection, and under a 3D
    // camera, it is the zero rectangle at the origin.
    const Aabb2& GetProjectionRect2d() const { return m_projectionRect2d; }
    // The depth offset given with that rectangle.
    float GetProjectionDepth2d() const { return m_projectionDepth2d; }

    // Render contexts are made without depth buffers, so clip rectangles have no effect.
    static constexpr bool DepthSwitch = false;

protected:
    int m_drawCalls = 0;
    int m_targetPasses = 0;
    int m_lateTargetPasses = 0;
    float m_depth2d = 0.0f;
    Aabb2 m_projectionRect2d{0.0f, 0.0f, 0.0f, 0.0f};
    float m_projectionDepth2d = 0.0f;
    std::vector<DiscardableResource*> m_discardableResources;
    RenderContext* m_currentContext = nullptr;
    RenderContext* m_mainContext = nullptr;
    std::vector<RenderContext*> m_contexts;

private:
    std::vector<Texture*> m_renderTargets;
    bool m_inFrame = false; // one renderer per process: the process's frame guard
};

// Holds the renderer; makes the platform's one.
class RendererSubsystem : public SubsystemBase<PlatformRenderer> {
public:
    PlatformRenderer* CreateInstance() override;
};

// Quads reordered on the renderer, when there is one, for the scope's lifetime.
class QuadReorderScope {
public:
    explicit QuadReorderScope(PlatformRenderer* renderer) : m_renderer(renderer)
    {
        if (m_renderer)
            m_renderer->BeginQuadReorder();
    }
    ~QuadReorderScope()
    {
        if (m_renderer)
            m_renderer->EndQuadReorder();
    }
    QuadReorderScope(const QuadReorderScope&) = delete;
    QuadReorderScope& operator=(const QuadReorderScope&) = delete;

private:
    PlatformRenderer* m_renderer;
};

} // namespace Qel
