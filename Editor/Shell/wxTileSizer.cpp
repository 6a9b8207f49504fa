/*
 * Flows items through equal square cells, row by row, with one column count shared by placement
 * and the size asked for.
 */
#include "Editor/Shell/wxTileSizer.h"

// Known to the toolkit by name; it has no default constructor.
wxIMPLEMENT_ABSTRACT_CLASS(wxTileSizer, wxSizer);

#include <algorithm>

int wxTileSizer::Columns() const
{
    const int cell = tileSize + 2 * spacing;
    // At least 1, since the callers divide by it.
    return cell > 0 ? std::max(1, m_size.x / cell) : 1;
}

void wxTileSizer::RepositionChildren(const wxSize& /*minSize*/)
{
    if (m_children.empty())
        return;
    const int cell = tileSize + 2 * spacing;
    const int columns = Columns();
    int n = 0;
    for (wxSizerItem* item : m_children) {
        const wxPoint at(m_position.x + spacing + cell * (n % columns), m_position.y + spacing + cell * (n / columns));
        item->SetDimension(at, item->GetSize());
        ++n;
    }
}

wxSize wxTileSizer::CalcMin()
{
    if (m_children.empty())
        return {0, 0};
    const int cell = tileSize + 2 * spacing;
    const int columns = Columns();
    const int items = int(m_children.size());
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (items + columns - 1) / columns;
    return {cell, cell * rows};
}
