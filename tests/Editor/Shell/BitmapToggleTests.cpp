// The tile palette's toggle button under simulated input: a click toggles it; the press follows
// the mouse out and back; a release outside changes nothing; Space toggles; a disabled button and
// SetValue while the mouse holds the button change nothing.

#include "Editor/Shell/BitmapToggle.h"

#include "tests/Editor/Window/WindowTestSupport.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// One toggle of 58 by 58 pixels on a real frame, driven by simulated mouse and keys. Input reaches
// the button only as the toolkit handles its events, so the helpers pump until the button or the
// pointer shows the result, and the tests compare the events gathered by SetUp's handler.
class BitmapToggleGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        wxImage picture(50, 50);
        picture.SetRGB(wxRect(0, 0, 50, 50), 200, 40, 40);
        button = new BitmapToggle(frame, 1001, wxBitmap(picture), wxPoint(20, 20), wxSize(58, 58));
        ASSERT_EQ(button->GetSize(), wxSize(58, 58));
        // An event under another id is kept as -1, which no test expects, so it fails the
        // comparison.
        frame->Bind(EVT_BITMAP_TOGGLE, [this](wxCommandEvent& event) {
            events.push_back(event.GetId() == 1001 ? event.GetInt() : -1);
        });
        frame->Raise();
        Pump([] { return false; }, 20);
    }

    // Stops when done holds or the rounds run out and does not tell which, so a timeout shows only
    // in the checks that follow.
    static void Pump(const std::function<bool()>& done, int rounds = 200) { QelTest::PumpToolkitUntil(done, rounds); }
    wxPoint At(int x, int y) const { return button->ClientToScreen(wxPoint(x, y)); }
    void Move(int x, int y)
    {
        input.MouseMove(At(x, y));
        Pump([&] { return button->ScreenToClient(wxGetMousePosition()) == wxPoint(x, y); });
        Pump([] { return false; }, 4);
    }
    void Down()
    {
        // A press soon after the last one is a double click, which does not press the button.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        input.MouseDown();
        Pump([&] { return button->IsTracking(); });
    }
    void Up()
    {
        input.MouseUp();
        Pump([&] { return !button->IsTracking(); });
        // The extra rounds let an event sent at the release arrive before a test looks for it.
        Pump([] { return false; }, 4);
    }

    BitmapToggle* button = nullptr;
    std::vector<int> events;
    wxUIActionSimulator input;
};

TEST_F(BitmapToggleGlTest, ClickTogglesAndSendsTheNewValue)
{
    Move(29, 29);
    Down();
    EXPECT_TRUE(button->IsTracking());
    // The value already shows the press while the button is held; the event waits for the release.
    EXPECT_TRUE(button->GetValue());
    EXPECT_TRUE(events.empty());
    Up();
    EXPECT_TRUE(button->GetValue());
    EXPECT_EQ(events, std::vector<int>{1});
    Down();
    Up();
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(events, (std::vector<int>{1, 0}));
}

TEST_F(BitmapToggleGlTest, PressFollowsTheMouseOutAndBack)
{
    struct Step {
        const char* what;
        bool back;
        bool value;
        std::vector<int> events;
    };
    const Step steps[] = {{"dragged out and released", false, false, {}}, {"dragged out and back", true, true, {1}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        events.clear();
        // Each case starts from off. The events are cleared first, so one sent by this call would
        // show in the comparison.
        button->SetValue(false);
        Move(29, 29);
        Down();
        // 120 lies beyond the 58 pixels of width: the value falls back while the press goes on.
        Move(120, 29); // out
        EXPECT_FALSE(button->GetValue());
        EXPECT_TRUE(button->IsTracking());
        if (step.back) {
            Move(30, 30);
            EXPECT_TRUE(button->GetValue());
        }
        Up();
        EXPECT_EQ(button->GetValue(), step.value);
        EXPECT_EQ(events, step.events);
    }
}

TEST_F(BitmapToggleGlTest, SpaceDisabledAndSetValueWhileHeld)
{
    button->SetFocus();
    Pump([&] { return button->HasFocus(); });
    input.Char(WXK_SPACE);
    Pump([&] { return !events.empty(); });
    EXPECT_TRUE(button->GetValue());
    EXPECT_EQ(events, std::vector<int>{1});

    // Disabled: the mouse does nothing.
    events.clear();
    ASSERT_TRUE(button->Enable(false));
    Move(29, 29);
    // Down would wait here for a press that a disabled button does not take, so its pause is
    // repeated by hand.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    input.MouseClick();
    Pump([] { return false; }, 20);
    EXPECT_TRUE(button->GetValue());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(button->Enable(true));

    // While held, SetValue and Enable are refused.
    Down();
    // The value was on since Space, so the press shows off, and a SetValue(true) that took effect
    // would be seen.
    EXPECT_FALSE(button->GetValue());
    button->SetValue(true);
    EXPECT_FALSE(button->GetValue());
    EXPECT_FALSE(button->Enable(false));
    EXPECT_TRUE(button->IsEnabled());
    Up();
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(events, std::vector<int>{0});
    // Once released, SetValue sends nothing.
    button->SetValue(true);
    EXPECT_TRUE(button->GetValue());
    EXPECT_EQ(events, std::vector<int>{0});
}

TEST_F(BitmapToggleGlTest, BestSizeIsThePictureWithAMargin)
{
    auto* sized = new BitmapToggle(frame, wxID_ANY, wxBitmap(30, 20));
    // Four pixels on each side of the picture: 30 + 8 and 20 + 8.
    EXPECT_EQ(sized->GetSize(), wxSize(38, 28));
    auto* empty = new BitmapToggle(frame, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(-1, 40));
    // Without a picture the width left open comes out as 16, and the given height of 40 is kept.
    EXPECT_EQ(empty->GetSize(), wxSize(16, 40));
}

} // namespace
