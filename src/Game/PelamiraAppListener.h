#pragma once
// The game's side of the application's frame: the window keys (F11 cycles the window size, F12
// switches full screen) and the sizes the window system gives the window, the queue through which
// screens replace each other, the joystick moving the system pointer in menus, the sound
// manager's timers and the on-screen log.

#include "src/Game/WindowModes.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Vector2.h"

#include <string>
#include <vector>

namespace Qel {
class Actor;
class Graphic;
} // namespace Qel

class PelamiraAppListener : public Qel::ApplicationListener {
public:
    PelamiraAppListener() = default;
    PelamiraAppListener(const PelamiraAppListener&) = delete;
    PelamiraAppListener& operator=(const PelamiraAppListener&) = delete;
    // Deletes the screens still waiting in the queue.
    ~PelamiraAppListener() override;

    void OnUpdate(int milliseconds) override;
    void OnClose() override;
    void OnLogMessage(const char* text) override;

    // Queues a new screen (null is ignored); the next update puts it in front of the root scene's
    // children, which own it from then on.
    void PostScreenCommand(Qel::Actor* screen);
    // Queues a screen that stays in front of the screens posted after it, as a notice the player
    // must read does: while it is under the root scene, later screens go behind it.
    void PostScreenInFront(Qel::Actor* screen);
    // Takes a posted screen away wherever it is now: one still waiting in the queue is deleted at
    // once, one under the root scene is queued for deletion. A screen that is in neither place
    // (the root has deleted it already, as the game's end does with every screen) is not touched:
    // the pointer is only compared.
    void WithdrawScreen(const Qel::Actor* screen);

    // The on-screen log, made once and put first under the root scene, on top of everything.
    void CreateDebugWindow();
    // Forgets the log before the root scene deletes it.
    void ForgetDebugWindow() { m_debugWindow = nullptr; }
    Qel::Graphic* GetDebugWindow() const { return m_debugWindow; }

    WindowModes& GetWindowModes() { return m_windowModes; }
    bool IsJoystickCursorActive() const { return m_joystickCursor; }

private:
    void HandleWindowKeys();
    void InsertQueuedScreens();
    // Whether the root scene holds the screen; only compares the pointer.
    bool IsUnderRoot(const Qel::Actor* screen) const;
    // Where a screen posted now goes: behind the on-screen log and the screens kept in front.
    uint32_t FrontIndex() const;
    void MoveCursorByJoystick(int milliseconds);
    void PlaceDebugWindow();

    WindowModes m_windowModes;
    Qel::Graphic* m_debugWindow = nullptr;
    std::vector<Qel::Actor*> m_screenQueue;
    // The screens posted to stay in front, while queued or under the root scene.
    std::vector<const Qel::Actor*> m_inFront;
    bool m_joystickCursor = false;
    Qel::Vector2 m_cursorFraction;
};

// The game's one listener, installed by start-up and removed by shut-down.
PelamiraAppListener& GetAppListener();

// A developer's note (what is left in a level): the on-screen log of "cheats\ShowDebugMessages"
// shows it; standard error, which a player's game writes to, does not.
void DeveloperNote(const std::string& text);

// Shortcuts to the game's listener for screens and game data.
void PostScreenCommand(Qel::Actor* screen);
void WithdrawScreen(const Qel::Actor* screen);
bool IsFullscreen();
void ToggleFullscreen();
