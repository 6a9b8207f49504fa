#pragma once
// The application shell: the singleton that owns the frame loop and reports to the program
// through its listener.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/CoreUtils.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel {

class CursorManager;
class FocusNavigator;
class Localization;
class Scene;
namespace Win32 { class Application; }

// Hooks the program implements; every body is empty by default.
class ApplicationListener {
public:
    virtual ~ApplicationListener() = default;
    // Every frame, after the root scene advanced, with the clamped frame delta.
    virtual void OnUpdate(int /*deltaMs*/) {}
    // The window was asked to close; the listener decides.
    virtual void OnClose() {}
    // The input system added devices (at most once a frame).
    virtual void OnInputDevicesChanged() {}
    // The fatal path, with the formatted message, before the process ends.
    virtual void OnFatalError(std::string /*message*/) {}
    // Every piece of text written to the log; may be called from any thread.
    virtual void OnLogMessage(const char* /*text*/) {}
};

class Application {
public:
    static Application& Instance();
    // The application when it exists, else null; never creates it.
    static Application* InstanceIfExists();
    // True once the application was destroyed at process exit.
    static bool IsDestroyed();

    ApplicationListener* GetListener() const { return m_listener; }
    void SetListener(ApplicationListener* listener) { m_listener = listener; }

    // Each does nothing without a listener.
    void NotifyClose();
    void NotifyFatalError(const std::string& message);
    void NotifyLogMessage(const char* text);

    // The message pump and frame loop; returns 0 when the quit flag is set.
    virtual int Run() = 0;

    bool quit = false;
    // The logical screen, (0, 0) to the render size; empty until the application is initialised.
    Aabb2 screenRectangle{0.1f, 0.1f, 0.0f, 0.0f};
    // Owned: the cursor scenes of the pointers, the skin (the cursor library that controls and
    // cursors read), the top of the actor tree, and focus and input routing.
    std::unique_ptr<CursorManager> cursorManager;
    std::unique_ptr<Scene> skinScene;
    std::unique_ptr<Scene> rootScene;
    std::unique_ptr<FocusNavigator> focusNavigator;
    // Owned: the dictionary that "$" texts are looked up in (none until the application loads it).
    std::unique_ptr<Localization> localization;

protected:
    Application();
    // Clears the cursors and the root scene's children, then frees the navigator, the root scene,
    // the cursor manager and the skin.
    virtual ~Application();

private:
    ApplicationListener* m_listener = nullptr;
};

} // namespace Qel
