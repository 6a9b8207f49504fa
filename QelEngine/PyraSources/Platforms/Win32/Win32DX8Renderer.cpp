/*
 * Turns the engine's 2D and 3D draw requests into vertices and states for the current Host::Gpu
 * device. Textured quads take one of three ways: into the room of the device's open run, as a draw
 * of their own, or, between BeginQuadReorder and EndQuadReorder, into m_heldQuads. Held quads
 * carry their transforms and look, so changing those needs no drain, while a new target, viewport,
 * clear or non-quad draw first calls DrawHeldQuads. The renderer's own record of bindings, blend
 * state and draw mode lets DrawHeldQuads put the device back afterwards.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/Texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Qel {

namespace {

constexpr const char* RendererSource = "PyraSources\\Platforms\\Win32\\Win32DX8Renderer";

using Host::Gpu::ColourVertex;
using Host::Gpu::Layout;
using Host::Gpu::Mat4;
using Host::Gpu::TexturedVertex;
using Host::Gpu::Topology;
using Host::Gpu::TwoTextureVertex;

// The third slot of m_bound, after the two texture stages. It holds a reference to the target's
// texture, and SetCurrentTexture refuses it as a stage.
constexpr int StageRenderTarget = 2;
// Sizes the stack array in DrawMaskedTriangleFans2d, which refuses a longer fan.
constexpr int MaxMaskedFanVertices = 99;

// Vertices are row vectors, so the translation sits in the fourth row: x becomes x * m00 + y * m10
// + tx, and z passes through unchanged.
Mat4 WorldOf(const Matrix32& m)
{
    Mat4 r = Host::Gpu::Identity();
    r.m[0][0] = m.m00;
    r.m[0][1] = m.m01;
    r.m[1][0] = m.m10;
    r.m[1][1] = m.m11;
    r.m[3][0] = m.tx;
    r.m[3][1] = m.ty;
    return r;
}

float Radians(float degrees)
{
    return degrees * Pi / 180.0f;
}

} // namespace

DX8Renderer::DX8Renderer(DriverFactory factory) : m_driverFactory(std::move(factory))
{
}

DX8Renderer::~DX8Renderer() = default;

// ---- devices and contexts

void DX8Renderer::Initialize()
{
    m_driver = m_driverFactory ? m_driverFactory() : nullptr;
    if (!m_driver)
        Panic(RendererSource, __LINE__, "Failed to create DX8 interface instance");
    m_devices.clear();
    // The adapter number doubles as the index in m_devices, as SelectDevice stores GetAdapter() in
    // m_currentDevice; a further device must keep the two equal.
    m_devices.push_back(std::make_unique<Win32DX8Device>(*this, *m_driver, 0));
    m_currentDevice = 0;
    FindCurrentDevice();
}

void DX8Renderer::Shutdown()
{
    // Dropped undrawn, and before the devices go, so that a TextureGoing call during the teardown
    // finds nothing to draw.
    m_heldQuads.Clear();
    for (int slot = 0; slot < 3; ++slot)
        Bind(slot, nullptr);
    // The devices hold a reference to the driver, so they go before it, and m_current is looked up
    // again so that it does not dangle.
    m_devices.clear();
    FindCurrentDevice();
    m_driver.reset();
    m_mainDX8Context = nullptr;
}

Host::Gpu::Device& DX8Renderer::GetCurrentDevice() const
{
    Win32DX8Device* device = GetCurrentDX8Device();
    // For callers that cannot go on without a device; those that can, such as IsDeviceReady, test
    // GetCurrentDX8Device instead.
    if (!device || !device->GetDevice())
        AssertionFailed("PyraSources/Platforms/Win32/Win32DX8Renderer", 64);
    return *device->GetDevice();
}

Win32DX8Device* DX8Renderer::GetCurrentDX8Device() const
{
    return m_current;
}

void DX8Renderer::FindCurrentDevice()
{
    // m_current caches this lookup for the drawing path, so the method must follow each change of
    // m_devices or m_currentDevice. An index out of range gives null.
    m_current = m_currentDevice < m_devices.size() ? m_devices[m_currentDevice].get() : nullptr;
}

void DX8Renderer::SelectDevice(Win32DX8Device& device)
{
    if (device.GetAdapter() == m_currentDevice)
        return;
    // DrawHeldQuads works on the current device, so it has to run before the switch: the held
    // quads name textures of the old one.
    DrawHeldQuads();
    for (int slot = 0; slot < 3; ++slot)
        Bind(slot, nullptr);
    m_currentDevice = device.GetAdapter();
    FindCurrentDevice();
}

RenderContext* DX8Renderer::CreatePlatformContext(WindowHandle window, bool fullscreen)
{
    const int index = GetDeviceIndex(window);
    if (index < 0 || size_t(index) >= m_devices.size())
        AssertionFailed("PyraSources\\Platforms\\Win32\\Win32DX8Renderer", 229);
    auto* context = new DX8RenderContext(*this, *m_devices[size_t(index)], window, fullscreen);
    // The context on the game's render window becomes the main one, which ResizeMainContext and
    // GetLargestBackBufferSide work on.
    GameRenderWindow* renderWindow = GameRenderWindowSubsystem::GetIfExists();
    if (renderWindow && window.window && window.window == renderWindow->GetHandle())
        m_mainDX8Context = context;
    return context;
}

void DX8Renderer::ReleaseRenderContext(RenderContext* context)
{
    // The context leaves its device here but is not deleted; devices it never joined ignore it.
    auto* dx8 = static_cast<DX8RenderContext*>(context);
    for (auto& device : m_devices)
        device->RemoveContext(dx8);
    if (m_mainDX8Context == dx8)
        m_mainDX8Context = nullptr;
}

bool DX8Renderer::MoveContextToDevice(RenderContext* context)
{
    // This answers whether the window now belongs to another device than the context's; nothing is
    // moved here.
    auto* dx8 = static_cast<DX8RenderContext*>(context);
    const int index = GetDeviceIndex(dx8->GetWindow());
    return m_devices[size_t(index)].get() != &dx8->GetDevice();
}

void DX8Renderer::ResizeMainContext(int width, int height, bool fullscreen)
{
    // Resize records the new setting and the release drops the old surface. Going full screen
    // needs the default role first, since SetFullscreen asserts it. Taking that role anew already
    // makes a surface, and SetFullscreen makes one where there is still none. The device is reset
    // last, after which its contexts acquire their buffers again.
    if (DX8RenderContext* main = m_mainDX8Context) {
        main->Resize(width, height, fullscreen);
        main->ReleaseBuffers();
        if (fullscreen)
            main->GetDevice().SetDefaultContext(main);
        if (!main->HasBackBuffer())
            main->SetFullscreen(fullscreen);
        main->GetDevice().Reset();
    }
    // Runs with or without a main context, so a lost device is also retried here.
    for (auto& device : m_devices)
        device->CheckCooperativeLevel();
}

int DX8Renderer::GetLargestBackBufferSide()
{
    Win32DX8Device* device = m_mainDX8Context ? &m_mainDX8Context->GetDevice() : GetCurrentDX8Device();
    return device && device->GetDevice() ? device->GetDevice()->MaxTextureSize() : 0;
}

bool DX8Renderer::IsDeviceReady()
{
    Win32DX8Device* device = GetCurrentDX8Device();
    return device && device->GetDevice() && !device->IsLost();
}

void DX8Renderer::OnBeginFrame()
{
    Win32DX8Device* device = GetCurrentDX8Device();
    // The draw count at the frame's start; BindRenderTarget compares against it to tell whether
    // the screen has been drawn on.
    m_screenDrawsFrom = device && device->GetDevice() ? device->GetDevice()->DrawCalls() : 0;
}

namespace {

// Textured draws without blending, then in each blend mode.
std::vector<Host::Gpu::Look> BlendModeLooks()
{
    std::vector<Host::Gpu::Look> looks;
    looks.push_back({.blend = false, .source = Host::Gpu::Factor::One, .destination = Host::Gpu::Factor::Zero});
    for (int32_t mode = int32_t(BlendMode::Default); mode <= int32_t(BlendMode::Opaque); ++mode) {
        const BlendFactors factors = GetBlendFactors(BlendMode(mode));
        // The combine picked for draw modes 2 and 5 has to match ApplyDrawMode, or the looks
        // warmed are not the ones drawn.
        const int32_t drawMode = BlendModeToDrawMode(BlendMode(mode));
        looks.push_back({.blend = true,
                         .source = Host::Gpu::Factor(factors.source),
                         .destination = Host::Gpu::Factor(factors.destination),
                         .combine = drawMode == 2   ? Host::Gpu::Combine::Silhouette
                                    : drawMode == 5 ? Host::Gpu::Combine::OpaqueTexture
                                                    : Host::Gpu::Combine::Modulate});
    }
    return looks;
}

} // namespace

bool DX8Renderer::WarmBlendModes(int looks)
{
    // Nothing before the program's first frame: launch would wait for it.
    if (!m_framePresented || !IsDeviceReady())
        return false;
    // The driver keeps what it made for the device's life.
    Host::Gpu::Device& device = GetCurrentDevice();
    // Another device has nothing warmed by this renderer yet, so the count starts over.
    if (&device != m_looksWarmedOn) {
        m_looksWarmedOn = &device;
        m_looksWarmed = 0;
    }
    static const std::vector<Host::Gpu::Look> all = BlendModeLooks();
    // Each call goes on where the last one stopped: if there were 10 looks and each call asked for
    // 4, three calls would warm 4, 4 and 2, and the third would return true. After that the count
    // is 0 and nothing is sent.
    const int count = std::min(looks, int(all.size()) - m_looksWarmed);
    if (count > 0) {
        device.WarmLooks(all.data() + m_looksWarmed, count);
        m_looksWarmed += count;
    }
    return m_looksWarmed == int(all.size());
}

void DX8Renderer::OnFramePresented(bool presented)
{
    Win32DX8Device* device = GetCurrentDX8Device();
    if (!device)
        return;
    // A failed present marks the device lost at once, so IsDeviceReady stays false until a reset
    // succeeds; the check below resets the device if it is ready for that.
    if (!presented)
        device->SetLost();
    else
        m_framePresented = true;
    device->CheckCooperativeLevel();
}

// ---- view and transforms

void DX8Renderer::ResetView()
{
    ResetViewport();
}

void DX8Renderer::GetViewport(IntVector2& position, IntVector2& size)
{
    const Host::Gpu::Rect viewport = GetCurrentDevice().Viewport();
    position = {viewport.x, viewport.y};
    size = {viewport.width, viewport.height};
}

void DX8Renderer::SetViewport(const IntVector2& position, const IntVector2& size)
{
    // Held quads store no viewport, and their boxes were worked out for the present one, so they
    // are drawn before it changes.
    DrawHeldQuads();
    GetCurrentDevice().SetViewport({position.x, position.y, size.x, size.y});
}

void DX8Renderer::SetClipRect(const IntVector2& /*position*/, const IntVector2& /*size*/)
{
    // Clipping works through the depth buffer, and contexts are made without one (DepthSwitch):
    // the depth clears fail and every pixel passes, so there is nothing to do.
}

