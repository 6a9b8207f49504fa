/*
 * Pushes SDL events at a window and compares the translated events that come out, in order. Each
 * test queues its input through TestSdl, then drains the queue once or more, and checks the
 * window's own state (active, pointer, full screen) beside the events. One pushed event may give
 * none, one or several translated ones, so the expected counts often differ from the number
 * pushed.
 */
#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include "Host/Os/SdlEvents.h"
#include "Host/Os/EventWindowTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Host::Os;

namespace {

// Adds nothing to the base fixture except a suite name; each test still starts with a fresh window
// and an emptied queue.
class HostEventsGlTest : public EventWindowTest {};

} // namespace

TEST_F(HostEventsGlTest, KeysArriveAsVirtualKeysWithRepeatAndReleaseWhileAltIsHeld)
{
    TestSdl::Key(id, SDLK_a, true);
    TestSdl::Key(id, SDLK_a, true, true);   // auto-repeat
    TestSdl::Key(id, SDLK_LALT, true);
    TestSdl::Key(id, SDLK_a, false);        // released while Alt is held
    TestSdl::Key(id, SDLK_LALT, false);
    const std::vector<Event> ev = Drain();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].type, EventType::KeyDown);
    EXPECT_EQ(ev[0].key, 0x41);
    EXPECT_FALSE(ev[0].repeat);
    EXPECT_EQ(ev[0].window, id);
    EXPECT_EQ(ev[1].type, EventType::KeyDown);
    EXPECT_TRUE(ev[1].repeat);
    EXPECT_EQ(ev[2].key, 0x12);
    // The release under Alt must come as a plain KeyUp with the same key number, or a key let go
    // during an Alt combination would seem held.
    EXPECT_EQ(ev[3].type, EventType::KeyUp);
    EXPECT_EQ(ev[3].key, 0x41);
    EXPECT_EQ(ev[4].type, EventType::KeyUp);
    EXPECT_EQ(ev[4].key, 0x12);
}

TEST_F(HostEventsGlTest, TextBecomesUtf16UnitsAndControlKeysTypeTheirCharacter)
{
    TestSdl::Text(id, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a, e-acute, euro, an emoji
    // 0xC3 opens a two-byte sequence, but the parenthesis cannot continue it. Only the bad byte
    // becomes 0xFFFD; the parenthesis is kept as text.
    TestSdl::Text(id, "\xC3(");                                // malformed
    // Backspace sends no text event here, yet it must give both a KeyDown and a character 0x08.
    TestSdl::Key(id, SDLK_BACKSPACE, true);
    std::vector<char16_t> typed;
    int backspaceDowns = 0;
    for (const Event& e : Drain()) {
        if (e.type == EventType::Character)
            typed.push_back(e.character);
        else if (e.type == EventType::KeyDown && e.key == 0x08)
            ++backspaceDowns;
    }
    EXPECT_EQ(backspaceDowns, 1);
    // The emoji U+1F600 lies beyond 16 bits and arrives as two events: 0xF600 remains after
    // subtracting 0x10000, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
    EXPECT_EQ(typed, (std::vector<char16_t>{u'a', u'\u00E9', u'\u20AC', 0xD83D, 0xDE00, 0xFFFD, u'(', 0x08}));
}

TEST_F(HostEventsGlTest, WheelWithoutVerticalNotchIsIgnoredAndFlippedWheelsAreTurnedBack)
{
    TestSdl::Wheel(id, 0, 1);
    TestSdl::Wheel(id, 3, 0); // sideways only
    TestSdl::Wheel(id, 0, -2);
    TestSdl::Wheel(id, 0, 1, true);
    std::vector<int> notches;
    for (const Event& e : Drain()) {
        ASSERT_EQ(e.type, EventType::MouseWheel);
        notches.push_back(e.wheel);
    }
    // Three values for four pushes: the sideways turn gives no event at all, not a zero, and the
    // flipped 1 comes out as -1.
    EXPECT_EQ(notches, (std::vector<int>{1, -2, -1}));
}

TEST_F(HostEventsGlTest, LosingTheKeyboardReleasesEveryHeldKeyAndButtonFirst)
{
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    TestSdl::Key(id, SDLK_LEFT, true);
    TestSdl::Key(id, SDLK_LSHIFT, true);
    TestSdl::Key(id, SDLK_b, true);
    TestSdl::Key(id, SDLK_b, false);
    TestSdl::Button(id, SDL_BUTTON_LEFT, true, 10, 20);
    // Empties the queue so that the next drain holds only what the focus loss causes.
    Drain();
    EXPECT_TRUE(window->IsActive());

    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<Event> ev = Drain();
    // The two held keys come up in order of key number, not of pressing: Shift (0x10) precedes
    // Left (0x25), though Left went down first. The button follows, and Deactivated comes last.
    // The b key was already released and gives nothing.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].type, EventType::KeyUp);
    EXPECT_EQ(ev[0].key, 0x10);
    EXPECT_EQ(ev[1].type, EventType::KeyUp);
    EXPECT_EQ(ev[1].key, 0x25);
    EXPECT_EQ(ev[2].type, EventType::MouseUp);
    EXPECT_EQ(ev[2].button, MouseButton::Left);
    EXPECT_EQ(ev[3].type, EventType::Deactivated);
    EXPECT_FALSE(window->IsActive());

    // Nothing is held any more: a second loss releases nothing.
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    ev = Drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, EventType::Deactivated);
}

