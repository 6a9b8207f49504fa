#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"

#include "Editor/Window/Properties/RowNumberText.h"
#include "Editor/Window/Properties/wxQelNumberProperty.h"
#include "Editor/Window/Properties/wxQelVariantData.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// A narrow vertical spin button drawn by itself (the toolkit's own is wide and horizontal on some
// systems). A click on its upper half raises wxEVT_SCROLL_LINEUP, on its lower half
// wxEVT_SCROLL_LINEDOWN; a drag raises them with a count of steps (GetSpinCount), with itself as
// the event's client data.
class wxAdvSpinButton : public wxControl {
public:
    wxAdvSpinButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : wxControl(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "wxSpinButton")
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &wxAdvSpinButton::OnPaint, this);
        Bind(wxEVT_SCROLL_LINEUP, &wxAdvSpinButton::OnSpin, this);
        Bind(wxEVT_SCROLL_LINEDOWN, &wxAdvSpinButton::OnSpin, this);
        Bind(wxEVT_LEFT_DOWN, &wxAdvSpinButton::OnMouseEvent, this);
        // A second press soon after the first comes as a double click: it steps as any press.
        Bind(wxEVT_LEFT_DCLICK, &wxAdvSpinButton::OnMouseEvent, this);
        Bind(wxEVT_LEFT_UP, &wxAdvSpinButton::OnMouseEvent, this);
        Bind(wxEVT_MOTION, &wxAdvSpinButton::OnMouseEvent, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxAdvSpinButton::OnMouseCaptureLost, this);
    }
    ~wxAdvSpinButton() override
    {
        if (capturing && HasCapture())
            ReleaseMouse();
    }

    int GetSpinCount() const { return spinCount; }
    bool IsDragging() const { return capturing; }

private:
    wxSize DoGetBestSize() const override { return wxSize(wxAdvSpinCtrlEditor::ButtonWidth, 20); }
    bool AcceptsFocus() const override { return false; }

    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.DrawLine(1, size.y / 2, size.x - 1, size.y / 2);
        const wxColour arrow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        dc.SetPen(wxPen(arrow));
        dc.SetBrush(wxBrush(arrow));
        const int cx = size.x / 2;
        const int half = std::max(2, std::min(size.x / 4, size.y / 6));
        const int upY = size.y / 4, downY = size.y * 3 / 4;
        const wxPoint up[] = {{cx - half, upY + half / 2}, {cx + half, upY + half / 2}, {cx, upY - half / 2}};
        const wxPoint down[] = {{cx - half, downY - half / 2}, {cx + half, downY - half / 2}, {cx, downY + half / 2}};
        dc.DrawPolygon(3, up);
        dc.DrawPolygon(3, down);
    }

    // Events from a click pass; during a drag only the drag's own do, so clicks add nothing to it.
    void OnSpin(wxCommandEvent& event)
    {
        if (!capturing || event.GetClientData() == this)
            event.Skip();
    }

    void OnMouseEvent(wxMouseEvent& event)
    {
        event.Skip();
        if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK) {
            leftDown = true;
            origin = wxGetMousePosition();
            // The click's own step, as the toolkit's button gives it.
            SendSpin(event.GetY() < GetClientSize().y / 2 ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, nullptr);
        } else if (event.GetEventType() == wxEVT_LEFT_UP) {
            Release();
        } else if (event.GetEventType() == wxEVT_MOTION && leftDown) {
            Drag();
        }
    }

    void Drag()
    {
        const int display = wxDisplay::GetFromWindow(this);
        const int h = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry().GetHeight();
        wxPoint p = wxGetMousePosition();
        // Wrap to the other edge when the pointer can be moved there; where it cannot, the pointer
        // stays at the edge and the drag goes no further.
        if (p.y < 1)
            Wrap(p, h - 2, h);
        else if (p.y >= h - 1)
            Wrap(p, 1, -h);
        p = wxGetMousePosition();
        const int steps = (origin.y - p.y) / wxAdvSpinCtrlEditor::PixelsPerStep;
        if (steps == 0)
            return;
        Capture();
        origin = p;
        spinCount = std::abs(steps);
        SendSpin(steps >= 0 ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, this);
        spinCount = 1;
    }

    void Wrap(const wxPoint& p, int y, int originShift)
    {
        const wxPoint client = ScreenToClient(wxPoint(p.x, y));
        WarpPointer(client.x, client.y);
        if (wxGetMousePosition().y == y)
            origin.y += originShift;
    }

    // The spin event of that type, from this button, to its handler.
    void SendSpin(wxEventType type, void* clientData)
    {
        wxSpinEvent spin(type, GetId());
        spin.SetEventObject(this);
        spin.SetClientData(clientData);
        GetEventHandler()->ProcessEvent(spin);
    }

    void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { Release(); }

    void Capture()
    {
        if (!capturing) {
            CaptureMouse();
            capturing = true;
        }
        SetCursor(wxCursor(wxCURSOR_SIZENS));
    }

    void Release()
    {
        leftDown = false;
        if (capturing) {
            capturing = false;
            if (HasCapture())
                ReleaseMouse();
        }
        SetCursor(GetParent() ? GetParent()->GetCursor() : wxNullCursor);
    }

    wxPoint origin;
    int spinCount = 1;
    bool leftDown = false;
    bool capturing = false;
};

