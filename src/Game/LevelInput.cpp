// The level's input: buttons and keys become orders to the avatar, the zoom and the cheat keys;
// every frame the mouse, the stick or the arrow keys steer, whichever the player used last. The
// mouse steers by its movement: the system cursor is hidden and put back to the window's centre
// each frame, and the movement adds up to a pointer direction of at most MaxMouseRadius pixels.
// Shaking the mouse, the stick or the keys hard shakes off the enemies holding on to the avatar.

#include "src/Game/Level.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameServices.h"
#include "src/Game/GameStartup.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/InputDevice.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "Host/Os/Cursor.h"
#include "Host/Os/Window.h"

#include <algorithm>
#include <cmath>

namespace {

using Qel::InputEvent;
using Qel::Vector2;

constexpr const char* kButtonSound = "Data\\Sound\\button_push.ogg";
// Shake thresholds over the last second: mouse pixels, stick travel, key-direction changes (each
// counted by how far the direction moved: a reversal counts 2).
constexpr float kMouseShake = 4000.0f;
// A stick's centred axes run from -0.5 to 0.5, so one sweep from edge to edge travels 1.0. Nine
// full sweeps within the window only reach the limit; it takes a little more to pass it.
constexpr float kStickShake = 9.0f;
// Seven reversals add up to 14 and are not enough; the eighth makes 16 and sets off the shake.
constexpr float kKeyShake = 15.0f;
// The mouse takes over the steering after this many pixels within a second.
constexpr float kMouseTakeOver = 20.0f;
// A stick steers beyond 0.05 from its centre and takes over beyond 0.3.
constexpr float kStickDeadZoneSquared = 0.0025f;
constexpr float kStickTakeOverSquared = 0.09f;
// Measured from the rest value 0.5, so the throttle counts as pushed below 0.25 or above 0.75, in
// either direction.
constexpr float kThrottleThreshold = 0.25f;
// The overview cheat needs room for the whole level's textures.
constexpr unsigned kOverviewTextureBudget = 0x20000000u;
// The debug overlay's pointer and drag.
constexpr float kNormalLength = 0.5f;
constexpr float kNormalWidth = 0.02f;
constexpr float kPointerRadius = 0.04f;
constexpr float kDragWidth = 0.03125f;

// An axis of the device, 0..1 with 0.5 at rest; at rest when the device lacks it.
float Axis(const Qel::InputDevice& device, const char* name)
{
    // The cast also gives null for a component of that name that is not an axis, which then reads
    // as at rest like a missing one.
    const auto* axis = dynamic_cast<const Qel::InputAxis*>(device.FindComponent(name));
    return axis ? axis->value : 0.5f;
}

// Moves the rest position to (0, 0), so that the length of the result is the deflection: 0.5 at
// the end of one axis, more in a corner where both are pushed.
Vector2 Stick(const Qel::InputDevice& device, const char* x, const char* y)
{
    return {Axis(device, x) - 0.5f, Axis(device, y) - 0.5f};
}

bool IsAnyPressed(const InputEvent& event, const char* device, std::initializer_list<const char*> buttons)
{
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const char* button) { return event.IsButtonPressed(device, button); });
}

bool IsAnyReleased(const InputEvent& event, const char* device, std::initializer_list<const char*> buttons)
{
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const char* button) { return event.IsButtonReleased(device, button); });
}

// Press and release go through the same list of buttons, so that each button that can request the
// boost can also cancel it.
bool IsBoostButton(const InputEvent& event, bool pressed)
{
    auto is = [&](const char* device, const char* button) {
        return pressed ? event.IsButtonPressed(device, button) : event.IsButtonReleased(device, button);
    };
    return is("MOUSE", "RIGHT_BUTTON") || is("KEYBOARD", "CONTROL") || is("JOYSTICK", "BUTTON1");
}

Host::Os::Window* RenderWindowHandle()
{
    Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists();
    return window ? window->GetHandle() : nullptr;
}

