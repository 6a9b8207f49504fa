#pragma once
// What the editor's window tests share: the toolkit started once per process without the editor's
// main frame, the engine's renderer on the headless GL device with a frame to put windows in, and
// input sent to a window and its pixels read back.

#include "Editor/Window/RenderWindow.h"

#include "QelEngine/Common/FrameTimer.h"
#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <iostream>

namespace EditorWindowTest {

// A frame clock the test moves by hand, in milliseconds.
class ManualClock : public Qel::FrameClock {
public:
    uint64_t Counter() override { return now * 1000; }
    uint64_t Frequency() override { return 1000000; }
    void Sleep(int) override {}
    void SleepMicroseconds(int) override {}
    void Yield() override {}
    uint64_t now = 1;
};

// A message the toolkit logs fails the test: its own log would show it in a modal dialog at the
// next idle time, which nobody closes in a test. Messages below warnings go to the error stream.
class FailingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            ADD_FAILURE() << "the toolkit logged: " << message;
        else
            std::cerr << message << '\n';
    }
};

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
        delete wxLog::SetActiveTarget(new FailingLog);
    }
    bool started = false;
};

class WindowFixture : public testing::Test {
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

} // namespace EditorWindowTest
