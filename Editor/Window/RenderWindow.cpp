/*
 * Turns toolkit events into changes of a RenderView and shows the result. Zooming, scrolling and
 * resizing first bring the view to the current client size, then change it, set the scrollbars and
 * ask for a repaint. OnPaint runs Paint, which makes the window's render context current and calls
 * the virtual Render; the pixels come back through ShowFrame into the bitmap that OnPaint then
 * draws. The free functions at the end draw through the same renderer.
 */
#include "Editor/Window/RenderWindow.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Matrix32.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace QelStudio {

namespace {

constexpr int SourceAlpha = 4;
constexpr int InverseSourceAlpha = 5;

Qel::PlatformRenderer& Renderer()
{
    return Qel::RendererSubsystem::Get();
}

void BlendSourceAlpha()
{
    Renderer().SetBlendFactors(SourceAlpha, InverseSourceAlpha);
}

RenderView::ScrollKind KindOf(wxEventType type)
{
    if (type == wxEVT_SCROLLWIN_TOP)
        return RenderView::ScrollKind::Top;
    if (type == wxEVT_SCROLLWIN_BOTTOM)
        return RenderView::ScrollKind::Bottom;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        return RenderView::ScrollKind::LineUp;
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        return RenderView::ScrollKind::LineDown;
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        return RenderView::ScrollKind::PageUp;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        return RenderView::ScrollKind::PageDown;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        return RenderView::ScrollKind::ThumbTrack;
    // EVT_SCROLLWIN binds eight event types; with seven tested above, only the release of the
    // thumb is left.
    return RenderView::ScrollKind::ThumbRelease;
}

} // namespace

wxBEGIN_EVENT_TABLE(RenderWindow, wxWindow)
    EVT_SCROLLWIN(RenderWindow::OnScroll)
    EVT_SIZE(RenderWindow::OnSize)
    EVT_MOUSEWHEEL(RenderWindow::OnWheelEvent)
    EVT_MOTION(RenderWindow::OnMotion)
    EVT_KEY_UP(RenderWindow::OnKeyUp)
    EVT_KEY_DOWN(RenderWindow::OnKeyDown)
    EVT_MOUSE_CAPTURE_LOST(RenderWindow::OnCaptureLost)
    EVT_PAINT(RenderWindow::OnPaint)
wxEND_EVENT_TABLE()

RenderWindow::RenderWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                           bool navigable, float pixelsPerUnit)
    : wxWindow(parent, id, position, size, style, "RenderWindow"), view(navigable, pixelsPerUnit)
{
    // Leaves the background to the paint handler, so that the toolkit does not erase it before
    // each frame.
    SetBackgroundStyle(wxBG_STYLE_CUSTOM);
    // The class has two bases, so the SurfaceHost part may lie at another address than the window
    // itself; the cast makes the handle carry that part's address.
    context = Renderer().CreateRenderContext(Qel::WindowHandle(static_cast<Host::Gpu::SurfaceHost*>(this)), false);
    ResetView();
    if (navigable) {
        hookedFrame = wxGetTopLevelParent(this);
        if (hookedFrame)
            hookedFrame->Bind(wxEVT_CHAR_HOOK, &RenderWindow::OnFrameCharHook, this);
    }
}

RenderWindow::~RenderWindow()
{
    // The frame can outlive this view, so the hook must go, or the next key press would call into
    // a destroyed object. The same function and object as in Bind are needed for the match.
    if (hookedFrame)
        hookedFrame->Unbind(wxEVT_CHAR_HOOK, &RenderWindow::OnFrameCharHook, this);
    // The toolkit does not allow a window to be destroyed while it holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
    if (context)
        Renderer().DestroyRenderContext(context);
}

Host::Gpu::Size RenderWindow::ClientSize() const
{
    const wxSize size = GetClientSize();
    return {size.x, size.y};
}

void RenderWindow::SyncClientSize()
{
    const wxSize size = GetClientSize();
    if (view.GetClientSize() != Qel::IntVector2{size.x, size.y})
        view.Resize({size.x, size.y});
}

Qel::Vector2 RenderWindow::PointerInClient() const
{
    // A window not on the screen (yet) has no pointer over it, and the toolkit cannot place one:
    // its middle stands for it.
    if (!IsShownOnScreen()) {
        const wxSize size = GetClientSize();
        // An 800 by 600 client area gives (400, 300).
        return {float(size.x) * 0.5f, float(size.y) * 0.5f};
    }
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    return {float(pointer.x), float(pointer.y)};
}

void RenderWindow::ScrollTo(const Qel::Vector2& origin)
{
    SyncClientSize();
    view.ScrollTo(origin);
    UpdateScrollbars();
    Refresh(false);
}

