// Texts typed into the Properties pane on the keyboard, through the X server, as a designer types
// them: a text a row cannot take is refused with its reason in the status line, whatever kind of
// row it is and whichever way the designer leaves the row, and nothing is recorded; the next edit
// taken brings "Ready." back.

#include "Editor/Common/Catcher.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/Light.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"
#include "tests/Support/ToolkitPump.h"

#include "src/Common/Layer.h"

#include <wx/aui/auibook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

    // The screen point in the middle of the row's line, on its label or on its value.
    wxPoint RowPoint(wxPGProperty* row, bool value) const
    {
        const wxRect rect = Pane().GetPropertyRect(row, row);
        const int x = value ? Pane().GetSplitterPosition() + 10 : Pane().GetSplitterPosition() / 2;
        return Pane().ClientToScreen(Pane().CalcScrolledPosition(wxPoint(x, rect.y)) + wxPoint(0, rect.height / 2));
    }

    // A click with the pointer at the screen point.
    static void ClickAt(const wxPoint& at)
    {
        wxUIActionSimulator input;
        input.MouseMove(at);
        input.MouseClick();
    }

    // A click on the row's value, with the pointer.
    void ClickValue(wxPGProperty* row)
    {
        ASSERT_NE(row, nullptr);
        ClickAt(RowPoint(row, true));
        QelTest::PumpToolkitUntil([&] { return Pane().GetSelection() == row; });
        ASSERT_EQ(Pane().GetSelection(), row) << row->GetLabel();
    }

    // The screen point in the middle of the toolbar's tool. The toolkit tells which tool the
    // pointer enters, not where its tools are: the pointer passes along the toolbar over the tool.
    wxPoint ToolPoint(int id)
    {
        constexpr int Step = 3;
        wxToolBar* bar = main->GetToolBar();
        const int y = bar->GetClientSize().y / 2;
        wxUIActionSimulator input;
        // Whether the pointer moved to x is over the tool, as the last tool it entered says.
        const auto over = [&](int x) {
            input.MouseMove(bar->ClientToScreen(wxPoint(x, y)));
            QelTest::PumpToolkitUntil([] { return false; }, 4);
            return toolEntered == id;
        };
        bar->Bind(wxEVT_TOOL_ENTER, &TypedTextGlTest::OnToolEnter, this);
        int first = -1, last = -1;
        for (int x = 0; x < bar->GetClientSize().x && (first < 0 || last == x - Step); x += Step)
            if (over(x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        const int middle = (first + last) / 2;
        const bool found = first >= 0 && over(middle);
        bar->Unbind(wxEVT_TOOL_ENTER, &TypedTextGlTest::OnToolEnter, this);
        EXPECT_TRUE(found) << "the pointer found no tool " << id << " on the toolbar";
        return bar->ClientToScreen(wxPoint(middle, y));
    }
    void OnToolEnter(wxCommandEvent& event)
    {
        toolEntered = event.GetSelection();
        event.Skip();
    }

    // A new level made from the toolbar, with a catcher in the middle of its view, chosen there with
    // a click as a designer chooses it: its rows are shown in the pane, nothing recorded yet. The
    // level and the catcher are the fixture's from then on.
    void NewLevelWithACatcherChosen(const wxPoint& newTool)
    {
        const size_t documents = Documents().size();
        ClickAt(newTool);
        QelTest::PumpToolkitUntil([&] { return Documents().size() > documents; });
        ASSERT_EQ(Documents().size(), documents + 1);
        window = main->GetActiveEditorWindow();
        ASSERT_NE(window, nullptr);
        QelTest::PumpToolkitUntil([] { return false; }, 4);
        catcher = new Catcher;
        catcher->SetMaxFriends(4);
        window->AddObject(catcher);
        // The catcher's picture made and placed as the level window draws it.
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
        const wxPoint middle(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
        catcher->SetPosition(window->PixelToWorld({float(middle.x), float(middle.y)}));
        window->OnTimer(tick);
        ASSERT_TRUE(catcher->HitTest(window->PixelToWorld({float(middle.x), float(middle.y)})));
        ClickAt(window->ClientToScreen(middle));
        QelTest::PumpToolkitUntil([&] { return Pane().GetShownObject() == catcher && Row("Max friends"); });
        ASSERT_EQ(Pane().GetShownObject(), catcher);
        ASSERT_TRUE(window->GetEditObjectState() && window->GetEditObjectState()->HasSelection());
        ASSERT_EQ(window->GetUndoStack().GetSize(), 0u);
    }

    // The menu command of the id, taken from the menu of the mnemonic on the keyboard: the menu
    // opened with Alt and its letter, Down until the command's item is lit, and Return.
    void MenuCommand(char mnemonic, int id)
    {
        wxUIActionSimulator input;
        int lit = wxID_NONE;
        const auto onLit = [&lit](wxMenuEvent& event) {
            lit = event.GetMenuId();
            event.Skip();
        };
        main->Bind(wxEVT_MENU_HIGHLIGHT, onLit);
        input.Char(mnemonic, wxMOD_ALT);
        QelTest::PumpToolkitUntil([&] { return lit != wxID_NONE; }, 40);
        for (int down = 0; down < 12 && lit != id; ++down) {
            const int before = lit;
            input.Char(WXK_DOWN);
            QelTest::PumpToolkitUntil([&] { return lit != before; }, 40);
        }
        main->Unbind(wxEVT_MENU_HIGHLIGHT, onLit);
        ASSERT_EQ(lit, id) << "the menu's item is not lit";
        input.Char(WXK_RETURN);
    }

    // The screen point in the middle of the document's tab.
    wxPoint TabPoint(ChildFrame* document) const
    {
        wxAuiTabCtrl* tabs = nullptr;
        int index = -1;
        if (!main->GetNotebook()->FindTab(document, &tabs, &index) || !tabs) {
            ADD_FAILURE() << "no tab of the document";
            return wxPoint();
        }
        const wxRect rect = tabs->GetPage(size_t(index)).rect;
        return tabs->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }

    // The screen point in the middle of the close button of the document's tab, which shows on the
    // tab in front.
    wxPoint TabClosePoint(ChildFrame* document) const
    {
        wxAuiTabCtrl* tabs = nullptr;
        int index = -1;
        if (main->GetNotebook()->FindTab(document, &tabs, &index) && tabs) {
            const wxRect rect = tabs->GetPage(size_t(index)).rect;
            wxAuiTabContainerButton* button = nullptr;
            for (int x = rect.GetRight(); x >= rect.x; --x)
                if (tabs->ButtonHitTest(x, rect.y + rect.height / 2, &button) && button->id == wxAUI_BUTTON_CLOSE)
                    return tabs->ClientToScreen(button->rect.GetPosition() + button->rect.GetSize() / 2);
        }
        ADD_FAILURE() << "no close button on the document's tab";
        return wxPoint();
    }

    // Every level but the one given closed, as its tab's question is answered No.
    void CloseLevelsBut(ChildFrame* kept)
    {
        for (ChildFrame* document : Documents())
            if (document != kept)
                wxTEST_DIALOG(document->Close(false),
                              EditorShellTest::ExpectMessage("Do you want to save file before exit?", wxID_NO));
        QelTest::PumpToolkitUntil([&] { return Documents().size() == 1; });
        ASSERT_EQ(Documents().size(), 1u);
    }

    EditorWindow* window = nullptr;
    Catcher* catcher = nullptr;
    int toolEntered = wxID_NONE;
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

// A colour's numbers, typed whole on its row or one at a time on its parts, are read as the C
// scanning pattern "%i" reads them: decimal, hexadecimal after "0x", octal after a leading 0, a
// blank before a number but none between a number and its ';'. A text that is not four numbers
// from 0 to 255 is refused with the reason. The level saved holds what the row took.
TEST_F(TypedTextGlTest, AColoursNumbersAreReadAsCScanningReadsThem)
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
        {"Color", "0x10;010;255;255", "", 0xFF1008FFu},
        {"Color", "256;20;30;255", "Red is not from 0 to 255", 0xFF1008FFu},
        {"Color", "1;2;3", "not 4 parts separated by \";\"", 0xFF1008FFu},
        {"Color", "10;20;30;-1", "Alpha is not from 0 to 255", 0xFF1008FFu},
        {"Color", "08;20;30;255", "Red is not a whole number", 0xFF1008FFu},
        {"Color", "10;0x;30;255", "Green is not a whole number", 0xFF1008FFu},
        {"Color", "7 ;20;30;255", "a blank stands between Red and \";\"", 0xFF1008FFu},
        {"Color", "1; 0X1f;+5;0377", "", 0xFF011F05u},
        {"Red", "0x10", "", 0xFF101F05u},
        {"Green", "010", "", 0xFF100805u},
        {"Blue", "0xff", "", 0xFF1008FFu},
        {"Alpha", "0200", "", 0x801008FFu},
        {"Green", "256", "not from 0 to 255", 0x801008FFu},
        {"Blue", "08", "not a whole number", 0x801008FFu},
        {"Alpha", "-1", "not from 0 to 255", 0x801008FFu},
        {"Alpha", "255", "", 0xFF1008FFu},
    };
    size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " \"" + c.text + "\"");
        Type(Row(c.label), c.text);
        if (HasFatalFailure())
            return;
        if (*c.reason) {
            const std::string label = c.label == std::string("Color") ? "Color" : std::string("Color ") + c.label;
            EXPECT_EQ(Status(), "Can't set \"" + label + "\" to " + c.text + ": " + c.reason);
        } else {
            ++steps;
            EXPECT_EQ(Status(), "Ready.");
        }
        EXPECT_EQ(window->GetUndoStack().GetSize(), steps);
        EXPECT_EQ(light->GetColor().value, c.colour) << std::hex << light->GetColor().value;
        // The row and its parts show the numbers taken, in decimal.
        const Qel::Color shown(c.colour);
        const int bytes[] = {shown.GetRed(), shown.GetGreen(), shown.GetBlue(), shown.GetAlpha()};
        EXPECT_EQ(Row("Color")->GetValueAsString().utf8_string(), std::to_string(bytes[0]) + "; " +
                                                                      std::to_string(bytes[1]) + "; " +
                                                                      std::to_string(bytes[2]) + "; " +
                                                                      std::to_string(bytes[3]));
        const char* parts[] = {"Red", "Green", "Blue", "Alpha"};
        for (size_t i = 0; i < std::size(parts); ++i)
            EXPECT_EQ(Row(parts[i])->GetValueAsString().utf8_string(), std::to_string(bytes[i])) << parts[i];
        Pane().ClearSelection();
    }

    // A number typed on a part steps up from what it is, as its row reads it.
    Type(Row("Red"), "0x20", false);
    if (HasFatalFailure())
        return;
    wxWindow* buttons = Pane().GetEditorControlSecondary();
    ASSERT_NE(buttons, nullptr);
    ASSERT_FALSE(buttons->GetChildren().IsEmpty());
    wxWindow* up = buttons->GetChildren()[0];
    ClickAt(up->GetScreenRect().GetLeftTop() + wxPoint(up->GetSize().x / 2, 3));
    auto* box = dynamic_cast<wxTextEntry*>(Pane().GetEditorControl());
    QelTest::PumpToolkitUntil([&] { return light->GetColor().GetRed() != 0x10 || (box && box->GetValue() != "0x20"); });
    wxUIActionSimulator().Char(WXK_RETURN);
    QelTest::PumpToolkitUntil([&] { return light->GetColor().GetRed() != 0x10; });
    EXPECT_EQ(light->GetColor().value, 0xFF2108FFu) << std::hex << light->GetColor().value;
    Pane().ClearSelection();

    wxTEST_DIALOG(Command(wxID_SAVEAS), EditorShellTest::ExpectFile(project / "Levels/Colour.vql"));
    LevelDocument saved(project.Path());
    std::string error;
    ASSERT_TRUE(saved.LoadLevel("Levels/Colour.vql", error)) << error;
    const Light* read = nullptr;
    for (const auto& entry : saved.GetObjects())
        if (const auto* found = Qel::DynamicCast<const Light>(entry.item))
            read = found;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColor().value, 0xFF2108FFu) << std::hex << read->GetColor().value;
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

