/*
 * Shows a colour as a grid row with its components as text, a child row for each of them and a
 * swatch. One table of byte accessors serves the base class, and its labels name the component in
 * a refusal. Typed text passes a check for blanks and then goes to the base class. A button click
 * goes through the event handler to a dialog function shared by all these rows, which must be set
 * beforehand for the button to have an effect.
 */
#include "Editor/Window/Properties/wxColorProperty.h"

#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"

#include <wx/dc.h>
#include <wx/propgrid/propgrid.h>

#include <iterator>
#include <string>

namespace {

using ColorComponent = wxQelComponent<Qel::Color>;

// Reads and writes one byte of the packed value. The setter clears the byte before inserting:
// green 64 put into 0xFF102030 gives 0xFF104030. A fraction is dropped and only the low eight bits
// are kept.
template <int Shift>
constexpr ColorComponent Byte(const char* label)
{
    return {label, ColorComponent::ColourByte, [](const Qel::Color& c) { return double((c.value >> Shift) & 0xFFu); },
            [](Qel::Color& c, double byte) {
                c.value = (c.value & ~(0xFFu << Shift)) | ((uint32_t(byte) & 0xFFu) << Shift);
            }};
}

constexpr ColorComponent colorComponents[] = {Byte<16>("Red"), Byte<8>("Green"), Byte<0>("Blue"), Byte<24>("Alpha")};

wxColorProperty::ColourDialog& Dialog()
{
    static wxColorProperty::ColourDialog dialog = nullptr;
    return dialog;
}

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxColorProperty, wxPGProperty, TextCtrlAndButton)

wxColorProperty::wxColorProperty(const wxString& label, const wxString& name, const Qel::Color& value)
    : wxQelValueProperty(label, name, value, colorComponents)
{
    AddComponentRows(value, ChildEditor::Text);
    for (unsigned i = 0; i < GetChildCount(); ++i)
        Item(i)->SetEditor(RegisterAdvSpinCtrlEditor());
}

void wxColorProperty::SetColourDialog(ColourDialog dialog)
{
    Dialog() = dialog;
}

wxColorProperty::ColourDialog wxColorProperty::GetColourDialog()
{
    return Dialog();
}

bool wxColorProperty::StringToValue(wxVariant& variant, const wxString& text, int argFlags) const
{
    // Read as the C scanning pattern "%i;%i;%i;%i" reads it: a blank may stand before a number but
    // not between a number and the ';' after it.
    const wxArrayString parts = wxSplit(text, ';', '\0');
    if (parts.size() == std::size(colorComponents)) {
        // The last part has no ';' after it and is left out. "10 ;20;30;40" is refused, while "10;
        // 20; 30; 40", the form ValueToString writes, passes. Parts that are empty or all blanks
        // are left to the base class.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const wxString& part = parts[i];
            if (!part.Strip(wxString::both).empty() && wxIsspace(part.Last())) {
                variant = RefuseText(*this, text,
                                     std::string("a blank stands between ") + colorComponents[i].label + " and \";\"");
                return true;
            }
        }
    }
    return wxQelValueProperty::StringToValue(variant, text, argFlags);
}

wxString wxColorProperty::ValueToString(wxVariant& value, int /*argFlags*/) const
{
    const Qel::Color* colour = ColorFromVariant(value);
    if (!colour)
        return wxString();
    return wxString::Format("%i; %i; %i; %i", int(colour->GetRed()), int(colour->GetGreen()), int(colour->GetBlue()),
                            int(colour->GetAlpha()));
}

// Asks for the grid's default image size, which gives OnCustomPaint a place to draw.
wxSize wxColorProperty::OnMeasureImage(int /*item*/) const
{
    return wxPG_DEFAULT_IMAGE_SIZE;
}

bool wxColorProperty::OnEvent(wxPropertyGrid* propgrid, wxWindow* /*primary*/, wxEvent& event)
{
    const wxWindow* button = propgrid ? propgrid->GetEditorControlSecondary() : nullptr;
    if (event.GetEventType() != wxEVT_BUTTON || !button || event.GetId() != button->GetId())
        return false;
    return QueryColourFromUser(*propgrid);
}

bool wxColorProperty::QueryColourFromUser(wxPropertyGrid& propgrid)
{
    // Only a click opens the dialog: the grid is then handling its editor's event.
    if (!propgrid.HasInternalFlag(wxPG_FL_IN_HANDLECUSTOMEDITOREVENT))
        return false;
    const ColourDialog dialog = Dialog();
    const Qel::Color* current = ColorFromVariant(m_value);
    if (!dialog || !current)
        return false;
    // The dialog gets a copy, so a cancel leaves the property as it was. SetValueInEvent is the
    // way wxPropertyGrid takes a new value from inside an event handler.
    Qel::Color colour = *current;
    if (!dialog(propgrid, *this, colour))
        return false;
    SetValueInEvent(ColorToVariant(colour));
    return true;
}

void wxColorProperty::OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& /*paintData*/)
{
    const Qel::Color* colour = ColorFromVariant(m_value);
    if (colour)
        PaintSwatch(dc, rect, *colour);
}

void wxColorProperty::PaintSwatch(wxDC& dc, const wxRect& rect, Qel::Color colour)
{
    const wxColour solid(colour.GetRed(), colour.GetGreen(), colour.GetBlue());
    const int alpha = colour.GetAlpha();
    // Black and white seen through the colour at its alpha, each channel rounded toward zero.
    auto blend = [alpha](int under, int over) { return (under * (255 - alpha) + over * alpha) / 255; };
    // At alpha 128 a channel of 200 gives 100 over black and 227 over white; at 255 both shades
    // equal the colour.
    const wxColour dark(blend(0, solid.Red()), blend(0, solid.Green()), blend(0, solid.Blue()));
    const wxColour light(blend(255, solid.Red()), blend(255, solid.Green()), blend(255, solid.Blue()));

    constexpr int square = 5;
    dc.SetClippingRegion(rect);
    for (int i = 0; i <= rect.width / square; ++i) {
        for (int j = 0; j <= rect.height / square; ++j) {
            const wxColour& shade = (i + j) % 2 == 0 ? dark : light;
            dc.SetPen(wxPen(shade));
            dc.SetBrush(wxBrush(shade));
            dc.DrawRectangle(rect.x + square * i, rect.y + square * j, square, square);
        }
    }
    dc.DestroyClippingRegion();

    // The left half covers the checkerboard with the opaque colour, so the alpha shows in the
    // right half alone. The outline comes last to lie on top of both.
    dc.SetPen(wxPen(solid));
    dc.SetBrush(wxBrush(solid));
    dc.DrawRectangle(rect.x, rect.y, rect.width / 2, rect.height);

    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}
