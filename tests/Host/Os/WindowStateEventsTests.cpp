// Minimising and restoring a window, and waiting for events instead of polling.

#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include "Host/Os/SdlEvents.h"
#include "Host/Os/EventWindowTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Host::Os;

namespace {

class WindowStateEventsGlTest : public EventWindowTest {};

} // namespace

TEST_F(WindowStateEventsGlTest, MinimisingReleasesWhatIsHeldAndRestoringIsReported)
{
    TestSdl::Key(id, SDLK_a, true);
    Drain();
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_RESTORED);
    const std::vector<Event> ev = Drain();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].type, EventType::KeyUp);
    EXPECT_EQ(ev[0].key, 'A');
    EXPECT_EQ(ev[1].type, EventType::Minimized);
    EXPECT_EQ(ev[1].window, id);
    EXPECT_EQ(ev[2].type, EventType::Restored);
}

// Waiting hands over a waiting event at once and leaves it queued; with none it gives up.
TEST_F(WindowStateEventsGlTest, WaitingForAnEventLeavesItForThePump)
{
    EXPECT_FALSE(WaitForEvent(0));
    TestSdl::WindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(WaitForEvent(10000));
    EXPECT_TRUE(WaitForEvent(0));
    const std::vector<Event> ev = Drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, EventType::CloseRequested);
    // An event the pump drops does not count as one waiting.
    SDL_Event ignored{};
    ignored.type = SDL_USEREVENT;
    TestSdl::Push(ignored);
    EXPECT_FALSE(WaitForEvent(0));
}
