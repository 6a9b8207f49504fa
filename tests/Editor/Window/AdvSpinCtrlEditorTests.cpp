// The drag-spin editor of the property rows: the texts its steps give in every kind of row, and,
// inside a grid under the test's X server, its buttons stepping by click and by drag with the real
// pointer, the pointer wrapping at the screen's edges, the caret and the keys of its text box.

#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"
#include "Editor/Window/Properties/wxColorProperty.h"
#include "Editor/Window/Properties/wxRandomPairProperty.h"
#include "Editor/Window/Properties/wxRangeProperty.h"
#include "Editor/Window/Properties/wxVector2Property.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace {

// Checks the editor at two levels: a table runs its text arithmetic with no controls involved, and
// the other tests work on live controls in a grid. The fixture builds the frame and grid, and a
// row has to be opened before its text box or buttons can be fetched. Mouse events are mostly
// handed straight to a button's handlers while the real pointer is moved along with them. Results
// are read back from the row's value, from the text box and from the list of change events that
// the grid fills.
struct TextCase {
    const char* what;
    // A maker rather than a finished row, so that each row is built inside the test body, when the
    // fixture's grid already exists.
    wxPGProperty* (*make)();
    // Which number of a pair row is stepped, 0 or 1; rows with a single number use 0.
    int component;
    // Signed count of steps, negative for down; the row's own step size multiplies it.
    long steps;
    // What the text box holds. Only rows with a single number are stepped from it; pair rows start
    // from the row's value, so their cases pass anything here.
    const char* text;
    const char* result; // null: the text is refused
};

// A null max leaves the row without bounds; otherwise it runs from 0 to max.
wxPGProperty* FloatRow(double step, const char* max, bool wrap)
{
    auto* row = new wxFloatProperty("F", "F", 0.0);
    row->SetAttribute("Step", step);
    if (max) {
        row->SetAttribute("Min", 0.0);
        row->SetAttribute("Max", std::stod(max));
    }
    if (wrap)
        row->SetAttribute("Wrap", 1L);
    return row;
}

// Bounds are set only when min is below max, so passing 0 and 0 gives an unbounded row.
wxPGProperty* IntRow(long step, long min, long max, bool wrap)
{
    auto* row = new wxIntProperty("I", "I", 0L);
    row->SetAttribute("Step", step);
    if (min < max) {
        row->SetAttribute("Min", min);
        row->SetAttribute("Max", max);
    }
    if (wrap)
        row->SetAttribute("Wrap", 1L);
    return row;
}

class AdvSpinCtrlEditorGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, which is why TearDown
        // checks the frame for null.
        ASSERT_TRUE(EditorWindowTest::Toolkit::Start()) << "no X display";
        frame = new wxFrame(nullptr, wxID_ANY, "spin", wxPoint(100, 100), wxSize(400, 300));
        grid = new wxPropertyGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        frame->Raise();
        // Runs once for each change the grid reports, so the tests can tell one change of several
        // steps from several changes.
        grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) { changed.push_back(event.GetProperty()); });
        editor = RegisterAdvSpinCtrlEditor();
        wxYield();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion; idle processing carries it out, so
        // no frame is left over for the next test. The grid and its rows go with the frame.
        wxTheApp->ProcessIdle();
    }

    // Hands the row to the grid, which owns it from then on. The editor is set before the row is
    // selected because selecting is what creates the editor's controls.
    template <class Row>
    Row* Open(Row* row)
    {
        grid->Append(row);
        row->SetEditor(editor);
        grid->SelectProperty(row, true);
        wxYield();
        return row;
    }
    // Null when no row is being edited or when its main control is no text box.
    wxTextCtrl* Text() const { return dynamic_cast<wxTextCtrl*>(grid->GetEditorControl()); }
    // Counts the buttons from the left, from 0; null when there is no panel or no such button.
    wxWindow* Button(size_t index) const
    {
        wxWindow* panel = grid->GetEditorControlSecondary();
        return panel && index < panel->GetChildren().GetCount() ? panel->GetChildren()[index] : nullptr;
    }
    // A click on the button's upper or lower half, with the pointer there.
    void Click(wxWindow* button, bool upper)
    {
        // Two pixels inside the top or bottom edge, so the point is clearly in one half: the upper
        // half steps up, the lower half down.
        const wxPoint at(button->GetClientSize().x / 2, upper ? 2 : button->GetClientSize().y - 2);
        MovePointer(button, button->ClientToScreen(at));
        Mouse(button, wxEVT_LEFT_DOWN, at, true);
        Mouse(button, wxEVT_LEFT_UP, at, false);
    }
    static void MovePointer(wxWindow* window, const wxPoint& screen)
    {
        const wxPoint client = window->ScreenToClient(screen);
        // WarpPointer takes client coordinates, hence the conversion from the screen point.
        window->WarpPointer(client.x, client.y);
    }
    // The handlers have run by the time this returns, so the tests can check the row right
    // afterwards without yielding. The event carries its own position, and moving the pointer is
    // up to the caller.
    static void Mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool left)
    {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = left;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Drags the pointer to the screen point with the left button held.
    static void DragTo(wxWindow* button, const wxPoint& screen)
    {
        MovePointer(button, screen);
        Mouse(button, wxEVT_MOTION, button->ScreenToClient(screen), true);
    }

    wxFrame* frame = nullptr;
    wxPropertyGrid* grid = nullptr;
    wxPGEditor* editor = nullptr;
    // The changed rows in the order of their events, one entry for each event.
    std::vector<wxPGProperty*> changed;
};

