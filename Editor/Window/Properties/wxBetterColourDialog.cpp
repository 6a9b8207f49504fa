/*
 * Lets the user pick a colour from palettes or by its components, drawing all but the labels and
 * buttons itself. The handlers share a working colour, held in the current model (HSL at first),
 * and beside it the RGB result that the caller reads back. Choosing a colour changes both, updates
 * the labels and invalidates the touched areas, and the paint handler redraws from that state.
 * Setup must copy the caller's data first, then derive the palettes and the working colour, then
 * build the controls.
 */
#include "Editor/Window/Properties/wxBetterColourDialog.h"

#include "QelEngine/Common/Color.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

// The position of a name is its cell index, eight to a row. Some names stand twice, such as YELLOW
// at 9 and 17; the search in InitColours stops at the first.
constexpr const char* kStandardNames[wxBetterColourDialog::StandardCount] = {
    "ORANGE", "GOLDENROD", "WHEAT", "SPRING GREEN", "SKY BLUE", "SLATE BLUE", "MEDIUM VIOLET RED", "PURPLE",
    "RED", "YELLOW", "MEDIUM SPRING GREEN", "PALE GREEN", "CYAN", "LIGHT STEEL BLUE", "ORCHID", "LIGHT MAGENTA",
    "BROWN", "YELLOW", "GREEN", "CADET BLUE", "MEDIUM BLUE", "MAGENTA", "MAROON", "ORANGE RED",
    "FIREBRICK", "CORAL", "FOREST GREEN", "AQUAMARINE", "BLUE", "NAVY", "THISTLE", "MEDIUM VIOLET RED",
    "INDIAN RED", "GOLD", "MEDIUM SEA GREEN", "MEDIUM BLUE", "MIDNIGHT BLUE", "GREY", "PURPLE", "KHAKI",
    "BLACK", "MEDIUM FOREST GREEN", "KHAKI", "DARK GREY", "SEA GREEN", "LIGHT GREY", "MEDIUM SLATE BLUE", "WHITE",
};

// Truncates: 127.5 becomes 127. The clamp comes before the cast because converting a double
// outside the byte's range is undefined.
unsigned char ClampedByte(double x)
{
    return static_cast<unsigned char>(std::clamp(x, 0.0, 255.0));
}

bool SameColour(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha();
}

// Components are numbered as the bars are. HSL colours are kept in the red, green and blue bytes
// of a wxColour, so index 0 reads red or hue depending on the model.
unsigned char ByteOf(const wxColour& colour, int component)
{
    switch (component) {
    case 0: return colour.Red();
    case 1: return colour.Green();
    case 2: return colour.Blue();
    default: return colour.Alpha();
    }
}

