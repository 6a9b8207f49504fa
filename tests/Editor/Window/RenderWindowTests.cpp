// The render window on a real toolkit window and the headless GL device: what it presents, and
// how its scroll, wheel, key and mouse events move the view.

#include "Editor/Window/RenderWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <memory>

namespace {

using EditorRenderWindowGlTest = EditorWindowTest::WindowFixture;

TEST_F(EditorRenderWindowGlTest, PaintPresentsBackgroundSceneAndOutline)
{
    // 1000x700 at zoom 1 around the 800x600 scene: 100 pixels of background on each side and 50
    // above and below.
    QelStudio::RenderWindow* window = MakeWindow(wxSize(1000, 700), true);
    window->Paint();
    const wxBitmap& picture = window->GetFrame();
    ASSERT_TRUE(picture.IsOk());
    ASSERT_EQ(picture.GetWidth(), 1000);
    ASSERT_EQ(picture.GetHeight(), 700);
    EXPECT_EQ(PixelAt(picture, 5, 5), 0xFF808080u);
    EXPECT_EQ(PixelAt(picture, 500, 350), 0xFF404040u);
    EXPECT_EQ(PixelAt(picture, 95, 350), 0xFF808080u);
    EXPECT_EQ(PixelAt(picture, 105, 350), 0xFF404040u);
    EXPECT_EQ(PixelAt(picture, 995, 695), 0xFF808080u);
    // After the paint the main context draws again.
    EXPECT_EQ(renderer.GetCurrentContext(), renderer.GetMainContext());
}

TEST_F(EditorRenderWindowGlTest, SpaceDragPansAndTheViewIgnoresDragsWithoutIt)
{
    QelStudio::RenderWindow* window = MakeWindow(wxSize(200, 100), true);
    window->GetView().SetSceneBounds({-5000, -5000, 5000, 5000});
    window->ScrollTo({0, 0});
    Motion(window, 50, 50, true);
    Motion(window, 80, 60, true); // left button alone
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(0, 0));

    Key(window, wxEVT_KEY_DOWN, WXK_SPACE);
    ASSERT_TRUE(window->IsPanning());
    EXPECT_TRUE(window->HasCapture());
    Motion(window, 90, 90, false); // Space alone
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(0, 0));
    Motion(window, 100, 70, true);
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(-10, 20));

    Key(window, wxEVT_KEY_UP, WXK_SPACE);
    EXPECT_FALSE(window->IsPanning());
    EXPECT_FALSE(window->HasCapture());
    Motion(window, 0, 0, true);
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(-10, 20));
}

TEST_F(EditorRenderWindowGlTest, CaptureLostMidPanThenANewPanWorks)
{
    QelStudio::RenderWindow* window = MakeWindow(wxSize(200, 100), true);
    window->GetView().SetSceneBounds({-5000, -5000, 5000, 5000});
    window->ScrollTo({0, 0});
    Key(window, wxEVT_KEY_DOWN, WXK_SPACE);
    ASSERT_TRUE(window->IsPanning());
    window->ReleaseMouse();
    wxMouseCaptureLostEvent lost(window->GetId());
    Send(window, lost);
    EXPECT_FALSE(window->IsPanning());
    Motion(window, 40, 40, true);
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(0, 0));

    Key(window, wxEVT_KEY_DOWN, WXK_SPACE);
    ASSERT_TRUE(window->IsPanning());
    Motion(window, 30, 45, true);
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(10, -5));
    Key(window, wxEVT_KEY_UP, WXK_SPACE);
}

TEST_F(EditorRenderWindowGlTest, ScrollEventsMoveANavigableViewAndSetItsScrollbars)
{
    struct Case {
        bool navigable;
        wxEventType type;
        int orientation;
        Qel::Vector2 expected;
    };
    const Case cases[] = {
        {true, wxEVT_SCROLLWIN_LINEDOWN, wxHORIZONTAL, {1050, 1000}},
        {true, wxEVT_SCROLLWIN_PAGEUP, wxVERTICAL, {1000, 500}},
        {true, wxEVT_SCROLLWIN_THUMBTRACK, wxHORIZONTAL, {0, 1000}},
        {false, wxEVT_SCROLLWIN_LINEDOWN, wxHORIZONTAL, {1000, 1000}},
        {false, wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, {1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.navigable);
        QelStudio::RenderWindow* window = MakeWindow(wxSize(200, 100), c.navigable);
        window->GetView().SetSceneBounds({0, 0, 5000, 5000});
        window->GetView().Resize({200, 100});
        window->GetView().ScrollTo({1000, 1000});
        wxScrollWinEvent event(c.type, 0, c.orientation);
        Send(window, event);
        EXPECT_EQ(window->GetView().GetViewOrigin(), c.expected);
        if (c.navigable) {
            window->UpdateScrollbars();
            EXPECT_EQ(window->GetScrollPos(wxHORIZONTAL), int(c.expected.x));
            EXPECT_EQ(window->GetScrollRange(wxVERTICAL), 5000);
        }
        window->Destroy();
    }
}

TEST_F(EditorRenderWindowGlTest, WheelZoomsOnlyANavigableView)
{
    for (const bool navigable : {true, false}) {
        QelStudio::RenderWindow* window = MakeWindow(wxSize(200, 100), navigable);
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = 120;
        Send(window, wheel);
        EXPECT_EQ(window->GetView().GetZoomIndex(), navigable ? 8 : 7);
        window->Destroy();
    }
}

} // namespace
