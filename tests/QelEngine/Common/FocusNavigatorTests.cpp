// The focus navigator driven by host events through the input system: which controls an event
// reaches and in what order, the modal cut-off, the default focus, "NEXT" and "PREVIOUS", the
// pointers' hover and the focus that follows them, input suspension and the keys held back by it,
// and controls deleted by the callbacks of a routing walk.

#include "ControlFrameSupport.h"
#include "StandInActors.h"

#include "QelEngine/Common/Control.h"
#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace NavigatorTesting {

// A control that records the hooks the navigator calls on it, as "hook name" in one shared log.
class Recorder : public Qel::RTTIClass<Recorder, Qel::Control> {
public:
    static constexpr std::string_view ClassName = "NavigatorTesting::Recorder";
    Recorder() { SetFocusable(true); }

    void SetTakesFocus(bool takes) { SetFocusable(takes); }

    void OnFocusedInput(const Qel::InputEvent& event) override { Record("focused", event); }
    void OnInput(const Qel::InputEvent& event) override { Record("input", event); }
    void OnAnyInput(const Qel::InputEvent& event) override { Record("any", event); }
    void OnFocus() override { Log().push_back("focus " + GetName()); }
    void OnBlur() override { Log().push_back("blur " + GetName()); }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }

    // Runs on OnInput instead of recording (a control closing a dialog, say).
    std::function<void()> onInput;

private:
    void Record(const char* hook, const Qel::InputEvent& event)
    {
        // Only the key the tests type: pointer moves and the like would fill the log.
        if (event.deviceType != "KEYBOARD" || event.component != "SPACE" || event.type != Qel::ButtonPressed)
            return;
        if (std::string(hook) == "input" && onInput) {
            auto action = onInput;
            action();
            return;
        }
        Log().push_back(std::string(hook) + " " + GetName());
    }
};

// A scene that records the same hooks.
class Panel : public Qel::RTTIClass<Panel, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "NavigatorTesting::Panel";
    void OnInput(const Qel::InputEvent& event) override { Record("input", event); }
    void OnAnyInput(const Qel::InputEvent& event) override { Record("any", event); }

private:
    void Record(const char* hook, const Qel::InputEvent& event)
    {
        if (event.deviceType == "KEYBOARD" && event.component == "SPACE" && event.type == Qel::ButtonPressed)
            Recorder::Log().push_back(std::string(hook) + " " + GetName());
    }
};

// A control that writes down every event of the keyboard it is handed, in its own log.
class KeyRecorder : public Qel::RTTIClass<KeyRecorder, Qel::Control> {
public:
    static constexpr std::string_view ClassName = "NavigatorTesting::KeyRecorder";

    void OnInput(const Qel::InputEvent& event) override
    {
        if (event.deviceType != "KEYBOARD")
            return;
        char text[32];
        if (event.type == Qel::Character)
            std::snprintf(text, sizeof text, "char %02X", unsigned(event.GetCharacter()));
        else
            std::snprintf(text, sizeof text, "%s %s", event.type == Qel::ButtonReleased ? "up" : "down",
                          event.component.c_str());
        log.push_back(text);
    }

    std::vector<std::string> log;
};

} // namespace NavigatorTesting

QEL_REGISTER_CLASS(NavigatorTesting::Recorder);
QEL_REGISTER_CLASS(NavigatorTesting::Panel);
QEL_REGISTER_CLASS(NavigatorTesting::KeyRecorder);

namespace {

using NavigatorTesting::KeyRecorder;
using NavigatorTesting::Panel;
using NavigatorTesting::Recorder;
using QelTest::AddChild;
using Qel::Control;
using Qel::Scene;
using Qel::Vector2;
using Log = std::vector<std::string>;

// A control of the class placed at (x, y), 40 x 40.
template <class T>
T* Place(Qel::Actor& parent, const std::string& name, float x, float y)
{
    T* control = AddChild<T>(parent, name);
    control->SetPosition(Vector2(x, y));
    control->SetSize(Vector2(40.0f, 40.0f));
    return control;
}

class FocusInputGlTest : public QelTest::ControlFrameTest {
protected:
    void SetUp() override
    {
        ControlFrameTest::SetUp();
        Recorder::Log().clear();
    }