wxColour WithByte(const wxColour& colour, int component, unsigned char value)
{
    unsigned char bytes[4] = {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
    bytes[std::clamp(component, 0, 3)] = value;
    return wxColour(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The frames around the chosen cell and the custom target: the text colour of the dialog's face,
// which stands out from the face in every theme (the window-frame colour of some themes is
// nearly the face's own).
wxColour FrameColour()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
}

// A dark line along the top and left, a light one along the right and bottom.
void SunkenFrame(wxDC& dc, const wxRect& r)
{
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    dc.DrawLine(r.x, r.y, r.x + r.width, r.y);
    dc.DrawLine(r.x, r.y, r.x, r.y + r.height);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(r.x + r.width, r.y, r.x + r.width, r.y + r.height);
    dc.DrawLine(r.x, r.y + r.height, r.x + r.width, r.y + r.height);
}

// Where a window of the size goes beside a row (both on the screen) inside the area: below the row
// where it fits, else above it where it fits, else on the side with more room; moved sideways, and
// up or down when it fits on neither side, into the area.
wxPoint PlaceBesideRow(const wxRect& row, const wxSize& size, const wxRect& area)
{
    // In an area 1040 high at 0, a row at y 900 and 20 high leaves 120 below and 900 above. A
    // window 400 high goes above at y 500; one 950 high fits on neither side, first gets y -50 and
    // is then moved to 0.
    const int below = area.GetBottom() + 1 - (row.GetBottom() + 1);
    const int above = row.y - area.y;
    int y = row.GetBottom() + 1;
    if (size.y > below && (size.y <= above || above > below))
        y = row.y - size.y;
    // Inside the area, its top first when the area is the smaller.
    y = std::max(std::min(y, area.GetBottom() + 1 - size.y), area.y);
    const int x = std::max(std::min(row.x, area.GetRight() + 1 - size.x), area.x);
    return {x, y};
}

} // namespace

// Sized to the cells: 8 columns of 18 with 7 gaps of 6 make 186, 6 rows of 14 with 5 gaps make
// 114, and 2 custom rows make 34. A change to a cell constant or a count has to be carried over
// here.
const wxRect wxBetterColourDialog::StandardRect{10, 15, 186, 114};
const wxRect wxBetterColourDialog::CustomRect{10, 149, 186, 34};
const wxRect wxBetterColourDialog::PreviewRect{10, 203, 186, 78};

wxIMPLEMENT_DYNAMIC_CLASS(wxBetterColourDialog, wxDialog);

wxBetterColourDialog::wxBetterColourDialog(wxWindow* parent, wxColourData* data)
{
    Create(parent, data);
}

// The caller's data is copied before InitColours reads it, and the labels exist before UpdateInfo
// writes to them. Being a copy, it gives changes back only through GetColourData. If the window
// cannot be created, this returns false with nothing set up.
bool wxBetterColourDialog::Create(wxWindow* parent, wxColourData* data)
{
    if (!wxDialog::Create(parent, wxID_ANY, _("Select a color"), wxPoint(0, 0), wxSize(900, 900),
                          wxDEFAULT_DIALOG_STYLE, "dialog"))
        return false;
    parentWindow = parent;
    if (data)
        colourData = *data;
    InitColours();
    CreateControls();
    UpdateInfo();
    // Leaves the background to OnPaint, which clears it, so no separate erase causes flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxBetterColourDialog::OnPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Bind(type, &wxBetterColourDialog::OnMouseEvent, this);
    // wxWidgets requires a window that captures the mouse to handle losing it. Nothing needs doing
    // here, as OnMouseEvent ends a drag at the first event without the left button down.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_BUTTON, &wxBetterColourDialog::OnAddCustom, this, AddCustomId);
    Bind(wxEVT_BUTTON, &wxBetterColourDialog::OnToggleModel, this, ModelButtonId);
    Bind(wxEVT_CLOSE_WINDOW, &wxBetterColourDialog::OnCloseWindow, this);
    return true;
}

int wxBetterColourDialog::ShowModal()
{
    return wxDialog::ShowModal();
}

wxRect wxBetterColourDialog::BarArea(int bar)
{
    return wxRect(211 + bar * (BarAreaWidth + 8), BarTop, BarAreaWidth, BarHeight);
}

wxRect wxBetterColourDialog::PointerColumn(int bar)
{
    const wxRect area = BarArea(bar);
    return wxRect(area.x, area.y, PointerWidth, BarHeight);
}

wxRect wxBetterColourDialog::GradientBar(int bar)
{
    const wxRect area = BarArea(bar);
    return wxRect(area.x + PointerWidth + PointerGap, area.y, BarWidth, BarHeight);
}

wxRect wxBetterColourDialog::CellRect(const wxRect& palette, int index)
{
    // Index 10 is column 2, row 1: in the standard palette x = 10 + 2 x 24 = 58 and y = 15 + 20 =
    // 35.
    const int column = index % Columns, row = index / Columns;
    return wxRect(palette.x + column * (CellWidth + CellSpacing), palette.y + row * (CellHeight + CellSpacing),
                  CellWidth, CellHeight);
}

// Lightness is the mean of the strongest and weakest channels, saturation comes from their spread,
// and the hue is a place on a circle of six sectors scaled to 0..255. Pure red (255, 0, 0) has
// green as its weakest, so h = 5 + 1 = 6, giving (255, 255, 127).
wxColour wxBetterColourDialog::RGBToHSL(const wxColour& colour)
{
    const int c[3] = {colour.Red(), colour.Green(), colour.Blue()};
    // Ties go to the earlier channel.
    int maxIndex = 0, minIndex = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[maxIndex])
            maxIndex = i;
        if (c[i] < c[minIndex])
            minIndex = i;
    }
    const double max = c[maxIndex] / 255.0, min = c[minIndex] / 255.0;
    // In bytes, exact: (max + min) / 2 x 255.
    const double lightnessBytes = (c[maxIndex] + c[minIndex]) / 2.0;
    const double l = (max + min) / 2.0;
    // Compared as integers, so the test is exact; a grey has no spread and would divide by zero
    // below.
    if (c[maxIndex] == c[minIndex])
        return wxColour(1, 0, ClampedByte(lightnessBytes), colour.Alpha());
    const double d = max - min;
    const double s = l <= 0.5 ? d / (max + min) : d / (2.0 - max - min);
    const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
    const double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
    double h;
    if (maxIndex == 0)
        h = minIndex == 1 ? 5.0 + bc : 1.0 - gc;
    else if (maxIndex == 1)
        h = minIndex == 2 ? 1.0 + rc : 3.0 - bc;
    else
        h = minIndex == 0 ? 3.0 + gc : 5.0 - rc;
    return wxColour(ClampedByte(h / 6.0 * 255.0), ClampedByte(s * 255.0), ClampedByte(lightnessBytes), colour.Alpha());
}

