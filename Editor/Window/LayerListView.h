#pragma once
// The list of a level's layers as the level window sees it: one row per layer, in layer order,
// with the layer's name and a check box ticked while the layer is shown. The main frame's layers
// pane implements it; the level window fills it and reads the user's choices back.

#include <string>
#include <vector>

class LayerListView {
public:
    struct Row {
        std::string name;
        bool shown = true;
        bool operator==(const Row&) const = default;
    };

    virtual ~LayerListView() = default;

    // Replaces every row.
    virtual void SetRows(const std::vector<Row>& rows) = 0;
    // -1 selects none.
    virtual void SelectRow(int row) = 0;
    // -1 when none is selected.
    virtual int GetSelectedRow() const = 0;
    virtual bool IsRowChecked(int row) const = 0;
    // Draws the rows again (a layer's lock changed).
    virtual void RedrawRows() = 0;
    // The level window that fills the list goes away.
    virtual void OnViewDestroyed() {}
};
