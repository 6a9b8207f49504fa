/*
 * Turns SDL's event stream into the program's own Event values and hands them out one at a time.
 * Poll, WaitForEvent and DiscardEvents share a single Pump, which translates SDL events into a
 * queue and answers from its front. One SDL event may become no event, one or several, so the
 * queue sits between the two streams. Along the way the pump tells windows about focus, size,
 * position and pointer, updates the controller slots, and remembers held keys and buttons so that
 * it can release them when a window loses the keyboard or is minimised.
 */
#include "Host/Os/Events.h"

#include "Host/Os/ControllerSlots.h"
#include "Host/Os/KeyCodes.h"
#include "Host/Os/SdlVideo.h"
#include "Host/Os/Window.h"

#include <SDL2/SDL.h>

#include <bitset>
#include <deque>

namespace Host::Os {

namespace {

// What the pump has delivered as held, so that losing the keyboard can release it all.
class Pump {
public:
    // Goes on polling SDL until a translation has queued something, because many SDL events have
    // no counterpart here. False therefore means that SDL itself has run dry or that video could
    // not be started.
    bool Next(Event& out)
    {
        while (m_pending.empty()) {
            if (!Detail::EnsureVideo())
                return false;
            SDL_Event e;
            if (!SDL_PollEvent(&e))
                return false;
            Translate(e);
        }
        out = m_pending.front();
        m_pending.pop_front();
        return true;
    }

    bool Wait(int timeoutMs)
    {
        // An earlier SDL event may have left several translated ones behind, so the queue is
        // looked at before SDL is asked to block.
        if (!m_pending.empty())
            return true;
        if (!Detail::EnsureVideo()) {
            // Without video there is nothing to wait on. Sleeping for the given time keeps a
            // caller that waits in a loop from spinning.
            SDL_Delay(Uint32(timeoutMs > 0 ? timeoutMs : 0));
            return false;
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, timeoutMs > 0 ? timeoutMs : 0))
            return false;
        Translate(e);
        return !m_pending.empty();
    }

    void Discard()
    {
        m_pending.clear();
        m_keys.reset();
        m_buttons.reset();
        // SDL is emptied only if video is already running, so discarding does not start it.
        // Pumping first brings what the system still holds into SDL's queue, where the flush can
        // reach it.
        if (Detail::VideoStarted()) {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }

private:
    void Push(const Event& e) { m_pending.push_back(e); }

    static Event Of(EventType type, uint32_t window)
    {
        Event e;
        e.type = type;
        e.window = window;
        return e;
    }

    // Buttons without a MouseButton value become None, which Translate drops before it records or
    // queues anything.
    static MouseButton ButtonOf(uint8_t b)
    {
        switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_X1: return MouseButton::X1;
        case SDL_BUTTON_X2: return MouseButton::X2;
        default: return MouseButton::None;
        }
    }

    // Window coordinates into the window's back buffer; the window keeps the position.
    static void Pointer(uint32_t windowId, int x, int y, Event& e)
    {
        // NotePointer comes first, since PointerPosition then answers for the position just noted.
        // For an unknown window the raw window coordinates are passed on.
        Window* w = Window::FromId(windowId);
        if (w) {
            w->NotePointer(x, y);
            w->PointerPosition(e.x, e.y);
        } else {
            e.x = x;
            e.y = y;
        }
    }

    // Queues a release for what is recorded as held, keys in ascending number and then buttons,
    // whatever order they were pressed in. A real key release that arrives later is still
    // delivered, so a receiver must accept a KeyUp for a key it already considers up.
    void ReleaseAll(uint32_t windowId)
    {
        for (int vk = 0; vk < 256; ++vk) {
            if (m_keys.test(vk)) {
                Event e = Of(EventType::KeyUp, windowId);
                e.key = vk;
                Push(e);
            }
        }
        m_keys.reset();
        // The bit index is the MouseButton value itself, Left being 1 and X2 being 5. Bit 0 stays
        // clear because None is not recorded.
        for (int b = 0; b < int(m_buttons.size()); ++b) {
            if (m_buttons.test(b)) {
                Event e = Of(EventType::MouseUp, windowId);
                e.button = MouseButton(b);
                if (Window* w = Window::FromId(windowId))
                    w->PointerPosition(e.x, e.y);
                Push(e);
            }
        }
        m_buttons.reset();
    }

