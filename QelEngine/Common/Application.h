#pragma once
// The application shell: the singleton that owns the root scene, the skin, the focus navigator,
// the cursor manager and the frame timer, creates the platform subsystems, and runs the three
// steps of every frame (input, update, render). It reports to the program through its listener.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/FrameTimer.h"
#include "QelEngine/Common/Vector2.h"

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
    // The window was asked to close; the listener decides (the window stays).
    virtual void OnClose() {}
    // The window became active (true) or inactive (false).
    virtual void OnActivate(bool /*active*/) {}
    // The fatal path, with the formatted message, before the process ends.
    virtual void OnFatalError(std::string /*message*/) {}
    // Every piece of text written to the log; may be called from any thread.
    virtual void OnLogMessage(const char* /*text*/) {}
    // The input system added devices; at most once a frame, just before OnUpdate.
    virtual void OnInputDevicesChanged() {}
};

class Application {
public:
    // Statistics overlay modes.
    enum StatisticsMode : int32_t { StatisticsNone = 0, StatisticsFull = 1, StatisticsFrameRate = 2 };
    // Longest step of the frame delta and of one advance of the actor tree, in milliseconds.
    static constexpr int MaxFrameDelta = 49;

    static Application& Instance();
    // The application when it exists, else null; never creates it.
    static Application* InstanceIfExists();
    // True once the application was destroyed at process exit.
    static bool IsDestroyed();

    // The message pump and frame loop; returns 0 when the quit flag is set.
    virtual int Run() = 0;
    // The window became active or inactive.
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // The size of the monitor that holds the render window.
    virtual IntVector2 GetDesktopSize() = 0;
    // The system pointer's image: the picture of a texture with its click point, or none for "".
    virtual void SetCursor(const std::string& texturePath, int hotX, int hotY) = 0;

    // Brings up the platform subsystems (video, renderer, render window, fonts) and the scenes.
    // A subsystem whose holder already holds one (set by a hosting program or a test) is kept, and
    // left to whoever set it when the application is destroyed.
    void Initialize();
    bool IsInitialized() const { return m_initialized; }
    // Replaces the skin with the scene of that file. A missing file panics "Failed to load skin: ...
    // does not exist"; a file that holds no scene is the reader's error "Failed to load skin: the
    // file holds ..." naming the file and the line (ArchiveError.h).
    void LoadSkin(const std::string& folder, const std::string& file);
    // The logical screen becomes (0, 0)-(width, height) and the render window switches mode.
    void SetDisplayMode(int width, int height, bool fullscreen);
    // Drops the focus and every pointer's hover.
    void ResetFocus();
    // Removes and deletes every actor under the root scene.
    void ClearRootScene();
    // Removes every cursor scene and cursor template.
    void ClearCursors();

    // The three steps of a frame; public so that a program can drive frames itself.
    void UpdateInput();
    void Update();
    void Render();

    // The screen of a pending media error; false when there is none.
    bool HandleMediaError();
    // What that screen says for an error code.
    static std::string MediaErrorMessage(int32_t code);
    // The overlay's text for the current mode; empty in mode 0.
    std::string BuildStatisticsText() const;

    ApplicationListener* GetListener() const { return m_listener; }
    void SetListener(ApplicationListener* listener) { m_listener = listener; }

    // Each does nothing without a listener.
    void NotifyClose();
    void NotifyActivate(bool active);
    void NotifyFatalError(const std::string& message);
    void NotifyLogMessage(const char* text);

    // The logical rectangle the root scene's projection shows in the window; the game letterboxes
    // its screen by widening it beyond (0, 0)-(width, height).
    const Aabb2& GetViewRectangle() const { return screenRectangle; }
    void SetViewRectangle(const Aabb2& rectangle) { screenRectangle = rectangle; }

    FrameTimer& GetFrameTimer() { return m_frameTimer; }
    int GetFrameDelta() const { return m_frameDelta; }
    bool HasRenderingStarted() const { return m_renderingStarted; }

    bool quit = false;
    // The logical screen, (0, 0) to the render size; empty until the application is initialised.
    Aabb2 screenRectangle{0.1f, 0.1f, 0.0f, 0.0f};
    // Owned: the cursor scenes of the pointers, the skin (the cursor library that controls and
    // cursors read), the top of the actor tree, and focus and input routing.
    std::unique_ptr<CursorManager> cursorManager;
    std::unique_ptr<Scene> skinScene;
    // The file the skin was loaded from, for messages about its content ("" when set otherwise).
    std::string skinPath;
    std::unique_ptr<Scene> rootScene;
    std::unique_ptr<FocusNavigator> focusNavigator;
    int32_t statisticsMode = StatisticsFull;
    bool statisticsVisible = false;
    Color backgroundColor{0xFF000000u};
    // Owned: the dictionary that "$" texts are looked up in (none until the application loads it).
    std::unique_ptr<Localization> localization;

protected:
    // A null clock is the host's.
    explicit Application(FrameClock* clock = nullptr);
    // Removes the media-error callback, clears cursors and scenes, then destroys the subsystems
    // that Initialize created (not those it found in their holders).
    virtual ~Application();
    virtual void OnBeforeInitialize() {}
    virtual void OnAfterInitialize() {}
    // The file system's pending media error, 0 for none.
    virtual int32_t QueryMediaError() const;

private:
    void RequireInitialized() const;
    bool IsMediaErrorPending() const;
    void DrawStatistics();
    static int OnMediaError(int error, void* userValue);

    FrameTimer m_frameTimer;
    int32_t m_frameDelta = 0;
    bool m_renderingStarted = false;
    bool m_inputDevicesChanged = false;
    bool m_initialized = false;
    ApplicationListener* m_listener = nullptr;
    // The platform subsystems Initialize created itself, and so destroys.
    struct CreatedSubsystems {
        bool video = false;
        bool renderer = false;
        bool window = false;
        bool fonts = false;
    } m_created;
};

// A process-wide flag a program raises once, first thing at start-up; it stays raised.
void SetStartupFlag();
bool GetStartupFlag();

} // namespace Qel
