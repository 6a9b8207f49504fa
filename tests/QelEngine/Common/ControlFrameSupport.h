#pragma once
// Controls driven as the program drives them: host events (keys, typed text, pointer moves,
// clicks and wheel notches) pushed into the event queue and offered to the input system, then a
// frame in the application's order: input, the focus navigator's routing, the cursor under each
// active pointer, the navigator's update, the root scene's advance, deferred deletion and the
// cursors. The window is 640 x 480 and so is the logical screen, so pointer positions are window
// pixels. The application's navigator, cursor manager, skin and root scene are the test's own.

#include "SceneTestSupport.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"

#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include "Host/Os/SdlEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace QelTest {

class ControlFrameTest : public ::testing::Test {
protected:
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    static constexpr int FrameMs = 10;

    static void SetUpTestSuite()
    {
        if (!Qel::GameRenderWindowSubsystem::GetIfExists()) {
            auto* window = new SmallWindow;
            window->Initialize();
            Qel::GameRenderWindowSubsystem::Set(window);
        }
    }

    static void TearDownTestSuite() { Qel::GameRenderWindowSubsystem::Destroy(); }

    void SetUp() override
    {
        m_savedScreen = app.screenRectangle;
        app.screenRectangle = Qel::Aabb2(0.0f, 0.0f, float(Width), float(Height));
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        app.cursorManager = std::make_unique<Qel::CursorManager>();
        app.skinScene = std::make_unique<Qel::Scene>();
        app.rootScene = std::make_unique<Qel::Scene>();
        app.rootScene->SetSize(Qel::Vector2(float(Width), float(Height)));

        // The game binds these; the engine binds only the pointer and the wheel.
        Qel::VirtualInputDevice& pointer = System().GetVirtualDevice(0);
        for (const auto& [action, key] : Bindings())
            pointer.Bind(action, "KEYBOARD", key);

        Host::Os::DiscardEvents();
        TestSdl::WindowEvent(WindowId(), SDL_WINDOWEVENT_FOCUS_GAINED);
        MoveTo(Width - 1, Height - 1);
        RunFrame();
    }

    void TearDown() override
    {
        app.rootScene.reset();
        app.skinScene.reset();
        app.cursorManager.reset();
        app.focusNavigator.reset();
        Qel::VirtualInputDevice& pointer = System().GetVirtualDevice(0);
        for (const auto& [action, key] : Bindings())
            EXPECT_TRUE(pointer.Unbind(action, "KEYBOARD", key)) << action;
        // Nothing stays held for the next test.
        Host::Os::DiscardEvents();
        RunInput();
        app.screenRectangle = m_savedScreen;
    }

    static Qel::Win32::InputSystem& System()
    {
        return static_cast<Qel::Win32::InputSystem&>(Qel::InputSystem::Instance());
    }
    static uint32_t WindowId() { return Qel::GameRenderWindowSubsystem::Get().GetHandle()->Id(); }

    Qel::FocusNavigator& Navigator() { return *app.focusNavigator; }
    Qel::CursorManager& Cursors() { return *app.cursorManager; }
    Qel::Scene& Root() { return *app.rootScene; }
    Qel::Scene& Skin() { return *app.skinScene; }

    // The input step: every waiting host event offered to the input system, which gathers the
    // frame's events, and the navigator routing them.
    void RunInput()
    {
        Host::Os::Event e;
        while (Host::Os::Poll(e))
            System().HandleMessage(e);
        System().Update(true);
        if (app.focusNavigator) {
            app.focusNavigator->SetRoot(app.rootScene.get());
            app.focusNavigator->ProcessEvents();
        }
    }

    // One whole frame of the given length.
    void RunFrame(int ms = FrameMs)
    {
        RunInput();
        for (int pointer = 0; pointer < Qel::FocusNavigator::PointerCount; ++pointer) {
            Qel::VirtualInputDevice& device = System().GetVirtualDevice(pointer);
            if (!device.IsActive())
                continue;
            const Qel::Vector2 position = device.GetPointerPosition();
            const int cursor =
                app.rootScene->IsVisible() ? app.rootScene->GetCursorAt(Qel::RenderState(), pointer, position) : 0;
            app.cursorManager->SetActiveCursor(pointer, cursor);
        }
        app.focusNavigator->Update(ms);
        app.rootScene->Advance(ms);
        Qel::Actor::DeleteQueuedActors();
        app.cursorManager->Update(ms);
    }

    void RunFrames(int count, int ms = FrameMs)
    {
        for (int i = 0; i < count; ++i)
            RunFrame(ms);
    }

    // Each helper queues its host events and runs one frame.
    void MoveTo(int x, int y)
    {
        TestSdl::Motion(WindowId(), x, y);
        RunFrame();
    }
    void Press(int x, int y)
    {
        TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, true, x, y);
        RunFrame();
    }
    void Release(int x, int y)
    {
        TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, false, x, y);
        RunFrame();
    }
    void Click(int x, int y)
    {
        TestSdl::Motion(WindowId(), x, y);
        TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, true, x, y);
        TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, false, x, y);
        RunFrame();
    }
    void Key(SDL_Keycode key)
    {
        TestSdl::Key(WindowId(), key, true);
        TestSdl::Key(WindowId(), key, false);
        RunFrame();
    }
    void Type(const char* utf8)
    {
        TestSdl::Text(WindowId(), utf8);
        RunFrame();
    }
    void Wheel(int notches)
    {
        TestSdl::Wheel(WindowId(), 0, notches);
        RunFrame();
    }

    // A skin template of the class, with the markers given as (name, frame, command).
    template <class T>
    T* AddTemplate(const std::string& name,
                   const std::vector<std::tuple<std::string, int32_t, Qel::MarkerCommand>>& markers)
    {
        T* visual = AddChild<T>(Skin(), name);
        for (const auto& [marker, frame, command] : markers)
            visual->GetMarkers().Add(MakeMarker(marker, frame, command));
        return visual;
    }

    Qel::Application& app = Qel::Application::Instance();

private:
    class SmallWindow : public Qel::Win32GameRenderWindow {
    protected:
        Qel::RenderWindowSettings ReadSettings() const override { return {Width, Height, false, "controls"}; }
    };

    static std::vector<std::pair<const char*, const char*>> Bindings()
    {
        return {{"OK", "RETURN"}, {"NEXT", "TAB"}, {"PREVIOUS", "UP_ARROW"}};
    }

    Qel::Aabb2 m_savedScreen;
};

} // namespace QelTest