    // Window state is updated before the event is queued, so a program that reads the event finds
    // the window already changed.
    void WindowEvent(const SDL_WindowEvent& we)
    {
        Window* w = Window::FromId(we.windowID);
        switch (we.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Push(Of(EventType::CloseRequested, we.windowID));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (w)
                w->NoteActive(true);
            Push(Of(EventType::Activated, we.windowID));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (w)
                w->NoteActive(false);
            // The releases go ahead of Deactivated, so a program that stops handling input on that
            // event has already seen them.
            ReleaseAll(we.windowID);
            Push(Of(EventType::Deactivated, we.windowID));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            ReleaseAll(we.windowID);
            Push(Of(EventType::Minimized, we.windowID));
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            Push(Of(EventType::Restored, we.windowID));
            break;
        // A new size goes to the window alone; no event is queued for it.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (w)
                w->NoteResized(we.data1, we.data2);
            break;
        case SDL_WINDOWEVENT_MOVED: {
            if (w)
                w->NoteMoved(we.data1, we.data2);
            Event e = Of(EventType::Moved, we.windowID);
            e.x = we.data1;
            e.y = we.data2;
            Push(e);
            // The host reports a move once it is done.
            Push(Of(EventType::MoveEnded, we.windowID));
            break;
        }
        default:
            break;
        }
    }