void RenderWindow::SetViewCenter(const Qel::Vector2& center)
{
    SyncClientSize();
    view.SetViewCenter(center);
}

void RenderWindow::CenterOnScene()
{
    SetViewCenter(view.GetSceneBounds().GetCenter());
}

void RenderWindow::SetZoom(int32_t index)
{
    SyncClientSize();
    // The pointer is the point to zoom about, which is why the client size is synced before.
    view.SetZoom(index, PointerInClient());
    UpdateScrollbars();
    Refresh(false);
}

void RenderWindow::ResetView()
{
    SyncClientSize();
    view.ResetView(PointerInClient());
    UpdateScrollbars();
    Refresh(false);
}

void RenderWindow::UpdateScrollbars()
{
    // Setting a scrollbar lays the window out and draws it again, also when nothing changed; the
    // paint handler comes here, so only a change is passed on, or every paint would ask for the next.
    for (const bool horizontal : {true, false}) {
        const auto bar = view.GetScrollbar(horizontal);
        std::optional<RenderView::Scrollbar>& shown = shownScrollbars[horizontal ? 0 : 1];
        // An absent scrollbar leaves the control and the remembered state as they were.
        if (!bar || bar == shown)
            continue;
        SetScrollbar(horizontal ? wxHORIZONTAL : wxVERTICAL, bar->position, bar->thumb, bar->range, true);
        shown = bar;
    }
}

void RenderWindow::Render()
{
    Qel::PlatformRenderer& renderer = Renderer();
    renderer.BeginRenderFrame();
    DrawBackground();
    renderer.EndRenderFrame();
}

void RenderWindow::DrawBackground(Qel::Color sceneFill)
{
    Renderer().ClearScreen(Qel::Color(0xFF808080u));
    const Qel::Aabb2& bounds = view.GetSceneBounds();
    // Filled first and outlined second, so that the border stays on top of the fill.
    DrawRect(bounds.min, bounds.max, sceneFill, true);
    DrawRect(bounds.min, bounds.max, Qel::Color(0xFF000000u), false);
}

void RenderWindow::Paint()
{
    if (!context)
        return;
    SyncClientSize();
    Qel::PlatformRenderer& renderer = Renderer();
    // From here to the last line the window's context is the target, and the order matters: the
    // context is made current before the projection is set and Render is called.
    renderer.MoveContextToDevice(context);
    renderer.MakeContextCurrent(context);
    if (!renderer.GetCurrentContext() || context->HasBackBuffer()) {
        const Qel::Aabb2 visible = view.GetVisibleRect();
        // Maps the visible part of the world onto the surface, so Render can draw in world
        // coordinates whatever the scroll and zoom.
        renderer.SetProjection2d(visible.min, visible.max);
        Render();
    }
    // Restores the main context also when nothing was drawn, so that later drawing does not land
    // in this window.
    renderer.MakeContextCurrent(renderer.GetMainContext());
}

// Pixels come row by row without padding, red in bits 16 to 23, green in 8 to 15 and blue in 0 to
// 7: 0xFF112233 gives red 0x11, green 0x22 and blue 0x33. The top byte is dropped, as the bitmap
// is opaque.
void RenderWindow::ShowFrame(const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The bitmap stays from frame to frame and is written in place: a window that animates gets a
    // frame every few milliseconds.
    if (!frame.IsOk() || frame.GetWidth() != width || frame.GetHeight() != height)
        frame = wxBitmap(width, height, 24);
    frame.UnShare(); // a copy taken of the last frame keeps it
    wxNativePixelData data(frame);
    // Without direct access to the bitmap's memory, the frame goes through a wxImage and a new
    // bitmap. The image is not cleared first, since the loop writes every byte.
    if (!data) {
        wxImage image(width, height, false);
        unsigned char* rgb = image.GetData();
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) {
            rgb[3 * i + 0] = uint8_t(pixels[i] >> 16);
            rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
            rgb[3 * i + 2] = uint8_t(pixels[i]);
        }
        frame = wxBitmap(image);
        return;
    }
    // One iterator stays at the start of the row while a copy walks across it; OffsetY then steps
    // down by the bitmap's own row layout, which may differ from the source's.
    wxNativePixelData::Iterator row(data);
    for (int y = 0; y < height; ++y) {
        wxNativePixelData::Iterator out = row;
        const uint32_t* in = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, ++out) {
            out.Red() = uint8_t(in[x] >> 16);
            out.Green() = uint8_t(in[x] >> 8);
            out.Blue() = uint8_t(in[x]);
        }
        row.OffsetY(data, 1);
    }
}

void RenderWindow::OnMouseWheel(wxMouseEvent& event)
{
    if (!view.IsNavigable()) {
        event.Skip();
        return;
    }
    // Only the direction counts: rotations of 120 and 240 both go up one step.
    SetZoom(view.GetZoomIndex() + (event.GetWheelRotation() > 0 ? 1 : -1));
}

