// The level window as a designer uses it in the editor's main frame on the demo project: input
// through the X server (wxUIActionSimulator), with the keyboard focus where the designer's last
// click left it.

#include "Editor/Common/BossDrUrchin.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/NewGraphicState.h"
#include "Editor/Window/NewObjectState.h"
#include "Editor/Window/PreviewWindow.h"
#include "src/Common/Debris.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Graphic.h"

#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Shell/DemoProjectFrame.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using EditorShellTest::DemoProjectFrame;

class LevelViewInUseGlTest : public DemoProjectFrame {
protected:
    // The level open with the world point in the middle of the view, after a step of the level,
    // which places the objects' pictures.
    EditorWindow* OpenCentredOn(const std::string& level, const std::function<Qel::Vector2(LevelDocument&)>& point)
    {
        main->SetSize(wxSize(1400, 1000));
        main->Raise();
        if (!Open(level))
            return nullptr;
        EditorWindow* window = main->GetActiveEditorWindow();
        window->SetTimerActive(false);
        window->SetViewCenter(point(window->GetDocument()));
        window->ScrollTo(window->GetView().GetViewOrigin());
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
        QelTest::PumpToolkitUntil([] { return false; }, 20);
        return window;
    }

    // The screen pixel nearest the world point, within 200 pixels, that meets the test (given the
    // window's pixel); wxDefaultPosition for none.
    static wxPoint FindPixel(EditorWindow& window, const Qel::Vector2& near,
                             const std::function<bool(const Qel::Vector2&)>& test)
    {
        const Qel::Vector2 centre = window.GetView().WorldToScreen(near);
        for (int r = 0; r < 200; r += 4)
            for (int dy = -r; dy <= r; dy += 4)
                for (int dx = -r; dx <= r; dx += 4) {
                    const wxPoint pixel(int(centre.x) + dx, int(centre.y) + dy);
                    if (test({float(pixel.x), float(pixel.y)}))
                        return window.ClientToScreen(pixel);
                }
        return wxDefaultPosition;
    }