    void Text(const SDL_TextInputEvent& te)
    {
        // UTF-8 into UTF-16 units; a malformed sequence becomes U+FFFD.
        const auto* s = reinterpret_cast<const unsigned char*>(te.text);
        size_t i = 0;
        while (i < sizeof(te.text) && s[i]) {
            uint32_t c = s[i];
            // The lead byte's top bits tell how many bytes follow: E2 is 1110 in its upper half,
            // so two. A stray continuation byte (80 to BF) or F8 and above gives -1, which is
            // malformed.
            int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
            uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
            size_t n = 1;
            bool ok = extra >= 0;
            // Adds six bits per continuation byte while n counts the bytes used. For E2 82 AC, cp
            // goes from 2 to 0x82 to 0x20AC and n ends at 3. The text's closing zero fails the
            // continuation test, so a cut-off sequence stops there.
            for (int k = 0; ok && k < extra; ++k, ++n) {
                if (i + n >= sizeof(te.text) || (s[i + n] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (s[i + n] & 0x3F);
            }
            // Refuses values written in more bytes than they need, values above U+10FFFF and lone
            // surrogates.
            if (ok && ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
                       cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            // Only the lead byte is skipped, so decoding resumes at the very next one. C0 80 thus
            // yields two U+FFFD.
            if (!ok) {
                cp = 0xFFFD;
                n = 1;
            }
            i += n;
            Event e = Of(EventType::Character, te.windowID);
            // Characters beyond 16 bits go out as two events, high surrogate first. U+1F600 less
            // 0x10000 is 0xF600, which gives D83D and then DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                e.character = char16_t(0xD800 + (cp >> 10));
                Push(e);
                e.character = char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                e.character = char16_t(cp);
            }
            Push(e);
        }
    }

    void Translate(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT:
            Push(Of(EventType::Quit, 0));
            break;
        case SDL_WINDOWEVENT:
            WindowEvent(e.window);
            break;
        case SDL_KEYDOWN: {
            const int vk = VirtualKeyFromSdl(e.key.keysym.sym);
            if (vk == 0)
                break;
            Event k = Of(EventType::KeyDown, e.key.windowID);
            k.key = vk;
            // A second press without a release between counts as a repeat even when SDL does not
            // flag it. The key number must stay below 256, or the bitset throws.
            k.repeat = e.key.repeat != 0 || m_keys.test(vk);
            m_keys.set(vk);
            Push(k);
            // Keys with a control character send it right after their KeyDown, on repeats too;
            // other typed text arrives through SDL_TEXTINPUT.
            if (char16_t c = ControlCharacterOfKey(vk)) {
                Event ch = Of(EventType::Character, e.key.windowID);
                ch.character = c;
                Push(ch);
            }
            break;
        }
        case SDL_KEYUP: {
            // Releases are delivered whatever else is held, so no key can stay down.
            const int vk = VirtualKeyFromSdl(e.key.keysym.sym);
            if (vk == 0)
                break;
            Event k = Of(EventType::KeyUp, e.key.windowID);
            k.key = vk;
            m_keys.reset(vk);
            Push(k);
            break;
        }
        case SDL_TEXTINPUT:
            Text(e.text);
            break;
        case SDL_MOUSEMOTION: {
            Event m = Of(EventType::MouseMove, e.motion.windowID);
            Pointer(e.motion.windowID, e.motion.x, e.motion.y, m);
            Push(m);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            Event m = Of(down ? EventType::MouseDown : EventType::MouseUp, e.button.windowID);
            m.button = ButtonOf(e.button.button);
            if (m.button == MouseButton::None)
                break;
            // SDL counts clicks in a quick series, and the even ones close a pair: clicks 2 and 4
            // are double clicks, 3 is not. The lower bound keeps a count of 0, also even, from
            // passing.
            m.doubleClick = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
            Pointer(e.button.windowID, e.button.x, e.button.y, m);
            m_buttons.set(size_t(m.button), down);
            Push(m);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            // SDL negates the values when the system scrolls in the flipped direction; negating
            // again restores the wheel's physical sense.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            if (y == 0)
                break; // a sideways scroll turns no notch
            Event m = Of(EventType::MouseWheel, e.wheel.windowID);
            m.wheel = y;
            if (Window* w = Window::FromId(e.wheel.windowID))
                w->PointerPosition(m.x, m.y);
            Push(m);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device, which is SDL's device index; in the other controller events it
            // is the instance number. A negative answer queues nothing.
            const int id = Detail::ControllerAdded(e.cdevice.which);
            if (id >= 0) {
                Event j = Of(EventType::JoystickAdded, 0);
                j.joystick = id;
                Push(j);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Buttons held when the controller goes away are released first.
            const int slot = Detail::ControllerSlotOf(e.cdevice.which);
            ControllerReading reading;
            if (slot >= 0 && Detail::IsJoystickCaptured(slot) && Detail::ControllerReadingOf(slot, reading) &&
                (MapController(reading).buttons & 0xFu) != 0) {
                Event j = Of(EventType::JoystickButtons, 0);
                j.joystick = slot;
                Push(j);
            }
            const int id = Detail::ControllerRemoved(e.cdevice.which);
            if (id >= 0) {
                Event j = Of(EventType::JoystickRemoved, 0);
                j.joystick = id;
                Push(j);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // The change is recorded before the filter, so readings stay current for joysticks
            // that are not captured and for buttons beyond the first four.
            const int id = Detail::ControllerButtonChanged(e.cbutton.which, e.cbutton.button,
                                                           e.type == SDL_CONTROLLERBUTTONDOWN);
            if (id < 0 || !Detail::IsJoystickCaptured(id) || e.cbutton.button > SDL_CONTROLLER_BUTTON_Y)
                break;
            ControllerReading reading;
            Detail::ControllerReadingOf(id, reading);
            Event j = Of(EventType::JoystickButtons, 0);
            j.joystick = id;
            // The event carries the state of the four buttons after the change, not which one
            // changed.
            j.buttons = MapController(reading).buttons & 0xFu;
            Push(j);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            Detail::ControllerAxisMoved(e.caxis.which, e.caxis.axis, e.caxis.value);
            break;
        default:
            break;
        }
    }

    std::deque<Event> m_pending;
    std::bitset<256> m_keys;
    std::bitset<8> m_buttons;
};

// Built on first use and kept until the program ends. The pump takes no lock, so its callers
// belong on one thread, the one that runs SDL's video.
Pump& ThePump()
{
    static Pump pump;
    return pump;
}

} // namespace

bool Poll(Event& event)
{
    return ThePump().Next(event);
}

bool WaitForEvent(int timeoutMs)
{
    return ThePump().Wait(timeoutMs);
}

void DiscardEvents()
{
    ThePump().Discard();
}

} // namespace Host::Os
