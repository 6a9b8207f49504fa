// Texts typed into the Properties pane on the keyboard, through the X server, as a designer types
// them: a text a row cannot take is refused with its reason in the status line, whatever kind of
// row it is, and nothing is recorded; the next edit taken brings "Ready." back.

#include "Editor/Common/Catcher.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/Light.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"
#include "tests/Support/ToolkitPump.h"

#include "src/Common/Layer.h"

#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

namespace {

class TypedTextGlTest : public EditorShellTest::MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        if (HasFatalFailure())
            return;
        Command(wxID_NEW);
        window = main->GetActiveEditorWindow();
        ASSERT_NE(window, nullptr);
        catcher = new Catcher;
        catcher->SetMaxFriends(4);
        catcher->SetPosition({3.5f, 35.91406f});
        window->AddObject(catcher);
        window->ShowProperties(catcher);
        main->Raise();
        wxYield();
    }

    PropertyEditor& Pane() const { return main->GetPropertyEditor(); }
    std::string Status() const { return main->GetStatusBar()->GetStatusText(0).utf8_string(); }

    // The row of that label, among the shown rows and their parts.
    wxPGProperty* Row(const wxString& label) const
    {
        for (wxPropertyGridIterator it = Pane().GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
            if ((*it)->GetLabel() == label)
                return *it;
        return nullptr;
    }

    // The row chosen, its text box clicked, its text replaced on the keyboard and Enter pressed
    // (unless enter is false).
    void Type(wxPGProperty* row, const std::string& text, bool enter = true)
    {
        ASSERT_NE(row, nullptr);
        Pane().ClearSelection();
        ASSERT_TRUE(Pane().SelectProperty(row, true));
        wxYield();
        TypeAgain(row, text, enter);
    }

    // The same in the row chosen already, as a designer types again after a refusal without
    // leaving the row; the text left in the text box without Enter when enter is false.
    void TypeAgain(wxPGProperty* row, const std::string& text, bool enter = true)
    {
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(Pane().GetSelection(), row);
        // A text box, or the text of a list that takes any text.
        wxWindow* control = Pane().GetEditorControl();
        auto* box = dynamic_cast<wxTextEntry*>(control);
        ASSERT_NE(box, nullptr) << row->GetLabel();
        const auto focused = [control] {
            for (wxWindow* at = wxWindow::FindFocus(); at; at = at->GetParent())
                if (at == control)
                    return true;
            return false;
        };
        wxUIActionSimulator input;
        input.MouseMove(control->GetScreenRect().GetLeftTop() + wxPoint(5, control->GetSize().y / 2));
        input.MouseClick();
        QelTest::PumpToolkitUntil(focused);
        ASSERT_TRUE(focused()) << row->GetLabel();
        input.Char('a', wxMOD_CONTROL);
        input.Text(text.c_str());
        QelTest::PumpToolkitUntil([&] { return box->GetValue() == text; });
        ASSERT_EQ(box->GetValue(), text) << "the keys reached the text box as typed";
        if (!enter)
            return;
        const size_t before = window->GetUndoStack().GetSize();
        const std::string status = Status();
        input.Char(WXK_RETURN);
        QelTest::PumpToolkitUntil(
            [&] { return window->GetUndoStack().GetSize() != before || Status() != status; });
    }

    // A click on the row's value, with the pointer.
    void ClickValue(wxPGProperty* row)
    {
        ASSERT_NE(row, nullptr);
        const wxRect rect = Pane().GetPropertyRect(row, row);
        const wxPoint at = Pane().CalcScrolledPosition(wxPoint(Pane().GetSplitterPosition() + 10, rect.y)) +
                           wxPoint(0, rect.height / 2);
        wxUIActionSimulator input;
        input.MouseMove(Pane().ClientToScreen(at));
        input.MouseClick();
        QelTest::PumpToolkitUntil([&] { return Pane().GetSelection() == row; });
        ASSERT_EQ(Pane().GetSelection(), row) << row->GetLabel();
    }

    EditorWindow* window = nullptr;
    Catcher* catcher = nullptr;
};