void DX8Renderer::ClearScreen(const Color& color)
{
    // Quads held from before the clear would otherwise be drawn on top of it.
    DrawHeldQuads();
    GetCurrentDevice().Clear(color.value);
}

void DX8Renderer::SetProjection2d(float left, float top, float right, float bottom, float z)
{
    // Held quads need not be drawn first, as each carries the transforms it was made with.
    Host::Gpu::Device& device = GetCurrentDevice();
    device.SetTransform(Host::Gpu::Slot::World, Host::Gpu::Identity());
    device.SetTransform(Host::Gpu::Slot::View, Host::Gpu::Identity());
    const Host::Gpu::Rect viewport = device.Viewport();
    // Half a pixel in world units moves pixel boundaries onto whole world coordinates.
    const float dx = viewport.width > 0 ? (right - left) / (2.0f * float(viewport.width)) : 0.0f;
    // With 1600 units across 800 pixels, dx is 1600 / (2 * 800) = 1, half of a two-unit pixel. An
    // empty viewport gives 0 instead of a division by zero.
    const float dy = viewport.height > 0 ? (bottom - top) / (2.0f * float(viewport.height)) : 0.0f;
    Mat4 projection = Host::Gpu::OrthoOffCenterRH(left + dx, right + dx, bottom + dy, top + dy, -1.0f, 1.0f);
    // Added to the translation row, so z shifts the depth of what is drawn without scaling it.
    projection.m[3][2] += z;
    device.SetTransform(Host::Gpu::Slot::Projection, projection);
    m_projectionRect2d = Aabb2(left, top, right, bottom);
    m_projectionDepth2d = z;
}

