// The level window as a designer uses it in the editor's main frame on the demo project: input
// through the X server (wxUIActionSimulator), with the keyboard focus where the designer's last
// click left it.

#include "Editor/Common/BossDrUrchin.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditorWindow.h"
#include "src/Common/Debris.h"
#include "src/Common/Layer.h"

#include "tests/Editor/Shell/DemoProjectFrame.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>

namespace {

using EditorShellTest::DemoProjectFrame;

class LevelViewInUseGlTest : public DemoProjectFrame {
protected:
    // Level50 open with its urchin in the middle of the view; the urchin's pixel on the screen.
    EditorWindow* OpenUrchinLevel()
    {
        main->SetSize(wxSize(1400, 1000));
        main->Raise();
        if (!Open("Data/Levels/Level50.vql"))
            return nullptr;
        EditorWindow* window = main->GetActiveEditorWindow();
        window->SetTimerActive(false);
        for (const auto& entry : window->GetDocument().GetObjects())
            if (auto* boss = Qel::DynamicCast<BossDrUrchin>(entry.item))
                urchin = boss;
        EXPECT_NE(urchin, nullptr);
        if (!urchin)
            return nullptr;
        window->SetViewCenter(urchin->GetWorldPosition());
        window->ScrollTo(window->GetView().GetViewOrigin());
        // A step of the level, which places the objects' pictures.
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
        QelTest::PumpToolkitUntil([] { return false; }, 20);
        // The pixel nearest its position where its picture is hit.
        const Qel::Vector2 centre = window->GetView().WorldToScreen(urchin->GetWorldPosition());
        for (int r = 0; r < 200 && urchinOnScreen == wxDefaultPosition; r += 4)
            for (int dy = -r; dy <= r && urchinOnScreen == wxDefaultPosition; dy += 4)
                for (int dx = -r; dx <= r && urchinOnScreen == wxDefaultPosition; dx += 4) {
                    const wxPoint pixel(int(centre.x) + dx, int(centre.y) + dy);
                    if (urchin->HitTest(window->PixelToWorld({float(pixel.x), float(pixel.y)})))
                        urchinOnScreen = window->ClientToScreen(pixel);
                }
        EXPECT_NE(urchinOnScreen, wxDefaultPosition) << "no pixel of the urchin's picture near its position";
        return urchinOnScreen == wxDefaultPosition ? nullptr : window;
    }

    // A click on the row of the Layers list, which takes the keyboard focus.
    void ClickLayerRow(int row)
    {
        LayersList& list = main->GetLayersList();
        const wxRect rect = list.GetItemRect(size_t(row));
        input.MouseMove(list.ClientToScreen(wxPoint(rect.x + LayersList::CheckWidth + 20, rect.y + rect.height / 2)));
        input.MouseClick();
        QelTest::PumpToolkitUntil([&] { return list.HasFocus() && list.GetSelectedRow() == row; });
        ASSERT_TRUE(list.HasFocus());
        ASSERT_EQ(list.GetSelectedRow(), row);
    }

    // The view's picture as the window draws it now, the main layer alone: the layers that follow
    // the view at other speeds and the drifting debris would move otherwise than a pan moves it.
    static wxImage MainLayerPicture(EditorWindow& window)
    {
        LevelDocument& document = window.GetDocument();
        for (size_t i = 0; i < document.GetLayerCount(); ++i) {
            window.SetLayerVisible(int(i), document.GetLayer(i) == document.GetMainLayer());
            document.GetLayer(i)->GetDebris()->SetCount(0);
        }
        window.Paint();
        return window.GetFrame().ConvertToImage();
    }

    // The share of the pixels of `before` that `after` does not show moved by the offset.
    static double ShareNotMoved(const wxImage& before, const wxImage& after, wxPoint offset)
    {
        constexpr int Tolerance = 8; // per channel, of 255
        int differing = 0, compared = 0;
        for (int y = std::max(0, -offset.y); y < before.GetHeight() && y + offset.y < after.GetHeight(); ++y)
            for (int x = std::max(0, -offset.x); x < before.GetWidth() && x + offset.x < after.GetWidth(); ++x) {
                const int d = std::max({std::abs(before.GetRed(x, y) - after.GetRed(x + offset.x, y + offset.y)),
                                        std::abs(before.GetGreen(x, y) - after.GetGreen(x + offset.x, y + offset.y)),
                                        std::abs(before.GetBlue(x, y) - after.GetBlue(x + offset.x, y + offset.y))});
                differing += d > Tolerance;
                ++compared;
            }
        return compared ? double(differing) / compared : 1.0;
    }