// Every road out of a row holding a typed text ends the edit as Enter does: a text the row takes is
// taken and recorded, one it cannot take is refused with its reason in the status line, never
// dropped without a word. The pane's own keys and clicks leave the row, and so does a click
// elsewhere in the editor that shows other rows or changes the level under them.
TEST_F(TypedTextGlTest, EveryRoadOutOfARowTakesItsTextOrSaysWhyNot)
{
    auto* other = new Catcher;
    window->AddObject(other);
    // The objects' pictures made and placed as the level window draws them, the other catcher's in
    // the middle of the view.
    wxTimerEvent tick(window->GetTimer());
    window->OnTimer(tick);
    window->NotifyIdle();
    wxYield();
    other->SetPosition(window->PixelToWorld({window->GetClientSize().x / 2.0f, window->GetClientSize().y / 2.0f}));
    window->OnTimer(tick);
    const Qel::Vector2 otherPixel = window->GetView().WorldToScreen(other->GetWorldPosition());
    const wxPoint middle(int(otherPixel.x), int(otherPixel.y)), corner(5, 5);
    ASSERT_TRUE(window->GetClientRect().Contains(middle)) << middle.x << ", " << middle.y;
    const auto picked = [&](const wxPoint& pixel) -> GameObject* {
        const Qel::Vector2 world = window->PixelToWorld({float(pixel.x), float(pixel.y)});
        for (Catcher* object : {other, catcher})
            if (object->HitTest(world))
                return object;
        return nullptr;
    };
    ASSERT_EQ(picked(middle), other);
    ASSERT_EQ(picked(corner), nullptr);
    ASSERT_NE(window->GetEditObjectState(), nullptr);
    // The toolbar's Undo, which the pointer finds while there is a step to undo (a disabled tool
    // tells nothing of the pointer).
    const float speed = catcher->GetSpeed();
    Type(Row("Speed"), "5");
    QelTest::PumpToolkitUntil([&] { return main->GetToolBar()->GetToolEnabled(wxID_UNDO); });
    const wxPoint undo = ToolPoint(wxID_UNDO);
    Command(wxID_UNDO);
    ASSERT_EQ(catcher->GetSpeed(), speed);
    if (HasFailure())
        return;

    wxUIActionSimulator input;
    struct Road {
        const char* name;
        std::function<void()> leave;
        bool undoes = false; // the road undoes the level's last step: the text, once taken, else the one before
    };
    const Road roads[] = {
        {"Enter", [&] { input.Char(WXK_RETURN); }},
        {"Tab", [&] { input.Char(WXK_TAB); }},
        {"Shift+Tab", [&] { input.Char(WXK_TAB, wxMOD_SHIFT); }},
        {"a click on another row's label", [&] { ClickAt(RowPoint(Row("Speed"), false)); }},
        {"a click on another row's value", [&] { ClickAt(RowPoint(Row("Speed"), true)); }},
        {"a click on a category", [&] { ClickAt(RowPoint(Row("Catcher"), false)); }},
        {"a click on nothing in the level window", [&] { ClickAt(window->ClientToScreen(corner)); }},
        {"a click on another object in the level window", [&] { ClickAt(window->ClientToScreen(middle)); }},
        {"a click on the Layers pane's row",
         [&] {
             LayersList& list = main->GetLayersList();
             const wxRect rect = list.GetItemRect(0);
             ClickAt(list.ClientToScreen(wxPoint(rect.x + LayersList::CheckWidth + 20, rect.y + rect.height / 2)));
         }},
        {"a click on the toolbar's Undo", [&] { ClickAt(undo); }, true},
    };
    // Each road's refused text is its own: the status line tells the refusal of that text, not one
    // told before.
    int whole = 2;
    for (const Road& road : roads) {
        const std::string refused = std::to_string(whole++) + ".5";
        const std::string refusal = "Can't set \"Max friends\" to " + refused + ": not a whole number";
        for (const std::string& text : {refused, std::string("7")}) {
            SCOPED_TRACE(std::string(road.name) + ", \"" + text + "\"");
            const bool taken = text == "7";
            // The catcher's rows shown afresh, nothing else chosen.
            window->GetEditObjectState()->GetTool().ClearSelection();
            window->ShowProperties(nullptr);
            window->ShowProperties(catcher);
            wxYield();
            ASSERT_EQ(catcher->GetMaxFriends(), 4);
            ASSERT_EQ(catcher->GetSpeed(), speed);
            if (road.undoes) {
                Type(Row("Speed"), "5");
                ASSERT_EQ(catcher->GetSpeed(), 5.0f);
            }
            Type(Row("Max friends"), text, false);
            if (HasFatalFailure())
                return;
            const size_t steps = window->GetUndoStack().GetSize(), position = window->GetUndoStack().GetPosition();

            road.leave();
            QelTest::PumpToolkitUntil([&] {
                return Status() == refusal || catcher->GetMaxFriends() != 4 ||
                       window->GetUndoStack().GetPosition() != position;
            });
            // What the road goes on to do (the rows of what a click chose shown) is done.
            QelTest::PumpToolkitUntil([] { return false; }, 10);

            if (road.undoes && taken) {
                // The text is taken before the road's undo, which takes it back: Redo makes it again.
                EXPECT_EQ(catcher->GetMaxFriends(), 4) << "the text taken is the step undone";
                EXPECT_EQ(catcher->GetSpeed(), 5.0f) << "the step before the text stays";
                Command(wxID_REDO);
            } else if (road.undoes) {
                EXPECT_EQ(catcher->GetSpeed(), speed) << "the step before the text undone";
            }
            if (taken) {
                EXPECT_EQ(Status(), "Ready.");
                EXPECT_EQ(catcher->GetMaxFriends(), 7);
                // Recorded: the level's last step, which Undo takes back.
                Command(wxID_UNDO);
                EXPECT_EQ(catcher->GetMaxFriends(), 4) << "the edit taken is the step Undo takes back";
                if (road.undoes)
                    Command(wxID_UNDO);
            } else {
                EXPECT_EQ(Status(), refusal);
                EXPECT_EQ(catcher->GetMaxFriends(), 4);
                EXPECT_EQ(window->GetUndoStack().GetSize(), steps) << "nothing recorded";
            }
            // The next road starts from the same catcher whatever this one did or left in the row.
            Pane().ClearSelection();
            catcher->SetMaxFriends(4);
        }
    }
}