// Each text is refused with the same words as every other refusal of the pane.
TEST_F(TypedTextGlTest, EveryKindOfRowRefusesTextItCannotTakeWithItsReason)
{
    struct Case {
        const char* label;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"Max friends", "99999999999999999999", "beyond the integer range"},
        {"Max friends", "1e3", "not a whole number"},
        {"Max friends", "2.5", "not a whole number"},
        {"Max friends", "2147483648", "beyond the integer range"},
        {"Max friends", "-1", "outside 0..2147483647"},
        {"Speed", "1.2.3", "not a number"},
        {"Speed", "1e999", "beyond the float range"},
        {"Position", "abc; 2", "X is not a number"},
        {"Position", "7", "not 2 parts separated by \";\""},
        {"X", "1,5", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.text);
        Type(Row(c.label), c.text);
        if (HasFatalFailure())
            return;
        const std::string label = c.label == std::string("X") ? "Position X" : c.label;
        EXPECT_EQ(Status(), "Can't set \"" + label + "\" to " + c.text + ": " + c.reason);
        EXPECT_EQ(window->GetUndoStack().GetSize(), 0u) << "nothing recorded";
        EXPECT_EQ(catcher->GetMaxFriends(), 4);
        EXPECT_EQ(catcher->GetPosition(), Qel::Vector2(3.5f, 35.91406f));
        Pane().ClearSelection();
    }

    // The next edit taken is recorded and the status line is ready again.
    Type(Row("Max friends"), "7");
    EXPECT_EQ(catcher->GetMaxFriends(), 7);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    EXPECT_EQ(Status(), "Ready.");
}

// Names differ by the case of their letters: a choice row shows the name an object holds, not an
// entry that matches it but for the case, and keeps a name typed into it as typed.
TEST_F(TypedTextGlTest, AChoiceRowShowsAndKeepsANameAsItIs)
{
    auto* exit = new Catcher;
    exit->SetName("Exit_1");
    window->AddObject(exit);
    catcher->SetTarget("exit_1");
    window->ShowProperties(nullptr);
    window->ShowProperties(catcher);
    wxYield();
    ASSERT_NE(Row("Target"), nullptr);
    EXPECT_EQ(Row("Target")->GetValueAsString().utf8_string(), "exit_1");
    for (const char* name : {"Exit_1", "EXIT_1", "exit_1", "Somewhere"}) {
        SCOPED_TRACE(name);
        Type(Row("Target"), name);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(catcher->GetTarget(), name);
        EXPECT_EQ(Row("Target")->GetValueAsString().utf8_string(), name);
        Pane().ClearSelection();
    }
    EXPECT_EQ(window->GetUndoStack().GetSize(), 4u);
}

// A layer's colour and its grid, typed whole.
TEST_F(TypedTextGlTest, ALayersColourAndGridRefuseTextTheyCannotTake)
{
    Layer* layer = window->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    window->ShowProperties(layer);
    wxYield();
    const uint32_t colour = layer->GetColor().value;
    struct Case {
        const char* label;
        const char* text;
        const char* reason;
    };
    for (const Case& c : {Case{"Color", "300; 0; 0; 255", "Red is not from 0 to 255"},
                          Case{"Color", "red", "not 4 parts separated by \";\""},
                          Case{"Tile layer size", "0; 0; 8", "not 4 parts separated by \";\""},
                          Case{"Tile layer size", "0; 0; 8.5; 8", "Right is not a whole number"}}) {
        SCOPED_TRACE(std::string(c.label) + " " + c.text);
        Type(Row(c.label), c.text);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Status(), "Can't set \"" + std::string(c.label) + "\" to " + c.text + ": " + c.reason);
        EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
        EXPECT_EQ(layer->GetColor().value, colour);
        Pane().ClearSelection();
    }
}