    BossDrUrchin* urchin = nullptr;
    wxPoint urchinOnScreen = wxDefaultPosition;
    wxUIActionSimulator input;
};

// Space held over the view pans it, wherever the keyboard focus is; a press the tool already holds
// keeps the tool's until its release, Space or not. Either way no object is left following the
// mouse, and the undo stack holds only what the tool finished.
TEST_F(LevelViewInUseGlTest, SpacePansFromAnyFocusAndNeverTakesAPressTheToolHolds)
{
    EditorWindow* window = OpenUrchinLevel();
    ASSERT_NE(window, nullptr);
    const Qel::Vector2 urchinAt = urchin->GetPosition();
    const Qel::Vector2 originBefore = window->GetView().GetViewOrigin();

    const wxImage pictureBefore = MainLayerPicture(*window);

    // From the Layers list: hold Space on the urchin, drag, let go, move on.
    ClickLayerRow(window->GetDocument().GetActiveLayerIndex());
    input.MouseMove(urchinOnScreen);
    input.KeyDown(WXK_SPACE);
    QelTest::PumpToolkitUntil([&] { return window->IsPanning(); });
    EXPECT_TRUE(window->IsPanning()) << "Space over the view pans it with the focus in the Layers list";
    input.MouseDown();
    input.MouseMove(urchinOnScreen + wxPoint(60, 40));
    input.MouseUp();
    input.KeyUp(WXK_SPACE);
    QelTest::PumpToolkitUntil([&] { return !window->IsPanning(); }, 1000);
    input.MouseMove(urchinOnScreen + wxPoint(-80, 30));
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    EXPECT_FALSE(window->IsPanning());
    EXPECT_EQ(urchin->GetPosition(), urchinAt);
    EXPECT_FALSE(window->IsDragging()) << "nothing follows the mouse";
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
    const float zoom = window->GetView().GetZoom();
    EXPECT_EQ(window->GetView().GetViewOrigin(), originBefore - Qel::Vector2(60.0f, 40.0f) / zoom);
    // What the window shows: the same picture, urchin and all, moved by the drag.
    const wxImage pictureAfter = MainLayerPicture(*window);
    EXPECT_LT(ShareNotMoved(pictureBefore, pictureAfter, wxPoint(60, 40)), 0.002);
    EXPECT_GT(ShareNotMoved(pictureBefore, pictureAfter, wxPoint(0, 0)), 0.01) << "the picture changed at all";

    // With the view scrolled back: a press on the urchin, a move that drags it, then Space. The
    // drag goes on, and the release drops the urchin as one step of the history.
    window->ScrollTo(originBefore);
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    input.MouseMove(urchinOnScreen);
    input.MouseDown();
    // The press reaches the tool before the move that makes it a drag, however slow the machine.
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    input.MouseMove(urchinOnScreen + wxPoint(30, 0));
    QelTest::PumpToolkitUntil([&] { return window->IsDragging(); }, 1000);
    ASSERT_TRUE(window->IsDragging());
    window->SetFocus();
    QelTest::PumpToolkitUntil([&] { return window->HasFocus(); });
    input.KeyDown(WXK_SPACE);
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    EXPECT_FALSE(window->IsPanning()) << "no pan starts while the tool holds a press";
    input.MouseMove(urchinOnScreen + wxPoint(50, 20));
    input.MouseUp();
    input.KeyUp(WXK_SPACE);
    // The release ends the drag however slow the machine, before the next move could carry it on.
    QelTest::PumpToolkitUntil([&] { return !window->IsDragging(); }, 1000);
    input.MouseMove(urchinOnScreen + wxPoint(-80, 30));
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    EXPECT_FALSE(window->IsDragging());
    EXPECT_EQ(window->GetView().GetViewOrigin(), originBefore);
    const Qel::Vector2 dropped = urchin->GetPosition();
    EXPECT_NEAR(dropped.x - urchinAt.x, 50.0f / zoom, 1e-3f);
    EXPECT_NEAR(dropped.y - urchinAt.y, 20.0f / zoom, 1e-3f);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
}

} // namespace