// On every kind of row, a text refused as the designer clicks another row's label is told with its
// own reason, also after an earlier text refused on Enter in the same row.
TEST_F(TypedTextGlTest, ATextLeftForAnotherRowsLabelIsRefusedWithItsOwnReason)
{
    auto* light = new Light;
    window->AddObject(light);
    const float speed = catcher->GetSpeed();
    struct Case {
        GameObject* object;
        const char* label;
        const char* earlier; // refused on Enter first, or null
        const char* text;
        const char* refusal;
    };
    const Case cases[] = {
        {catcher, "Max friends", nullptr, "2.5", "Can't set \"Max friends\" to 2.5: not a whole number"},
        {catcher, "Max friends", "2.5", "3.5", "Can't set \"Max friends\" to 3.5: not a whole number"},
        {catcher, "Speed", nullptr, "1.2.3", "Can't set \"Speed\" to 1.2.3: not a number"},
        {catcher, "X", "2,5", "1,5", "Can't set \"Position X\" to 1,5: not a number"},
        {light, "Red", nullptr, "08", "Can't set \"Color Red\" to 08: not a whole number"},
        {light, "Color", "red", "1;2;3", "Can't set \"Color\" to 1;2;3: not 4 parts separated by \";\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " \"" + c.text + "\"");
        window->ShowProperties(nullptr);
        window->ShowProperties(c.object);
        wxYield();
        if (c.earlier) {
            Type(Row(c.label), c.earlier);
            EXPECT_NE(Status().find(std::string(" to ") + c.earlier + ": "), std::string::npos) << Status();
            TypeAgain(Row(c.label), c.text, false);
        } else {
            Type(Row(c.label), c.text, false);
        }
        if (HasFatalFailure())
            return;
        ClickAt(RowPoint(Row("Name"), false));
        QelTest::PumpToolkitUntil([&] { return Status() == c.refusal; });
        EXPECT_EQ(Status(), c.refusal);
        EXPECT_EQ(window->GetUndoStack().GetSize(), 0u) << "nothing recorded";
    }
    EXPECT_EQ(catcher->GetMaxFriends(), 4);
    EXPECT_EQ(catcher->GetSpeed(), speed);
    EXPECT_EQ(catcher->GetPosition(), Qel::Vector2(3.5f, 35.91406f));
    EXPECT_EQ(light->GetColor().value, 0xFFFFFFFFu) << std::hex << light->GetColor().value;
}

