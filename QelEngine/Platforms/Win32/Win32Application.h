#pragma once
// The platform's application: the message pump over the host's event queue that drives the
// frames, the render window's messages (activation, closing, moving), and system pointers made
// from textures.

#include "QelEngine/Common/Application.h"

#include <map>
#include <memory>
#include <string>

namespace Host::Os {
class Cursor;
struct Event;
} // namespace Host::Os

namespace Qel {
class DX8Renderer;
class PlatformRenderer;
} // namespace Qel

namespace Qel::Win32 {

class Application : public Qel::Application {
public:
    // Pumps the host's events and runs a frame whenever one is due while the window is active;
    // while it is inactive or minimised it waits for events instead. Returns 0 once quit is set.
    int Run() override;
    // Frames run again and sound resumes; the listener hears of it.
    void OnActivate() override;
    // Frames stop and the master sound group pauses; the listener hears of it.
    void OnDeactivate() override;
    IntVector2 GetDesktopSize() override;
    // The render window's pointer image: made from the texture once per path (a path keeps the
    // click point of its first use), or blank for "".
    void SetCursor(const std::string& texturePath, int hotX, int hotY) override;

    // The render window's message handler: true when the message was handled.
    bool HandleMessage(const Host::Os::Event& event);
    // One pass of the pump: one waiting message, else a frame when one is due, else the idle wait.
    void Pump();

    bool IsActive() const { return m_active; }
    bool IsMinimized() const { return m_minimized; }
    // The cursor last set through SetCursor (the blank one for "").
    const Host::Os::Cursor* GetCurrentCursor() const { return m_currentCursor; }

protected:
    explicit Application(FrameClock* clock = nullptr);
    ~Application() override;

    // A frame: input, update, render; the first one ends the program's start (Win32ProgramStart.h),
    // and the moment it was shown is noted for the program's starter when it asked for it
    // (Host/Os/FirstFrameNote.h).
    virtual void RunFrame();
    // While inactive: the renderer's device recovers when it was lost, then the loop waits for
    // events at most this long.
    virtual void Idle();
    static constexpr int IdleWaitMs = 20;

private:
    std::unique_ptr<Host::Os::Cursor> BitmapToCursor(const std::string& texturePath, int hotX, int hotY);
    // Activation follows the window's keyboard focus and whether it is minimised.
    void UpdateActivation();

    // The renderer Idle last found in its holder, and the same object as the DX8 renderer whose
    // device it checks (null when it is another kind): the cast is made when the renderer changes,
    // not at every pass.
    const PlatformRenderer* m_idleRenderer = nullptr;
    DX8Renderer* m_idleDX8Renderer = nullptr;
    bool m_active = true;
    bool m_focused = true;
    bool m_minimized = false;
    bool m_frameShown = false;
    std::map<std::string, std::unique_ptr<Host::Os::Cursor>> m_cursorCache;
    std::unique_ptr<Host::Os::Cursor> m_blankCursor;
    const Host::Os::Cursor* m_currentCursor = nullptr;
};

} // namespace Qel::Win32
