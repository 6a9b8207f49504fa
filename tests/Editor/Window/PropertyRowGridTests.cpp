// The editor's property rows inside a grid: a file row converts what is typed or picked and
// refuses files outside the project with a message; a choice row refills its list each time its
// editor opens; a vector's child edit is one change of the whole value; the colour row's button
// opens the colour dialog once; and the colour swatch's picture.

#include "Editor/Window/Properties/wxColorProperty.h"
#include "Editor/Window/Properties/wxDynamicComboBoxEditor.h"
#include "Editor/Window/Properties/wxDynamicEditEnumProperty.h"
#include "Editor/Window/Properties/wxQelFileProperty.h"
#include "Editor/Window/Properties/wxVector2Property.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <wx/dcmemory.h>
#include <wx/odcombo.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A grid that keeps its error messages instead of showing them.
class RecordingGrid : public wxPropertyGrid {
public:
    explicit RecordingGrid(wxWindow* parent) : wxPropertyGrid(parent, wxID_ANY, wxPoint(0, 0), wxSize(600, 500))
    {
        // Without the stay-in-property flag a refused edit does not hold the selection, so the
        // next row can still be opened. The show-message flag routes the text to
        // DoShowPropertyError, which the override below turns into an entry in errors.
        SetValidationFailureBehavior(wxPG_VFB_MARK_CELL | wxPG_VFB_SHOW_MESSAGE);
    }
    std::vector<std::string> errors;

protected:
    void DoShowPropertyError(wxPGProperty* /*property*/, const wxString& message) override
    {
        errors.push_back(message.utf8_string());
    }
};

// A file row whose file dialog picks the given path at once.
class PickingFileProperty : public wxQelFileProperty {
public:
    using wxQelFileProperty::wxQelFileProperty;
    std::string pick;

protected:
    // Returning true reports that a choice was made, so the picked path goes through the row's
    // conversion and its project check just as a typed one does.
    bool DisplayEditorDialog(wxPropertyGrid* /*grid*/, wxVariant& value) override
    {
        value = wxString::FromUTF8(pick);
        return true;
    }
};

// Each test gets its own frame, grid and empty project directory. Rows are handed to the grid by
// Append and die with it, so the tests never delete them.
class PropertyRowGridGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EditorWindowTest::Toolkit::Start()) << "no X display";
        frame = new wxFrame(nullptr, wxID_ANY, "rows", wxDefaultPosition, wxSize(640, 540));
        grid = new RecordingGrid(frame);
        frame->Show();
        // The values are recorded when the event arrives, so a test can check what a listener saw
        // as well as what the row holds later.
        grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
            changed.push_back(event.GetProperty());
            changedValues.push_back(event.GetProperty()->GetValue());
        });
        // mkdtemp overwrites the six X characters in place, so project must be a writable string
        // and holds the real directory name only after the call.
        project = (std::filesystem::temp_directory_path() / "qelrows-XXXXXX").string();
        ASSERT_NE(::mkdtemp(project.data()), nullptr);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroying a top-level window only queues it for deletion. The idle pass carries the
        // deletion out, so no window is left over for the next test.
        wxTheApp->ProcessIdle();
        std::filesystem::remove_all(project);
    }

    // Selects the row, so that its editor opens.
    void Open(wxPGProperty* row)
    {
        // Selecting a row that is already selected would not build a new editor. Clearing first
        // makes repeated calls on one row close and reopen it, which the choice list test counts
        // on.
        grid->ClearSelection();
        ASSERT_TRUE(grid->SelectProperty(row, true));
        wxYield();
        ASSERT_NE(grid->GetEditorControl(), nullptr);
    }
    // Types the text into the open editor and commits it as Enter does.
    void Type(const wxString& text)
    {
        wxWindow* editor = grid->GetEditorControl();
        if (auto* textBox = dynamic_cast<wxTextCtrl*>(editor))
            textBox->SetValue(text);
        else if (auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(editor))
            combo->SetValue(text);
        else
            FAIL() << "no text in the editor";
        // The grid skips the commit when the editor is not marked as modified, and setting the
        // text from code is not relied on to mark it.
        grid->EditorsValueWasModified();
        grid->CommitChangesFromEditor();
    }
    // ProcessEvent runs the handlers before it returns, so the dialog and the value change are
    // finished when this method ends. A row must be open, since the button belongs to the current
    // editor.
    void ClickButton()
    {
        wxWindow* button = grid->GetEditorControlSecondary();
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    wxQelFileProperty* AddFileRow(wxQelFileProperty* row)
    {
        grid->Append(row);
        // The project directory is set before the first value, so that value is already handled
        // against the right root.
        row->SetAttribute(wxPG_FILE_SHOW_RELATIVE_PATH, wxString::FromUTF8(project));
        row->SetValue("Data/Old.png");
        return row;
    }

    wxFrame* frame = nullptr;
    RecordingGrid* grid = nullptr;
    std::vector<wxPGProperty*> changed;
    std::vector<wxVariant> changedValues;
    std::string project;
};