// The first virtual device's pointer in window pixels.
Vector2 PointerPixels()
{
    const Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
    return {Axis(device, "X"), Axis(device, "Y")};
}

Vector2 WindowSize()
{
    const Qel::IntVector2 size = GameServices::Get().GetWindowSize();
    return {float(size.x), float(size.y)};
}

} // namespace

// Events -------------------------------------------------------------------------------------------

void Level::HandleInput(const InputEvent& event)
{
    // Releases are dropped here as well as presses. That is why SetInputEnabled(false) and
    // SetCutsceneInput(true) forget the held arrows and cancel the boost themselves.
    if (!m_inputEnabled || m_cutsceneInput)
        return;
    Avatar* avatar = m_avatar;
    const bool atStation = avatar && avatar->GetHelperStationCount() > 0;
    const bool cheats = AreCheatKeysEnabled();
    // The orbit order: at a helper station it opens the helper choice instead.
    auto orbitOrder = [&] {
        // With no game screen running the order does nothing at a station; it does not fall back
        // to the orbit toggle.
        if (atStation) {
            if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
                screen->ShowChooseHelperDialog();
        } else if (avatar) {
            PlaySoundFile(kButtonSound);
            avatar->ToggleOrbitMode();
        }
    };
    auto zoomBy = [this](float step) {
        // Only the target changes here. std::clamp needs ZoomFactorMin to be no greater than
        // ZoomFactorMax.
        m_targetZoom = std::clamp(m_targetZoom + step, g_vars.ZoomFactorMin, g_vars.ZoomFactorMax);
    };
    // Pressing an arrow sets its direction; releasing it falls back to the opposite one if held.
    auto arrowPressed = [&](std::initializer_list<const char*> keys, Arrow arrow, int32_t& axis, int32_t value) {
        // False lets the || chain below try the next arrow; the first match ends it, so one event
        // changes one arrow.
        if (!IsAnyPressed(event, "KEYBOARD", keys))
            return false;
        m_arrowHeld[arrow] = true;
        axis = value;
        // A key takes over the steering at once, without a threshold: with the mouse off and no
        // stick mode, SteerWith comes to its key branches.
        m_mouseSteering = false;
        m_joystickMode = 0;
        return true;
    };
    auto arrowReleased = [&](std::initializer_list<const char*> keys, Arrow arrow, Arrow opposite, int32_t& axis,
                             int32_t oppositeValue) {
        if (!IsAnyReleased(event, "KEYBOARD", keys))
            return false;
        m_arrowHeld[arrow] = false;
        // With A held, pressing D turns the axis from -1 to 1; releasing D brings it back to -1
        // because A is still marked as held. With A up it would become 0.
        axis = m_arrowHeld[opposite] ? oppositeValue : 0;
        return true;
    };

    // The direction before the event, compared after the chain to see whether this event changed
    // it.
    const int32_t keyX = m_keyX;
    const int32_t keyY = m_keyY;
    // Must come before the boost and zoom branches, which use the same joystick buttons: at a
    // station they would otherwise boost or zoom. Only presses are caught, so releasing BUTTON1 at
    // a station still cancels a boost begun earlier.
    if (atStation && IsAnyPressed(event, "JOYSTICK", {"BUTTON1", "BUTTON2", "BUTTON3"})) {
        orbitOrder();
    } else if (event.IsButtonPressed("MOUSE", "LEFT_BUTTON") || event.IsButtonPressed("KEYBOARD", "SPACE")) {
        orbitOrder();
        if (m_debugOverlay) {
            m_debugDrag = true;
            m_debugDragStart = PointerWorldPosition();
        }
    } else if (event.IsButtonReleased("MOUSE", "LEFT_BUTTON")) {
        m_debugDrag = false;
    } else if (IsBoostButton(event, true)) {
        if (avatar)
            avatar->RequestBoost();
    } else if (IsBoostButton(event, false)) {
        if (avatar)
            avatar->CancelBoost();
    } else if (event.IsButtonPressed("JOYSTICK", "BUTTON2")) {
        zoomBy(-g_vars.JoystickZoomStep);
    } else if (event.IsButtonPressed("JOYSTICK", "BUTTON3")) {
        zoomBy(g_vars.JoystickZoomStep);
    } else if (IsAnyPressed(event, "JOYSTICK", {"RIGHT", "LEFT"})) {
        orbitOrder();
    } else if (event.IsVirtualButtonReleased("INCREASE")) {
        if (cheats && IsShiftPressed()) {
            if (avatar)
                avatar->SpawnStem();
        } else {
            zoomBy(-g_vars.MouseWheelZoomStep);
        }
    } else if (event.IsVirtualButtonReleased("DECREASE")) {
        if (cheats && IsShiftPressed()) {
            if (avatar)
                avatar->DiscardFriend();
        } else {
            zoomBy(g_vars.MouseWheelZoomStep);
        }
    } else if (cheats && event.IsButtonPressed("KEYBOARD", "M")) {
        m_overview = true;
        Qel::TextureManager::Instance().SetMemoryBudget(kOverviewTextureBudget);
    } else if (cheats && event.IsButtonReleased("KEYBOARD", "M")) {
        m_overview = false;
    } else if (cheats && event.IsButtonPressed("KEYBOARD", "G")) {
        m_debugOverlay = true;
        // With the relative cursor off, SteerWith stops recentring the system cursor, so it can
        // point freely at the level while G is held.
        m_relativeCursor = false;
        SetSystemCursorVisible(true, true);
    } else if (cheats && event.IsButtonReleased("KEYBOARD", "G")) {
        m_debugOverlay = false;
        m_debugDrag = false;
        m_relativeCursor = true;
    } else if (cheats && event.IsButtonPressed("KEYBOARD", "F4")) {
        Complete();
    } else if (arrowPressed({"W", "UP_ARROW"}, ArrowUp, m_keyY, -1) ||
               arrowPressed({"A", "LEFT_ARROW"}, ArrowLeft, m_keyX, -1) ||
               arrowPressed({"S", "DOWN_ARROW"}, ArrowDown, m_keyY, 1) ||
               arrowPressed({"D", "RIGHT_ARROW"}, ArrowRight, m_keyX, 1) ||
               arrowReleased({"W", "UP_ARROW"}, ArrowUp, ArrowDown, m_keyY, 1) ||
               arrowReleased({"A", "LEFT_ARROW"}, ArrowLeft, ArrowRight, m_keyX, 1) ||
               arrowReleased({"S", "DOWN_ARROW"}, ArrowDown, ArrowUp, m_keyY, -1) ||
               arrowReleased({"D", "RIGHT_ARROW"}, ArrowRight, ArrowLeft, m_keyX, -1)) {
    }
    // The shake counts each change of the keys' direction as its event comes, so that the same
    // rhythm of keys counts the same at any frame rate; the frames only move the window on.
    if ((m_keyX != keyX || m_keyY != keyY) && (m_keyX != 0 || m_keyY != 0)) {
        const Vector2 keys{float(m_keyX), float(m_keyY)};
        m_shakeWindows[2].Add(0.0f, (keys - m_lastKeyDirection).GetLength());
        // Letting go of all keys is neither counted nor remembered, so left, nothing, right still
        // counts as a reversal: from (-1, 0) to (1, 0) is 2. Tapping the same key again counts 0,
        // and adding down to right counts 1.
        m_lastKeyDirection = keys;
    }

    // The mouse stays with the window while its boost button is held.
    if (event.IsButtonPressed("MOUSE", "RIGHT_BUTTON"))
        SetMouseCapture(true);
    else if (event.IsButtonReleased("MOUSE", "RIGHT_BUTTON"))
        SetMouseCapture(false);
}