// q is the strongest channel and p the weakest; the hue decides which channels get them and where
// the third lies between. For (255, 255, 127), q = 254 / 255 and p = 0, so the result is (254, 0,
// 0), one less than the pure red that RGBToHSL turns into these bytes.
wxColour wxBetterColourDialog::HSLToRGB(const wxColour& colour)
{
    const double h = colour.Red() / 255.0, s = colour.Green() / 255.0, l = colour.Blue() / 255.0;
    const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    auto byte = [](double x) { return ClampedByte(x * 255.0 + 0.5); };
    if (colour.Green() == 0) {
        const unsigned char grey = byte(l);
        return wxColour(grey, grey, grey, colour.Alpha());
    }
    const double h6 = h * 6.0;
    int sector = int(h6);
    const double f = h6 - std::floor(h6);
    const double rising = p + (q - p) * f, falling = q - (q - p) * f;
    // Hue 255 gives h6 = 6, the end of the circle, which is the same point as its start.
    if (sector >= 6)
        sector = 0;
    double rgb[3];
    switch (sector) {
    case 0: rgb[0] = q, rgb[1] = rising, rgb[2] = p; break;
    case 1: rgb[0] = falling, rgb[1] = q, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = q, rgb[2] = rising; break;
    case 3: rgb[0] = p, rgb[1] = falling, rgb[2] = q; break;
    case 4: rgb[0] = rising, rgb[1] = p, rgb[2] = q; break;
    default: rgb[0] = q, rgb[1] = p, rgb[2] = falling; break;
    }
    return wxColour(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), colour.Alpha());
}

wxColour wxBetterColourDialog::LerpColour(const wxColour& a, const wxColour& b, double t)
{
    auto mix = [t](int x, int y) { return ClampedByte(x * (1.0 - t) + y * t); };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255);
}

void wxBetterColourDialog::InitColours()
{
    for (int i = 0; i < StandardCount; ++i) {
        const wxColour named = wxTheColourDatabase->Find(kStandardNames[i]);
        // A name the database lacks becomes black, so standard cells can be compared and painted
        // without a validity check.
        standard[size_t(i)] = named.IsOk() ? wxColour(named.Red(), named.Green(), named.Blue(), 255) : *wxBLACK;
    }
    for (int i = 0; i < CustomCount; ++i)
        custom[size_t(i)] = colourData.GetCustomColour(i);
    const wxColour colour = colourData.GetColour();
    // Without a valid starting colour the first standard cell is framed. The zero bytes need no
    // conversion, being black in both models.
    if (!colour.IsOk()) {
        selectionKind = StandardPalette;
        selection = 0;
        working = wxColour(0, 0, 0, 0);
        return;
    }
    // The standard palette wins when both hold the colour. Its cells are opaque, so a translucent
    // colour can match only a custom one. With no match the selection stays -1 and no cell is
    // framed.
    const auto inStandard = std::find_if(standard.begin(), standard.end(), [&](const wxColour& c) { return SameColour(c, colour); });
    const auto inCustom = std::find_if(custom.begin(), custom.end(), [&](const wxColour& c) { return c.IsOk() && SameColour(c, colour); });
    if (inStandard != standard.end()) {
        selectionKind = StandardPalette;
        selection = int(inStandard - standard.begin());
    } else if (inCustom != custom.end()) {
        selectionKind = CustomPalette;
        selection = int(inCustom - custom.begin());
    }
    working = model == ModelHSL ? RGBToHSL(colour) : colour;
}