// A command of the editor used while a text is left in a row of the Properties pane (a click on a
// toolbar button or a level's tab, which leaves the keys in the row, or the keyboard in a menu)
// takes the text first, as Enter would, and then acts: a text taken is recorded on its level's
// history before what the command does, so that Undo takes the text back and Cut and Copy carry it;
// a text refused is told with its reason in the status line, and the command acts all the same.
// Neither is dropped with a beep for an object gone or a level no longer in front.
TEST_F(TypedTextGlTest, ACommandTakesATextLeftInThePaneBeforeItActs)
{
    // The toolbar's tools, found while they are enabled.
    const wxPoint newTool = ToolPoint(wxID_NEW);
    NewLevelWithACatcherChosen(newTool);
    if (HasFatalFailure())
        return;
    const wxPoint cutTool = ToolPoint(wxID_CUT), copyTool = ToolPoint(wxID_COPY);
    Type(Row("Speed"), "5");
    QelTest::PumpToolkitUntil([&] { return main->GetToolBar()->GetToolEnabled(wxID_UNDO); });
    const wxPoint undoTool = ToolPoint(wxID_UNDO);
    Command(wxID_UNDO);
    QelTest::PumpToolkitUntil([&] { return main->GetToolBar()->GetToolEnabled(wxID_REDO); });
    const wxPoint redoTool = ToolPoint(wxID_REDO);
    if (HasFailure())
        return;
    ChildFrame* const first = Documents().front();

    // Whether the catcher is in its level.
    const auto inLevel = [this] { return window->GetDocument().GetObjects().IndexOf(catcher) >= 0; };
    struct Road {
        const char* name;
        // What the designer did before typing; the command; what became of the level and the text.
        std::function<void()> before, command;
        std::function<void(bool taken)> check;
        // The command closes the level: it waits for its end itself, and the level is gone then.
        bool closes = false;
    };
    float speed = 0;
    std::string saved;
    // The catcher that Paste puts into the level, the last of its objects; none when nothing came.
    const auto paste = [&]() -> const Catcher* {
        const uint32_t objects = window->GetDocument().GetObjects().GetCount();
        Command(wxID_PASTE);
        if (window->GetDocument().GetObjects().GetCount() != objects + 1)
            return nullptr;
        return Qel::DynamicCast<const Catcher>((window->GetDocument().GetObjects().end() - 1)->item);
    };
    // A cut catcher holds the text taken, as its copy on the clipboard does.
    const auto cutChecks = [&](bool taken) {
        EXPECT_FALSE(inLevel()) << "the catcher is cut";
        const Catcher* pasted = paste();
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->GetMaxFriends(), taken ? 7 : 4) << "the catcher on the clipboard holds the text taken";
        Command(wxID_UNDO);
        Command(wxID_UNDO);
        EXPECT_TRUE(inLevel()) << "Undo puts the catcher back";
        EXPECT_EQ(catcher->GetMaxFriends(), taken ? 7 : 4) << "the catcher cut holds the text taken";
        if (taken)
            Command(wxID_UNDO);
        EXPECT_EQ(catcher->GetMaxFriends(), 4);
        EXPECT_FALSE(window->GetUndoStack().CanUndo());
    };
    const Road roads[] = {
        {"the toolbar's Undo", [&] { Type(Row("Speed"), "5"); }, [&] { ClickAt(undoTool); },
         [&](bool taken) {
             if (taken) {
                 EXPECT_EQ(catcher->GetMaxFriends(), 4) << "the text is the step undone";
                 EXPECT_EQ(catcher->GetSpeed(), 5.0f) << "the step before the text stays";
                 Command(wxID_REDO);
                 EXPECT_EQ(catcher->GetMaxFriends(), 7) << "Redo makes the text again";
             } else {
                 EXPECT_EQ(catcher->GetMaxFriends(), 4);
                 EXPECT_EQ(catcher->GetSpeed(), speed) << "the step before the text undone";
                 EXPECT_FALSE(window->GetUndoStack().CanUndo());
             }
         }},
        {"the toolbar's Redo",
         [&] {
             Type(Row("Speed"), "5");
             Command(wxID_UNDO);
             // The rows shown anew as the level window's idle time comes.
             QelTest::PumpToolkitUntil([] { return false; }, 4);
         },
         [&] { ClickAt(redoTool); },
         [&](bool taken) {
             if (taken) {
                 // An edit discards what stands undone, a text taken as any other.
                 EXPECT_EQ(catcher->GetMaxFriends(), 7);
                 EXPECT_EQ(catcher->GetSpeed(), speed);
                 EXPECT_FALSE(window->GetUndoStack().CanRedo());
                 Command(wxID_UNDO);
                 EXPECT_EQ(catcher->GetMaxFriends(), 4) << "the text is the last step";
             } else {
                 EXPECT_EQ(catcher->GetMaxFriends(), 4);
                 EXPECT_EQ(catcher->GetSpeed(), 5.0f) << "the step undone is made again";
             }
         }},
        {"the toolbar's Cut", nullptr, [&] { ClickAt(cutTool); }, cutChecks},
        {"the menu's Cut", nullptr, [&] { MenuCommand('e', wxID_CUT); }, cutChecks},
        {"the toolbar's Copy", nullptr, [&] { ClickAt(copyTool); },
         [&](bool taken) {
             const Catcher* pasted = paste();
             ASSERT_NE(pasted, nullptr);
             EXPECT_NE(pasted, catcher);
             EXPECT_EQ(pasted->GetMaxFriends(), taken ? 7 : 4) << "the catcher copied holds the text taken";
             EXPECT_EQ(catcher->GetMaxFriends(), taken ? 7 : 4);
         }},
        {"a click on another level's tab", nullptr, [&] { ClickAt(TabPoint(first)); },
         [&](bool taken) {
             EXPECT_EQ(main->GetActiveDocument(), first) << "the other level is in front";
             EXPECT_EQ(catcher->GetMaxFriends(), taken ? 7 : 4);
             EXPECT_EQ(window->GetUndoStack().GetSize(), taken ? 1u : 0u) << "recorded on the catcher's level";
         }},
        {"the toolbar's New", nullptr, [&] { ClickAt(newTool); },
         [&](bool taken) {
             EXPECT_NE(main->GetActiveEditorWindow(), window) << "the new level is in front";
             EXPECT_EQ(catcher->GetMaxFriends(), taken ? 7 : 4);
             EXPECT_EQ(window->GetUndoStack().GetSize(), taken ? 1u : 0u) << "recorded on the catcher's level";
         }},
        {"a click on the close button of the level's tab, the level saved",
         nullptr,
         [&] {
             ChildFrame* const closed = main->GetActiveDocument();
             const wxPoint at = TabClosePoint(closed);
             const auto close = [&] {
                 ClickAt(at);
                 QelTest::PumpToolkitUntil([&] {
                     const std::vector<ChildFrame*> documents = Documents();
                     return std::find(documents.begin(), documents.end(), closed) == documents.end();
                 });
             };
             wxTEST_DIALOG(close(), EditorShellTest::ExpectMessage("Do you want to save file before exit?", wxID_YES),
                           EditorShellTest::ExpectFile(project / saved));
         },
         [&](bool taken) {
             LevelDocument level(project.Path());
             std::string error;
             ASSERT_TRUE(level.LoadLevel(saved, error)) << error;
             const Catcher* read = nullptr;
             for (const auto& entry : level.GetObjects())
                 if (const auto* found = Qel::DynamicCast<const Catcher>(entry.item))
                     read = found;
             ASSERT_NE(read, nullptr);
             EXPECT_EQ(read->GetMaxFriends(), taken ? 7 : 4) << "the level saved holds the text taken";
         },
         true},
    };
    // Each road's refused text is its own: the status line tells the refusal of that text.
    int whole = 2;
    for (const Road& road : roads) {
        const std::string refused = std::to_string(whole++) + ".5";
        const std::string refusal = "Can't set \"Max friends\" to " + refused + ": not a whole number";
        for (const std::string& text : {std::string("7"), refused}) {
            SCOPED_TRACE(std::string(road.name) + ", \"" + text + "\"");
            const bool taken = text == "7";
            saved = std::string("Levels/Closed") + (taken ? "Taken" : "Refused") + ".vql";
            CloseLevelsBut(first);
            if (HasFatalFailure())
                return;
            NewLevelWithACatcherChosen(newTool);
            if (HasFatalFailure())
                return;
            speed = catcher->GetSpeed();
            if (road.before)
                road.before();
            Type(Row("Max friends"), text, false);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(catcher->GetMaxFriends(), 4);
            const size_t documents = Documents().size(), position = window->GetUndoStack().GetPosition(),
                         steps = window->GetUndoStack().GetSize();
            ChildFrame* const front = main->GetActiveDocument();

            road.command();
            // The command is done (a copy changes nothing that shows) and what it shows in front, the
            // level window and the pane, too.
            QelTest::PumpToolkitUntil([&] {
                if (road.closes)
                    return true;
                return !inLevel() || main->GetActiveDocument() != front || Documents().size() != documents ||
                       catcher->GetMaxFriends() != 4 || window->GetUndoStack().GetPosition() != position ||
                       window->GetUndoStack().GetSize() != steps;
            });
            QelTest::PumpToolkitUntil([] { return false; }, 10);

            EXPECT_EQ(Status(), taken ? std::string("Ready.") : refusal);
            road.check(taken);
            if (HasFatalFailure())
                return;
        }
    }
}