bool IsPair(const wxString& type)
{
    return type == "Vector2" || type == "RandomPair" || type == "Range";
}

// The two components of a pair value, and back.
template <class T, auto First, auto Second>
bool StepPair(wxPGProperty& property, int component, double k, wxString& result)
{
    const T* value = wxQelFromVariant<T>(property.GetValue());
    if (!value)
        return false;
    T step{1.0f, 1.0f};
    if (const T* own = wxQelFromVariant<T>(property.GetAttribute("Step")))
        step = *own;
    T stepped = *value;
    if (component == 0)
        stepped.*First = float(double(stepped.*First) + double(step.*First) * k);
    else
        stepped.*Second = float(double(stepped.*Second) + double(step.*Second) * k);
    // Both as the row shows them: the other one reads back as it is.
    result = FloatText(stepped.*First) + "; " + FloatText(stepped.*Second);
    return true;
}

// The row's "Min" or "Max", when it has one.
std::optional<double> Bound(wxPGProperty& property, const char* name)
{
    const wxVariant bound = property.GetAttribute(name);
    double value = 0.0;
    if (bound.IsNull() || !bound.Convert(&value))
        return std::nullopt;
    return value;
}

// Holds the value to the row's bounds: at the bound it passes or, wrapping, round to the other
// end of the range (of max - min for numbers with fractions, max - min + 1 whole numbers).
template <class T>
T Bounded(wxPGProperty& property, T value, bool wrap)
{
    const std::optional<double> low = Bound(property, "Min");
    const std::optional<double> high = Bound(property, "Max");
    if (wrap && low && high && *low < *high && (value < T(*low) || value > T(*high))) {
        if constexpr (std::is_floating_point_v<T>) {
            const T period = T(*high - *low);
            T offset = std::fmod(value - T(*low), period);
            if (offset < 0)
                offset += period;
            return T(*low) + offset;
        } else {
            const __int128 period = __int128(T(*high)) - __int128(T(*low)) + 1;
            __int128 offset = (__int128(value) - __int128(T(*low))) % period;
            if (offset < 0)
                offset += period;
            return T(__int128(T(*low)) + offset);
        }
    }
    if (low && value < T(*low))
        value = T(*low);
    if (high && value > T(*high))
        value = T(*high);
    return value;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(wxAdvSpinCtrlEditor, wxPGTextCtrlEditor);

wxString wxAdvSpinCtrlEditor::GetName() const
{
    return Name;
}

wxPGWindowList wxAdvSpinCtrlEditor::CreateControls(wxPropertyGrid* propgrid, wxPGProperty* property,
                                                   const wxPoint& pos, const wxSize& size) const
{
    const int n = IsPair(property->GetValue().GetType()) ? 2 : 1;
    auto* panel = new wxPanel();
    panel->Hide();
    panel->Create(propgrid->GetPanel(), wxID_ANY, wxPoint(pos.x + size.x - ButtonWidth * n, pos.y),
                  wxSize(ButtonWidth * n, size.y), wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    for (int i = 0; i < n; ++i)
        new wxAdvSpinButton(panel, FirstButtonId + i, wxPoint(ButtonWidth * i, 0), wxSize(ButtonWidth, size.y));
    wxPGWindowList text =
        wxPGTextCtrlEditor::CreateControls(propgrid, property, pos, wxSize(size.x - ButtonWidth * n - 1, size.y));
    return wxPGWindowList(text.m_primary, panel);
}

bool wxAdvSpinCtrlEditor::StepText(wxPGProperty& property, int component, long steps, const wxString& text,
                                   wxString& result)
{
    const wxString type = property.GetValue().GetType();
    const double k = double(steps);
    if (type == "Vector2")
        return StepPair<Qel::Vector2, &Qel::Vector2::x, &Qel::Vector2::y>(property, component, k, result);
    if (type == "RandomPair")
        return StepPair<Qel::RandomPair, &Qel::RandomPair::base, &Qel::RandomPair::spread>(property, component, k,
                                                                                          result);
    if (type == "Range")
        return StepPair<Range, &Range::min, &Range::max>(property, component, k, result);

    const bool wrap = property.GetAttributeAsLong("Wrap", 0) != 0;
    std::string why;
    if (type == "double") {
        const double step = property.GetAttributeAsDouble("Step", 1.0);
        double value = 0.0;
        if (!ReadNumber(text, value, why) || !std::isfinite(value))
            return false;
        const double stepped = Bounded(property, k * step + value, wrap);
        result = DecimalText(stepped, 6);
        return true;
    }
    const long long step = property.GetAttributeAsLong("Step", 1);
    // The number typed is read as the row reads it (a colour's part takes "0x10").
    const auto* wholeRow = dynamic_cast<const wxQelIntProperty*>(&property);
    int64_t value = 0;
    if (!ReadWholeNumber(text, value, why, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                         wholeRow ? wholeRow->GetNotation() : WholeNotation::Decimal))
        return false;
    // A step past the ends of the 64-bit range stops at the end.
    const __int128 exact = __int128(value) + __int128(step) * steps;
    const long long stepped = exact > std::numeric_limits<long long>::max()   ? std::numeric_limits<long long>::max()
                              : exact < std::numeric_limits<long long>::min() ? std::numeric_limits<long long>::min()
                                                                               : (long long)exact;
    result = wxString::Format("%lld", Bounded(property, stepped, wrap));
    return true;
}

bool wxAdvSpinCtrlEditor::OnEvent(wxPropertyGrid* propgrid, wxPGProperty* property, wxWindow* primary,
                                  wxEvent& event) const
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_SCROLL_LINEUP && type != wxEVT_SCROLL_LINEDOWN)
        return wxPGTextCtrlEditor::OnEvent(propgrid, property, primary, event);
    // Only the editor's own buttons step; anything else with these types is not for it.
    const int component = event.GetId() - FirstButtonId;
    if (component < 0 || component > 1 || !propgrid || !property)
        return false;
    wxWindow* panel = propgrid->GetEditorControlSecondary();
    long steps = 1;
    if (panel && size_t(component) < panel->GetChildren().GetCount())
        if (auto* button = dynamic_cast<wxAdvSpinButton*>(panel->GetChildren()[size_t(component)]))
            steps = button->GetSpinCount();
    if (wxGetKeyState(WXK_SHIFT))
        steps *= 10;
    if (type == wxEVT_SCROLL_LINEDOWN)
        steps = -steps;

    auto* textBox = dynamic_cast<wxTextCtrl*>(propgrid->GetEditorControl());
    const wxString current = textBox ? textBox->GetValue() : property->GetValueAsString(wxPG_FULL_VALUE);
    wxString stepped;
    if (!StepText(*property, component, steps, current, stepped))
        return false;
    if (textBox) {
        const long insertion = textBox->GetInsertionPoint();
        const long last = textBox->GetLastPosition();
        textBox->SetValue(stepped);
        textBox->SetInsertionPoint(std::max(0L, insertion + textBox->GetLastPosition() - last));
    }
    propgrid->Refresh(true);
    propgrid->Update();
    return true;
}

wxPGEditor* RegisterAdvSpinCtrlEditor()
{
    static wxPGEditor* registered = nullptr;
    if (!registered)
        registered = wxPropertyGrid::RegisterEditorClass(new wxAdvSpinCtrlEditor());
    return registered;
}