void wxBetterColourDialog::CreateControls()
{
    wxBusyCursor busy;
    auto* box = new wxBoxSizer(wxVERTICAL);
    const wxString names[4] = {_("Red"), _("Green"), _("Blue"), _("Alpha")};
    for (int i = 0; i < 4; ++i)
        labels[size_t(i)] = new wxStaticText(this, FirstLabelId + i, names[i], wxPoint(BarArea(i).x + 20, 5));
    // The palettes, the preview and the bars are drawn here.
    box->Add(442, BarHeight + 25);
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    buttons->Add(new wxButton(this, AddCustomId, _("Add to custom colours")), 0, wxLEFT | wxRIGHT, 10);
    modelButton = new wxButton(this, ModelButtonId, _("Change to RGB"));
    buttons->Add(modelButton, 0, wxLEFT | wxRIGHT, 10);
    box->Add(buttons, 0, wxALIGN_CENTRE | wxALL, 10);
    SetAutoLayout(true);
    SetSizer(box);
    // Shrinks the dialog from its 900 x 900 creation size to its contents, so it comes after the
    // last Add and before the centring.
    box->SetSizeHints(this);
    box->Fit(this);
    Centre(wxBOTH);
}

void wxBetterColourDialog::UpdateInfo()
{
    const bool rgb = model == ModelRGB;
    const wxString formats[4] = {rgb ? _("R: %d") : _("H: %d"), rgb ? _("G: %d") : _("S: %d"),
                                 rgb ? _("B: %d") : _("L: %d"), _("A: %d")};
    for (int i = 0; i < 4; ++i)
        if (labels[size_t(i)])
            labels[size_t(i)]->SetLabel(wxString::Format(formats[i], int(ByteOf(working, i))));
}

wxColour wxBetterColourDialog::WorkingRGB() const
{
    return model == ModelHSL ? HSLToRGB(working) : working;
}

int wxBetterColourDialog::Component(int bar) const
{
    return ByteOf(working, bar);
}

// Lies two pixels outside the cell and the custom target's frame three, so one cell can show both,
// and the spacing of 6 keeps them off the neighbours.
wxRect wxBetterColourDialog::SelectionFrame() const
{
    if (selection < 0)
        return wxRect();
    const wxRect cell = CellRect(selectionKind == CustomPalette ? CustomRect : StandardRect, selection);
    return wxRect(cell.x - 2, cell.y - 2, cell.width + 4, cell.height + 4);
}

wxRect wxBetterColourDialog::CustomTargetFrame() const
{
    if (customTarget < 0)
        return wxRect();
    const wxRect cell = CellRect(CustomRect, customTarget);
    return wxRect(cell.x - 3, cell.y - 3, cell.width + 6, cell.height + 6);
}

void wxBetterColourDialog::RefreshColour()
{
    // An arrow at either end reaches 4 pixels past the bar area, which the 6 covers. All four bars
    // are included because the gradients of the others depend on the changed component.
    for (int bar = 0; bar < 4; ++bar)
        RefreshRect(wxRect(BarArea(bar)).Inflate(2, 6), false);
    RefreshRect(wxRect(PreviewRect).Inflate(1), false);
}

// The byte changes in the current model and the RGB result is derived from it. The selected cell
// keeps its frame and its own colour.
void wxBetterColourDialog::SetComponent(int bar, int value)
{
    working = WithByte(working, bar, static_cast<unsigned char>(std::clamp(value, 0, 255)));
    colourData.SetColour(WorkingRGB());
    UpdateInfo();
    RefreshColour();
}

void wxBetterColourDialog::OnStandardColourClick(int index)
{
    if (index < 0 || index >= StandardCount)
        return;
    // Invalidates the frame at its old place; the same call at the end does so at the new one,
    // once the selection has changed.
    RefreshRect(SelectionFrame().Inflate(1), false);
    selectionKind = StandardPalette;
    selection = index;
    // Stores the exact palette colour, not WorkingRGB, whose trip through HSL could be off by one:
    // pure red would come back as 254.
    colourData.SetColour(standard[size_t(index)]);
    working = model == ModelHSL ? RGBToHSL(standard[size_t(index)]) : standard[size_t(index)];
    UpdateInfo();
    RefreshColour();
    RefreshRect(SelectionFrame().Inflate(1), false);
}