// Steering -----------------------------------------------------------------------------------------

void Level::ApplySteering(float dt)
{
    if (!m_inputEnabled)
        return;
    const Qel::InputDevice* joystick = Qel::InputSystem::Instance().FindDevice("JOYSTICK", 0);
    // A joystick that is known but not connected is treated like none at all.
    SteerWith(dt, joystick && joystick->IsConnected() ? joystick : nullptr, PointerPixels());
}

// Works in a fixed order: the pointer direction and shake windows first, then the avatar's orders
// from the device already in charge, then the shake test, and last the choice of device. A device
// that takes over therefore steers from the next call on.
void Level::SteerWith(float dt, const Qel::InputDevice* joystick, const Vector2& pointer)
{
    if (!m_inputEnabled)
        return;
    const Vector2 centre = WindowSize() * 0.5f;
    Vector2 delta;
    if (m_relativeCursor) {
        SetSystemCursorVisible(false, false);
        // The cursor was put back to the centre last frame, so its offset from there is this
        // frame's movement. After a time when it was not recentred the offset means nothing, and
        // m_resetPointer discards it once.
        delta = m_resetPointer ? Vector2(0.0f, 0.0f) : pointer - centre;
        // Clamping the sum itself lets a movement back act at once. With a radius of 100, (90, 0)
        // plus (30, 0) stays at (100, 0), and 20 pixels back give (80, 0), not (100, 0).
        m_pointerDirection = ClampLength(m_pointerDirection + delta, g_vars.MaxMouseRadius);
        m_resetPointer = false;
        if (Host::Os::Window* window = RenderWindowHandle()) {
            const Host::Os::Rect client = window->ClientRect();
            Host::Os::SetSystemPointerPosition(client.x + client.width / 2, client.y + client.height / 2);
        }
    } else {
        SetSystemCursorVisible(true, false);
        const Vector2 previous = m_pointerDirection;
        // Here the direction is the offset itself and may be longer than MaxMouseRadius; the speed
        // is capped further down. The movement for the shake is the change since the last frame.
        m_pointerDirection = pointer - centre;
        delta = m_pointerDirection - previous;
        m_resetPointer = true;
    }
    SlidingWindowSum& mouseShake = m_shakeWindows[0];
    SlidingWindowSum& stickShake = m_shakeWindows[1];
    SlidingWindowSum& keyShake = m_shakeWindows[2];
    mouseShake.Add(dt, delta.GetLength());
    keyShake.Add(dt, 0.0f);
    // During a cutscene the pointer and the mouse and key windows stay up to date, but the avatar
    // gets no orders and the steering device does not change.
    if (m_cutsceneInput)
        return;

    Avatar* avatar = m_avatar;
    if (m_mouseSteering) {
        const float radius = g_vars.MaxMouseRadius;
        // The share of the full radius, with 0 for a radius of zero instead of a division by it.
        // It is squared for the speed, giving finer control near the centre: half the radius gives
        // a quarter of the speed.
        const float s = radius > 0.0f ? std::min(m_pointerDirection.GetLength() / radius, 1.0f) : 0.0f;
        if (avatar) {
            avatar->SetDesiredAngle(AngleFromVectorInDouble(m_pointerDirection), false);
            avatar->SetDesiredSpeed(s * s);
        }
    } else if (m_joystickMode != 0 && joystick) {
        const Vector2 stick =
            m_joystickMode == 1 ? Stick(*joystick, "X", "Y") : Stick(*joystick, "RUDDER", "U");
        if (avatar) {
            if (stick.GetSquaredLength() > kStickDeadZoneSquared) {
                avatar->SetDesiredAngle(AngleFromVectorInDouble(stick), true);
                // A deflection of 0.25 gives half speed and 0.5 full speed; the cap holds the
                // corners, where the length can exceed 0.5. Inside the dead zone only the speed is
                // set, so the avatar keeps its last desired angle.
                avatar->SetDesiredSpeed(std::min(2.0f * stick.GetLength(), 1.0f));
            } else {
                avatar->SetDesiredSpeed(0.0f);
            }
        }
        stickShake.Add(dt, (stick - m_lastStick).GetLength());
        m_lastStick = stick;
    } else if (m_keyX == 0 && m_keyY == 0) {
        if (avatar)
            avatar->SetDesiredSpeed(0.0f);
    } else if (avatar) {
        avatar->SetDesiredAngle(AngleFromVectorInDouble(Vector2(float(m_keyX), float(m_keyY))), true);
        // Only the angle comes from the keys' vector, so a diagonal is no faster than a straight
        // direction.
        avatar->SetDesiredSpeed(1.0f);
    }

    if (mouseShake.GetSum() > kMouseShake || stickShake.GetSum() > kStickShake || keyShake.GetSum() > kKeyShake) {
        if (avatar)
            avatar->ShakeOffEnemies();
        // All three start afresh, whichever set it off. Otherwise the same movement would still be
        // in the window next frame and trigger the shake again.
        for (SlidingWindowSum& window : m_shakeWindows)
            window.Clear();
    }

    // While an arrow is held the mouse cannot take over, so a nudge of it does not interrupt
    // steering by keys.
    const bool arrowHeld = std::find(std::begin(m_arrowHeld), std::end(m_arrowHeld), true) != std::end(m_arrowHeld);
    if (mouseShake.GetSum() > kMouseTakeOver && !arrowHeld) {
        m_mouseSteering = true;
        m_joystickMode = 0;
    }

    if (!joystick) {
        m_joystickMode = 0;
        return;
    }
    // Tested after the mouse, so a stick pushed in the same frame wins, even over a held arrow.
    // The X/Y stick comes before the RUDDER/U one when both are pushed.
    if (Stick(*joystick, "X", "Y").GetSquaredLength() > kStickTakeOverSquared) {
        m_joystickMode = 1;
        m_mouseSteering = false;
    } else if (Stick(*joystick, "RUDDER", "U").GetSquaredLength() > kStickTakeOverSquared) {
        m_joystickMode = 2;
        m_mouseSteering = false;
    }
    // The throttle toggles the orbit mode as it is pushed, not while it is held.
    const bool beyond = std::fabs(Axis(*joystick, "Z") - 0.5f) > kThrottleThreshold;
    // Going from 0.5 to 0.8 toggles once; staying at 0.8 does nothing more until the axis has been
    // seen back between 0.25 and 0.75.
    if (beyond && !m_throttleBeyond && avatar) {
        PlaySoundFile(kButtonSound);
        avatar->ToggleOrbitMode();
    }
    m_throttleBeyond = beyond;
}