    // Presses the space bar, which no action is bound to, and returns what it reached.
    Log TypeSpace()
    {
        Recorder::Log().clear();
        Key(SDLK_SPACE);
        return Recorder::Log();
    }

    std::string FocusName() { return Navigator().GetFocus() ? Navigator().GetFocus()->GetName() : "none"; }
};

// The game's controls, a dialog after them and a HUD after the dialog: the candidates in list
// order are a, b, game, ok, dialog, hud.
struct Screen {
    Scene* game;
    Recorder* a;
    Recorder* b;
    Scene* dialog;
    Recorder* ok;
    Recorder* hud;
};

Screen BuildScreen(Scene& root)
{
    Screen s{};
    s.game = AddChild<Panel>(root, "game");
    s.game->SetSize(Vector2(640, 480));
    s.a = Place<Recorder>(*s.game, "a", 0, 0);
    s.b = Place<Recorder>(*s.game, "b", 100, 0);
    s.dialog = AddChild<Panel>(root, "dialog");
    s.dialog->SetSize(Vector2(640, 480));
    s.ok = Place<Recorder>(*s.dialog, "ok", 200, 0);
    s.hud = Place<Recorder>(root, "hud", 300, 0);
    return s;
}

TEST_F(FocusInputGlTest, EventsReachTheFocusFirstThenTheEnabledCandidatesUpToTheFirstModalOne)
{
    struct Case {
        const char* what;
        // Changes to the screen before it settles, and just before the key is typed.
        std::function<void(Screen&)> arrange;
        std::function<void(Screen&)> before;
        Log reached;
    };
    const auto nothing = [](Screen&) {};
    const std::vector<Case> cases = {
        {"no modal control: every candidate, children before their parent", nothing, nothing,
         {"input a", "any a", "input b", "any b", "input game", "any game", "input ok", "any ok", "input dialog",
          "any dialog", "input hud", "any hud"}},
        {"the focus first", nothing, [this](Screen& s) { Navigator().SetFocus(s.b); },
         {"focused b", "input a", "any a", "input b", "any b", "input game", "any game", "input ok", "any ok",
          "input dialog", "any dialog", "input hud", "any hud"}},
        {"a modal dialog gets the event itself; the HUD after it only the third hook",
         [](Screen& s) { s.dialog->SetModal(true); }, nothing,
         {"input a", "any a", "input b", "any b", "input game", "any game", "input ok", "any ok", "input dialog",
          "any dialog", "any hud"}},
        {"a modal control that is disabled cuts nothing, and its controls get nothing",
         [](Screen& s) {
             s.dialog->SetModal(true);
             s.dialog->SetEnabled(false);
         },
         nothing, {"input a", "any a", "input b", "any b", "input game", "any game", "input hud", "any hud"}},
        {"a focus disabled through its scene gets no focused input (and loses the focus in the update)",
         nothing,
         [this](Screen& s) {
             Navigator().SetFocus(s.a);
             s.game->SetEnabled(false);
         },
         {"input ok", "any ok", "input dialog", "any dialog", "input hud", "any hud", "blur a"}},
        {"a transparent scene hides its controls", [](Screen& s) { s.game->SetTransparent(true); }, nothing,
         {"input ok", "any ok", "input dialog", "any dialog", "input hud", "any hud"}},
        {"a hidden control is no candidate", [](Screen& s) { s.hud->SetVisible(false); }, nothing,
         {"input a", "any a", "input b", "any b", "input game", "any game", "input ok", "any ok", "input dialog",
          "any dialog"}},
        {"controls below a graphic that is no control are no candidates",
         [](Screen& s) {
             auto* frame = AddChild<StandIn::Frame>(*s.dialog, "frame");
             frame->SetSize(Vector2(640, 480));
             auto* inner = AddChild<Recorder>(*frame, "inner");
             inner->SetSize(Vector2(10, 10));
         },
         nothing,
         {"input a", "any a", "input b", "any b", "input game", "any game", "input ok", "any ok", "input dialog",
          "any dialog", "input hud", "any hud"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root().GetChildren().Clear();
        Screen screen = BuildScreen(Root());
        c.arrange(screen);
        RunFrame();
        c.before(screen);
        EXPECT_EQ(TypeSpace(), c.reached);
    }
}

TEST_F(FocusInputGlTest, AModalDialogKeepsFocusAndHoverFromTheControlsAfterIt)
{
    Screen s = BuildScreen(Root());
    s.dialog->SetModal(true);
    RunFrame();

    // Pointing at the HUD behind the dialog neither hovers nor focuses it.
    MoveTo(310, 10);
    EXPECT_EQ(Navigator().GetPointerControl(0), nullptr);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    Press(310, 10);
    Release(310, 10);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    // The modal dialog's own control is reached.
    MoveTo(210, 10);
    EXPECT_EQ(Navigator().GetPointerControl(0), s.ok);
    EXPECT_EQ(FocusName(), "ok");
    // "NEXT" goes round a, b and ok only.
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        Key(SDLK_TAB);
        order.push_back(FocusName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "ok", "a"}));
    // "PREVIOUS" from the first candidate wraps to the last counted one before the cut.
    Key(SDLK_UP);
    EXPECT_EQ(FocusName(), "ok");
}

TEST_F(FocusInputGlTest, NextAndPreviousWalkTheFocusableCandidatesAndWrap)
{
    Screen s = BuildScreen(Root());
    s.b->SetTakesFocus(false);
    auto* c = Place<Recorder>(*s.game, "c", 150, 0);
    RunFrame();
    Navigator().SetFocus(s.a);

    std::vector<std::string> forward, backward;
    for (int i = 0; i < 5; ++i) {
        Key(SDLK_TAB);
        forward.push_back(FocusName());
    }
    for (int i = 0; i < 5; ++i) {
        Key(SDLK_UP);
        backward.push_back(FocusName());
    }
    // Candidates a, b (not focusable), c, game, ok, dialog, hud.
    EXPECT_EQ(forward, (std::vector<std::string>{"c", "ok", "hud", "a", "c"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"a", "hud", "ok", "c", "a"}));

    // A held key repeats "NEXT".
    TestSdl::Key(WindowId(), SDLK_TAB, true);
    TestSdl::Key(WindowId(), SDLK_TAB, true, true);
    TestSdl::Key(WindowId(), SDLK_TAB, false);
    RunFrame();
    EXPECT_EQ(FocusName(), "ok");

    // The only focusable candidate: "NEXT" ends on itself.
    s.a->SetTakesFocus(false);
    c->SetTakesFocus(false);
    s.hud->SetTakesFocus(false);
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "ok");
}