void DX8Renderer::SetCamera3d(const Vector3& eye, const Vector3& target, const Vector3& up, float fovX, float fovY,
                              float zNear, float zFar)
{
    Host::Gpu::Device& device = GetCurrentDevice();
    device.SetTransform(Host::Gpu::Slot::World, Host::Gpu::Identity());
    device.SetTransform(Host::Gpu::Slot::View, Host::Gpu::LookAtRH({eye.x, eye.y, eye.z}, {target.x, target.y, target.z},
                                                                   {up.x, up.y, up.z}));
    // The angles are full fields of view in degrees, so half of each gives the near plane's half
    // extent: 90 degrees with zNear 1 gives tan(45 degrees) * 1 = 1.
    const float x = std::tan(Radians(fovX) / 2.0f) * zNear;
    const float y = std::tan(Radians(fovY) / 2.0f) * zNear;
    device.SetTransform(Host::Gpu::Slot::Projection, Host::Gpu::PerspectiveOffCenterRH(-x, x, -y, y, zNear, zFar));
    // The 2D rectangle and depth are emptied, as the 2D projection they described is no longer in
    // force.
    m_projectionRect2d = Aabb2(0.0f, 0.0f, 0.0f, 0.0f);
    m_projectionDepth2d = 0.0f;
}

void DX8Renderer::MultiplyWorldMatrix(const Matrix32& matrix)
{
    Host::Gpu::Device& device = GetCurrentDevice();
    // The new matrix is the left factor, so with row vectors it acts on the vertices before the
    // world matrix already set. Swapping the two would apply a nested object's own placement after
    // its parent's.
    device.SetTransform(Host::Gpu::Slot::World,
                        Host::Gpu::Multiply(WorldOf(matrix), device.GetTransform(Host::Gpu::Slot::World)));
}

void DX8Renderer::PushMatrix(bool projection)
{
    // World and projection share one stack, so each PopMatrix must pass the same flag as the
    // PushMatrix it answers, in reverse order.
    m_matrixStack.push_back(
        {GetCurrentDevice().GetTransform(projection ? Host::Gpu::Slot::Projection : Host::Gpu::Slot::World),
         m_projectionRect2d, m_projectionDepth2d});
}

void DX8Renderer::PopMatrix(bool projection)
{
    QEL_ASSERT_MSG(!m_matrixStack.empty(), "DX8Renderer::PopMatrix: the matrix stack is empty");
    const SavedMatrix& saved = m_matrixStack.back();
    GetCurrentDevice().SetTransform(projection ? Host::Gpu::Slot::Projection : Host::Gpu::Slot::World, saved.matrix);
    // The 2D rectangle and depth are saved on each push but belong to the projection, so a world
    // pop leaves them alone.
    if (projection) {
        m_projectionRect2d = saved.rect2d;
        m_projectionDepth2d = saved.depth2d;
    }
    // Popped last, because saved refers into the stack.
    m_matrixStack.pop_back();
}

// ---- textures and states

void DX8Renderer::Rebind(int slot, Texture* texture)
{
    // Each slot holds one binding reference on its texture, given back when the slot changes; null
    // empties the slot.
    Texture*& bound = m_bound[size_t(slot)];
    if (bound)
        bound->ReleaseBindingReference();
    bound = texture;
    if (texture)
        texture->AddBindingReference();
}

void DX8Renderer::SetCurrentTexture(Texture* texture, int stage)
{
    if (stage < 0 || stage > 1)
        Panic(RendererSource, __LINE__, "DX8Renderer::SetCurrentTexture failed");
    // m_bound is updated even when there is no device yet; DrawHeldQuads restores the device's two
    // stages from it.
    Bind(stage, texture);
    if (Win32DX8Device* device = GetCurrentDX8Device(); device && device->GetDevice())
        device->GetDevice()->Bind(stage, texture ? texture->GetDeviceTexture() : nullptr);
}

void DX8Renderer::SetRenderTargetTexture(Texture* texture)
{
    BindRenderTarget(texture, true);
}

void DX8Renderer::ResumeRenderTargetTexture(Texture* texture)
{
    BindRenderTarget(texture, false);
}

