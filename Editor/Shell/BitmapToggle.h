#pragma once
// A push button showing a picture that stays pressed or released like a check box: the tile
// palette's buttons. A press inverts it while the mouse stays on it, the release on it confirms
// (the button follows the mouse out and back while the left button is held), and Space inverts it
// at once; each confirmed change sends EVT_BITMAP_TOGGLE with the new value, which travels up to
// the parents like any command event.

#include <wx/bitmap.h>
#include <wx/control.h>

wxDECLARE_EVENT(EVT_BITMAP_TOGGLE, wxCommandEvent);

class BitmapToggle : public wxControl {
public:
    // Not yet a window: Create makes it one (the toolkit's class registry makes it so).
    BitmapToggle() = default;
    BitmapToggle(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "check");
    bool Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "check");

    // Ignored while the mouse holds the button.
    void SetValue(bool value);
    bool GetValue() const { return value; }
    bool IsTracking() const { return tracking; }
    // Refused (false) while the mouse holds the button; true when the state changed.
    bool Enable(bool enable = true) override;
    void SetBitmapLabel(const wxBitmap& bitmap);
    const wxBitmap& GetBitmapLabel() const { return bitmap; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void SendToggle();

    wxBitmap bitmap;
    wxBitmap disabledBitmap;
    bool tracking = false;
    bool value = false;
    bool valueAtPress = false;

    wxDECLARE_DYNAMIC_CLASS(BitmapToggle);
};
