// The render window on a real toolkit window and the headless GL device: what it presents, and
// how its scroll, wheel, key and mouse events move the view.

#include "Editor/Window/RenderWindow.h"

#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <memory>

namespace {

// The toolkit, started once per process without the editor's main frame, and ended at exit.
class Toolkit {
public:
    static bool Start()
    {
        static Toolkit toolkit;
        return toolkit.started;
    }
    ~Toolkit()
    {
        if (started)
            wxEntryCleanup();
    }

private:
    Toolkit()
    {
        static int argc = 1;
        static char name[] = "EditorWindowTests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        // A failed toolkit assertion fails the test instead of opening a dialog.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                              const wxString& message) {
            ADD_FAILURE() << file << ":" << line << ": " << cond << " " << message;
        });
    }
    bool started = false;
};

class EditorRenderWindowGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Toolkit::Start()) << "no X display";
        Qel::VarManager::Instance().SetInt("BackBufferAlpha", 0);
        renderer.Initialize();
        renderer.SetRenderContext(renderer.CreateRenderContext(&mainHost, false));
        Qel::RendererSubsystem::Set(&renderer);
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(1100, 800));
        frame->Show();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
        Qel::TextureManager& manager = Qel::TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        Qel::RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    QelStudio::RenderWindow* MakeWindow(wxSize size, bool navigable)
    {
        auto* window = new QelStudio::RenderWindow(frame, wxID_ANY, wxPoint(0, 0), size,
                                                   wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, navigable);
        window->SetClientSize(size);
        window->ResetView();
        return window;
    }

    static uint32_t PixelAt(const wxBitmap& bitmap, int x, int y)
    {
        const wxImage image = bitmap.ConvertToImage();
        return 0xFF000000u | uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 |
               uint32_t(image.GetBlue(x, y));
    }

    static void Send(wxWindow* window, wxEvent& event)
    {
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void Key(wxWindow* window, wxEventType type, int code)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        Send(window, event);
    }
    static void Motion(wxWindow* window, int x, int y, bool left)
    {
        wxMouseEvent event(wxEVT_MOTION);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = left;
        Send(window, event);
    }

    Qel::Testing::RenderWindowScope gameWindow{64, 48};
    Qel::Testing::FrameHost mainHost{64, 48};
    Qel::DX8Renderer renderer;
    wxFrame* frame = nullptr;
};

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