TEST_F(FocusInputGlTest, NextWithoutAFocusChoosesTheDefaultByStampAndDefaultFocus)
{
    // Stamps and DefaultFocus of the candidates x, y, z in list order: the highest score wins,
    // DefaultFocus counting one, ties going to the earlier candidate.
    struct Case {
        int32_t stamps[3];
        bool defaults[3];
        const char* chosen;
    };
    const Case cases[] = {
        {{0, 0, 0}, {false, false, false}, "x"},
        {{0, 0, 0}, {false, false, true}, "z"},
        {{1, 0, 0}, {false, false, true}, "x"}, // a control focused later ties with DefaultFocus
        {{0, 2, 0}, {false, false, true}, "y"},
        {{0, 1, 0}, {false, true, true}, "y"},
        {{5, 4, 0}, {false, true, false}, "x"},
    };
    for (const Case& c : cases) {
        Root().GetChildren().Clear();
        Recorder* controls[3];
        const char* names[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            controls[i] = Place<Recorder>(Root(), names[i], 50.0f * float(i), 100);
            controls[i]->SetFocusStamp(c.stamps[i]);
            controls[i]->SetDefaultFocus(c.defaults[i]);
        }
        RunFrame();
        Navigator().SetFocus(nullptr);
        Key(SDLK_TAB);
        EXPECT_EQ(FocusName(), c.chosen) << c.stamps[0] << c.stamps[1] << c.stamps[2];
    }

    // A never-focused DefaultFocus control outranks the first control ever focused.
    Root().GetChildren().Clear();
    auto* first = Place<Recorder>(Root(), "first", 0, 100);
    auto* preferred = Place<Recorder>(Root(), "preferred", 50, 100);
    preferred->SetDefaultFocus(true);
    RunFrame();
    const int32_t stamp = Qel::FocusNavigator::GetFocusStampCounter();
    Navigator().SetFocus(first);
    EXPECT_EQ(first->GetFocusStamp(), stamp);
    EXPECT_EQ(Qel::FocusNavigator::GetFocusStampCounter(), stamp + 1);
    first->SetFocusStamp(0); // as the first control of the program would hold
    Navigator().SetFocus(nullptr);
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "preferred");
}