// Input state --------------------------------------------------------------------------------------

void Level::ReleaseKeys()
{
    // Flags and axes are cleared together: a flag left set would bring its direction back when the
    // opposite arrow is next released.
    std::fill(std::begin(m_arrowHeld), std::end(m_arrowHeld), false);
    m_keyX = m_keyY = 0;
}

// Once disabled, SteerWith returns at once and sends no further orders, so the last speed and
// boost have to be withdrawn here. The pointer is marked for a reset because the cursor moves
// freely until input is enabled again.
void Level::SetInputEnabled(bool enabled)
{
    if (!enabled) {
        SetMouseCapture(false);
        if (m_avatar) {
            m_avatar->CancelBoost();
            m_avatar->SetDesiredSpeed(0.0f);
        }
        ReleaseKeys();
        m_resetPointer = true;
        SetSystemCursorVisible(true, false);
    }
    m_inputEnabled = enabled;
}

void Level::OnBlur()
{
    // A key let go while the window lacks the focus must not go on steering; OnFocus reads the
    // real state back.
    ReleaseKeys();
}

void Level::OnFocus()
{
    const Qel::InputDevice* keyboard = Qel::InputSystem::Instance().FindDevice("KEYBOARD", 0);
    if (!keyboard || !m_inputEnabled || m_cutsceneInput)
        return;
    auto held = [keyboard](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(), [keyboard](const char* key) {
            const Qel::InputButton* button = keyboard->FindButton(key);
            return button && button->down;
        });
    };
    m_arrowHeld[ArrowUp] = held({"W", "UP_ARROW"});
    m_arrowHeld[ArrowLeft] = held({"A", "LEFT_ARROW"});
    m_arrowHeld[ArrowDown] = held({"S", "DOWN_ARROW"});
    m_arrowHeld[ArrowRight] = held({"D", "RIGHT_ARROW"});
    // The keyboard's state does not tell which key came first, so with opposite arrows held right
    // and down win, whereas in HandleInput the last press does.
    m_keyX = m_arrowHeld[ArrowRight] ? 1 : m_arrowHeld[ArrowLeft] ? -1 : 0;
    m_keyY = m_arrowHeld[ArrowDown] ? 1 : m_arrowHeld[ArrowUp] ? -1 : 0;
    // With no arrow held, the device that steered before the focus was lost stays in charge.
    if (m_keyX != 0 || m_keyY != 0) {
        m_mouseSteering = false;
        m_joystickMode = 0;
    }
}

