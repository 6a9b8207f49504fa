#pragma once
// A row for a packed colour 0xAARRGGBB, with the children "Red", "Green", "Blue" and "Alpha"
// (0..255 each). Its text lists the four components in that order, "255; 0; 0; 255", and reads
// back as the C scanning pattern "%i;%i;%i;%i" does: each number decimal, hexadecimal ("0x10" is
// sixteen) or octal ("010" is eight), a blank before it but none between it and its ';'. The
// children read their numbers the same way. Any other text, and a number outside 0..255, is
// refused with the reason (RowRefusal.h). The value cell shows a swatch: the colour opaque on the
// left half, and on the right over a checkerboard at its alpha. The row's button asks the user for
// a colour through the colour dialog given to SetColourDialog.

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxColorProperty : public wxQelValueProperty<Qel::Color> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxColorProperty)
public:
    // Asks the user for a colour in a dialog beside the row of the grid, starting from colour;
    // true with the chosen colour in it, false when the user cancelled.
    using ColourDialog = bool (*)(wxPropertyGrid& grid, wxPGProperty& row, Qel::Color& colour);

    wxColorProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                    const Qel::Color& value = Qel::Color());

    // The dialog that the rows' buttons open, for the whole run; none opens without one.
    static void SetColourDialog(ColourDialog dialog);
    static ColourDialog GetColourDialog();

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    wxSize OnMeasureImage(int item = -1) const override;
    bool OnEvent(wxPropertyGrid* propgrid, wxWindow* primary, wxEvent& event) override;
    void OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& paintData) override;

    // Paints the swatch of the colour into the rectangle.
    static void PaintSwatch(wxDC& dc, const wxRect& rect, Qel::Color colour);

private:
    // Opens the colour dialog on a click of the row's button; true when a colour was chosen and
    // set as the row's new value.
    bool QueryColourFromUser(wxPropertyGrid& propgrid);
};