void DX8Renderer::BindRenderTarget(Texture* texture, bool clear)
{
    // Asking again for the target already set does nothing, not even the clear.
    if (m_bound[StageRenderTarget] == texture)
        return;
    // The held quads were meant for the old target, so they are drawn before it is replaced.
    DrawHeldQuads();
    // Read before Bind overwrites the slot: an empty slot means that the screen was the target.
    const bool fromScreen = !m_bound[StageRenderTarget];
    Bind(StageRenderTarget, texture);
    Host::Gpu::Device& device = GetCurrentDevice();
    // Changing the target draws what the device gathered for the old one.
    const int before = device.DrawCalls();
    if (texture) {
        Host::Gpu::Texture* deviceTexture = texture->GetDeviceTexture();
        Host::Gpu::Surface* surface = deviceTexture ? device.TextureSurface(*deviceTexture) : nullptr;
        if (!surface)
            Panic(RendererSource, __LINE__, "DX8Renderer::SetRenderTargetTexture failed");
        device.SetTarget(surface);
        m_drawCalls += device.DrawCalls() - before;
        // Counts switches from the screen to a texture within a frame. A pass is late when the
        // screen already had draws: with m_screenDrawsFrom at 40 and the count now at 43, three
        // draws came first.
        if (fromScreen && IsInFrame()) {
            ++m_targetPasses;
            if (device.DrawCalls() != m_screenDrawsFrom)
                ++m_lateTargetPasses;
        }
        // ResumeRenderTargetTexture passes false to keep what the texture already holds.
        if (clear)
            device.Clear(0);
        return;
    }
    // A null texture means back to the screen, which is the current context's back buffer.
    auto* context = static_cast<DX8RenderContext*>(m_currentContext);
    if (!context)
        Panic(RendererSource, __LINE__, "DX8Renderer::SetRenderTargetTexture failed");
    device.SetTarget(context->GetBackBuffer());
    m_drawCalls += device.DrawCalls() - before;
    // Counting starts afresh here, so that draws made on the texture do not make the next pass
    // look late.
    m_screenDrawsFrom = device.DrawCalls();
}

void DX8Renderer::EnableAlphaBlending(bool enable)
{
    GetCurrentDevice().SetBlend(enable);
    // Mirrors the device's state so that HoldQuad can record it; m_blendKnown tells that it was
    // set since the outermost BeginQuadReorder.
    m_blend = enable;
    m_blendKnown = true;
}

void DX8Renderer::SetBlendFactors(int source, int destination)
{
    Win32DX8Device* device = GetCurrentDX8Device();
    if (!device || !device->GetDevice())
        GetCurrentDevice(); // fatal
    // The factors go to the device first, where GetFactor panics on a number out of range, and are
    // recorded for HoldQuad after that.
    device->SetBlendFactors(source, destination);
    m_source = source;
    m_destination = destination;
    m_factorsKnown = true;
}

void DX8Renderer::ApplyDrawMode(int drawMode)
{
    // Skipping an unchanged mode works while m_drawMode and the device agree, so code that calls
    // SetCombine directly has to bring the two back in step, as DrawHeldQuads does.
    if (drawMode == m_drawMode)
        return;
    m_drawMode = drawMode;
    Host::Gpu::Device& device = GetCurrentDevice();
    switch (drawMode) {
    case 0:
    case 1:
        device.SetCombine(Host::Gpu::Combine::Modulate);
        break;
    case 2:
        device.SetCombine(Host::Gpu::Combine::Silhouette);
        break;
    case 4:
        device.SetCombine(Host::Gpu::Combine::TwoTextures);
        break;
    case 5:
        device.SetCombine(Host::Gpu::Combine::OpaqueTexture);
        break;
    default:
        break; // the stages keep their state
    }
}

void DX8Renderer::RestoreDrawMode(int drawMode)
{
    if (drawMode == 0)
        return;
    // Draws thus leave mode 0 behind them, which the short path in DrawTexturedRect2d tests for.
    m_drawMode = 0;
    GetCurrentDevice().SetCombine(Host::Gpu::Combine::Modulate);
}

// ---- drawing

int DX8Renderer::CircleSegments(float radius, int segments, bool gradient)
{
    if (segments != -1)
        return segments;
    // Without a count given (-1), a radius of 10 gives 8 + 2 = 10, raised to 12, and a radius of
    // 100 gives 8 + 20 = 28. A radius of 200 gives 48, which a gradient circle cuts to 32.
    segments = std::max(12, 8 + int(radius * 0.2f));
    return gradient ? std::min(segments, 32) : segments;
}

void DX8Renderer::Draw(Topology topology, Layout layout, const void* vertices, int count)
{
    // The device joins draws made in the same state: count the draw calls it really makes.
    DrawHeldQuads();
    Host::Gpu::Device& device = GetCurrentDevice();
    const int before = device.DrawCalls();
    device.Draw(topology, layout, vertices, count);
    m_drawCalls += device.DrawCalls() - before;
}

void DX8Renderer::CirclePoints(const Vector2& center, float radius, int segments)
{
    // One point more than there are segments: the last is a copy of the first, so the outline
    // closes exactly, with no gap from rounding the angle of a full turn.
    m_points.resize(size_t(segments) + 1);
    for (int i = 0; i < segments; ++i) {
        Vector2 p;
        p.SetPolar(radius, float(i) / float(segments) * TwoPi);
        m_points[size_t(i)] = center + p;
    }
    m_points[size_t(segments)] = m_points[0];
}

void DX8Renderer::DrawAabb2d(const Vector2& min, const Vector2& max, const Color& color, bool filled)
{
    SetCurrentTexture(nullptr, 0);
    const float z = m_depth2d;
    const ColourVertex v[5] = {{min.x, min.y, z, color.value},
                               {max.x, min.y, z, color.value},
                               {max.x, max.y, z, color.value},
                               {min.x, max.y, z, color.value},
                               {min.x, min.y, z, color.value}};
    // The fan fills the rectangle from four corners; the line strip needs the fifth, a repeat of
    // the first, to draw the last side.
    if (filled)
        Draw(Topology::TriangleFan, Layout::Colour, v, 4);
    else
        Draw(Topology::LineStrip, Layout::Colour, v, 5);
}