TEST_F(HostEventsGlTest, MouseAndWindowEvents)
{
    TestSdl::Motion(id, 30, 40);
    TestSdl::Button(id, SDL_BUTTON_RIGHT, true, 31, 41);
    TestSdl::Button(id, SDL_BUTTON_RIGHT, false, 31, 41);
    TestSdl::Button(id, SDL_BUTTON_LEFT, true, 31, 41, 2);
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_MOVED, 50, 60);
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    const std::vector<Event> ev = Drain();
    // Six pushes give seven events, because the one window move yields both Moved and MoveEnded.
    ASSERT_EQ(ev.size(), 7u);
    EXPECT_EQ(ev[0].type, EventType::MouseMove);
    EXPECT_EQ(ev[0].x, 30);
    EXPECT_EQ(ev[0].y, 40);
    EXPECT_EQ(ev[1].type, EventType::MouseDown);
    EXPECT_EQ(ev[1].button, MouseButton::Right);
    EXPECT_FALSE(ev[1].doubleClick);
    EXPECT_EQ(ev[2].type, EventType::MouseUp);
    EXPECT_TRUE(ev[3].doubleClick);
    EXPECT_EQ(ev[4].type, EventType::Moved);
    EXPECT_EQ(ev[4].x, 50);
    EXPECT_EQ(ev[4].y, 60);
    EXPECT_EQ(ev[5].type, EventType::MoveEnded);
    EXPECT_EQ(ev[6].type, EventType::CloseRequested);
    int x = 0, y = 0;
    // The position is that of the last button event; the window's move to 50, 60 does not alter
    // it.
    window->PointerPosition(x, y);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 41);

    window->ConfineCursor(true);
    EXPECT_TRUE(window->IsCursorConfined());
    window->ConfineCursor(false);
    EXPECT_FALSE(window->IsCursorConfined());
}

TEST_F(HostEventsGlTest, FullScreenLetterboxesTheBackBufferAndMapsThePointerIntoIt)
{
    const Rect windowed = window->ClientRect();
    window->SetBackBufferSize(640, 400);
    ASSERT_TRUE(window->SetFullscreen(true));
    EXPECT_TRUE(window->IsFullscreen());
    const Rect screen = window->ClientRect();
    EXPECT_EQ(screen, (Rect{0, 0, 1024, 768})); // the offscreen driver's one display
    // The scale is the smaller of 1024/640 = 1.6 and 768/400 = 1.92, so the image is 1024 by 640
    // and the 128 rows left over split into bars of 64.
    EXPECT_EQ(window->PresentRect(), (Rect{0, 64, 1024, 640}));

    TestSdl::Motion(id, 512, 384);
    TestSdl::Button(id, SDL_BUTTON_LEFT, true, 0, 10); // on the bar above the image
    const std::vector<Event> ev = Drain();
    ASSERT_EQ(ev.size(), 2u);
    // Bar and scale are taken out: 512 / 1.6 = 320 and (384 - 64) / 1.6 = 200. The click at row 10
    // lies above the image and is clamped to row 0.
    EXPECT_EQ(ev[0].x, 320);
    EXPECT_EQ(ev[0].y, 200);
    EXPECT_EQ(ev[1].x, 0);
    EXPECT_EQ(ev[1].y, 0);

    ASSERT_TRUE(window->SetFullscreen(false));
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->ClientRect(), windowed);
}