    // Level50 open with its urchin in the middle of the view; the urchin's pixel on the screen.
    EditorWindow* OpenUrchinLevel()
    {
        EditorWindow* window = OpenCentredOn("Data/Levels/Level50.vql", [&](LevelDocument& document) {
            for (const auto& entry : document.GetObjects())
                if (auto* boss = Qel::DynamicCast<BossDrUrchin>(entry.item))
                    urchin = boss;
            return urchin ? urchin->GetWorldPosition() : Qel::Vector2();
        });
        EXPECT_NE(urchin, nullptr);
        if (!window || !urchin)
            return nullptr;
        // The pixel nearest its position where its picture is hit.
        urchinOnScreen = FindPixel(*window, urchin->GetWorldPosition(),
                                   [&](const Qel::Vector2& at) { return urchin->HitTest(window->PixelToWorld(at)); });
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

    // A click at the screen pixel, and what the Properties pane then shows.
    Qel::Object* ClickAt(EditorWindow& window, wxPoint pixel)
    {
        Qel::Object* const before = window.GetShownObject();
        input.MouseMove(pixel);
        input.MouseClick();
        QelTest::PumpToolkitUntil([&] { return window.GetShownObject() != before; }, 300);
        return window.GetShownObject();
    }

    // A press at the pixel, a move by the offset and the release, as a designer drags; after a
    // click there, as long after as makes it no double click.
    void DragFrom(EditorWindow& window, wxPoint pixel, wxPoint offset)
    {
        const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        QelTest::PumpToolkitUntil([] { return false; }, doubleClick > 0 ? doubleClick + 100 : 600);
        input.MouseMove(pixel);
        input.MouseDown();
        // The press reaches the tool before the move that makes it a drag, however slow the machine.
        QelTest::PumpToolkitUntil([] { return false; }, 20);
        input.MouseMove(pixel + offset / 2);
        QelTest::PumpToolkitUntil([] { return false; }, 20);
        input.MouseMove(pixel + offset);
        QelTest::PumpToolkitUntil([&] { return window.IsDragging(); }, 1000);
        input.MouseUp();
        QelTest::PumpToolkitUntil([&] { return !window.IsDragging(); }, 1000);
        QelTest::PumpToolkitUntil([] { return false; }, 20);
    }

    // The lines of the level's two texts that differ; the texts have as many lines.
    static std::vector<std::string> ChangedLines(const std::string& before, const std::string& after)
    {
        std::istringstream a(before), b(after);
        std::vector<std::string> changed;
        std::string left, right;
        while (std::getline(a, left)) {
            if (!std::getline(b, right))
                return {"the level lost lines from: " + left};
            if (left != right)
                changed.push_back(left);
        }
        if (std::getline(b, right))
            changed.push_back("the level gained lines from: " + right);
        return changed;
    }

    static Qel::Vector2 PositionOf(Qel::Object& item)
    {
        if (auto* object = Qel::DynamicCast<GameObject>(&item))
            return object->GetPosition();
        return Qel::DynamicCast<Qel::Graphic>(&item)->GetPosition();
    }

    // The lights of the level whose glow covers the world point, while their bulb does not.
    static std::vector<Light*> GlowsOnly(LevelDocument& document, const Qel::Vector2& world)
    {
        std::vector<Light*> lights;
        for (const auto& entry : document.GetObjects())
            if (auto* light = Qel::DynamicCast<Light>(entry.item)) {
                const Qel::ActorCollection& parts = light->GetVisual()->GetChildren();
                if (parts.GetCount() == 2 && !parts.Get(0)->HitTest(world) && parts.Get(1)->IsVisible() &&
                    parts.Get(1)->HitTest(world))
                    lights.push_back(light);
            }
        return lights;
    }
    // The first object, other than a light, under the world point.
    static GameObject* OtherThanLightAt(LevelDocument& document, const Qel::Vector2& world)
    {
        for (const auto& entry : document.GetObjects())
            if (!Qel::DynamicCast<Light>(entry.item) && entry.item->HitTest(world))
                return entry.item;
        return nullptr;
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

// A light is picked by its bulb alone. Its glow reaches far around it, over other objects and the
// water: a click there picks what lies under the mouse, the avatar of Level50 or the backdrop
// behind Level01's water, and a drag afterwards moves only that.
TEST_F(LevelViewInUseGlTest, ALightIsPickedByItsBulbNeverByItsGlow)
{
    struct Case {
        const char* level;
        // The world point the view is centred on, where the pixel to click is looked for.
        std::function<Qel::Vector2(LevelDocument&)> near;
        // What lies at the pixel besides the lights: the object or graphic a click picks there.
        std::function<Qel::Object*(EditorWindow&, const Qel::Vector2& pixel)> under;
    };
    const auto classNamed = [](LevelDocument& document, const std::string& name) -> GameObject* {
        for (const auto& entry : document.GetObjects())
            if (entry.item->GetClassInfo()->GetName() == name)
                return entry.item;
        return nullptr;
    };
    const Case cases[] = {
        {"Data/Levels/Level50.vql",
         [&](LevelDocument& document) {
             GameObject* avatar = classNamed(document, "Avatar");
             return avatar ? avatar->GetWorldPosition() : Qel::Vector2();
         },
         [&](EditorWindow& window, const Qel::Vector2& pixel) -> Qel::Object* {
             GameObject* avatar = classNamed(window.GetDocument(), "Avatar");
             return OtherThanLightAt(window.GetDocument(), window.PixelToWorld(pixel)) == avatar ? avatar : nullptr;
         }},
        // Three units beside the light at (46, 31), which stands on the level's exit.
        {"Data/Levels/Level01.vql",
         [](LevelDocument&) { return Qel::Vector2(49.0f, 31.0f); },
         [](EditorWindow& window, const Qel::Vector2& pixel) -> Qel::Object* {
             LevelDocument& document = window.GetDocument();
             if (OtherThanLightAt(document, window.PixelToWorld(pixel)))
                 return nullptr;
             for (size_t i = 0; i < document.GetLayerCount(); ++i)
                 if (Qel::Graphic* graphic = window.GetEditObjectState()->GetTool().PickGraphic(
                         window.PixelToLayer(pixel, *document.GetLayer(i)), *document.GetLayer(i)))
                     return graphic->GetName() == "Backdrop" ? graphic : nullptr;
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EditorWindow* window = OpenCentredOn(c.level, c.near);
        ASSERT_NE(window, nullptr);
        LevelDocument& document = window->GetDocument();
        // The water's layer comes locked; unlocked, its backdrop is what a click beside a light
        // finds, the glow drawn over it.
        for (size_t i = 0; i < document.GetLayerCount(); ++i)
            if (document.GetLayer(i)->GetName() == "Water")
                document.GetLayer(i)->SetLocked(false);
        Qel::Object* item = nullptr;
        const wxPoint pixel = FindPixel(*window, c.near(document), [&](const Qel::Vector2& at) {
            item = c.under(*window, at);
            return item && !GlowsOnly(document, window->PixelToWorld(at)).empty();
        });
        ASSERT_NE(pixel, wxDefaultPosition) << "no pixel of the item under a light's glow";
        EXPECT_EQ(ClickAt(*window, pixel), item);
        for (GameObject* selected : window->GetEditObjectState()->GetTool().GetSelectedObjects())
            EXPECT_EQ(selected, item) << selected->GetClassInfo()->GetName();

        // One line of the file changes, and the clicked item moved: nothing else did.
        const std::string before = EditorTest::WriteText(document);
        const Qel::Vector2 itemAt = PositionOf(*item);
        DragFrom(*window, pixel, wxPoint(40, 24));
        const std::vector<std::string> changed = ChangedLines(before, EditorTest::WriteText(document));
        EXPECT_EQ(changed.size(), 1u) << testing::PrintToString(changed);
        EXPECT_NE(PositionOf(*item), itemAt);
        EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
        for (ChildFrame* open : Documents())
            open->Destroy();
        wxTheApp->ProcessIdle();
    }
}

// Level50 with a stem placed 0.9 units beside the avatar, whose halo reaches over the avatar and
// the water round it: a click on the avatar picks the avatar and a drag from it moves the avatar
// alone; on the open water 2.2 units from the stem a click picks nothing and a press starts a box
// selection.
TEST_F(LevelViewInUseGlTest, TheHaloOfAStemBesideTheAvatarPicksNothing)
{
    GameObject* avatar = nullptr;
    EditorWindow* window = OpenCentredOn("Data/Levels/Level50.vql", [&](LevelDocument& document) {
        for (const auto& entry : document.GetObjects())
            if (entry.item->GetClassInfo()->GetName() == "Avatar")
                avatar = entry.item;
        return avatar ? avatar->GetWorldPosition() : Qel::Vector2();
    });
    ASSERT_NE(window, nullptr);
    ASSERT_NE(avatar, nullptr);
    auto* stem = new Stem;
    stem->SetPosition(avatar->GetPosition() + Qel::Vector2(0.9f, 0.0f));
    window->AddObject(stem);
    wxTimerEvent tick(window->GetTimer());
    window->OnTimer(tick);
    window->NotifyIdle();
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    LevelDocument& document = window->GetDocument();
    // Where the stem's look draws its halo, and not its body.
    const auto part = [&](const char* name) { return stem->GetVisual()->FindChild(name, false); };
    ASSERT_NE(part("Halo"), nullptr);
    ASSERT_NE(part("Body"), nullptr);
    const auto haloAt = [&](const Qel::Vector2& pixel) {
        const Qel::Vector2 world = window->PixelToWorld(pixel);
        return part("Halo")->HitTest(world) && !part("Body")->HitTest(world);
    };

    // The avatar's body, under the halo.
    const wxPoint onAvatar = FindPixel(*window, avatar->GetWorldPosition(), [&](const Qel::Vector2& at) {
        return haloAt(at) && avatar->HitTest(window->PixelToWorld(at));
    });
    ASSERT_NE(onAvatar, wxDefaultPosition) << "no pixel of the avatar under the halo";
    EXPECT_EQ(ClickAt(*window, onAvatar), avatar);
    EXPECT_FALSE(stem->IsSelected());
    const std::string before = EditorTest::WriteText(document);
    const Qel::Vector2 avatarAt = avatar->GetPosition();
    const Qel::Vector2 stemAt = stem->GetPosition();
    DragFrom(*window, onAvatar, wxPoint(40, 24));
    const std::vector<std::string> changed = ChangedLines(before, EditorTest::WriteText(document));
    EXPECT_EQ(changed.size(), 1u) << testing::PrintToString(changed);
    EXPECT_NE(avatar->GetPosition(), avatarAt);
    EXPECT_EQ(stem->GetPosition(), stemAt);

    // Open water 2.2 units from the stem, in the halo, where no object or unlocked graphic lies: a
    // click there picks nothing and a press there starts a box selection.
    const float zoom = window->GetView().GetZoom();
    const Qel::Vector2 stemOnScreen = window->GetView().WorldToScreen(stem->GetWorldPosition());
    wxPoint water = wxDefaultPosition;
    for (int degrees = 0; degrees < 360 && water == wxDefaultPosition; degrees += 15) {
        const float angle = float(degrees) * 3.14159265f / 180.0f;
        const Qel::Vector2 at = stemOnScreen + Qel::Vector2(std::cos(angle), std::sin(angle)) * (2.2f * zoom);
        bool object = false;
        for (const auto& entry : document.GetObjects())
            object = object || entry.item->HitTest(window->PixelToWorld(at));
        const wxPoint pixel(int(at.x), int(at.y));
        const bool shown = wxRect(window->GetClientSize()).Contains(pixel) &&
                           wxRect(wxGetDisplaySize()).Contains(window->ClientToScreen(pixel));
        if (shown && haloAt(at) && !object && !window->PickGraphic(at))
            water = window->ClientToScreen(pixel);
    }
    ASSERT_NE(water, wxDefaultPosition) << "no open water 2.2 units from the stem";
    const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const auto pause = [&] { QelTest::PumpToolkitUntil([] { return false; }, doubleClick > 0 ? doubleClick / 5 + 20 : 120); };
    pause();
    EXPECT_EQ(ClickAt(*window, water), nullptr);
    EXPECT_FALSE(stem->IsSelected());
    pause();
    input.MouseMove(water);
    input.MouseDown();
    QelTest::PumpToolkitUntil([] { return false; }, 20);
    input.MouseMove(water + wxPoint(30, 20));
    const auto boxing = [&] {
        EditObjectState* tool = window->GetEditObjectState();
        return tool && tool->GetTool().IsBoxSelecting();
    };
    QelTest::PumpToolkitUntil(boxing, 1000);
    EXPECT_TRUE(boxing()) << "a press on the water starts a box selection";
    EXPECT_FALSE(window->IsDragging());
    EXPECT_EQ(window->GetShownObject(), nullptr);
    input.MouseUp();
    QelTest::PumpToolkitUntil([&] { return !boxing(); }, 1000);
    EXPECT_EQ(stem->GetPosition(), stemAt);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
}

// Every choice of a palette's item arms its tool, the same item chosen again included: a row of
// the Objects list, a tile button and a graphic's preview, each chosen with a click, its tool ended
// with a right click in the level window, and chosen again. A row chosen again after a tile, while
// it still shows chosen, arms its class too; the next click in the window places one.
TEST_F(LevelViewInUseGlTest, EveryChoiceOfAPaletteItemArmsItsToolAgain)
{
    EditorWindow* window = OpenCentredOn("Data/Levels/Level50.vql", [](LevelDocument& document) {
        return document.GetObjects().Get(0)->GetWorldPosition();
    });
    ASSERT_NE(window, nullptr);
    ToolsPane& tools = main->GetToolsPane();
    wxNotebook& notebook = tools.GetNotebook();
    const wxSize size = window->GetClientSize();
    const wxPoint inView = window->ClientToScreen(wxPoint(size.x / 3, size.y / 3));

    // The page shown as the notebook shows it; its tab may be scrolled out of sight.
    const auto showPage = [&](int page) {
        notebook.SetSelection(size_t(page));
        QelTest::PumpToolkitUntil([] { return false; }, 20);
    };
    // A click at the screen point, as long after the last one as makes it no double click.
    const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const auto click = [&](const wxPoint& at, wxMouseButton button = wxMOUSE_BTN_LEFT) {
        QelTest::PumpToolkitUntil([] { return false; }, doubleClick > 0 ? doubleClick / 5 + 20 : 120);
        input.MouseMove(at);
        QelTest::PumpToolkitUntil([] { return false; }, 4);
        input.MouseClick(button);
    };
    const auto endTool = [&] {
        click(inView, wxMOUSE_BTN_RIGHT);
        QelTest::PumpToolkitUntil([&] { return window->GetEditObjectState() != nullptr; }, 1000);
        ASSERT_NE(window->GetEditObjectState(), nullptr) << "a right click ends the tool";
    };
    const auto placing = [&] { return dynamic_cast<NewObjectState*>(&window->GetState()); };

    // The Objects list: Stem, ended, Stem again.
    showPage(1);
    wxListBox& list = tools.GetObjectsList();
    const int stemRow = list.FindString("Stem");
    ASSERT_NE(stemRow, wxNOT_FOUND);
    wxPoint row = wxDefaultPosition;
    for (int y = 0; y < list.GetClientSize().y && row == wxDefaultPosition; y += 2)
        if (list.HitTest(wxPoint(20, y)) == stemRow && list.HitTest(wxPoint(20, y + 4)) == stemRow)
            row = list.ClientToScreen(wxPoint(20, y + 2));
    ASSERT_NE(row, wxDefaultPosition) << "the row of Stem is not on the screen";
    for (int choice = 1; choice <= 2; ++choice) {
        SCOPED_TRACE(testing::Message() << "Stem chosen " << choice << " times");
        click(row);
        QelTest::PumpToolkitUntil([&] { return placing() != nullptr; }, 1000);
        ASSERT_NE(placing(), nullptr) << "no placing tool";
        ASSERT_NE(window->GetShownObject(), nullptr) << "the pane shows no preview";
        EXPECT_EQ(window->GetShownObject()->GetClassInfo()->GetName(), "Stem");
        endTool();
        EXPECT_EQ(list.GetSelection(), wxNOT_FOUND);
    }

    // A tile, ended, the same tile again.
    showPage(0);
    ASSERT_GT(tools.GetTileButtons().size(), 1u);
    BitmapToggle& tile = *tools.GetTileButtons()[1];
    for (int choice = 1; choice <= 2; ++choice) {
        SCOPED_TRACE(testing::Message() << "the tile chosen " << choice << " times");
        click(tile.ClientToScreen(wxPoint(tile.GetSize().x / 2, tile.GetSize().y / 2)));
        QelTest::PumpToolkitUntil([&] { return dynamic_cast<EditTilesetState*>(&window->GetState()); }, 1000);
        EXPECT_NE(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr) << "no tile brush";
        EXPECT_TRUE(tile.GetValue());
        endTool();
    }

    // A graphic, ended, the same graphic again.
    showPage(2);
    ASSERT_FALSE(tools.GetPreviews().empty());
    PreviewWindow& preview = *tools.GetPreviews()[0];
    for (int choice = 1; choice <= 2; ++choice) {
        SCOPED_TRACE(testing::Message() << "the graphic chosen " << choice << " times");
        click(preview.ClientToScreen(wxPoint(preview.GetSize().x / 2, preview.GetSize().y / 2)));
        QelTest::PumpToolkitUntil([&] { return dynamic_cast<NewGraphicState*>(&window->GetState()); }, 1000);
        EXPECT_NE(dynamic_cast<NewGraphicState*>(&window->GetState()), nullptr) << "no graphic tool";
        EXPECT_TRUE(preview.IsSelected());
        endTool();
    }

    // Stem again, then a tile, then Stem, which still shows chosen: the next click places a stem.
    showPage(1);
    click(row);
    QelTest::PumpToolkitUntil([&] { return placing() != nullptr; }, 1000);
    ASSERT_NE(placing(), nullptr);
    showPage(0);
    click(tile.ClientToScreen(wxPoint(tile.GetSize().x / 2, tile.GetSize().y / 2)));
    QelTest::PumpToolkitUntil([&] { return dynamic_cast<EditTilesetState*>(&window->GetState()); }, 1000);
    ASSERT_NE(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr);
    showPage(1);
    ASSERT_EQ(list.GetSelection(), stemRow);
    click(row);
    QelTest::PumpToolkitUntil([&] { return placing() != nullptr; }, 1000);
    ASSERT_NE(placing(), nullptr) << "the row chosen again arms nothing";
    const uint32_t objects = window->GetDocument().GetObjects().GetCount();
    click(inView);
    QelTest::PumpToolkitUntil([&] { return window->GetDocument().GetObjects().GetCount() > objects; }, 1000);
    ASSERT_EQ(window->GetDocument().GetObjects().GetCount(), objects + 1);
    EXPECT_EQ(window->GetDocument().GetObjects().Get(objects)->GetClassInfo()->GetName(), "Stem");
}

// Showing the Objects tab chooses no class: the next click in the level window places nothing.
// A row the designer clicks then, with the keyboard focus in the level window, is chosen, and the
// next click places one object of its class.
TEST_F(LevelViewInUseGlTest, ShowingTheObjectsTabArmsNoPlacingTool)
{
    EditorWindow* window = OpenCentredOn("Data/Levels/Level50.vql", [](LevelDocument& document) {
        return document.GetObjects().Get(0)->GetWorldPosition();
    });
    ASSERT_NE(window, nullptr);
    ToolsPane& tools = main->GetToolsPane();
    wxNotebook& notebook = tools.GetNotebook();
    ASSERT_EQ(notebook.GetPageText(1), "Objects");
    ASSERT_NE(notebook.GetSelection(), 1);
    wxPoint tab = wxDefaultPosition;
    for (int y = 0; y < 60 && tab == wxDefaultPosition; y += 2)
        for (int x = 0; x < notebook.GetSize().x && tab == wxDefaultPosition; x += 2)
            if (notebook.HitTest(wxPoint(x, y)) == 1)
                tab = wxPoint(x, y);
    ASSERT_NE(tab, wxDefaultPosition) << "no Objects tab on the screen";
    input.MouseMove(notebook.ClientToScreen(tab));
    input.MouseClick();
    QelTest::PumpToolkitUntil([&] { return notebook.GetSelection() == 1; }, 1000);
    ASSERT_EQ(notebook.GetSelection(), 1);
    QelTest::PumpToolkitUntil([] { return false; }, 50);
    EXPECT_EQ(tools.GetObjectsList().GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(tools.GetChosenClass(), "");
    EXPECT_NE(window->GetEditObjectState(), nullptr) << "the plain tool stays";

    const uint32_t objects = window->GetDocument().GetObjects().GetCount();
    const wxSize size = window->GetClientSize();
    input.MouseMove(window->ClientToScreen(wxPoint(size.x / 3, size.y / 3)));
    input.MouseClick();
    QelTest::PumpToolkitUntil([] { return false; }, 50);
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), objects) << "nothing placed";
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);

    wxListBox& list = tools.GetObjectsList();
    ASSERT_FALSE(list.HasFocus());
    wxPoint row = wxDefaultPosition;
    for (int y = 0; y < list.GetClientSize().y && row == wxDefaultPosition; y += 2)
        if (list.HitTest(wxPoint(20, y)) == 2)
            row = wxPoint(20, y);
    ASSERT_NE(row, wxDefaultPosition) << "the third row is not on the screen";
    input.MouseMove(list.ClientToScreen(row));
    input.MouseClick();
    QelTest::PumpToolkitUntil([&] { return !tools.GetChosenClass().empty(); }, 1000);
    EXPECT_EQ(tools.GetChosenClass(), list.GetString(2).utf8_string());
    input.MouseMove(window->ClientToScreen(wxPoint(size.x / 3, size.y / 3)));
    input.MouseClick();
    QelTest::PumpToolkitUntil([&] { return window->GetDocument().GetObjects().GetCount() > objects; }, 1000);
    ASSERT_EQ(window->GetDocument().GetObjects().GetCount(), objects + 1);
    EXPECT_EQ(window->GetDocument().GetObjects().Get(objects)->GetClassInfo()->GetName(), list.GetString(2).utf8_string());
}

} // namespace