// A key of the menus pressed while a text is left in a row of the Properties pane, the keys still
// in the row's text box, takes the text first, as Enter would, and then does what its command does:
// a text taken is recorded on its level before the command acts, one refused is told with its
// reason, and the command acts all the same. Every key of the menus but those of the text box's own
// (Ctrl-X, Ctrl-C and Ctrl-V cut, copy and paste its text).
TEST_F(TypedTextGlTest, AMenuKeyTakesATextLeftInARowAndThenActs)
{
    // A box answered with a button; what it said is written down.
    class Answer : public wxExpectModalBase<wxMessageDialog, Answer> {
    public:
        Answer(std::string& said, int id) : said(&said), id(id) {}

    protected:
        int OnInvoked(wxMessageDialog* dialog) const override
        {
            *said = dialog->GetCaption().utf8_string() + ": " + dialog->GetMessage().utf8_string();
            return id;
        }

    private:
        std::string* said;
        int id;
    };

    ChildFrame* const first = Documents().front();
    std::string said;
    float speed = 0;
    // The level saved by the key, read back: the catcher's "Max friends" in it, 0 when it is not there.
    const auto savedMaxFriends = [this](const std::string& path) {
        LevelDocument level(project.Path());
        std::string error;
        if (!level.LoadLevel(path, error))
            return 0;
        for (const auto& entry : level.GetObjects())
            if (const auto* found = Qel::DynamicCast<const Catcher>(entry.item))
                return found->GetMaxFriends();
        return 0;
    };
    struct Road {
        const char* name;
        int key;
        int modifiers;
        // What the designer did before typing; the key pressed, with the dialogs it brings answered;
        // what became of the level and the text.
        std::function<void()> before;
        std::function<void(const std::function<void()>& press)> command;
        std::function<void(bool taken)> check;
    };
    const Road roads[] = {
        {"Alt-X", 'x', wxMOD_ALT, nullptr,
         [&](const auto& press) {
             wxTEST_DIALOG(press(), Answer(said, wxID_CANCEL));
         },
         [&](bool) {
             EXPECT_EQ(said, "Save before exit?: Do you want to save file before exit?");
             EXPECT_TRUE(main->IsShown()) << "the question was answered Cancel";
         }},
        {"F1", WXK_F1, wxMOD_NONE, nullptr, [&](const auto& press) { wxTEST_DIALOG(press(), Answer(said, wxID_OK)); },
         [&](bool) { EXPECT_EQ(said.rfind("About: Pelamira Editor.\nUsing ", 0), 0u) << said; }},
        {"Ctrl-N", 'n', wxMOD_CONTROL, nullptr, [&](const auto& press) { press(); },
         [&](bool) { EXPECT_NE(main->GetActiveEditorWindow(), window) << "a new level is in front"; }},
        {"Ctrl-O", 'o', wxMOD_CONTROL, nullptr,
         [&](const auto& press) { wxTEST_DIALOG(press(), EditorShellTest::ExpectFile("", wxID_CANCEL)); },
         [&](bool) { EXPECT_EQ(main->GetActiveEditorWindow(), window); }},
        {"Ctrl-S", 's', wxMOD_CONTROL, nullptr,
         [&](const auto& press) {
             wxTEST_DIALOG(press(), EditorShellTest::ExpectFile(project / "Levels/SavedByKey.vql"));
         },
         [&](bool taken) { EXPECT_EQ(savedMaxFriends("Levels/SavedByKey.vql"), taken ? 7 : 4); }},
        {"F9", WXK_F9, wxMOD_NONE, nullptr,
         [&](const auto& press) {
             // The game program is not in the test's project: the level is saved, the game not started.
             wxTEST_DIALOG(press(), EditorShellTest::ExpectFile(project / "Levels/Played.vql"), Answer(said, wxID_OK));
         },
         [&](bool taken) {
             EXPECT_EQ(savedMaxFriends("Levels/Played.vql"), taken ? 7 : 4);
             EXPECT_EQ(said.rfind("QelStudio: Failed to create process: ", 0), 0u) << said;
         }},
        {"Ctrl-Z", 'z', wxMOD_CONTROL, [&] { Type(Row("Speed"), "5"); }, [&](const auto& press) { press(); },
         [&](bool taken) {
             if (taken) {
                 EXPECT_EQ(catcher->GetMaxFriends(), 4) << "the text is the step undone";
                 EXPECT_EQ(catcher->GetSpeed(), 5.0f) << "the step before the text stays";
                 Command(wxID_REDO);
                 EXPECT_EQ(catcher->GetMaxFriends(), 7) << "Redo makes the text again";
             } else {
                 EXPECT_EQ(catcher->GetSpeed(), speed) << "the step before the text undone";
             }
         }},
        {"Ctrl-Z with no step before the text", 'z', wxMOD_CONTROL, nullptr, [&](const auto& press) { press(); },
         [&](bool taken) {
             // Taken, the text is a step that Undo takes back; refused, there is nothing to undo.
             EXPECT_EQ(catcher->GetMaxFriends(), 4);
             EXPECT_EQ(window->GetUndoStack().CanRedo(), taken);
             if (taken) {
                 Command(wxID_REDO);
                 EXPECT_EQ(catcher->GetMaxFriends(), 7) << "Redo makes the text again";
             }
         }},
        {"Ctrl-Y", 'y', wxMOD_CONTROL,
         [&] {
             Type(Row("Speed"), "5");
             Command(wxID_UNDO);
             QelTest::PumpToolkitUntil([] { return false; }, 4);
         },
         [&](const auto& press) { press(); },
         [&](bool taken) {
             // A text taken discards what stands undone, as any edit does.
             EXPECT_EQ(catcher->GetSpeed(), taken ? speed : 5.0f);
             EXPECT_EQ(window->GetUndoStack().CanRedo(), false);
         }},
    };
    // Each road's refused text is its own: the status line tells the refusal of that text.
    int whole = 2;
    for (const Road& road : roads) {
        const std::string refused = std::to_string(whole++) + ".5";
        const std::string refusal = "Can't set \"Max friends\" to " + refused + ": not a whole number";
        for (const std::string& text : {std::string("7"), refused}) {
            SCOPED_TRACE(std::string(road.name) + ", \"" + text + "\"");
            const bool taken = text == "7";
            said.clear();
            // A new level with the catcher in it, its rows shown, the other levels gone.
            for (ChildFrame* document : Documents())
                if (document != first)
                    document->Destroy();
            QelTest::PumpToolkitUntil([&] { return Documents().size() == 1; });
            ASSERT_EQ(Documents().size(), 1u);
            Command(wxID_NEW);
            window = main->GetActiveEditorWindow();
            ASSERT_NE(window, nullptr);
            catcher = new Catcher;
            catcher->SetMaxFriends(4);
            window->AddObject(catcher);
            window->ShowProperties(catcher);
            wxYield();
            speed = catcher->GetSpeed();
            if (road.before)
                road.before();
            // The menus' items are enabled by the idle handler, as they are before the designer types.
            Idle();
            Type(Row("Max friends"), text, false);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(catcher->GetMaxFriends(), 4);
            const size_t documents = Documents().size(), position = window->GetUndoStack().GetPosition();
            const std::string status = Status();

            road.command([&] {
                wxUIActionSimulator().Char(road.key, road.modifiers);
                QelTest::PumpToolkitUntil([&] {
                    return !said.empty() || Documents().size() != documents || catcher->GetMaxFriends() != 4 ||
                           window->GetUndoStack().GetPosition() != position || Status() != status;
                });
                // What the command goes on to do is done.
                QelTest::PumpToolkitUntil([] { return false; }, 10);
            });

            EXPECT_EQ(Status(), taken ? std::string("Ready.") : refusal);
            if (road.key != 'z') {
                EXPECT_EQ(catcher->GetMaxFriends(), taken ? 7 : 4) << "the text taken";
            }
            road.check(taken);
            if (HasFatalFailure())
                return;
        }
    }
}

