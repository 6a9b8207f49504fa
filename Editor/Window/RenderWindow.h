#pragma once
// The editor's zoomable, scrollable view of a world. It draws through the engine's renderer into a
// render context that hands it the finished pixels, and its paint handler shows them; the editor
// has one GL context, and no window of its own is ever handed to GL. Subclasses draw their content
// in Render, between the renderer's frame begin and end.

#include "Editor/Common/RenderView.h"
#include "Editor/Common/SpacePan.h"

#include "QelEngine/Common/Color.h"

#include "Host/Gpu/SurfaceHost.h"

#include <optional>

#include <wx/bitmap.h>
#include <wx/window.h>

namespace Qel {
struct Matrix32;
class RenderContext;
struct Color;
} // namespace Qel

namespace QelStudio {

class RenderWindow : public wxWindow, public Host::Gpu::SurfaceHost {
public:
    // Needs the engine's renderer. A world unit is pixelsPerUnit pixels at zoom 1 (RenderView).
    RenderWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                 bool navigable, float pixelsPerUnit = 1.0f);
    ~RenderWindow() override;
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // Clears, fills the scene bounds and outlines them, and presents.
    virtual void Render();
    // Zooms one step when navigable; otherwise passes the wheel on.
    virtual void OnMouseWheel(wxMouseEvent& event);

    RenderView& GetView() { return view; }
    const RenderView& GetView() const { return view; }
    float GetInverseZoom() const { return view.GetInverseZoom(); }
    bool IsPanning() const { return pan.IsPanning(); }

    void ScrollTo(const Qel::Vector2& origin);
    // Neither clamps nor redraws.
    void SetViewCenter(const Qel::Vector2& center);
    void CenterOnScene();
    // About the mouse cursor.
    void SetZoom(int32_t index);
    void ResetView();
    void UpdateScrollbars();
    // Renders one frame into the render context and keeps the presented pixels.
    void Paint();

    // The last presented frame, as shown in the window.
    const wxBitmap& GetFrame() const { return frame; }

    Host::Gpu::Size ClientSize() const override;
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int width, int height) override;

protected:
    Qel::RenderContext* GetRenderContext() const { return context; }
    // Whether a press of Space may start a pan now: a subclass refuses while a press of the mouse
    // belongs to something else, which must get its release.
    virtual bool MayStartPan() const { return true; }
    // The colour the scene bounds are filled with, unless a window says otherwise.
    static constexpr uint32_t SceneFill = 0xFF404040u;
    // Inside a frame: clears to the background and fills and outlines the scene bounds.
    void DrawBackground(Qel::Color sceneFill = Qel::Color(SceneFill));

private:
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnWheelEvent(wxMouseEvent& event) { OnMouseWheel(event); }
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    // Space with the pointer over a navigable view pans it wherever the keyboard focus is, but in a
    // text entry, where it types: the view takes the focus, so that the release comes to it.
    void OnFrameCharHook(wxKeyEvent& event);
    // True when the key starts a pan: the hand is shown and the mouse captured.
    bool StartPan(int keyCode);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPaint(wxPaintEvent& event);
    void SyncClientSize();
    Qel::Vector2 PointerInClient() const;

    RenderView view;
    SpacePan pan;
    Qel::RenderContext* context = nullptr;
    // The top-level window whose key hook the view listens to; null when not navigable.
    wxWindow* hookedFrame = nullptr;
    wxBitmap frame;
    // What the horizontal and the vertical scrollbar were last set to.
    std::optional<RenderView::Scrollbar> shownScrollbars[2];

    wxDECLARE_EVENT_TABLE();
};

// Overlay drawing for tool states; each sets source-alpha blending first.
void DrawRect(const Qel::Vector2& min, const Qel::Vector2& max, const Qel::Color& color, bool filled);
void DrawCircle(const Qel::Vector2& center, float radius, const Qel::Color& color);
// Separate lines, two points each.
void DrawLines(const Qel::Vector2* points, int count, float width, const Qel::Color& color);
void PushMatrix();
void PopMatrix();
void MultiplyMatrix(const Qel::Matrix32& matrix);

} // namespace QelStudio