// The rows need the grid's globals, which the fixture's grid brings.
TEST_F(AdvSpinCtrlEditorGlTest, StepsGiveTheseTexts)
{
    // The wrapping cases show two different spans. A float wraps by Max - Min: 1 + 0.25 = 1.25,
    // less 1.1, gives 0.15. An integer range counts both of its ends, so 0 to 255 spans 256: 1 - 3
    // = -2 becomes 254, and 255 + 1 becomes 0. Without Wrap the result stops at the bound. An
    // integer sum too large for 64 bits stops at the largest value, while a starting text that is
    // already too large is refused.
    const TextCase cases[] = {
        {"float step 0.25", [] { return FloatRow(0.25, nullptr, false); }, 0, 1, "1", "1.25"},
        {"float up to its Max", [] { return FloatRow(0.25, "1.1", false); }, 0, 1, "1", "1.1"},
        {"float wrapping past its Max", [] { return FloatRow(0.25, "1.1", true); }, 0, 1, "1", "0.15"},
        {"float wrapping below 0", [] { return FloatRow(0.25, "1.1", true); }, 0, -1, "0.1", "0.95"},
        {"float ten steps down", [] { return FloatRow(0.1, nullptr, false); }, 0, -10, "0.5", "-0.5"},
        {"float six decimals", [] { return FloatRow(0.0000001, nullptr, false); }, 0, 1, "2", "2"},
        {"float text that is no number", [] { return FloatRow(1, nullptr, false); }, 0, 1, "1.5x", nullptr},
        {"empty float text", [] { return FloatRow(1, nullptr, false); }, 0, 1, "", nullptr},
        {"integer text 12abc", [] { return IntRow(1, 0, 0, false); }, 0, 1, "12abc", nullptr},
        {"integer down", [] { return IntRow(1, 0, 0, false); }, 0, -1, "100", "99"},
        {"integer step 5, three steps", [] { return IntRow(5, 0, 0, false); }, 0, 3, "-7", "8"},
        {"colour component at 255", [] { return IntRow(1, 0, 255, false); }, 0, 1, "255", "255"},
        {"colour component at 0", [] { return IntRow(1, 0, 255, false); }, 0, -10, "3", "0"},
        {"integer wrapping past its Max", [] { return IntRow(1, 0, 255, true); }, 0, 1, "255", "0"},
        {"integer wrapping below its Min", [] { return IntRow(1, 0, 255, true); }, 0, -3, "1", "254"},
        {"integer past the 64-bit range", [] { return IntRow(1, 0, 0, false); }, 0, 10, "9223372036854775800",
         "9223372036854775807"},
        {"integer beyond the 64-bit range", [] { return IntRow(1, 0, 0, false); }, 0, 1, "9223372036854775808",
         nullptr},
        {"vector, second component", []() -> wxPGProperty* { return new wxVector2Property("V", "V", {1.5f, 2.0f}); },
         1, 1, "ignored", "1.5; 3"},
        {"vector, first component down ten", []() -> wxPGProperty* { return new wxVector2Property("V", "V", {1.5f, 2.0f}); },
         0, -10, "", "-8.5; 2"},
        {"vector with its own step", []() -> wxPGProperty* {
             auto* row = new wxVector2Property("V", "V", {1.0f, 2.0f});
             // Each component has its own step, and the second one applies here: 2 + 3 * 0.125 =
             // 2.375.
             row->SetStep({0.5f, 0.125f});
             return row;
         }, 1, 3, "", "1; 2.375"},
        {"range", []() -> wxPGProperty* { return new wxRangeProperty("R", "R", Range(1.0f, 4.0f)); }, 1, -2, "", "1; 2"},
        // Both components as the level file holds them: the one not stepped reads back as it was.
        {"random pair at the file's precision", []() -> wxPGProperty* {
             // With zero steps the text shows only how the two numbers are written out.
             return new wxRandomPairProperty("P", "P", Qel::RandomPair(0.12345f, 1.0f));
         }, 0, 0, "", "0.12345; 1"},
        {"vector, the other component untouched", []() -> wxPGProperty* {
             return new wxVector2Property("V", "V", {21.12345f, 35.91406f});
         }, 0, 1, "", "22.12345; 35.91406"},
        {"vector, a component five decimals cannot hold", []() -> wxPGProperty* {
             // The first component needs a sixth decimal to survive; with five it would be written
             // as 0 although only the second is stepped.
             return new wxVector2Property("V", "V", {0.000001f, -2.5f});
         }, 1, 1, "", "0.000001; -1.5"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This row never joins a grid, so the test has to delete it itself.
        std::unique_ptr<wxPGProperty> row(c.make());
        // A marker that shows whether a refused text leaves the result parameter as it was.
        wxString result = "untouched";
        EXPECT_EQ(wxAdvSpinCtrlEditor::StepText(*row, c.component, c.steps, c.text, result), c.result != nullptr);
        EXPECT_EQ(result.utf8_string(), c.result ? c.result : "untouched");
    }
}

TEST_F(AdvSpinCtrlEditorGlTest, IsRegisteredOnceUnderItsName)
{
    // SetUp has already registered the editor, so this further call must give back the same
    // object.
    EXPECT_EQ(RegisterAdvSpinCtrlEditor(), editor);
    EXPECT_EQ(editor->GetName(), "AdvSpinCtrl");
}

TEST_F(AdvSpinCtrlEditorGlTest, PairRowsGetTwoNarrowButtonsBesideTheTextBox)
{
    struct Case {
        wxPGProperty* row;
        size_t buttons;
    };
    for (const Case c : {Case{new wxVector2Property("V", "V", {1.0f, 2.0f}), 2u}, Case{new wxRangeProperty("R", "R"), 2u},
                         Case{new wxRandomPairProperty("P", "P"), 2u}, Case{new wxFloatProperty("F", "F", 1.0), 1u},
                         Case{new wxIntProperty("I", "I", 1L), 1u}}) {
        SCOPED_TRACE(c.row->GetLabel().utf8_string());
        Open(c.row);
        wxWindow* panel = grid->GetEditorControlSecondary();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(Text(), nullptr);
        ASSERT_EQ(panel->GetChildren().GetCount(), c.buttons);
        EXPECT_EQ(panel->GetSize().x, int(18 * c.buttons));
        for (size_t i = 0; i < c.buttons; ++i) {
            // The ids run on from 13, so the second button of a pair row is 14.
            EXPECT_EQ(Button(i)->GetId(), 13 + int(i));
            EXPECT_EQ(Button(i)->GetSize().x, 18);
            EXPECT_EQ(Button(i)->GetSize().y, panel->GetSize().y);
        }
        // One pixel between the text box and the buttons.
        EXPECT_EQ(panel->GetPosition().x - Text()->GetRect().GetRight(), 2);
    }
}

TEST_F(AdvSpinCtrlEditorGlTest, AClickOnTheSecondButtonStepsTheVectorsSecondComponent)
{
    auto* row = Open(new wxVector2Property("V", "V", {1.5f, 2.0f}));
    Click(Button(1), true);
    ASSERT_EQ(changed, std::vector<wxPGProperty*>{row});
    ASSERT_NE(Vector2FromVariant(row->GetValue()), nullptr);
    EXPECT_EQ(*Vector2FromVariant(row->GetValue()), Qel::Vector2(1.5f, 3.0f));
    EXPECT_EQ(Text()->GetValue(), "1.5; 3");
    Click(Button(1), false);
    Click(Button(0), false);
    // The second component went from 2 to 3 and back to 2, the first from 1.5 to 0.5: three
    // clicks, three changes.
    EXPECT_EQ(*Vector2FromVariant(row->GetValue()), Qel::Vector2(0.5f, 2.0f));
    EXPECT_EQ(changed.size(), 3u);
}

// Quick clicks at one spot come partly as double clicks: each press is a step all the same.
TEST_F(AdvSpinCtrlEditorGlTest, EveryOneOfQuickClicksSteps)
{
    auto* row = Open(new wxIntProperty("I", "I", 0L));
    wxWindow* button = Button(0);
    ASSERT_NE(button, nullptr);
    // These clicks go through the X server, unlike those of Click, so that the toolkit itself
    // decides which presses are double clicks.
    wxUIActionSimulator input;
    input.MouseMove(button->ClientToScreen(wxPoint(9, 3)));
    for (long steps = 1; steps <= 3; ++steps) {
        input.MouseClick();
        // The input arrives some time after it is sent, so this waits up to about half a second
        // for the step. A press that steps nothing lets the loop run out, and the final check then
        // finds less than 3.
        for (int i = 0; i < 100 && row->GetValue().GetLong() < steps; ++i) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    EXPECT_EQ(row->GetValue().GetLong(), 3);
}

TEST_F(AdvSpinCtrlEditorGlTest, ShiftMakesEveryStepTen)
{
    auto* row = Open(new wxVector2Property("V", "V", {1.5f, 2.0f}));
    // Shift held on the X server's keyboard, and let go whatever happens.
    struct Shift {
        Shift() { input.KeyDown(WXK_SHIFT); }
        ~Shift()
        {
            input.KeyUp(WXK_SHIFT);
            // Lets the toolkit take in the release before the next test starts.
            wxYield();
        }
        wxUIActionSimulator input;
    } shift;
    wxYield();
    ASSERT_TRUE(wxGetKeyState(WXK_SHIFT)) << "Shift cannot be held here";
    Click(Button(1), true);
    EXPECT_EQ(*Vector2FromVariant(row->GetValue()), Qel::Vector2(1.5f, 12.0f));
    Click(Button(1), false);
    Click(Button(1), false);
    // Two clicks down from 12 at ten a click: 12 - 20 = -8.
    EXPECT_EQ(*Vector2FromVariant(row->GetValue()), Qel::Vector2(1.5f, -8.0f));
    EXPECT_EQ(Text()->GetValue(), "1.5; -8");
}

TEST_F(AdvSpinCtrlEditorGlTest, AStepKeepsTheCaretsDistanceFromTheEnd)
{
    auto* row = Open(new wxIntProperty("I", "I", 100L));
    Text()->SetInsertionPoint(2);
    Click(Button(0), false);
    EXPECT_EQ(row->GetValue().GetLong(), 99);
    EXPECT_EQ(Text()->GetValue(), "99");
    // The caret stood one character before the end of "100", at 2 of 3; in the shorter "99" the
    // same distance puts it at 1.
    EXPECT_EQ(Text()->GetInsertionPoint(), 1);
}

TEST_F(AdvSpinCtrlEditorGlTest, ColourComponentsStopAt255AndTextThatIsNoNumberStays)
{
    auto* colour = new wxColorProperty("C", "C", Qel::Color(0xFFFF0000u));
    grid->Append(colour);
    grid->Expand(colour);
    // The red component is a child row with an editor of its own, so the editor is set on it and
    // not on the colour row.
    wxPGProperty* red = colour->Item(0);
    red->SetEditor(editor);
    grid->SelectProperty(red, true);
    wxYield();
    Click(Button(0), true);
    EXPECT_EQ(Text()->GetValue(), "255");
    EXPECT_EQ(ColorFromVariant(colour->GetValue())->value, 0xFFFF0000u);

    // ChangeValue sends no text event, so only the step that follows can react to this text.
    Text()->ChangeValue("12abc");
    Click(Button(0), true);
    EXPECT_EQ(Text()->GetValue(), "12abc");
}

TEST_F(AdvSpinCtrlEditorGlTest, ArrowKeysInTheTextBoxStepNothing)
{
    auto* row = Open(new wxIntProperty("I", "I", 5L));
    for (const int key : {WXK_UP, WXK_DOWN}) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        press.SetEventObject(Text());
        // Sent through the text box's whole handler chain, so that handlers placed in front of the
        // control see the key too.
        Text()->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(Text()->GetValue(), "5");
    EXPECT_EQ(row->GetValue().GetLong(), 5);
}

TEST_F(AdvSpinCtrlEditorGlTest, OnlyItsOwnButtonsStep)
{
    auto* row = Open(new wxIntProperty("I", "I", 5L));
    // The ids just below and just above the two the buttons use, and the wildcard id.
    for (const int id : {12, 15, int(wxID_ANY)}) {
        wxSpinEvent spin(wxEVT_SCROLL_LINEUP, id);
        EXPECT_FALSE(editor->OnEvent(grid, row, Text(), spin)) << id;
    }
    EXPECT_EQ(Text()->GetValue(), "5");
}

TEST_F(AdvSpinCtrlEditorGlTest, ADragStepsOncePerTenPixelsAndWrapsAtTheScreensEdges)
{
    auto* row = Open(new wxIntProperty("I", "I", 0L));
    wxWindow* button = Button(0);
    ASSERT_NE(button, nullptr);
    const wxPoint start = button->ClientToScreen(wxPoint(9, 2));
    MovePointer(button, start);
    ASSERT_EQ(wxGetMousePosition(), start) << "the pointer cannot be moved here";
    // The press is in the upper half, so it makes one step up at once and also begins the drag.
    Mouse(button, wxEVT_LEFT_DOWN, wxPoint(9, 2), true);
    ASSERT_EQ(row->GetValue().GetLong(), 1) << "the click's own step";

    // 35 pixels up in one motion: three steps in one change, the 5 left over are dropped.
    DragTo(button, start - wxPoint(0, 35));
    EXPECT_EQ(row->GetValue().GetLong(), 4);
    EXPECT_EQ(changed.size(), 2u);
    // Only 5 pixels from the last counted point, so nothing steps. That point stays at 35, which
    // is why going on to 45 completes ten pixels and makes the next step.
    DragTo(button, start - wxPoint(0, 40));
    EXPECT_EQ(row->GetValue().GetLong(), 4);
    DragTo(button, start - wxPoint(0, 45));
    EXPECT_EQ(row->GetValue().GetLong(), 5);
    // Down again.
    DragTo(button, start - wxPoint(0, 24));
    // From 45 back to 24 is 21 pixels down: two steps, and counting goes on from 24.
    EXPECT_EQ(row->GetValue().GetLong(), 3);

    // Reaching the top row of the screen puts the pointer near the bottom, counting on.
    const int h = wxDisplay(0u).GetGeometry().GetHeight();
    const int origin = start.y - 24;
    DragTo(button, wxPoint(start.x, 0));
    EXPECT_EQ(wxGetMousePosition().y, h - 2);
    // The pointer lands at h - 2, which one screen height further up is y = -2, so the travel
    // counted is origin + 2 pixels. From an origin of 100 that would be 102 pixels, or 10 steps.
    EXPECT_EQ(row->GetValue().GetLong(), 3 + (origin + 2) / 10);
    const long atWrap = row->GetValue().GetLong();
    // Further up from near the bottom goes on upwards; the bottom row wraps to the top.
    DragTo(button, wxPoint(start.x, h - 32));
    // From h - 2 to h - 32 is 30 pixels up, so counting continues from where the pointer was put,
    // and the jump itself adds no steps.
    EXPECT_EQ(row->GetValue().GetLong(), atWrap + 3);
    DragTo(button, wxPoint(start.x, h - 1));
    EXPECT_EQ(wxGetMousePosition().y, 1);
    const long afterDown = row->GetValue().GetLong();
    // From h - 32 down to the bottom row h - 1 is 31 pixels, three steps. Counted on to where the
    // pointer lands, at y = 1 of the next screen, it would be 33 and still three.
    EXPECT_EQ(afterDown, atWrap + 3 - (31 + 0) / 10);

    // Letting go ends the drag: motion steps nothing more.
    Mouse(button, wxEVT_LEFT_UP, wxPoint(9, 2), false);
    // This motion still reports the left button as held, so it is the release before it that has
    // to end the drag.
    DragTo(button, wxPoint(start.x, 200));
    EXPECT_EQ(row->GetValue().GetLong(), afterDown);
    EXPECT_FALSE(button->HasCapture());
}

} // namespace