// In a row's text box Ctrl-X, Ctrl-C and Ctrl-V cut, copy and paste its text, as in any text box,
// though Edit's Cut, Copy and Paste have the same keys: the catcher chosen in the level stays, the
// editor's clipboard is untouched, and the text is the row's until Enter.
TEST_F(TypedTextGlTest, ARowsTextBoxKeepsItsOwnCutCopyAndPaste)
{
    catcher->SetSelected(true);
    Idle();
    ASSERT_TRUE(Enabled(wxID_CUT) && Enabled(wxID_COPY));
    Type(Row("Max friends"), "17", false);
    if (HasFatalFailure())
        return;
    // The text in the row's box; none once the row has gone.
    const auto text = [this]() -> std::string {
        const auto* box = dynamic_cast<wxTextEntry*>(Pane().GetEditorControl());
        return box ? box->GetValue().utf8_string() : "<no text box>";
    };
    wxUIActionSimulator input;
    input.Char('a', wxMOD_CONTROL);
    input.Char('x', wxMOD_CONTROL);
    QelTest::PumpToolkitUntil([&] { return text() != "17"; });
    EXPECT_EQ(text(), "") << "Ctrl-X cut the text";
    input.Char('v', wxMOD_CONTROL);
    input.Char('v', wxMOD_CONTROL);
    QelTest::PumpToolkitUntil([&] { return text() == "1717"; });
    EXPECT_EQ(text(), "1717") << "Ctrl-V pasted the text twice";
    input.Char('a', wxMOD_CONTROL);
    input.Char('c', wxMOD_CONTROL);
    QelTest::PumpToolkitUntil([] { return false; }, 10);
    EXPECT_EQ(window->GetDocument().GetObjects().IndexOf(catcher) >= 0, true) << "the catcher was cut";
    EXPECT_EQ(main->GetClipboardStream(false), nullptr) << "the catcher was copied";
    EXPECT_EQ(catcher->GetMaxFriends(), 4);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);

    input.Char(WXK_RETURN);
    QelTest::PumpToolkitUntil([&] { return catcher->GetMaxFriends() != 4; });
    EXPECT_EQ(catcher->GetMaxFriends(), 1717);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
}

} // namespace