void RenderWindow::OnScroll(wxScrollWinEvent& event)
{
    SyncClientSize();
    // When the view does not take the scroll, the event goes on without a redraw.
    if (!view.Scroll(KindOf(event.GetEventType()), event.GetOrientation() == wxHORIZONTAL, event.GetPosition())) {
        event.Skip();
        return;
    }
    UpdateScrollbars();
    event.Skip();
    Refresh(false);
}

void RenderWindow::OnSize(wxSizeEvent& /*event*/)
{
    if (context)
        context->SetFullscreen(false);
    SyncClientSize();
    // Scrolling to the present origin applies it again under the new size, and updates the
    // scrollbars and the picture too.
    ScrollTo(view.GetViewOrigin());
}

void RenderWindow::OnMotion(wxMouseEvent& event)
{
    const auto moved = pan.Motion({event.GetX(), event.GetY()}, event.LeftIsDown());
    // Pixels become world units, and the origin moves against the drag so the content follows the
    // pointer: at an inverse zoom of 0.5, 10 pixels to the right move the origin 5 units to the
    // left.
    if (moved)
        ScrollTo(view.GetViewOrigin() - *moved * view.GetInverseZoom());
    event.Skip();
}

bool RenderWindow::StartPan(int keyCode)
{
    // KeyDown comes last because it changes the pan's state; a view that refuses must not reach
    // it.
    if (!view.IsNavigable() || !MayStartPan() || !pan.KeyDown(keyCode))
        return false;
    SetCursor(wxCursor(wxCURSOR_HAND));
    if (!HasCapture())
        CaptureMouse();
    return true;
}

void RenderWindow::OnKeyDown(wxKeyEvent& event)
{
    StartPan(event.GetKeyCode());
    event.Skip();
}

void RenderWindow::OnFrameCharHook(wxKeyEvent& event)
{
    // Lets the key through by default; only a pan that really starts takes it back below.
    event.Skip();
    // With the focus here, OnKeyDown handles the key itself.
    if (event.GetKeyCode() != SpacePan::SpaceKey || HasFocus() || pan.IsPanning() || !IsShownOnScreen())
        return;
    if (!GetClientRect().Contains(ScreenToClient(wxGetMousePosition())))
        return;
    wxWindow* focus = FindFocus();
    if (focus && dynamic_cast<wxTextEntry*>(focus))
        return;
    // Asked before SetFocus, although StartPan asks again, so that a refusal does not take the
    // focus from another control.
    if (!MayStartPan())
        return;
    SetFocus();
    if (StartPan(event.GetKeyCode()))
        event.Skip(false);
}

void RenderWindow::OnKeyUp(wxKeyEvent& event)
{
    if (pan.KeyUp(event.GetKeyCode())) {
        SetCursor(wxCursor(wxCURSOR_ARROW));
        // The capture may have been lost before the key came up, and releasing one not held is an
        // error.
        if (HasCapture())
            ReleaseMouse();
    }
    event.Skip();
}

void RenderWindow::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // The capture is already gone; only the pan ends.
    pan.CaptureLost();
}

void RenderWindow::OnPaint(wxPaintEvent& /*event*/)
{
    // Setting a scrollbar can lay the window out again, so it comes before Paint reads the client
    // size.
    UpdateScrollbars();
    // A paint handler must create this even if it draws nothing, or on Windows the area stays
    // invalid and paint events keep coming.
    wxPaintDC dc(this);
    Paint();
    if (frame.IsOk())
        dc.DrawBitmap(frame, 0, 0);
}

void DrawRect(const Qel::Vector2& min, const Qel::Vector2& max, const Qel::Color& color, bool filled)
{
    BlendSourceAlpha();
    Renderer().DrawAabb2d(min, max, color, filled);
}

void DrawCircle(const Qel::Vector2& center, float radius, const Qel::Color& color)
{
    BlendSourceAlpha();
    Renderer().DrawCircle2d(center, radius, color, -1);
}

void DrawLines(const Qel::Vector2* points, int count, float width, const Qel::Color& color)
{
    BlendSourceAlpha();
    Renderer().DrawLines(points, count, width, color);
}

// Each call needs a matching PopMatrix, which passes the same flag; a MultiplyMatrix between them
// ends with the pop.
void PushMatrix()
{
    BlendSourceAlpha();
    Renderer().PushMatrix(false);
}

void PopMatrix()
{
    BlendSourceAlpha();
    Renderer().PopMatrix(false);
}

void MultiplyMatrix(const Qel::Matrix32& matrix)
{
    BlendSourceAlpha();
    Renderer().MultiplyWorldMatrix(matrix);
}

} // namespace QelStudio