TEST_F(FocusInputGlTest, AFocusThatLeftTheCandidatesIsClearedByNextAndDroppedByUpdate)
{
    Screen s = BuildScreen(Root());
    RunFrame();
    Navigator().SetFocus(s.a);
    // The game turns transparent: a keeps the focus until the navigator notices.
    s.game->SetTransparent(true);
    Recorder::Log().clear();
    TestSdl::Key(WindowId(), SDLK_TAB, true);
    TestSdl::Key(WindowId(), SDLK_TAB, false);
    RunInput();
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    EXPECT_EQ(Recorder::Log(), (Log{"blur a"}));
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "ok");

    // The navigator's update drops a focus that is no longer a focusable candidate, without a
    // new stamp.
    const int32_t stamp = Qel::FocusNavigator::GetFocusStampCounter();
    s.dialog->SetTransparent(true);
    Recorder::Log().clear();
    RunFrame();
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    EXPECT_EQ(Recorder::Log(), (Log{"blur ok"}));
    EXPECT_EQ(Qel::FocusNavigator::GetFocusStampCounter(), stamp);

    // No candidate can take the focus: "NEXT" finds none.
    s.hud->SetTakesFocus(false);
    Key(SDLK_TAB);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
}

TEST_F(FocusInputGlTest, PointersHoverControlsAndTheFocusFollowsThem)
{
    Screen s = BuildScreen(Root());
    RunFrame();
    MoveTo(10, 10);
    EXPECT_EQ(Navigator().GetPointerControl(0), s.a);
    EXPECT_EQ(FocusName(), "a");
    EXPECT_TRUE(s.a->IsPointerControl(0));
    MoveTo(110, 10);
    EXPECT_EQ(Navigator().GetPointerControl(0), s.b);
    EXPECT_EQ(FocusName(), "b");
    // Moving within the same control changes nothing, even after "NEXT" moved the focus.
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "ok");
    MoveTo(115, 15);
    EXPECT_EQ(FocusName(), "ok");
    // Off every control the focus goes.
    MoveTo(500, 300);
    EXPECT_EQ(Navigator().GetPointerControl(0), nullptr);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);

    // Without focus following, the pointer only hovers; a click still focuses.
    Navigator().SetFocusFollowsPointer(false);
    MoveTo(10, 10);
    EXPECT_EQ(Navigator().GetPointerControl(0), s.a);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    Press(110, 10);
    Release(110, 10);
    EXPECT_EQ(FocusName(), "b");
    EXPECT_EQ(Navigator().GetPointerControl(0), s.b);

    // A hovered control that leaves the candidates loses its slot at the next routed event.
    s.game->SetTransparent(true);
    Key(SDLK_SPACE);
    EXPECT_EQ(Navigator().GetPointerControl(0), nullptr);
}

TEST_F(FocusInputGlTest, NoEventIsRoutedWhileInputIsSuspended)
{
    Screen s = BuildScreen(Root());
    RunFrame();
    Navigator().SetFocus(s.a);
    Navigator().SetInputSuspension(25);
    EXPECT_EQ(TypeSpace(), Log{});
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "a");
    // Three frames of 10 ms count it below 0.
    RunFrame();
    EXPECT_EQ(Navigator().GetInputSuspension(), -5);
    Key(SDLK_TAB);
    EXPECT_EQ(FocusName(), "b");
}