// write is called once, with room for four vertices, and must fill them all; the room may be the
// device's own batch instead of a local array.
template <class Write>
void DX8Renderer::DrawTexturedMadeBy(Texture* texture, int drawMode, const Write& write)
{
    // As SetCurrentTexture, ApplyDrawMode, Draw and RestoreDrawMode, with the device looked up once:
    // this is every sprite's, tile's and glyph's way in. A quad that joins the device's batch is
    // written where the batch is gathered, with no copy and no new draw call.
    Host::Gpu::Device& device = GetCurrentDevice();
    if (m_reorderDepth > 0) {
        // While quads are reordered, each is made first and held back when it can be.
        TexturedVertex made[4];
        write(made);
        DrawMadeQuad(device, texture, made, drawMode);
        return;
    }
    Bind(0, texture);
    // A quad on the texture of the quad before it, while the device's run of rooms that quad took
    // is still open, draws with the device texture that quad asked for: nothing has reached the
    // device since that could have changed it or the textures' use order, which the texture
    // updated then. Its device texture is asked for once a run.
    if (texture == m_runTexture && drawMode == m_drawMode) {
        if (TexturedVertex* room = device.RoomInQuadRun(m_runDeviceTexture)) {
            write(room);
            if (drawMode != 0)
                RestoreDrawMode(drawMode);
            return;
        }
    }
    Host::Gpu::Texture* const deviceTexture = texture ? texture->GetDeviceTexture() : nullptr;
    // A texture that has none is asked again each time.
    m_runTexture = deviceTexture ? texture : nullptr;
    m_runDeviceTexture = deviceTexture;
    if (drawMode != m_drawMode)
        ApplyDrawMode(drawMode);
    // Without room the vertices are made in a local array and sent by DrawQuadNow, which also
    // brings m_drawCalls up to date.
    if (TexturedVertex* room = device.TexturedQuadRoomOn(deviceTexture)) {
        write(room);
    } else {
        TexturedVertex v[4];
        write(v);
        DrawQuadNow(device, v);
    }
    if (drawMode != 0)
        RestoreDrawMode(drawMode);
}

void DX8Renderer::DrawMadeQuad(Host::Gpu::Device& device, Texture* texture, const TexturedVertex* vertices,
                               int drawMode)
{
    // When HoldQuad refuses, it has already drawn the quads held before, so drawing this one now
    // keeps the order.
    if (HoldQuad(device, texture, vertices, drawMode))
        return;
    Bind(0, texture);
    Host::Gpu::Texture* const deviceTexture = texture ? texture->GetDeviceTexture() : nullptr;
    if (drawMode != m_drawMode)
        ApplyDrawMode(drawMode);
    device.Bind(0, deviceTexture);
    DrawQuadNow(device, vertices);
    if (drawMode != 0)
        RestoreDrawMode(drawMode);
}

void DX8Renderer::DrawQuadNow(Host::Gpu::Device& device, const TexturedVertex* vertices)
{
    const int before = device.DrawCalls();
    device.DrawTexturedQuad(vertices);
    m_drawCalls += device.DrawCalls() - before;
}

void DX8Renderer::DrawTextured(Texture* texture, const TexturedVertex* vertices, int drawMode)
{
    DrawTexturedMadeBy(texture, drawMode,
                       [vertices](TexturedVertex* out) { std::memcpy(out, vertices, 4 * sizeof(TexturedVertex)); });
}

namespace {

// The combine mode a draw mode sets; false for the modes that leave the stages as they are.
bool CombineOfDrawMode(int drawMode, Host::Gpu::Combine& combine)
{
    // Has to agree with the switch in ApplyDrawMode: this one decides how a held quad is combined,
    // that one how a quad drawn directly is.
    switch (drawMode) {
    case 0:
    case 1: combine = Host::Gpu::Combine::Modulate; return true;
    case 2: combine = Host::Gpu::Combine::Silhouette; return true;
    case 4: combine = Host::Gpu::Combine::TwoTextures; return true;
    case 5: combine = Host::Gpu::Combine::OpaqueTexture; return true;
    default: return false;
    }
}

std::array<Host::Gpu::Mat4, 3> TransformsOf(const Host::Gpu::Device& device)
{
    return {device.GetTransform(Host::Gpu::Slot::World), device.GetTransform(Host::Gpu::Slot::View),
            device.GetTransform(Host::Gpu::Slot::Projection)};
}

void SetTransforms(Host::Gpu::Device& device, const std::array<Host::Gpu::Mat4, 3>& transforms)
{
    device.SetTransform(Host::Gpu::Slot::World, transforms[0]);
    device.SetTransform(Host::Gpu::Slot::View, transforms[1]);
    device.SetTransform(Host::Gpu::Slot::Projection, transforms[2]);
}

Host::Gpu::Texture* DeviceTextureOf(Texture* texture)
{
    return texture ? texture->GetDeviceTexture() : nullptr;
}

} // namespace

bool DX8Renderer::HoldQuad(Host::Gpu::Device& device, Texture* texture, const Host::Gpu::TexturedVertex* vertices,
                           int drawMode)
{
    QuadReorder::Quad quad;
    // A look can be recorded once the blend state has been set since BeginQuadReorder, and for a
    // draw mode that sets a combine of its own; mode 3, for one, does not. Otherwise the held
    // quads are drawn now, so that the caller can draw this one after them.
    if (!m_blendKnown || !m_factorsKnown || !CombineOfDrawMode(drawMode, quad.look.combine)) {
        DrawHeldQuads();
        return false;
    }
    std::copy_n(vertices, 4, quad.vertices.begin());
    quad.transforms = TransformsOf(device);
    // The device textures are asked for now and kept as plain pointers, which is why TextureGoing
    // draws the held quads before one of them goes.
    quad.look.texture = DeviceTextureOf(texture);
    quad.look.secondTexture = DeviceTextureOf(m_bound[1]);
    quad.look.blend = m_blend;
    quad.look.source = m_source;
    quad.look.destination = m_destination;
    const Host::Gpu::Rect viewport = device.Viewport();
    quad.box = QuadReorder::BoxOf(vertices, quad.transforms, viewport.width, viewport.height);
    // Add refuses the quad when MaxQuads, 2048, are held; the drain empties the store, so the
    // second Add takes it.
    if (!m_heldQuads.Add(quad)) {
        DrawHeldQuads();
        m_heldQuads.Add(quad);
    }
    // As drawing it now would leave the renderer.
    Bind(0, texture);
    // The device's combine is not touched here: DrawHeldQuads sets it for the quad and afterwards
    // restores it from m_drawMode.
    m_drawMode = 0;
    return true;
}