// Also makes the cell the next target, so AddCustom after a click overwrites the clicked cell.
// Both frames are therefore invalidated before and after.
void wxBetterColourDialog::OnCustomColourClick(int index)
{
    if (index < 0 || index >= CustomCount)
        return;
    RefreshRect(SelectionFrame().Inflate(1), false);
    RefreshRect(CustomTargetFrame().Inflate(1), false);
    selectionKind = CustomPalette;
    selection = index;
    customTarget = index;
    colourData.SetColour(custom[size_t(index)]);
    working = model == ModelHSL ? RGBToHSL(custom[size_t(index)]) : custom[size_t(index)];
    UpdateInfo();
    RefreshColour();
    RefreshRect(SelectionFrame().Inflate(1), false);
    RefreshRect(CustomTargetFrame().Inflate(1), false);
}

void wxBetterColourDialog::SetCustomTarget(int index)
{
    if (index < 0 || index >= CustomCount)
        return;
    RefreshRect(CustomTargetFrame().Inflate(1), false);
    customTarget = index;
    RefreshRect(CustomTargetFrame().Inflate(1), false);
}

// Stores the working colour in the target cell, selects that cell and advances the target, from 15
// back to 0. The selection must take the target before it advances. The colour goes both to the
// array the cells are painted from and to the data the caller gets.
void wxBetterColourDialog::AddCustom()
{
    RefreshRect(SelectionFrame().Inflate(1), false);
    selection = customTarget;
    selectionKind = CustomPalette;
    const wxColour colour = WorkingRGB();
    custom[size_t(customTarget)] = colour;
    colourData.SetColour(colour);
    colourData.SetCustomColour(customTarget, colour);
    customTarget = (customTarget + 1) % CustomCount;
    // Covers the filled cell and the old and new target frames, which reach 3 pixels outside their
    // cells.
    RefreshRect(wxRect(CustomRect).Inflate(4), false);
}

// The model and the working bytes must change together, since WorkingRGB and the bars read the
// bytes by the model. The stored result is not touched, so switching models cannot shift it by
// rounding.
void wxBetterColourDialog::ToggleModel()
{
    if (model == ModelRGB) {
        model = ModelHSL;
        working = RGBToHSL(working);
        if (modelButton)
            modelButton->SetLabel(_("Change to RGB"));
    } else {
        model = ModelRGB;
        working = HSLToRGB(working);
        if (modelButton)
            modelButton->SetLabel(_("Change to HSL"));
    }
    UpdateInfo();
    RefreshColour();
}

void wxBetterColourDialog::PaintAll(wxDC& dc) const
{
    PaintPalette(dc, StandardRect, standard.data(), StandardCount);
    PaintPalette(dc, CustomRect, custom.data(), CustomCount);
    PaintPreview(dc);
    PaintSelection(dc);
    PaintCustomTarget(dc);
    PaintBarMarkers(dc);
    PaintBars(dc);
}

void wxBetterColourDialog::PaintPalette(wxDC& dc, const wxRect& palette, const wxColour* colours, int count) const
{
    for (int i = 0; i < count; ++i) {
        const wxRect cell = CellRect(palette, i);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colours[i].IsOk() ? wxColour(colours[i].Red(), colours[i].Green(), colours[i].Blue())
                                              : *wxBLACK));
        dc.DrawRectangle(cell);
        SunkenFrame(dc, cell);
    }
}

void wxBetterColourDialog::PaintPreview(wxDC& dc) const
{
    const wxColour colour = WorkingRGB();
    const double t = colour.Alpha() / 255.0;
    // The colour laid over black and over white. At alpha 255 both equal the colour and the
    // pattern vanishes; at 0 it is plain black and white.
    const wxColour onBlack = LerpColour(*wxBLACK, colour, t), onWhite = LerpColour(*wxWHITE, colour, t);
    dc.SetClippingRegion(PreviewRect);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Whole tiles overshoot the area: 12 columns make 192 for a width of 186, and 5 rows 80 for
    // 78. The clipping cuts them, and is lifted before the frame, whose right and bottom lines lie
    // just outside the area.
    for (int r = 0; r <= PreviewRect.height / 16; ++r)
        for (int c = 0; c <= PreviewRect.width / 16; ++c) {
            dc.SetBrush(wxBrush((r + c) % 2 == 0 ? onBlack : onWhite));
            dc.DrawRectangle(PreviewRect.x + 16 * c, PreviewRect.y + 16 * r, 16, 16);
        }
    dc.DestroyClippingRegion();
    SunkenFrame(dc, PreviewRect);
}