TEST_F(PropertyRowGridGlTest, AFileRowStoresPathsInsideTheProjectAndRefusesOthers)
{
    struct Case {
        std::string typed;
        const char* stored; // null: refused, the old value stays
    };
    // The last case starts with the project's own path but climbs out through "..", so comparing
    // the beginning of the text is not enough to accept a file. The third case keeps its leading
    // backslash and counts as inside, while a leading forward slash outside the project is
    // refused.
    const Case cases[] = {
        // Stored with backslashes between folders, as the level files have them.
        {project + "/Data/Pic.png", "Data\\Pic.png"},
        {project + "/Data/My Pic 2.png", "Data\\My Pic 2.png"},
        {"\\Data\\Pic.png", "\\Data\\Pic.png"},
        {"Data/Sub/Pic.png", "Data\\Sub\\Pic.png"},
        {"/elsewhere/Pic.png", nullptr},
        {project + "/../Pic.png", nullptr},
    };
    wxQelFileProperty* row = AddFileRow(new wxQelFileProperty("Picture", "Picture"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case starts from the same old value, so a refusal can be told from a path left
        // behind by the case before.
        row->SetValue("Data/Old.png");
        changed.clear();
        grid->errors.clear();
        Open(row);
        Type(wxString::FromUTF8(c.typed));
        if (c.stored) {
            EXPECT_EQ(row->GetValue().GetString().utf8_string(), c.stored);
            EXPECT_EQ(row->GetValueAsString().utf8_string(), c.stored);
            EXPECT_EQ(changed, std::vector<wxPGProperty*>{row});
            EXPECT_TRUE(grid->errors.empty());
        } else {
            // The value was set with a forward slash and reads back with a backslash, so values
            // set from code are converted too, not just typed ones.
            EXPECT_EQ(row->GetValue().GetString(), "Data\\Old.png");
            EXPECT_TRUE(changed.empty());
            EXPECT_EQ(grid->errors,
                      std::vector<std::string>{"Can't use a file outside the project directory: " + c.typed});
        }
    }
}

TEST_F(PropertyRowGridGlTest, AFilePickedInTheDialogIsStoredRelativeToTheProject)
{
    // AddFileRow returns the very pointer it was given, which is what makes this downcast valid.
    auto* row = static_cast<PickingFileProperty*>(AddFileRow(new PickingFileProperty("Picture", "Picture")));
    row->pick = project + "/Data/Picked.png";
    Open(row);
    ClickButton();
    EXPECT_EQ(row->GetValue().GetString(), "Data\\Picked.png") << "as the level files name their data";
    EXPECT_EQ(changed.size(), 1u);

    // The change list is not cleared here: the count of 1 checked below is still the first pick,
    // which shows that the refused one raised no event.
    row->pick = "/elsewhere/Picked.png";
    Open(row);
    ClickButton();
    EXPECT_EQ(row->GetValue().GetString(), "Data\\Picked.png");
    EXPECT_EQ(changed.size(), 1u);
    EXPECT_EQ(grid->errors,
              std::vector<std::string>{"Can't use a file outside the project directory: /elsewhere/Picked.png"});
}

// Adds the entries of the list it is given, counting its calls.
struct Entries {
    std::vector<std::string> labels;
    int calls = 0;
};
// This only appends. Since the test below finds "Lure" alone after the second opening, the row
// must empty its list before it calls the provider.
void ProvideEntries(wxPGChoices& choices, void* userData)
{
    auto* entries = static_cast<Entries*>(userData);
    ++entries->calls;
    for (const std::string& label : entries->labels)
        choices.Add(wxString::FromUTF8(label));
}

// An editor that is no combo box gives an empty list, so the comparison fails with a readable
// difference instead of a crash.
std::vector<std::string> ComboEntries(wxWindow* editor)
{
    std::vector<std::string> labels;
    if (auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(editor))
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            labels.push_back(combo->GetString(i).utf8_string());
    return labels;
}

TEST_F(PropertyRowGridGlTest, AChoiceRowRefillsItsListEachTimeItsEditorOpens)
{
    Entries entries{{"Coin", "Shell"}};
    auto* row = new wxDynamicEditEnumProperty("Kind", "Kind");
    // The row is given a bare pointer, so entries has to live for as long as the row's editor may
    // be opened.
    row->SetChoicesProvider(ProvideEntries, &entries);
    grid->Append(row);
    auto* other = grid->Append(new wxStringProperty("Other", "Other"));
    EXPECT_EQ(row->GetEditorClass()->GetName(), "DynamicComboBox");
    EXPECT_EQ(RegisterDynamicComboBoxEditor(), row->GetEditorClass()) << "registered once";

    Open(row);
    EXPECT_EQ(ComboEntries(grid->GetEditorControl()), (std::vector<std::string>{"Coin", "Shell"}));
    entries.labels = {"Lure"};
    // Opening another row closes this one's editor. The two openings of the choice row give
    // exactly two provider calls, so neither Append nor this line calls it.
    Open(other);
    Open(row);
    EXPECT_EQ(ComboEntries(grid->GetEditorControl()), std::vector<std::string>{"Lure"});
    EXPECT_EQ(entries.calls, 2);

    // A typed text that is not in the list is kept as typed; a picked entry is stored as its text.
    Type("Sea star");
    EXPECT_EQ(row->GetValue().GetType(), wxString("string"));
    EXPECT_EQ(row->GetValue().GetString(), wxString("Sea star"));
    Open(row);
    Type("Lure");
    EXPECT_EQ(row->GetValue().GetType(), wxString("string"));
    EXPECT_EQ(row->GetValue().GetString(), wxString("Lure"));
    // Index 0 is "Lure", the only entry now, so the number is turned into that text. Index 5 below
    // has no entry to name and stays a number.
    row->SetValue(wxVariant(0L));
    EXPECT_EQ(row->GetValue().GetType(), wxString("string"));
    EXPECT_EQ(row->GetValue().GetString(), wxString("Lure"));
    row->SetValue(wxVariant(5L));
    EXPECT_EQ(row->GetValue().GetType(), wxString("long")) << "an index past the list is left to the grid";
}

TEST_F(PropertyRowGridGlTest, AChoiceRowWithoutAProviderKeepsItsChoices)
{
    auto* row = new wxDynamicEditEnumProperty("Kind", "Kind");
    grid->Append(row);
    row->AddChoice("Coin");
    row->AddChoice("Shell");
    Open(row);
    EXPECT_EQ(ComboEntries(grid->GetEditorControl()), (std::vector<std::string>{"Coin", "Shell"}));
}

TEST_F(PropertyRowGridGlTest, TypingIntoAVectorsChildIsOneChangeOfTheWholeValue)
{
    auto* row = new wxVector2Property("Position", "Position", {1.0f, 2.0f});
    grid->Append(row);
    grid->Expand(row);
    // Copies of a wxVariant share their data. If the edit wrote into that data in place, this copy
    // would change with it and the comparison at the end would find them equal.
    const wxVariant before = row->GetValue();
    Open(row->Item(0));
    Type("7.5");
    ASSERT_EQ(changed.size(), 1u);
    // The event names the vector row and not the child that was typed into, so listeners receive
    // the complete value: x becomes 7.5 and y stays 2.
    EXPECT_EQ(changed[0], row);
    ASSERT_NE(Vector2FromVariant(changedValues[0]), nullptr);
    EXPECT_EQ(*Vector2FromVariant(changedValues[0]), Qel::Vector2(7.5f, 2.0f));
    EXPECT_FALSE(row->GetValue() == before);
    EXPECT_EQ(row->GetValueAsString(), "7.5; 2");
}

// Records its calls and chooses a half-transparent green.
struct ColourDialogCalls {
    // The dialog hook is a plain function without user data, so its records have to be static.
    // They outlive a test, which is why the count is reset before use.
    static inline int count = 0;
    static inline uint32_t offered = 0;
    static bool Choose(wxPropertyGrid& /*grid*/, wxPGProperty& /*row*/, Qel::Color& colour)
    {
        ++count;
        // The offered colour is saved before the parameter is overwritten, as the same reference
        // carries the choice back.
        offered = colour.value;
        colour = Qel::Color(0x8000FF00u);
        return true;
    }
};

TEST_F(PropertyRowGridGlTest, TheColourButtonOpensTheDialogOnce)
{
    const wxColorProperty::ColourDialog previous = wxColorProperty::GetColourDialog();
    wxColorProperty::SetColourDialog(ColourDialogCalls::Choose);
    ColourDialogCalls::count = 0;
    auto* row = new wxColorProperty("Color", "Color", Qel::Color(0xFFFF0000u));
    grid->Append(row);

    // Only a click opens the dialog.
    wxCommandEvent notAClick(wxEVT_BUTTON, wxID_ANY);
    EXPECT_FALSE(row->OnEvent(grid, nullptr, notAClick));
    EXPECT_EQ(ColourDialogCalls::count, 0);

    Open(row);
    ClickButton();
    // The hook is shared by all colour rows, so it is put back before the assertion below can
    // leave the test early. A fatal failure inside Open or ClickButton only leaves that helper, so
    // this line is still reached.
    wxColorProperty::SetColourDialog(previous);
    EXPECT_EQ(ColourDialogCalls::count, 1);
    EXPECT_EQ(ColourDialogCalls::offered, 0xFFFF0000u);
    ASSERT_NE(ColorFromVariant(row->GetValue()), nullptr);
    EXPECT_EQ(ColorFromVariant(row->GetValue())->value, 0x8000FF00u);
    EXPECT_EQ(changed, std::vector<wxPGProperty*>{row});
    // The text runs red, green, blue, alpha while the number holds alpha in its top byte:
    // 0x8000FF00 reads as 0; 255; 0; 128.
    EXPECT_EQ(row->GetValueAsString(), "0; 255; 0; 128");
}

TEST_F(PropertyRowGridGlTest, AColourComponentTakesOnly0To255)
{
    auto* row = new wxColorProperty("Color", "Color", Qel::Color(0xFFFF0000u));
    grid->Append(row);
    grid->Expand(row);
    // Child 3 is alpha. Typing 128, which is 0x80, replaces just the top byte, taking 0xFFFF0000
    // to 0x80FF0000.
    Open(row->Item(3));
    Type("128");
    ASSERT_EQ(changed, std::vector<wxPGProperty*>{row});
    EXPECT_EQ(ColorFromVariant(row->GetValue())->value, 0x80FF0000u);

    changed.clear();
    Open(row->Item(3));
    // 300 is refused outright, neither limited to 255 nor wrapped to 44, so the colour from the
    // first edit stays.
    Type("300");
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(grid->errors.size(), 1u);
    EXPECT_EQ(ColorFromVariant(row->GetValue())->value, 0x80FF0000u);
}

// Packs the pixel as 0xRRGGBB and leaves alpha out, so the expected values below have a zero top
// byte.
uint32_t Pixel(const wxImage& image, int x, int y)
{
    return uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 | uint32_t(image.GetBlue(x, y));
}

TEST_F(PropertyRowGridGlTest, TheSwatchShowsTheColourOpaqueAndOverACheckerboard)
{
    // A swatch 12 pixels wide: squares in columns 0, 1 and 2, the last clipped to 2 pixels.
    auto paint = [](uint32_t colour) {
        wxBitmap bitmap(14, 12);
        wxMemoryDC dc(bitmap);
        // The swatch covers x 1 to 12 and y 1 to 10, leaving a border one pixel wide. Blue appears
        // in none of the tested colours, so paint that strays into the border shows up.
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        wxColorProperty::PaintSwatch(dc, wxRect(1, 1, 12, 10), Qel::Color(colour));
        // The bitmap is released from the device context before it is read, since it should not be
        // converted while still selected.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    // With alpha 0 the right half shows the bare checkerboard: squares whose column and row add up
    // to an even number are black, the others white. The left half ignores alpha and stays red.
    const wxImage clear = paint(0x00FF0000u);
    EXPECT_EQ(Pixel(clear, 3, 3), 0xFF0000u) << "the left half is opaque";
    EXPECT_EQ(Pixel(clear, 8, 3), 0xFFFFFFu) << "column 1, row 0";
    EXPECT_EQ(Pixel(clear, 8, 8), 0x000000u) << "column 1, row 1";
    EXPECT_EQ(Pixel(clear, 11, 3), 0x000000u) << "column 2, row 0";
    EXPECT_EQ(Pixel(clear, 0, 0), 0x0000FFu) << "nothing outside the cell";
    EXPECT_EQ(Pixel(clear, 13, 5), 0x0000FFu) << "nothing outside the cell";
    EXPECT_EQ(Pixel(clear, 12, 5), 0x000000u) << "the outline";

    const wxImage opaque = paint(0xFF00FF00u);
    for (const wxPoint at : {wxPoint(3, 3), wxPoint(8, 3), wxPoint(8, 8), wxPoint(11, 3)})
        EXPECT_EQ(Pixel(opaque, at.x, at.y), 0x00FF00u) << at.x << "," << at.y;

    // Over black, 255 * 128 / 255 gives 128, or 0x80 in each channel. Over a white square the same
    // mix stays white.
    const wxImage half = paint(0x80FFFFFFu);
    EXPECT_EQ(Pixel(half, 8, 8), 0x808080u) << "white over black at alpha 128";
    EXPECT_EQ(Pixel(half, 8, 3), 0xFFFFFFu);
}

} // namespace