// Every key typed while input is suspended waits, letters and editing keys, Return, Escape and
// Tab alike, and reaches the controls in the order typed once a whole frame has gone by without the
// suspension; a key typed in that frame comes after them, and waits as well when none was typed
// during the suspension.
TEST_F(FocusInputGlTest, KeysTypedWhileInputIsSuspendedArriveAfterItInTheOrderTyped)
{
    auto* keys = Place<KeyRecorder>(Root(), "keys", 0, 0);
    RunFrame();
    struct Typed {
        SDL_Keycode key;
        const char* text;
        Log arrives;
    };
    const Typed typed[] = {
        {SDLK_a, "a", {"down A", "char 61", "up A"}},
        {SDLK_BACKSPACE, nullptr, {"down BACKSPACE", "char 08", "up BACKSPACE"}},
        {SDLK_DELETE, nullptr, {"down DELETE", "up DELETE"}},
        {SDLK_HOME, nullptr, {"down HOME", "up HOME"}},
        {SDLK_b, "b", {"down B", "char 62", "up B"}},
        {SDLK_END, nullptr, {"down END", "up END"}},
        {SDLK_LEFT, nullptr, {"down LEFT_ARROW", "up LEFT_ARROW"}},
        {SDLK_RIGHT, nullptr, {"down RIGHT_ARROW", "up RIGHT_ARROW"}},
        {SDLK_UP, nullptr, {"down UP_ARROW", "up UP_ARROW"}},
        {SDLK_DOWN, nullptr, {"down DOWN_ARROW", "up DOWN_ARROW"}},
        {SDLK_RETURN, nullptr, {"down RETURN", "char 0D", "up RETURN"}},
        {SDLK_ESCAPE, nullptr, {"down ESCAPE", "char 1B", "up ESCAPE"}},
        {SDLK_TAB, nullptr, {"down TAB", "char 09", "up TAB"}},
    };
    // Longer than the 13 frames of 10 ms the keys are typed in.
    Navigator().SetInputSuspension(200);
    Log expected;
    for (const Typed& t : typed) {
        TestSdl::Key(WindowId(), t.key, true);
        if (t.text)
            TestSdl::Text(WindowId(), t.text);
        TestSdl::Key(WindowId(), t.key, false);
        RunFrame();
        expected.insert(expected.end(), t.arrives.begin(), t.arrives.end());
    }
    ASSERT_GT(Navigator().GetInputSuspension(), 0);
    while (Navigator().GetInputSuspension() > 0)
        RunFrame();
    EXPECT_EQ(keys->log, Log{}) << "a key reached the control while input was suspended";
    // The first frame without the suspension: a key typed in it waits behind the held ones.
    Type("c");
    EXPECT_EQ(keys->log, Log{});
    RunFrame();
    expected.push_back("char 63");
    EXPECT_EQ(keys->log, expected);
    // From then on keys go through at once.
    Type("d");
    EXPECT_EQ(keys->log.back(), "char 64");

    // With nothing typed during a suspension, a key typed in the first frame after it waits all
    // the same.
    keys->log.clear();
    Navigator().SetInputSuspension(30);
    while (Navigator().GetInputSuspension() > 0)
        RunFrame();
    Type("e");
    EXPECT_EQ(keys->log, Log{});
    RunFrame();
    EXPECT_EQ(keys->log, Log{"char 65"});
}

TEST_F(FocusInputGlTest, ControlsDeletedByTheRoutingCallbacksArePassedOver)
{
    Screen s = BuildScreen(Root());
    RunFrame();
    MoveTo(10, 10); // a is hovered and focused
    ASSERT_EQ(Navigator().GetFocus(), s.a);

    // a's input handler deletes a and b, which the walk has not reached yet, and then the
    // dialog with ok.
    s.a->onInput = [&s] {
        delete s.b;
        delete s.a;
        delete s.dialog;
    };
    EXPECT_EQ(TypeSpace(), (Log{"focused a", "input game", "any game", "input hud", "any hud"}));
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    EXPECT_EQ(Navigator().GetPointerControl(0), nullptr);
    EXPECT_EQ(Root().GetChildren().GetCount(), 2u);

    // A control that closes its whole screen through the deletion queue from its input handler.
    s.hud->onInput = [&s] {
        s.game->QueueForDeletion();
        s.hud->onInput = nullptr;
    };
    EXPECT_EQ(TypeSpace(), (Log{"input game", "any game", "any hud"}));
    EXPECT_EQ(Root().GetChildren().GetCount(), 1u);
    EXPECT_EQ(TypeSpace(), (Log{"input hud", "any hud"}));
}

} // namespace