void wxBetterColourDialog::PaintSelection(wxDC& dc) const
{
    if (selection < 0)
        return;
    dc.SetPen(wxPen(FrameColour()));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(SelectionFrame());
}

void wxBetterColourDialog::PaintCustomTarget(wxDC& dc) const
{
    if (customTarget < 0)
        return;
    dc.SetPen(wxPen(FrameColour(), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(CustomTargetFrame());
}

void wxBetterColourDialog::PaintBars(wxDC& dc) const
{
    for (int bar = 0; bar < 4; ++bar) {
        wxColour bottom, top;
        // The alpha bar is a black to white ramp. In HSL white is (1, 0, 255), so the saturation
        // is 0 along the whole bar and the small change in hue has no effect.
        if (bar == 3) {
            bottom = wxColour(0, 0, 0, 255);
            top = model == ModelHSL ? RGBToHSL(*wxWHITE) : wxColour(255, 255, 255, 255);
        } else {
            bottom = WithByte(wxColour(working.Red(), working.Green(), working.Blue(), 255), bar, 0);
            top = WithByte(wxColour(working.Red(), working.Green(), working.Blue(), 255), bar, 255);
        }
        DrawGradientBar(dc, GradientBar(bar), bottom, top);
    }
}

void wxBetterColourDialog::DrawGradientBar(wxDC& dc, const wxRect& rect, const wxColour& bottom,
                                           const wxColour& top) const
{
    // The frame takes a pixel on each side, leaving 254 of 256 rows. A component going from 255 to
    // 0 changes by about -1.004 a row and ends at 1 in the last, because the divisor is the row
    // count.
    const wxRect inner = wxRect(rect).Deflate(1);
    const double height = std::max(1, inner.height);
    double delta[4], start[4];
    for (int k = 0; k < 4; ++k) {
        start[k] = ByteOf(top, k);
        delta[k] = (ByteOf(bottom, k) - start[k]) / height;
    }
    for (int i = 0; i < inner.height; ++i) {
        wxColour line(ClampedByte(start[0] + i * delta[0]), ClampedByte(start[1] + i * delta[1]),
                      ClampedByte(start[2] + i * delta[2]), ClampedByte(start[3] + i * delta[3]));
        // Converted row by row, not at the ends: a hue bar runs from red to red, so mixing its
        // converted ends would give one colour throughout.
        if (model == ModelHSL)
            line = HSLToRGB(line);
        dc.SetPen(wxPen(wxColour(line.Red(), line.Green(), line.Blue())));
        dc.DrawLine(inner.x, inner.y + i, inner.x + inner.width, inner.y + i);
    }
    SunkenFrame(dc, rect);
}

void wxBetterColourDialog::PaintBarMarkers(wxDC& dc) const
{
    for (int bar = 0; bar < 4; ++bar)
        DrawBarMarker(dc, PointerColumn(bar), Component(bar));
}

void wxBetterColourDialog::DrawBarMarker(wxDC& dc, const wxRect& column, int value) const
{
    // Value 255 puts the tip at y 25 and value 0 at y 281, just below the bar.
    const int y = column.y + column.height - int(value / 255.0 * column.height);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetPen(wxPen(face));
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(column.x, column.y - 4, column.width, column.height + 9);
    const wxPoint arrow[] = {{column.x + 2, y - 4}, {column.x + 10, y - 4}, {column.x + 14, y},
                             {column.x + 10, y + 4}, {column.x + 2, y + 4}, {column.x + 2, y - 4}};
    const wxColour colour = WorkingRGB();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(colour.Red(), colour.Green(), colour.Blue())));
    dc.DrawPolygon(6, arrow);
    const wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    const wxPen dark(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
    for (int edge = 0; edge < 5; ++edge) {
        // Light top and left edges and three dark ones make the arrow look raised.
        dc.SetPen(edge == 0 || edge == 4 ? light : dark);
        dc.DrawLine(arrow[edge], arrow[edge + 1]);
    }
}

void wxBetterColourDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    PaintAll(dc);
}

