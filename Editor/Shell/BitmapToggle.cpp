/*
 * Draws a native push button with a centred picture and turns presses and the space bar into a
 * value that stays. The filling constructor goes through Create, which binds the handlers. A left
 * press starts tracking: it captures the mouse and keeps the old value in valueAtPress, and the
 * mouse events that follow recompute the value from the pointer's place until the release settles
 * it. Meanwhile SetValue and Enable leave the button as it is.
 */
#include "Editor/Shell/BitmapToggle.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/renderer.h>

wxDEFINE_EVENT(EVT_BITMAP_TOGGLE, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(BitmapToggle, wxControl);

BitmapToggle::BitmapToggle(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position,
                           const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, bitmap, position, size, style, name);
}

bool BitmapToggle::Create(wxWindow* parent, wxWindowID id, const wxBitmap& picture, const wxPoint& position,
                          const wxSize& size, long style, const wxString& name)
{
    // Painted whole by the button itself, so set before the window exists.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, position, size, style | wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator, name))
        return false;
    // Stored before the sizing below, because DoGetBestSize measures the picture.
    bitmap = picture;
    if (size.x <= 0 || size.y <= 0) {
        wxSize best = GetBestSize();
        // A side the caller gave is kept; the best size fills in the other.
        if (size.x > 0)
            best.x = size.x;
        if (size.y > 0)
            best.y = size.y;
        SetSize(best);
    }
    Bind(wxEVT_PAINT, &BitmapToggle::OnPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Bind(type, &BitmapToggle::OnMouse, this);
    Bind(wxEVT_CHAR, &BitmapToggle::OnChar, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Refresh(); });
    // A lost capture ends the press as a release outside would.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (tracking) {
            tracking = false;
            value = valueAtPress;
            Refresh();
        }
    });
    return true;
}

void BitmapToggle::SetValue(bool newValue)
{
    // No event is sent from here, so a handler of EVT_BITMAP_TOGGLE can set the button without
    // being called again.
    if (tracking || newValue == value)
        return;
    value = newValue;
    Refresh();
}

bool BitmapToggle::Enable(bool enable)
{
    if (tracking)
        return false;
    if (!wxControl::Enable(enable))
        return false;
    Refresh();
    return true;
}

void BitmapToggle::SetBitmapLabel(const wxBitmap& newBitmap)
{
    bitmap = newBitmap;
    // The grey copy was made from the old picture; OnPaint makes a new one when it next draws the
    // button disabled.
    disabledBitmap = wxNullBitmap;
    Refresh();
}

wxSize BitmapToggle::DoGetBestSize() const
{
    if (!bitmap.IsOk())
        return {16, 16};
    // Four pixels of margin on each side: a 16 x 16 picture asks for 24 x 24.
    return {bitmap.GetWidth() + 8, bitmap.GetHeight() + 8};
}

void BitmapToggle::OnMouse(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    const wxSize client = GetClientSize();
    const bool inside = event.GetX() > 0 && event.GetX() < client.x && event.GetY() > 0 && event.GetY() < client.y;
    if (!tracking) {
        if (event.GetEventType() != wxEVT_LEFT_DOWN)
            return;
        tracking = true;
        valueAtPress = value;
        value = !value;
        if (!HasCapture())
            CaptureMouse();
        Refresh();
        return;
    }
    const bool before = value;
    // Worked out from valueAtPress rather than by flipping value, so repeated moves cannot toggle
    // it: pressed while off, it is on inside, off outside and on again when the pointer returns.
    value = inside ? !valueAtPress : valueAtPress;
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        if (HasCapture())
            ReleaseMouse();
        // Cleared before the event goes out, so that a handler can already call SetValue or
        // Enable.
        tracking = false;
        if (inside)
            SendToggle();
    }
    if (value != before)
        Refresh();
}

void BitmapToggle::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_SPACE)
        return;
    value = !value;
    Refresh();
    SendToggle();
}

void BitmapToggle::SendToggle()
{
    wxCommandEvent toggled(EVT_BITMAP_TOGGLE, GetId());
    toggled.SetEventObject(this);
    toggled.SetInt(value ? 1 : 0);
    ProcessWindowEvent(toggled);
}

void BitmapToggle::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    wxRendererNative::Get().DrawPushButton(this, dc, wxRect(client), value ? int(wxCONTROL_PRESSED) : 0);
    if (!bitmap.IsOk())
        return;
    // Made at the first disabled paint and kept for later ones.
    if (!IsEnabled() && !disabledBitmap.IsOk())
        disabledBitmap = wxBitmap(bitmap.ConvertToImage().ConvertToGreyscale(0.299, 0.587, 0.114));
    const wxBitmap& shown = IsEnabled() ? bitmap : disabledBitmap;
    // A pressed picture sits one pixel right and down: 16 wide in a client of 24, it is drawn at 5
    // instead of 4.
    const int shift = value ? 1 : 0;
    dc.DrawBitmap(shown, (client.x - shown.GetWidth()) / 2 + shift, (client.y - shown.GetHeight()) / 2 + shift, true);
}