void DX8Renderer::DrawHeldQuads()
{
    if (m_heldQuads.Empty())
        return;
    Host::Gpu::Device& device = GetCurrentDevice();
    Win32DX8Device& blending = *GetCurrentDX8Device();
    // Read before the drain, which overwrites the device's transforms; unlike the blend state,
    // they have no copy in the renderer.
    const std::array<Host::Gpu::Mat4, 3> current = TransformsOf(device);
    const int before = device.DrawCalls();
    m_heldQuads.Drain([&](const QuadReorder::Quad& quad) {
        SetTransforms(device, quad.transforms);
        device.SetBlend(quad.look.blend);
        // Goes through Win32DX8Device, which turns the renderer's factor numbers into
        // Host::Gpu::Factor.
        blending.SetBlendFactors(quad.look.source, quad.look.destination);
        device.Bind(0, quad.look.texture);
        device.Bind(1, quad.look.secondTexture);
        device.SetCombine(quad.look.combine);
        device.DrawTexturedQuad(quad.vertices.data());
    });
    m_drawCalls += device.DrawCalls() - before;
    // Back to the state set since the quads were held.
    SetTransforms(device, current);
    // Quads are held only after both the blend switch and the factors have been set, so these
    // members hold the caller's state here.
    device.SetBlend(m_blend);
    blending.SetBlendFactors(m_source, m_destination);
    device.Bind(0, DeviceTextureOf(m_bound[0]));
    device.Bind(1, DeviceTextureOf(m_bound[1]));
    Host::Gpu::Combine combine = Host::Gpu::Combine::Modulate;
    // A mode that leaves the stages alone returns false, and the Modulate set above stands.
    CombineOfDrawMode(m_drawMode, combine);
    device.SetCombine(combine);
}

void DX8Renderer::TextureGoing(Host::Gpu::Texture& texture)
{
    // Held quads point at device textures, so they are drawn while this one still exists. The run
    // is forgotten too, or a later texture at the same address could pass for it.
    DrawHeldQuads();
    if (m_runDeviceTexture == &texture) {
        m_runTexture = nullptr;
        m_runDeviceTexture = nullptr;
    }
}

void DX8Renderer::BeginQuadReorder()
{
    // Pairs may nest, and the outermost one forgets the blend state: until EnableAlphaBlending and
    // SetBlendFactors have both been called again, HoldQuad refuses quads and they are drawn
    // directly.
    if (m_reorderDepth++ == 0)
        m_blendKnown = m_factorsKnown = false;
}

void DX8Renderer::EndQuadReorder()
{
    QEL_ASSERT_MSG(m_reorderDepth > 0, "DX8Renderer::EndQuadReorder without BeginQuadReorder");
    // An inner end leaves the quads held; the outermost one draws them.
    if (--m_reorderDepth == 0)
        DrawHeldQuads();
}

void DX8Renderer::DrawTexturedQuad2D(Texture* texture, const Vector2 positions[4], const Vector2 texCoords[4],
                                     const Color colors[4], int drawMode)
{
    // Texture coordinates come in relative to the image, which may fill just a part of its
    // allocation: for an image 100 wide in an allocation of 128, the scale is 0.78125 and a
    // coordinate of 1 becomes 0.78125.
    const float su = texture ? texture->GetUScale() : 1.0f;
    const float sv = texture ? texture->GetVScale() : 1.0f;
    TexturedVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {positions[i].x, positions[i].y, m_depth2d, colors[i].value, texCoords[i].x * su, texCoords[i].y * sv};
    DrawTextured(texture, v, drawMode);
}

void DX8Renderer::DrawTexturedQuad3D(Texture* texture, const Vector3 positions[4], const Vector2 texCoords[4],
                                     const Color colors[4], int drawMode)
{
    const float su = texture ? texture->GetUScale() : 1.0f;
    const float sv = texture ? texture->GetVScale() : 1.0f;
    // Unlike in DrawTexturedQuad2D, the depth comes from each position and not from m_depth2d.
    TexturedVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {positions[i].x, positions[i].y, positions[i].z, colors[i].value, texCoords[i].x * su,
                texCoords[i].y * sv};
    DrawTextured(texture, v, drawMode);
}

