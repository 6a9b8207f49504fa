// The render window on a real toolkit window and the headless GL device: what it presents, and
// how its scroll, wheel, key and mouse events move the view.

#include "Editor/Window/RenderWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <chrono>
#include <memory>
#include <thread>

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

// A frame is written into the bitmap of the last one: the window shows the new picture, and a copy
// taken of the last frame keeps the old.
TEST_F(EditorRenderWindowGlTest, EachPaintShowsItsOwnPictureAndACopyKeepsTheOld)
{
    QelStudio::RenderWindow* window = MakeWindow(wxSize(1000, 700), true);
    window->Paint();
    const wxBitmap before = window->GetFrame();
    ASSERT_EQ(PixelAt(before, 500, 350), 0xFF404040u);
    window->GetView().SetSceneBounds({-5000, -5000, 5000, 5000});
    window->ResetView();
    window->Paint();
    EXPECT_EQ(PixelAt(window->GetFrame(), 5, 5), 0xFF404040u) << "the scene now fills the window";
    EXPECT_EQ(PixelAt(before, 5, 5), 0xFF808080u);
    // Another size makes another bitmap.
    window->SetClientSize(wxSize(300, 200));
    window->Paint();
    EXPECT_EQ(window->GetFrame().GetWidth(), 300);
    EXPECT_EQ(window->GetFrame().GetHeight(), 200);
}

// Painting sets the scrollbars, and the toolkit lays a window out and draws it again whenever a
// scrollbar is set; a window that nothing changes paints once and rests.
TEST_F(EditorRenderWindowGlTest, AShownWindowPaintsOnceAndRestsUntilSomethingChanges)
{
    struct CountingWindow : QelStudio::RenderWindow {
        using RenderWindow::RenderWindow;
        void Render() override
        {
            ++paints;
            RenderWindow::Render();
        }
        int paints = 0;
    };
    auto* window = new CountingWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300),
                                      wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, true);
    window->GetView().SetSceneBounds({-5000, -5000, 5000, 5000});
    window->ResetView();
    // Waits until a third of a second passes without a paint (the toolkit's scrollbars fade out
    // first), at most five seconds; true if it came.
    const auto rests = [&] {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::seconds(5);
        int paints = window->paints;
        auto quietSince = Clock::now();
        while (Clock::now() < end) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (window->paints != paints) {
                paints = window->paints;
                quietSince = Clock::now();
            } else if (Clock::now() - quietSince > std::chrono::milliseconds(330)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(rests()) << window->paints << " paints and going on";
    ASSERT_GE(window->paints, 1) << "the shown window was never painted";
    const int settled = window->paints;
    window->Refresh(false);
    ASSERT_TRUE(rests());
    EXPECT_EQ(window->paints, settled + 1);
    window->Destroy();
}

} // namespace