bool Level::HitTestSelf(const Qel::RenderState& /*state*/, const Qel::Vector2& /*point*/) const
{
    return true;
}

void Level::SetCutsceneInput(bool blocked)
{
    // Acts only on the change to blocked, so repeated calls do nothing more. Unlike
    // SetInputEnabled it needs no pointer reset, since SteerWith goes on following the pointer
    // during a cutscene.
    if (blocked && !m_cutsceneInput) {
        if (m_avatar) {
            m_avatar->CancelBoost();
            m_avatar->SetDesiredSpeed(0.0f);
        }
        ReleaseKeys();
    }
    m_cutsceneInput = blocked;
}

void Level::SetMouseCapture(bool capture)
{
    // The window is told only of changes. The flag is set even when there is no window to confine
    // the cursor to.
    if (capture == m_mouseCaptured)
        return;
    m_mouseCaptured = capture;
    if (Host::Os::Window* window = RenderWindowHandle())
        window->ConfineCursor(capture);
}

Vector2 Level::PointerWorldPosition() const
{
    const Qel::Aabb2 screen = GameServices::Get().GetViewRectangle();
    const Vector2 window = WindowSize();
    const Vector2 pixels = PointerPixels();
    // The pointer goes from pixels to a share of the window, then to the view rectangle, then to
    // the world. Pixel 400 of 800 is 0.5, the middle of the view. A window of zero size gives 0,
    // the view's minimum corner, instead of a division by zero.
    const Vector2 fraction(window.x > 0.0f ? pixels.x / window.x : 0.0f, window.y > 0.0f ? pixels.y / window.y : 0.0f);
    const Vector2 size = screen.max - screen.min;
    return ScreenToWorld(screen.min + Vector2(fraction.x * size.x, fraction.y * size.y));
}