namespace {

// Upright: a rotation of 0 of either sign, told by its bits but the sign's.
bool Upright(float rotation)
{
    // The shift drops the sign bit, so 0.0 and -0.0 both give 0, while other values, NaN included,
    // keep a set bit.
    return std::bit_cast<uint32_t>(rotation) << 1 == 0;
}

// Exactly 1 each way: 1 has one encoding, so both are told by their bits at once.
bool ExactlyUnscaled(const Vector2& scale)
{
    static_assert(sizeof(Vector2) == 2 * sizeof(float));
    // 1.0f is 0x3F800000 and both halves are the same, so the order of the two floats within the
    // 64 bits does not matter.
    constexpr uint64_t OneOne = uint64_t(std::bit_cast<uint32_t>(1.0f)) << 32 | std::bit_cast<uint32_t>(1.0f);
    uint64_t bits;
    std::memcpy(&bits, &scale, sizeof bits);
    return bits == OneOne;
}

// Within a thousandth of 1 each way, which the usual scale, exactly 1, answers with one compare.
bool Unscaled(const Vector2& scale)
{
    // On a side of 500 units, the tolerance ignores less than half a unit of scaling.
    return (scale.x == 1.0f && scale.y == 1.0f) ||
           (std::fabs(scale.x - 1.0f) < 0.001f && std::fabs(scale.y - 1.0f) < 0.001f);
}

// The upright rectangle's four corners, texture coordinates scaled by su, sv.
void WriteRect(TexturedVertex* v, const Vector2& min, const Vector2& max, const Vector2& texMin, const Vector2& texMax,
               float su, float sv, float z, uint32_t c)
{
    // The corners run round the rectangle: (x0, y0), (x1, y0), (x1, y1), (x0, y1). The other
    // WriteRect and DrawTurnedRect2d keep the same order.
    const float s0 = texMin.x * su, t0 = texMin.y * sv, s1 = texMax.x * su, t1 = texMax.y * sv;
    const float x0 = min.x, y0 = min.y, x1 = max.x, y1 = max.y;
    v[0] = {x0, y0, z, c, s0, t0};
    v[1] = {x1, y0, z, c, s1, t0};
    v[2] = {x1, y1, z, c, s1, t1};
    v[3] = {x0, y1, z, c, s0, t1};
}

// As WriteRect for a texture that fills its allocation (or none): its coordinates as they come,
// which is what scaling them by 1 gives.
void WriteRect(TexturedVertex* v, const Vector2& min, const Vector2& max, const Vector2& texMin, const Vector2& texMax,
               float z, uint32_t c)
{
    // The first and third corners are min and max with their coordinates, each pair copied whole;
    // the depth and colour, the same in all four, are one pair.
    static_assert(sizeof(Vector2) == 8 && offsetof(TexturedVertex, z) + 4 == offsetof(TexturedVertex, colour));
    uint64_t zc;
    const std::array<uint32_t, 2> pair{std::bit_cast<uint32_t>(z), c};
    std::memcpy(&zc, pair.data(), sizeof zc);
    const float s0 = texMin.x, t0 = texMin.y, s1 = texMax.x, t1 = texMax.y;
    const float x0 = min.x, y0 = min.y, x1 = max.x, y1 = max.y;
    // An 8-byte copy at x fills x and y, at z the depth and colour, at u both texture coordinates,
    // so these members must stay adjacent in TexturedVertex. The second and fourth corners mix min
    // with max and are written member by member.
    std::memcpy(&v[0].x, &min, 8);
    std::memcpy(&v[0].z, &zc, 8);
    std::memcpy(&v[0].u, &texMin, 8);
    v[1].x = x1;
    v[1].y = y0;
    std::memcpy(&v[1].z, &zc, 8);
    v[1].u = s1;
    v[1].v = t0;
    std::memcpy(&v[2].x, &max, 8);
    std::memcpy(&v[2].z, &zc, 8);
    std::memcpy(&v[2].u, &texMax, 8);
    v[3].x = x0;
    v[3].y = y1;
    std::memcpy(&v[3].z, &zc, 8);
    v[3].u = s0;
    v[3].v = t1;
}

// The upright rectangle's corners on the texture (or none): its coordinates scaled to the part of
// its allocation the image fills. Inlined, so that the path that draws the usual quad stays free of
// calls (DrawTexturedRect2d).
[[gnu::always_inline]] inline void WriteRectOn(const Texture* texture, TexturedVertex* v, const Vector2& min,
                                               const Vector2& max, const Vector2& texMin, const Vector2& texMax,
                                               float z, uint32_t c)
{
    // Null has to be tested first, as there is then no texture to ask for its scale.
    if (!texture || texture->FillsAllocation())
        WriteRect(v, min, max, texMin, texMax, z, c);
    else
        WriteRect(v, min, max, texMin, texMax, texture->GetUScale(), texture->GetVScale(), z, c);
}

} // namespace

void DX8Renderer::DrawTexturedRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                                     const Vector2& texMax, float rotation, const Vector2& scale, const Color& color,
                                     int drawMode)
{
    // The usual quad: upright, exactly unscaled, in the plain draw mode, on the texture of the quad
    // before it while the device's run of rooms that quad took is open (see DrawTexturedMadeBy).
    // It goes into the run's next room with no call made, so that nothing has to be saved around
    // one; anything else, and a run without room, is drawn as DrawAnyRect2d draws it.
    if (Upright(rotation) && ExactlyUnscaled(scale) && drawMode == 0 && m_drawMode == 0 &&
        m_reorderDepth <= 0 && texture == m_runTexture && texture == m_bound[0] && m_current) {
        if (Host::Gpu::Device* device = m_current->GetDevice()) {
            // Without room the call falls through to DrawAnyRect2d. With room there is nothing
            // else to record: slot 0 already holds the texture, the draw mode is already 0, and no
            // draw call is added.
            if (TexturedVertex* v = device->RoomInQuadRun(m_runDeviceTexture)) {
                WriteRectOn(texture, v, min, max, texMin, texMax, m_depth2d, color.value);
                return;
            }
        }
    }
    DrawAnyRect2d(texture, min, max, texMin, texMax, rotation, scale, color, drawMode);
}

void DX8Renderer::DrawAnyRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                                const Vector2& texMax, float rotation, const Vector2& scale, const Color& color,
                                int drawMode)
{
    // Wider than the test in DrawTexturedRect2d: a scale of 1.0005 is also taken as 1 here. A
    // rectangle that is scaled but not turned goes on to DrawTurnedRect2d with its rotation of 0.
    if (rotation == 0.0f && Unscaled(scale)) {
        // Upright and unscaled, as most sprites, tiles and glyphs are: the corners are the rectangle's.
        // They are read once the room for them is found, so that nothing is kept across the calls
        // that find it.
        DrawTexturedMadeBy(texture, drawMode, [&](TexturedVertex* v) {
            WriteRectOn(texture, v, min, max, texMin, texMax, m_depth2d, color.value);
        });
        return;
    }
    const float su = texture ? texture->GetUScale() : 1.0f;
    const float sv = texture ? texture->GetVScale() : 1.0f;
    const float s0 = texMin.x * su, t0 = texMin.y * sv, s1 = texMax.x * su, t1 = texMax.y * sv;
    DrawTurnedRect2d(texture, min, max, {s0, t0, s1, t1}, rotation, scale, color.value, drawMode);
}

