#pragma once
// The editor's modal colour chooser, which edits a colour with its alpha. On the left a palette of
// 48 standard colours, one of 16 custom colours (kept in the colour data, so they last as long as
// the caller keeps it) and a preview of the colour over a checkerboard; on the right four vertical
// bars, one per component (red, green, blue or hue, saturation, lightness, and alpha; every one a
// byte 0..255), each with an arrow at its value, which a press or a drag on the bar sets. A right
// click on a custom cell makes it the one "Add to custom colours" fills next.
//
// All drawing happens in the paint handler: every change invalidates the areas it touches.

#include <wx/colourdata.h>
#include <wx/colour.h>
#include <wx/dialog.h>

#include <array>

class wxButton;
class wxPGProperty;
class wxPropertyGrid;
class wxStaticText;

namespace Qel {
struct Color;
}

class wxBetterColourDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(wxBetterColourDialog);

public:
    enum Model { ModelRGB = 1, ModelHSL = 2 };
    enum SelectionKind { StandardPalette = 1, CustomPalette = 2 };
    enum Ids { AddCustomId = 3000, FirstLabelId = 3001, ModelButtonId = 3005 };
    static constexpr int StandardCount = 48;
    static constexpr int CustomCount = 16;
    static constexpr int Columns = 8;
    // The layout, in client pixels.
    static constexpr int CellWidth = 18;
    static constexpr int CellHeight = 14;
    static constexpr int CellSpacing = 6;
    static const wxRect StandardRect;
    static const wxRect CustomRect;
    static const wxRect PreviewRect;
    static constexpr int BarTop = 25;
    static constexpr int BarHeight = 256;
    static constexpr int BarAreaWidth = 45;
    static constexpr int PointerWidth = 16;
    static constexpr int PointerGap = 4;
    static constexpr int BarWidth = 25;

    wxBetterColourDialog() = default;
    wxBetterColourDialog(wxWindow* parent, wxColourData* data);
    bool Create(wxWindow* parent, wxColourData* data);
    int ShowModal() override;

    // The chosen colour (RGB with alpha) and the custom colours.
    wxColourData& GetColourData() { return colourData; }
    // The colour in the current model: red, green, blue or hue, saturation, lightness; then alpha.
    const wxColour& GetWorkingColour() const { return working; }
    Model GetModel() const { return model; }
    SelectionKind GetSelectionKind() const { return selectionKind; }
    // The highlighted cell of the palette of the selection kind, -1 for none.
    int GetSelection() const { return selection; }
    // The custom cell "Add to custom colours" fills next.
    int GetCustomTarget() const { return customTarget; }
    const wxColour& GetStandardColour(int index) const { return standard[size_t(index)]; }
    const wxColour& GetCustomColour(int index) const { return custom[size_t(index)]; }

    // The bar area of a component (0, 1, 2, 3 for alpha), and within it the arrow's column and the
    // gradient bar.
    static wxRect BarArea(int bar);
    static wxRect PointerColumn(int bar);
    static wxRect GradientBar(int bar);
    // A cell of a palette.
    static wxRect CellRect(const wxRect& palette, int index);

    // Bytes: a grey becomes hue 1, saturation 0. HSL to RGB rounds while RGB to HSL truncates, so
    // a round trip may move a channel by one.
    static wxColour RGBToHSL(const wxColour& colour);
    static wxColour HSLToRGB(const wxColour& colour);
    // Per channel a x (1 - t) + b x t, truncated; opaque.
    static wxColour LerpColour(const wxColour& a, const wxColour& b, double t);

    // What the user does.
    void SetComponent(int bar, int value);
    void OnStandardColourClick(int index);
    void OnCustomColourClick(int index);
    void SetCustomTarget(int index);
    void AddCustom();
    void ToggleModel();

    // Draws the palettes, the preview, the frames, the arrows and the bars.
    void PaintAll(wxDC& dc) const;

    // Asks for a colour for a colour row of a grid, beside the row, starting from the colour; the
    // custom colours last for the run. The colour rows' dialog.
    static bool ChooseForRow(wxPropertyGrid& grid, wxPGProperty& row, Qel::Color& colour);

private:
    void InitColours();
    void CreateControls();
    void UpdateInfo();

    void PaintPalette(wxDC& dc, const wxRect& palette, const wxColour* colours, int count) const;
    void PaintPreview(wxDC& dc) const;
    void PaintSelection(wxDC& dc) const;
    void PaintCustomTarget(wxDC& dc) const;
    void PaintBars(wxDC& dc) const;
    void PaintBarMarkers(wxDC& dc) const;
    void DrawGradientBar(wxDC& dc, const wxRect& rect, const wxColour& bottom, const wxColour& top) const;
    void DrawBarMarker(wxDC& dc, const wxRect& column, int value) const;
    // The working colour in RGB.
    wxColour WorkingRGB() const;
    int Component(int bar) const;
    wxRect SelectionFrame() const;
    wxRect CustomTargetFrame() const;
    // Marks what a change of the colour shows again: the bars, the arrows and the preview.
    void RefreshColour();

    void OnPaint(wxPaintEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    void OnAddCustom(wxCommandEvent& event);
    void OnToggleModel(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    wxColourData colourData;
    wxWindow* parentWindow = nullptr;
    std::array<wxColour, StandardCount> standard;
    std::array<wxColour, CustomCount> custom;
    wxColour working{0, 0, 0, 0};
    Model model = ModelHSL;
    SelectionKind selectionKind = StandardPalette;
    int selection = -1;
    int customTarget = 0;
    std::array<bool, 4> dragging{};
    std::array<wxStaticText*, 4> labels{};
    wxButton* modelButton = nullptr;
};