// A colour is four decimal bytes, typed whole on its row or one at a time on its parts, each read
// as every whole-number row reads its number: blanks at its ends and a '+' are taken, a leading
// zero makes no octal number and "0x" no hexadecimal one; a byte outside 0..255 is refused with
// the reason. The level saved holds what the row took.
TEST_F(TypedTextGlTest, AColourIsFourDecimalBytesOnItsRowAndItsParts)
{
    auto* light = new Light;
    window->AddObject(light);
    window->ShowProperties(light);
    wxYield();
    ASSERT_EQ(light->GetColor().value, 0xFFFFFFFFu);
    struct Case {
        const char* label;  // the row, or one of its parts
        const char* text;
        const char* reason; // empty: taken
        uint32_t colour;    // the light's colour after it, 0xAARRGGBB
    };
    const Case cases[] = {
        {"Color", "0x10;20;30;255", "Red is not a whole number", 0xFFFFFFFFu},
        {"Color", "256;20;30;255", "Red is not from 0 to 255", 0xFFFFFFFFu},
        {"Color", "10;20;30;-1", "Alpha is not from 0 to 255", 0xFFFFFFFFu},
        {"Color", "+5;20;30;255", "", 0xFF05141Eu},
        {"Color", " 7 ;20;30;255", "", 0xFF07141Eu},
        {"Color", "010;20;30;255", "", 0xFF0A141Eu},
        {"Red", "0x10", "not a whole number", 0xFF0A141Eu},
        {"Green", "256", "not from 0 to 255", 0xFF0A141Eu},
        {"Blue", "-1", "not from 0 to 255", 0xFF0A141Eu},
        {"Red", "011", "", 0xFF0B141Eu},
        {"Green", "+5", "", 0xFF0B051Eu},
        {"Blue", " 7 ", "", 0xFF0B0507u},
        {"Color", "010; 020; 030; 0255", "", 0xFF0A141Eu},
    };
    size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " \"" + c.text + "\"");
        Type(Row(c.label), c.text);
        if (HasFatalFailure())
            return;
        if (*c.reason) {
            const std::string label = c.label == std::string("Color") ? "Color" : std::string("Color ") + c.label;
            std::string shown = c.text;
            shown.erase(0, shown.find_first_not_of(' '));
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(Status(), "Can't set \"" + label + "\" to " + shown + ": " + c.reason);
        } else {
            ++steps;
            EXPECT_EQ(Status(), "Ready.");
        }
        EXPECT_EQ(window->GetUndoStack().GetSize(), steps);
        EXPECT_EQ(light->GetColor().value, c.colour) << std::hex << light->GetColor().value;
        Pane().ClearSelection();
    }

    wxTEST_DIALOG(Command(wxID_SAVEAS), EditorShellTest::ExpectFile(project / "Levels/Colour.vql"));
    LevelDocument saved(project.Path());
    std::string error;
    ASSERT_TRUE(saved.LoadLevel("Levels/Colour.vql", error)) << error;
    const Light* read = nullptr;
    for (const auto& entry : saved.GetObjects())
        if (const auto* found = Qel::DynamicCast<const Light>(entry.item))
            read = found;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColor().value, 0xFF0A141Eu) << std::hex << read->GetColor().value;
}

// A refused text, then one taken in the same row without leaving it: the status line says
// "Ready." as the edit is taken, on every kind of row.
TEST_F(TypedTextGlTest, ReadyComesBackWithTheEditTakenAfterARefusal)
{
    auto* light = new Light;
    window->AddObject(light);
    struct Case {
        GameObject* object;
        const char* label;
        const char* refused;
        const char* taken;
        std::function<bool()> holds; // the value taken is the object's
    };
    const auto goalIcon = [this] {
        std::string text, icon;
        catcher->GetGoal(text, icon);
        return icon;
    };
    const Case cases[] = {
        {catcher, "Max friends", "2.5", "7", [this] { return catcher->GetMaxFriends() == 7; }},
        {catcher, "Speed", "1e999", "3", [this] { return catcher->GetSpeed() == 3.0f; }},
        {catcher, "Position", "abc; 2", "1; 2", [this] { return catcher->GetPosition() == Qel::Vector2(1, 2); }},
        {catcher, "X", "1,5", "4", [this] { return catcher->GetPosition() == Qel::Vector2(4, 2); }},
        {catcher, "Goal icon", "a]b", "House", [&] { return goalIcon() == "House"; }},
        {light, "Color", "1;2;3", "1;2;3;4", [&] { return light->GetColor().value == 0x04010203u; }},
        {light, "Red", "256", "9", [&] { return light->GetColor().value == 0x04090203u; }},
    };
    size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " \"" + c.refused + "\" then \"" + c.taken + "\"");
        if (Pane().GetShownObject() != c.object) {
            window->ShowProperties(c.object);
            wxYield();
        }
        Type(Row(c.label), c.refused);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Status().rfind("Can't set \"", 0), 0u) << Status();
        EXPECT_EQ(window->GetUndoStack().GetSize(), steps);
        TypeAgain(Row(c.label), c.taken);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Status(), "Ready.");
        EXPECT_EQ(window->GetUndoStack().GetSize(), ++steps);
        EXPECT_TRUE(c.holds());
        Pane().ClearSelection();
    }
}

// A text left in a row as the designer clicks into another row's value is refused as Enter would
// refuse it, and the reason stays in the status line until the next edit is taken.
TEST_F(TypedTextGlTest, ATextRefusedAsItsRowIsLeftIsToldUntilTheNextEdit)
{
    Type(Row("Max friends"), "2.5", false);
    if (HasFatalFailure())
        return;
    ClickValue(Row("Speed"));
    if (HasFatalFailure())
        return;
    wxYield();
    EXPECT_EQ(Status(), "Can't set \"Max friends\" to 2.5: not a whole number");
    EXPECT_EQ(catcher->GetMaxFriends(), 4);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);

    TypeAgain(Row("Speed"), "3");
    EXPECT_EQ(catcher->GetSpeed(), 3.0f);
    EXPECT_EQ(Status(), "Ready.");
}

} // namespace