// Turns the rectangle about its centre by a rotation in degrees, after scaling it about the same
// point. uv holds s0, t0, s1 and t1, already scaled to the texture's allocation, so they are not
// scaled again here.
void DX8Renderer::DrawTurnedRect2d(Texture* texture, const Vector2& min, const Vector2& max,
                                   const std::array<float, 4>& uv, float rotation, const Vector2& scale, uint32_t c,
                                   int drawMode)
{
    const float s0 = uv[0], t0 = uv[1], s1 = uv[2], t1 = uv[3];
    const float z = m_depth2d;
    Vector2 corners[4];
    const Vector2 centre = (min + max) / 2.0f;
    const float hx = (max.x - min.x) * scale.x / 2.0f;
    const float hy = (max.y - min.y) * scale.y / 2.0f;
    float cosine;
    const float sine = FastSinCos(Radians(rotation), cosine, true);
    const Vector2 offsets[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    // From (0, 0) to (10, 4) with scale (2, 1) and 90 degrees, the centre is (5, 2), hx is 10 and
    // hy is 2. The first offset, (-10, -2), turns into (2, -10), which puts that corner at about
    // (7, -8).
    for (int i = 0; i < 4; ++i)
        corners[i] = centre + Vector2(offsets[i].x * cosine - offsets[i].y * sine,
                                      offsets[i].x * sine + offsets[i].y * cosine);
    DrawTexturedMadeBy(texture, drawMode, [&](TexturedVertex* v) {
        v[0] = {corners[0].x, corners[0].y, z, c, s0, t0};
        v[1] = {corners[1].x, corners[1].y, z, c, s1, t0};
        v[2] = {corners[2].x, corners[2].y, z, c, s1, t1};
        v[3] = {corners[3].x, corners[3].y, z, c, s0, t1};
    });
}

void DX8Renderer::DrawMaskedTriangleFans2d(Texture* texture, Texture* mask, const Vector2* positions,
                                           const Vector2* texCoords, const Vector2* maskCoords, int count,
                                           const Color& color)
{
    // A fan needs three vertices for its first triangle, and the upper bound keeps the loop below
    // inside v.
    if (count < 3 || count > MaxMaskedFanVertices)
        Panic(RendererSource, __LINE__, "DX8Renderer::DrawMaskedTriangleFans2d failed");
    TwoTextureVertex v[MaxMaskedFanVertices];
    for (int i = 0; i < count; ++i)
        v[i] = {positions[i].x, positions[i].y, m_depth2d, color.value, texCoords[i].x, texCoords[i].y,
                maskCoords[i].x, maskCoords[i].y};
    SetCurrentTexture(texture, 0);
    SetCurrentTexture(mask, 1);
    ApplyDrawMode(4);
    // Draw first lets the held quads out, which changes textures and combine; DrawHeldQuads then
    // restores both stages and mode 4 from m_bound and m_drawMode, so the fan still gets its own
    // state.
    Draw(Topology::TriangleFan, Layout::TwoTextures, v, count);
    // The mask is taken off stage 1 so that it does not become the second texture in the look of
    // quads held later.
    SetCurrentTexture(nullptr, 1);
    RestoreDrawMode(4);
}

void DX8Renderer::DrawVector2d(const Vector2& from, const Vector2& to, const Color& fromColor, const Color& toColor,
                               float width)
{
    // The line's direction turned by a quarter: from (0, 0) to (10, 0) with width 4, n is (0, 1)
    // and d is (0, 2), so the strip's corners are (0, -2), (0, 2), (10, -2) and (10, 2).
    Vector2 n(from.y - to.y, to.x - from.x);
    n.Normalize();
    const Vector2 d = n * (width / 2.0f);
    SetCurrentTexture(nullptr, 0);
    const float z = m_depth2d;
    const Vector2 a = from - d, b = from + d, c = to - d, e = to + d;
    const ColourVertex v[4] = {{a.x, a.y, z, fromColor.value},
                               {b.x, b.y, z, fromColor.value},
                               {c.x, c.y, z, toColor.value},
                               {e.x, e.y, z, toColor.value}};
    Draw(Topology::TriangleStrip, Layout::Colour, v, 4);
    // Circles with half the width as radius round off the two ends, each in the colour of its end.
    DrawGradientCircle2d(from, width / 2.0f, fromColor, fromColor, -1);
    DrawGradientCircle2d(to, width / 2.0f, toColor, toColor, -1);
}

void DX8Renderer::DrawCircle2d(const Vector2& center, float radius, const Color& color, int segments)
{
    segments = CircleSegments(radius, segments, false);
    // A count of 0, or a negative one other than -1, draws nothing.
    if (segments < 1)
        return;
    CirclePoints(center, radius, segments);
    // m_points and m_vertices are scratch space shared with DrawGradientCircle2d; both are
    // refilled for each circle, which reuses their storage.
    m_vertices.clear();
    for (const Vector2& p : m_points)
        m_vertices.push_back({p.x, p.y, m_depth2d, color.value});
    SetCurrentTexture(nullptr, 0);
    Draw(Topology::LineStrip, Layout::Colour, m_vertices.data(), int(m_vertices.size()));
}

void DX8Renderer::DrawGradientCircle2d(const Vector2& center, float radius, const Color& innerColor,
                                       const Color& outerColor, int segments)
{
    segments = CircleSegments(radius, segments, true);
    if (segments < 1)
        return;
    CirclePoints(center, radius, segments);
    m_vertices.clear();
    // The centre leads the fan and the closed rim follows it: 12 segments give 1 + 13 = 14
    // vertices.
    m_vertices.push_back({center.x, center.y, m_depth2d, innerColor.value});
    for (const Vector2& p : m_points)
        m_vertices.push_back({p.x, p.y, m_depth2d, outerColor.value});
    SetCurrentTexture(nullptr, 0);
    Draw(Topology::TriangleFan, Layout::Colour, m_vertices.data(), int(m_vertices.size()));
}

void DX8Renderer::DrawLines(const Vector2* positions, int count, float width, const Color& color)
{
    if (count <= 0)
        return;
    // Positions are taken in pairs, each a line of its own: four of them draw 0 to 1 and 2 to 3,
    // with nothing between 1 and 2.
    if (count % 2 != 0)
        Panic(RendererSource, __LINE__, "DX8Renderer::DrawLines : numPositions must be an even number");
    for (int i = 0; i < count; i += 2)
        DrawVector2d(positions[i], positions[i + 1], color, color, width);
}

} // namespace Qel