// Handles the capture first, then a running drag, then new presses. The drag comes before the hit
// tests so that a pointer crossing a palette or another bar keeps moving the bar it started on.
void wxBetterColourDialog::OnMouseEvent(wxMouseEvent& event)
{
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    const wxEventType type = event.GetEventType();
    // Capture keeps motion and release coming when a drag leaves the window. The checks avoid
    // capturing twice or releasing a capture that is not held.
    if (type == wxEVT_LEFT_DOWN && !HasCapture())
        CaptureMouse();
    else if (type == wxEVT_LEFT_UP && HasCapture())
        ReleaseMouse();
    if (!event.LeftIsDown() || type == wxEVT_LEFT_UP)
        dragging.fill(false);
    auto barValue = [&p](int bar) {
        const wxRect area = BarArea(bar);
        // Measured from the bottom edge: y 25 gives 255, y 153 gives 127 and y 280 gives 0. A drag
        // past the ends leaves the range, hence the clamp where it is used.
        return int(double(area.y + area.height - p.y) / area.height * 255.0);
    };
    for (int bar = 0; bar < 4; ++bar)
        if (dragging[size_t(bar)]) {
            const int value = std::clamp(barValue(bar), 0, 255);
            // Skipping an unchanged value keeps the exact stored colour, which SetComponent would
            // replace with one derived from the working bytes.
            if (value != Component(bar))
                SetComponent(bar, value);
            return;
        }
    // A cell of a palette under the pointer, the spacing counting to the cell before it.
    auto cellAt = [&p](const wxRect& palette) {
        const int column = (p.x - palette.x) / (CellWidth + CellSpacing);
        const int row = (p.y - palette.y) / (CellHeight + CellSpacing);
        return column + Columns * row;
    };
    // Accepts one pixel past the right and bottom, where the frame lines lie. The index stays
    // valid there: in the standard palette 186 / 24 = 7 and 114 / 20 = 5 give 7 + 8 x 5 = 47.
    auto inside = [&p](const wxRect& r) { return p.x >= r.x && p.x <= r.GetRight() + 1 && p.y >= r.y && p.y <= r.GetBottom() + 1; };
    if (type != wxEVT_LEFT_DOWN) {
        if (type == wxEVT_RIGHT_DOWN) {
            if (inside(CustomRect))
                SetCustomTarget(cellAt(CustomRect));
            return;
        }
        event.Skip();
        return;
    }
    if (inside(StandardRect)) {
        OnStandardColourClick(cellAt(StandardRect));
        return;
    }
    if (inside(CustomRect)) {
        OnCustomColourClick(cellAt(CustomRect));
        return;
    }
    for (int bar = 0; bar < 4; ++bar) {
        const wxRect area = BarArea(bar);
        if (p.x >= area.x && p.x < area.x + area.width && p.y >= BarTop && p.y < BarTop + BarHeight) {
            dragging[size_t(bar)] = true;
            const int value = std::clamp(barValue(bar), 0, 255);
            if (value != Component(bar))
                SetComponent(bar, value);
            return;
        }
    }
    event.Skip();
}

void wxBetterColourDialog::OnAddCustom(wxCommandEvent&)
{
    AddCustom();
}

void wxBetterColourDialog::OnToggleModel(wxCommandEvent&)
{
    ToggleModel();
}

void wxBetterColourDialog::OnCloseWindow(wxCloseEvent& event)
{
    // A modal dialog has to leave through EndModal for ShowModal to return; the cancel id makes
    // ChooseForRow keep the old colour.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        event.Skip();
}

// Returns false and leaves the colour unchanged unless the user confirms. The dialog works on its
// own copy of the data, so custom colours added before a cancel are dropped with it.
bool wxBetterColourDialog::ChooseForRow(wxPropertyGrid& grid, wxPGProperty& row, Qel::Color& colour)
{
    // Kept for the run, with the custom colours the user adds.
    static wxColourData data;
    data.SetColour(wxColour(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha()));
    wxBetterColourDialog dialog(&grid, &data);
    const wxRect rect = grid.GetPropertyRect(&row, &row);
    const wxRect onScreen(grid.ClientToScreen(rect.GetTopLeft()), rect.GetSize());
    dialog.Move(PlaceBesideRow(onScreen, dialog.GetSize(), wxDisplay(&grid).GetClientArea()));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    data = dialog.GetColourData();
    const wxColour chosen = data.GetColour();
    // Qel::Color takes alpha first here, while wxColour takes it last.
    colour = Qel::Color(chosen.Alpha(), chosen.Red(), chosen.Green(), chosen.Blue());
    return true;
}
