#pragma once
// Lays equal tiles out in rows: each item gets a square cell of the tile size with the spacing on
// every side, as many cells to a row as the width holds (at least one). It asks for one cell of
// width only, so that its pane can be made narrow, and for as many rows as the width it was last
// given needs.

#include <wx/sizer.h>

class wxTileSizer : public wxSizer {
public:
    wxTileSizer(int tileSize, int spacing) : tileSize(tileSize), spacing(spacing) {}

    int GetTileSize() const { return tileSize; }
    int GetSpacing() const { return spacing; }

    void RepositionChildren(const wxSize& minSize) override;
    wxSize CalcMin() override;

private:
    int Columns() const;

    int tileSize;
    int spacing;

    wxDECLARE_ABSTRACT_CLASS(wxTileSizer);
};