void Level::DrawInputOverlay()
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Vector2 pointer = PointerWorldPosition();
    Vector2 normal;
    // The normal is read only in the blocked case, where it is drawn as a line from the pointer.
    if (IsPointBlocked(pointer.x, pointer.y, *this, &normal)) {
        const Vector2 line[2] = {pointer, pointer + normal * kNormalLength};
        renderer.DrawLines(line, 2, kNormalWidth, Qel::Color(0xFF00FF00u));
        renderer.DrawGradientCircle2d(pointer, kPointerRadius, Qel::Color(0xFF800000u), Qel::Color(0xFFFF8080u), 16);
    } else {
        renderer.DrawGradientCircle2d(pointer, kPointerRadius, Qel::Color(0xFF008000u), Qel::Color(0xFF80FF80u), 16);
    }
    if (m_debugDrag) {
        // Tests the straight path from where the drag began to the pointer, and the line's colour
        // shows the result.
        const bool blocked = MovementBlockedByGrid(m_debugDragStart.x, m_debugDragStart.y, pointer.x, pointer.y, *this);
        const Vector2 line[2] = {m_debugDragStart, pointer};
        renderer.DrawLines(line, 2, kDragWidth, Qel::Color(blocked ? 0xFFFF0000u : 0xFF00FF00u));
    }
}
