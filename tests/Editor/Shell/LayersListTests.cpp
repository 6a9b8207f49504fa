// The Layers pane's list: ticking a row hides or shows its layer, selecting a row makes its layer
// active, a double click locks it, and a locked layer's row shows the padlock.

#include "Editor/Shell/LayersList.h"
#include "Editor/Window/EditorWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include "src/Common/Layer.h"

#include <wx/dcmemory.h>

namespace {

// The list with its row drawing reachable, to look at a row's pixels.
class DrawnList : public LayersList {
public:
    using LayersList::LayersList;
    wxImage DrawRow(size_t n) const
    {
        wxBitmap bitmap(200, LayersList::RowHeight);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
        OnDrawItem(dc, wxRect(0, 0, 200, LayersList::RowHeight), n);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

uint32_t Pixel(const wxImage& image, int x, int y)
{
    return uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 | uint32_t(image.GetBlue(x, y));
}

class LayersListGlTest : public EditorWindowTest::WindowFixture {};

TEST_F(LayersListGlTest, RowsDriveTheLevelWindowAndALockedRowShowsThePadlock)
{
    auto* window = new EditorWindow(frame, wxID_ANY, "");
    window->SetTimerActive(false);
    ASSERT_EQ(window->NewLevel(8, 8, 512), "");
    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    auto* list = new DrawnList(frame, wxID_ANY);
    list->Attach(window);
    ASSERT_EQ(list->GetRows().size(), 2u);
    EXPECT_EQ(list->GetRows()[1].name, "Back");
    EXPECT_EQ(list->GetSelectedRow(), 0);

    list->ToggleRow(1);
    EXPECT_FALSE(window->IsLayerVisible(1));
    EXPECT_TRUE(window->IsLayerVisible(0));
    list->ToggleRow(1);
    EXPECT_TRUE(window->IsLayerVisible(1));

    // Selecting a row, as a click does, and double-clicking it.
    list->SetSelection(1);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    list->ProcessWindowEvent(selected);
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);
    const wxImage unlocked = list->DrawRow(1);
    wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, list->GetId());
    twice.SetEventObject(list);
    list->ProcessWindowEvent(twice);
    EXPECT_TRUE(window->GetLayer(1)->IsLocked());

    // The padlock's dark outline at the right end, on white; not on the unlocked row.
    const wxImage locked = list->DrawRow(1);
    EXPECT_EQ(Pixel(locked, 188, 3), 0x505050u);
    EXPECT_EQ(Pixel(locked, 189, 6), 0xFFFFFFu);
    EXPECT_NE(Pixel(unlocked, 188, 3), 0x505050u);
    EXPECT_NE(Pixel(list->DrawRow(0), 188, 3), 0x505050u);

    list->Attach(nullptr);
    EXPECT_TRUE(list->GetRows().empty());
}

TEST_F(LayersListGlTest, ALevelWindowThatGoesEmptiesTheListItFilled)
{
    auto* window = new EditorWindow(frame, wxID_ANY, "");
    ASSERT_EQ(window->NewLevel(8, 8, 512), "");
    auto* list = new DrawnList(frame, wxID_ANY);
    list->Attach(window);
    ASSERT_EQ(list->GetRows().size(), 1u);
    delete window;
    EXPECT_EQ(list->GetAttached(), nullptr);
    EXPECT_TRUE(list->GetRows().empty());
    list->ToggleRow(0); // nothing to toggle, nothing to tell
}

} // namespace
