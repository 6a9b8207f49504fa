// The Properties pane: the rows of every placeable class, of layers and of level graphics, as a
// text dump compared with the golden texts in tests/data/golden/PropertyRows/, a file for each
// object shown (rewritten with QEL_UPDATE_GOLDEN=1 in the environment); edits typed into the grid, each one step of the level's
// history whose undo and redo rebuild the pane; edits of objects outside the level, which are not
// recorded; and values the level cannot hold, refused with the reason in the status line.

#include "Editor/Common/AreaTrigger.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/Exit.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "Editor/Common/ProgressChainElement.h"
#include "Editor/Common/SeaSerpent.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/LayerListView.h"
#include "Editor/Window/Properties/PropertyEditor.h"
#include "tests/Editor/Common/RowProbe.h"
#include "tests/Editor/Window/WindowTestSupport.h"

#include "Support/DemoData.h"

#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/Text.h"

#include <wx/odcombo.h>
#include <wx/propgrid/editors.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

// Drives the property grid as a user would, then checks the edited object, the level's history and
// the status texts. The fixture puts a level window and the pane on one frame and joins them by
// hooks; a test shows an object, finds a row by its label, types into it and reads the object
// back. Rows are looked up again after an edit or an undo, because the grid may have been rebuilt.
// RowProbe, registered here outside the namespaces, is the tests' own class for the last test.
QEL_REGISTER_CLASS(EditorTest::RowProbe);

namespace {

using EditorWindowTest::ManualClock;

// The names the level window lists.
class NameList : public LayerListView {
public:
    // Clears before filling, so the names are those of the latest call alone and a test can
    // compare the whole list.
    void SetRows(const std::vector<Row>& rows) override
    {
        names.clear();
        for (const Row& row : rows)
            names.push_back(row.name);
    }
    void SelectRow(int row) override { selected = row; }
    int GetSelectedRow() const override { return selected; }
    bool IsRowChecked(int /*row*/) const override { return true; }
    void RedrawRows() override {}

    std::vector<std::string> names;
    int selected = -1;
};

// A row's attribute value as text.
std::string AttributeText(const wxVariant& value)
{
    const wxString type = value.GetType();
    // %g drops trailing zeros and keeps six significant digits, so a step of 0.25 reads "0.25" and
    // a limit of 1.0 reads "1".
    if (type == "double")
        return wxString::Format("%g", value.GetDouble()).utf8_string();
    if (type == "long")
        return std::to_string(value.GetLong());
    // The quotes tell the text "1" from the number 1 and make an empty string visible.
    if (type == "string")
        return "\"" + value.GetString().utf8_string() + "\"";
    if (type == "bool")
        return value.GetBool() ? "true" : "false";
    // A type without a text form here is shown by its type name, which does not change from run to
    // run.
    return "<" + type.utf8_string() + ">";
}

// Label, class, editor, value, sorted attributes and choices of the row, then its children.
void DumpRow(wxPGProperty* row, int depth, std::string& out)
{
    // Two spaces for each level: a category at the top has none, its rows have two, the parts of a
    // vector four.
    std::string line(size_t(depth) * 2, ' ');
    line += row->GetLabel().utf8_string() + " | " + wxString(row->GetClassInfo()->GetClassName()).utf8_string();
    // A category's line ends after its class; it holds no value to edit.
    if (!row->IsCategory()) {
        if (const wxPGEditor* editor = row->GetEditorClass())
            line += " | " + editor->GetName().utf8_string();
        // The full value is asked for, not the form the grid may shorten for display.
        line += " | " + row->GetValueAsString(wxPG_FULL_VALUE).utf8_string();
        std::vector<std::string> attributes;
        const wxPGAttributeStorage& storage = row->GetAttributes();
        wxPGAttributeStorage::const_iterator it = storage.StartIteration();
        wxVariant attribute;
        // GetNext fills the attribute and moves the iterator on, and returns false at the end.
        while (storage.GetNext(it, attribute))
            attributes.push_back(attribute.GetName().utf8_string() + "=" + AttributeText(attribute));
        // The storage gives the attributes in no promised order; sorting them keeps the golden
        // text the same from run to run.
        std::sort(attributes.begin(), attributes.end());
        for (const std::string& text : attributes)
            line += " | " + text;
        const wxPGChoices& choices = row->GetChoices();
        // A row without choices may have no choice data at all, so IsOk comes before the count.
        if (choices.IsOk() && choices.GetCount() > 0) {
            line += " | choices:";
            for (unsigned i = 0; i < choices.GetCount(); ++i)
                line += " \"" + choices.GetLabel(i).utf8_string() + "\"=" + std::to_string(choices.GetValue(i));
        }
    }
    out += line + "\n";
    for (unsigned i = 0; i < row->GetChildCount(); ++i)
        DumpRow(row->Item(i), depth + 1, out);
}

class PropertyEditorGlTest : public EditorWindowTest::WindowFixture {
protected:
    // The order matters: the demo data is there before the windows, the level before the pane, and
    // the hooks before the first object is shown. Without the demo data the test is skipped and
    // the pointers to window and pane stay null.
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
#ifdef PELAMIRA_GAME_DIR
        demo = std::make_unique<GameTest::DemoData>();
#else
        GTEST_SKIP() << "the goal icons come from the demo data";
#endif
        window = new EditorWindow(frame, wxID_ANY, project.Path(), &clock);
        // A timer event could otherwise be handled while Type lets pending events run, and change
        // the level in the middle of a test.
        window->SetTimerActive(false);
        window->SetClientSize(wxSize(300, 300));
        // NewLevel returns the text of an error; an empty one means the level was made.
        ASSERT_EQ(window->NewLevel(8, 8, 2.0f), "");
        active = window;
        editor = new PropertyEditor(frame, wxID_ANY, wxSize(420, 760));
        editor->SetPosition(wxPoint(320, 0));
        PropertyEditor::Hooks hooks;
        // Reads the member at each call, so a test that sets it to null changes the answer without
        // setting the hooks again.
        hooks.activeWindow = [this] { return active; };
        // The texts told; an empty one says that what was told is over.
        hooks.status = [this](const std::string& text) {
            if (!text.empty())
                status.push_back(text);
        };
        // A fixed list keeps the dump independent of the sound manager. The second name has a line
        // break, to show how such a choice is written.
        hooks.soundPresets = [] { return std::vector<std::string>{"Clank", "Hiss\nloud"}; };
        // The same folder the level window was opened with; files typed below it are stored
        // relative to it.
        hooks.projectFolder = project.Path();
        editor->SetHooks(std::move(hooks));
    }
    void TearDown() override
    {
        // The pane lets go of its object before the windows and the level are taken down. It is
        // null when SetUp was skipped or failed early.
        if (editor)
            editor->ShowProperties(nullptr);
        WindowFixture::TearDown();
        // Released after the base's TearDown, in the reverse of the order in SetUp.
        demo.reset();
    }

    // The text of all rows now in the grid, from the top categories down. Each project path is
    // replaced by a fixed word that does not contain the path, so the search that starts again
    // from the front comes to an end.
    std::string Dump() const
    {
        std::string out;
        wxPGProperty* root = editor->GetRoot();
        for (unsigned i = 0; i < root->GetChildCount(); ++i)
            DumpRow(root->Item(i), 0, out);
        // The project folder differs from run to run.
        for (size_t at = out.find(project.Path()); at != std::string::npos; at = out.find(project.Path()))
            out.replace(at, project.Path().size(), "<project>");
        return out;
    }

    // Names the object and then puts it into the level. No step of the history comes from this,
    // which the tests that count steps rely on.
    template <class T>
    T* AddObject(const std::string& name)
    {
        auto* object = new T;
        object->SetName(name);
        window->AddObject(object);
        return object;
    }

    // Finds the first row with the label, going depth first into categories but not into the parts
    // of a value: "X" below "Position" is not found and has to be taken with Item(0). Null when no
    // row has the label.
    wxPGProperty* Row(const wxString& label, wxPGProperty* parent = nullptr) const
    {
        if (!parent)
            parent = editor->GetRoot();
        for (unsigned i = 0; i < parent->GetChildCount(); ++i) {
            wxPGProperty* row = parent->Item(i);
            if (!row->IsCategory() && row->GetLabel() == label)
                return row;
            if (row->IsCategory())
                if (wxPGProperty* found = Row(label, row))
                    return found;
        }
        return nullptr;
    }

    // Opens the row's editor, types the text (or picks the entry of a list) and commits it as Enter
    // does.
    void Type(wxPGProperty* row, const wxString& text)
    {
        // A failed assertion here ends only Type; the calling test goes on, marked as failed.
        ASSERT_NE(row, nullptr);
        // With nothing selected, typing twice into the same row selects it anew the second time.
        editor->ClearSelection();
        ASSERT_TRUE(editor->SelectProperty(row, true));
        // Lets the events caused by the selection be handled before the editor's control is used.
        wxYield();
        wxWindow* control = editor->GetEditorControl();
        // The kind of control decides how the text goes in. A read-only combo box is asked for
        // before the general one, since it takes only entries of its list, found here by their
        // text, while an editable one takes whatever is typed.
        if (auto* textBox = dynamic_cast<wxTextCtrl*>(control))
            textBox->SetValue(text);
        else if (auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(control); combo && combo->HasFlag(wxCB_READONLY))
            combo->SetSelection(combo->FindString(text)); // an entry picked from the list
        else if (combo)
            combo->SetValue(text);
        else
            FAIL() << "no text in the editor of " << row->GetLabel();
        // Setting a control's text from code does not mark it as edited by the user; without this
        // mark the commit that follows would find nothing to store.
        editor->EditorsValueWasModified();
        editor->CommitChangesFromEditor();
    }

    QelTest::TempFolder project;
    std::unique_ptr<GameTest::DemoData> demo;
    // The level window is given its address, so it is a member of the fixture and not a local of
    // SetUp.
    ManualClock clock;
    EditorWindow* window = nullptr;
    EditorWindow* active = nullptr;
    PropertyEditor* editor = nullptr;
    std::vector<std::string> status;
};

// The dump's sections ("== title" and its rows), each with the name of its golden file: the title
// with every character but letters and digits as "_".
std::vector<std::pair<std::string, std::string>> GoldenSections(const std::string& dump)
{
    // Cuts the dump at each "== " that starts a line. The text of a section keeps its title line,
    // so a golden file begins with the title it was named after.
    std::vector<std::pair<std::string, std::string>> sections;
    size_t start = 0;
    while (start < dump.size()) {
        size_t next = dump.find("\n== ", start);
        // The line break that was found still belongs to the section before, hence the one added;
        // the last section runs to the end of the dump.
        next = next == std::string::npos ? dump.size() : next + 1;
        const std::string text = dump.substr(start, next - start);
        // Skips the "== " and stops at the end of the line: "== Crusher of visual 1" gives
        // "Crusher of visual 1", which becomes the file Crusher_of_visual_1.txt. Titles that
        // differ only in such replaced characters would share a file.
        std::string file = text.substr(3, text.find('\n') - 3);
        for (char& c : file)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        sections.emplace_back(file + ".txt", text);
        start = next;
    }
    return sections;
}

// Gathers one long text by showing object after object, then cuts it into sections and compares
// each with its file. The names and chain elements added first are there to fill the lists of
// choices.
TEST_F(PropertyEditorGlTest, RowsOfEveryClassLayerAndGraphicMatchTheGoldenText)
{
    // Names for the name choices, and a progress chain of orders 1, 2 and 5.
    for (const char* name : {"b", "A", "a", "A"})
        AddObject<Stem>(name);
    // The gap between 2 and 5 is deliberate: the element in the middle and the one at the end are
    // shown below, each with the orders offered to it.
    ProgressChainElement* chain[3] = {};
    const int orders[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        chain[i] = AddObject<Exit>("");
        chain[i]->SetOrder(orders[i]);
    }

    std::string dump;
    // Adds a title line and the rows to the dump, which the lambda holds by reference. Showing
    // null is allowed and gives a section with whatever the empty pane has.
    const auto show = [&](Qel::Object* object, const std::string& title) {
        editor->ShowProperties(object);
        EXPECT_EQ(editor->GetShownObject(), object);
        dump += "== " + title + "\n" + Dump();
    };
    for (const std::string& name : PlaceableClasses()) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr) << name;
        // Each class is shown as a fresh instance that is in no level, so its rows hold the values
        // its constructor sets.
        std::unique_ptr<Qel::Object> object(info->CreateInstance());
        show(object.get(), name);
        // The pane is emptied before the instance is deleted at the end of this pass.
        editor->ShowProperties(nullptr);
    }
    show(chain[1], "chain element of order 2");
    show(chain[2], "chain element of order 5");
    for (int visual : {1, 2}) {
        Crusher crusher;
        crusher.SetVisualKind(CrusherVisual(visual));
        // One of the presets the hook offers, so the row shows a choice with a line break as the
        // current value.
        crusher.SetSoundPreset("Hiss\nloud");
        show(&crusher, "Crusher of visual " + std::to_string(visual));
    }
    Stem odd;
    // A line break and a backslash together show that the two can be told apart in the one-line
    // text of a row.
    odd.SetName("Two\nlines and a \\ backslash");
    // The icon stands in brackets before the goal's text; the pane shows the two in rows of their
    // own.
    odd.SetGoal(std::string("[House]Go\nhome"));
    odd.SetGoalTarget("a");
    show(&odd, "Stem with line breaks");

    show(window->GetDocument().GetMainLayer(), "main layer");
    // This layer is never inserted into the level, while the main layer shown before it is part of
    // one.
    std::unique_ptr<Layer> far = LevelDocument::MakeLayer("Far");
    far->SetSpeedFactor(0.5f);
    show(far.get(), "another layer");

    GradientCircle glow;
    glow.SetRadius(1280.0f);
    show(&glow, "gradient circle");
    OcclusionCircle occluder;
    occluder.SetIgnoreLayers("Far,Near");
    show(&occluder, "occlusion circle");
    // A picture and a text at their pixels' size, as the editor places graphics.
    Qel::Image image;
    image.SetSize({64.0f, 32.0f});
    image.SetScale(Pixels::SceneScale(1.0f));
    show(&image, "image");
    Qel::Text text;
    text.SetScale(Pixels::SceneScale(1.0f));
    show(&text, "text");
    // Emptied while the local objects shown above still exist.
    editor->ShowProperties(nullptr);
    show(nullptr, "nothing");

    // A file of its own for each object shown, so that a new class brings its own.
    const std::filesystem::path folder = QEL_TEST_DATA_DIR "/golden/PropertyRows";
    const std::vector<std::pair<std::string, std::string>> sections = GoldenSections(dump);
    // Only the presence of the variable counts, so a value of 0 rewrites the files as well.
    // Nothing is compared in such a run, and files no longer needed are not deleted; the next
    // normal run names them.
    if (std::getenv("QEL_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(folder);
        for (const auto& [file, text] : sections)
            std::ofstream(folder / file, std::ios::binary) << text;
        return;
    }
    std::set<std::string> shown;
    for (const auto& [file, text] : sections) {
        // Noted before the file is opened, so a section without a golden file still counts as
        // shown.
        shown.insert(file);
        std::ifstream in(folder / file, std::ios::binary);
        if (!in) {
            ADD_FAILURE() << (folder / file) << " is missing: run with QEL_UPDATE_GOLDEN=1";
            // Goes on with the next section, so one run names every missing file.
            continue;
        }
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(text, expected.str()) << file;
    }
    // The check the other way round: a golden file left behind by a class or title that is gone
    // fails here.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(shown.count(entry.path().filename().string())) << entry.path() << " is shown by nothing";
}

// Makes three edits, then walks back through them from the last to the first and forward again
// over two, reading the object itself each time and not only the pane.
TEST_F(PropertyEditorGlTest, ATypedValueIsOneStepOfTheLevelsHistory)
{
    Stem* stem = AddObject<Stem>("Stem");
    stem->SetPosition({1.0f, 2.0f});
    const float speed = stem->GetSpeed();
    editor->ShowProperties(stem);
    UndoStack& history = window->GetUndoStack();

    // 0.5 is exact in binary, so the stored float can be compared without a tolerance.
    Type(Row("Speed"), "0.5");
    EXPECT_EQ(stem->GetSpeed(), 0.5f);
    EXPECT_EQ(history.GetSize(), 1u);

    // A child of a vector changes the whole value, in one step.
    wxPGProperty* position = Row("Position");
    ASSERT_NE(position, nullptr);
    // Opens the row so that its X part is on show before it is selected.
    editor->Expand(position);
    Type(position->Item(0), "7.5");
    EXPECT_EQ(stem->GetPosition(), Qel::Vector2(7.5f, 2.0f));
    EXPECT_EQ(history.GetSize(), 2u);

    // What is typed is a backslash and an n, two characters; the pane turns them into one line
    // break.
    Type(Row("Name"), "Line\\nbreak");
    EXPECT_EQ(stem->GetName(), "Line\nbreak");

    window->Undo();
    EXPECT_EQ(stem->GetName(), "Stem");
    window->Undo();
    EXPECT_EQ(stem->GetPosition(), Qel::Vector2(1.0f, 2.0f));
    // The row is looked up again, because the undo has rebuilt the pane and the earlier pointer
    // may be gone.
    EXPECT_EQ(Row("Position")->GetValueAsString(), "1; 2") << "the pane shows the object anew";
    window->Undo();
    EXPECT_EQ(stem->GetSpeed(), speed);
    // Two redos bring back the speed and the position; the name, edited last, stays undone.
    window->Redo();
    window->Redo();
    EXPECT_EQ(stem->GetPosition(), Qel::Vector2(7.5f, 2.0f));
    EXPECT_EQ(stem->GetSpeed(), 0.5f);
    // No accepted edit, undo or redo has left a message in the status line.
    EXPECT_TRUE(status.empty());
}

TEST_F(PropertyEditorGlTest, UndoAfterSelectingAnotherObjectRestoresTheFirstAndShowsTheSecond)
{
    Stem* first = AddObject<Stem>("First");
    Stem* second = AddObject<Stem>("Second");
    editor->ShowProperties(first);
    Type(Row("Name"), "Renamed");
    EXPECT_EQ(first->GetName(), "Renamed");
    editor->ShowProperties(second);
    // The step belongs to the object it was made on, not to the one shown now, and undoing it must
    // not switch the pane back.
    window->Undo();
    EXPECT_EQ(first->GetName(), "First");
    EXPECT_EQ(editor->GetShownObject(), second);
    EXPECT_EQ(Row("Name")->GetValueAsString(), "Second");
    window->Redo();
    EXPECT_EQ(first->GetName(), "Renamed");
}

// Two cases that add nothing to the history although the value is set: an object that is in no
// level, and an object of the level while no level window is active.
TEST_F(PropertyEditorGlTest, EditsOfAnObjectOutsideTheLevelAreToolSettingsAndNotRecorded)
{
    // A placing tool's preview: shown, edited, then gone with its tool.
    auto preview = std::make_unique<Stem>();
    editor->ShowProperties(preview.get());
    Type(Row("Speed"), "3");
    EXPECT_EQ(preview->GetSpeed(), 3.0f);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
    // The pane lets go first, since it would otherwise hold a pointer to a deleted object.
    editor->ShowProperties(nullptr);
    preview.reset();
    // Had the edit been recorded, undo and redo would now reach into the deleted preview; with an
    // empty history they do nothing.
    window->Undo();
    window->Redo();

    // Without an active level window nothing is recorded either.
    Stem* stem = AddObject<Stem>("Stem");
    // The object is still in the level; only the answer of the hook has changed.
    active = nullptr;
    editor->ShowProperties(stem);
    Type(Row("Speed"), "4");
    EXPECT_EQ(stem->GetSpeed(), 4.0f);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
}

// Covers an object, a graphic and a layer. In each case the item still exists when the pane lets
// go of it, and the pane must find out by asking the level, not by reading the item.
TEST_F(PropertyEditorGlTest, AnItemThatLeavesItsLevelIsLetGoOf)
{
    // An undo takes a created object out of the level; the record that keeps it may delete it.
    Stem* stem = AddObject<Stem>("Stem");
    editor->ShowProperties(stem);
    // Takes the object out without deleting it, so it belongs to the test until the delete below.
    window->RemoveObject(stem);
    EXPECT_TRUE(editor->ShownLeftItsLevel());
    // The pane lets go in idle time: until then it still shows the object, though it can already
    // tell that it left.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(editor->GetShownObject(), nullptr);
    delete stem;

    // So is a level graphic taken out of its layer, and a layer taken out of the level.
    auto* image = new Qel::Image;
    Qel::Scene* graphics = window->GetDocument().GetMainLayer()->GetLevelGraphics();
    graphics->GetChildren().Add(image);
    editor->ShowProperties(image);
    EXPECT_FALSE(editor->ShownLeftItsLevel());
    graphics->GetChildren().Remove(image);
    EXPECT_TRUE(editor->ShownLeftItsLevel());
    // A second way to the same end: being told that values changed also makes the pane let go,
    // without waiting for idle time.
    editor->OnValuesChanged();
    EXPECT_EQ(editor->GetShownObject(), nullptr);
    delete image;

    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Far"), 1);
    editor->ShowProperties(window->GetDocument().GetLayer(1));
    EXPECT_FALSE(editor->ShownLeftItsLevel());
    // The layer is handed over to the test and lives on to its end, so nothing shown here is
    // deleted yet.
    std::unique_ptr<Layer> far = window->GetDocument().TakeLayer(1);
    EXPECT_TRUE(editor->ShownLeftItsLevel());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(editor->GetShownObject(), nullptr);
}

// A graphic's scale typed into the pane, saved and opened again, shows as it was typed: the file
// holds the scale (a pixel's size in game units) with the digits that read it back.
TEST_F(PropertyEditorGlTest, AGraphicsScaleComesBackFromItsFileAsTyped)
{
    // The first three are exact in binary and 0.37 is not, so rounding on the way to the file and
    // back would show there.
    const char* const typed[] = {"1", "2", "0.5", "0.37"};
    LevelDocument& document = window->GetDocument();
    Qel::ActorCollection& graphics = document.GetMainLayer()->GetLevelGraphics()->GetChildren();
    for (const char* scale : typed) {
        auto* image = new Qel::Image;
        // The name carries the typed scale through the file, so the check after loading knows what
        // to expect of each graphic.
        image->SetName(scale);
        image->SetSize({64.0f, 32.0f});
        image->SetPosition({1.0f, 2.0f});
        graphics.Add(image);
        editor->ShowProperties(image);
        wxPGProperty* row = Row("Scale");
        ASSERT_NE(row, nullptr);
        editor->Expand(row);
        Type(row->Item(0), scale);
        // The row is looked up again for the Y part, since the edit of X may have rebuilt the
        // grid.
        Type(Row("Scale")->Item(1), scale);
        EXPECT_EQ(Row("Scale")->GetValueAsString(), wxString(scale) + "; " + scale) << "as typed";
    }
    // The pane lets go of the graphic before loading replaces the level's contents.
    editor->ShowProperties(nullptr);
    document.SetLevelPath("Scaled.vql");
    std::string error;
    ASSERT_TRUE(document.SaveLevel(error)) << error;

    // Opened again, and saved again: the same text.
    const std::string saved = project.Read("Scaled.vql");
    std::string message;
    ASSERT_TRUE(window->LoadLevel("Scaled.vql", message)) << message;
    // Asked for anew from the window after loading, instead of using the reference to the graphics
    // taken before.
    const Qel::ActorCollection& read = window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren();
    // Compared first, so that a graphic lost on the way fails here and not as a shorter loop
    // below.
    ASSERT_EQ(read.GetCount(), std::size(typed));
    for (uint32_t i = 0; i < read.GetCount(); ++i) {
        const std::string name = read.Get(i)->GetName();
        SCOPED_TRACE(name);
        editor->ShowProperties(read.Get(i));
        ASSERT_NE(Row("Scale"), nullptr);
        EXPECT_EQ(Row("Scale")->GetValueAsString(), wxString(name) + "; " + name);
    }
    editor->ShowProperties(nullptr);
    ASSERT_TRUE(window->GetDocument().SaveLevel(error)) << error;
    // Equal text means that the digits written were read as the same float and gave the same
    // digits again.
    EXPECT_EQ(project.Read("Scaled.vql"), saved);
}

// Each case shows an object, types a value into one of its rows and expects a message and an
// unchanged row. The values of the objects are compared together at the end, after all attempts.
TEST_F(PropertyEditorGlTest, ValuesTheLevelCannotHoldAreRefusedWithTheReasonInTheStatusLine)
{
    Stem* stem = AddObject<Stem>("Stem");
    stem->SetPosition({1.0f, 2.0f});
    // Not part of the level, so the limits are seen to hold for objects edited outside it too.
    SeaSerpent serpent;
    AreaTrigger* area = AddObject<AreaTrigger>("Area");
    const Qel::Vector2 areaSize = area->GetSize();
    auto* image = new Qel::Image;
    image->SetSize({64.0f, 32.0f});
    window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().Add(image);
    // This and the other values kept here are what the checks after the loop compare with.
    const Qel::Vector2 imageScale = image->GetScale();
    Layer* layer = window->GetDocument().GetMainLayer();
    const Range debrisSpeed = layer->GetDebris()->GetSpeed();
    const float speed = stem->GetSpeed();
    const float tileSize = layer->GetTileSize();
    // A known path, so the refused one can be seen not to have replaced it.
    layer->GetDebris()->SetTexturePath("Data/Speck.png");
    struct Case {
        Qel::Object* object;
        const char* label;
        const char* typed;
        const char* reason; // the start of the status text
    };
    // 1e39 is a finite double but above the largest float, about 3.4e38, so it is refused for
    // another reason than inf. A single number is quoted as it was read, "1e+39", while a pair is
    // quoted as it was typed, "1e39; 1".
    const Case cases[] = {
        {stem, "Speed", "inf", "Can't set \"Speed\" to inf: not a finite number"},
        {stem, "Speed", "nan", "Can't set \"Speed\" to nan: not a finite number"},
        {stem, "Speed", "1e39", "Can't set \"Speed\" to 1e+39: beyond the float range"},
        {layer, "Tile size", "0", "Invalid tile size 0"},
        {layer, "Tile size", "-512", "Invalid tile size -512"},
        {layer, "Count", "70000", "Can't set \"Count\" to 70000: a layer has 0 to 65536 debris particles"},
        {&serpent, "Parts count", "3000000", "Can't set \"Parts count\" to 3000000: a sea serpent has 0 to 1000 parts"},
        {layer, "Image", "/elsewhere/Speck.png", "Can't use a file outside the project directory: /elsewhere/Speck.png"},
        // A pair of numbers is refused as a number is.
        {stem, "Position", "nan; 1", "Can't set \"Position\" to nan; 1: not a finite number"},
        {stem, "Position", "1; -inf", "Can't set \"Position\" to 1; -inf: not a finite number"},
        {stem, "Position", "1e39; 1", "Can't set \"Position\" to 1e39; 1: X is beyond the float range"},
        {area, "Size", "inf; 2", "Can't set \"Size\" to inf; 2: not a finite number"},
        {image, "Scale", "1; nan", "Can't set \"Scale\" to 1; nan: not a finite number"},
        {image, "Size", "nan; nan", "Can't set \"Size\" to nan; nan: not a finite number"},
        {layer, "Speed", "0; inf", "Can't set \"Speed\" to 0; inf: not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.typed);
        editor->ShowProperties(c.object);
        wxPGProperty* row = Row(c.label);
        ASSERT_NE(row, nullptr);
        const wxString shown = row->GetValueAsString();
        // Emptied for each case, so a message left from the case before cannot pass for this one.
        status.clear();
        Type(row, c.typed);
        ASSERT_FALSE(status.empty());
        // Only as many characters as the expected reason has are compared; a message may go on
        // after it.
        EXPECT_EQ(status.back().substr(0, std::string(c.reason).size()), c.reason);
        // The row is found again and must show the old value, not the text that was refused.
        EXPECT_EQ(Row(c.label)->GetValueAsString(), shown);
    }
    EXPECT_EQ(stem->GetSpeed(), speed);
    EXPECT_EQ(layer->GetTileSize(), tileSize);
    EXPECT_EQ(layer->GetDebris()->GetCount(), 0);
    // Compared with a fresh serpent, whose count is the one this serpent started with.
    EXPECT_EQ(serpent.GetPartsCount(), SeaSerpent().GetPartsCount());
    EXPECT_EQ(layer->GetDebris()->GetTexturePath(), "Data/Speck.png");
    EXPECT_EQ(stem->GetPosition(), Qel::Vector2(1.0f, 2.0f));
    EXPECT_EQ(area->GetSize(), areaSize);
    EXPECT_EQ(image->GetScale(), imageScale);
    EXPECT_EQ(image->GetSize(), Qel::Vector2(64.0f, 32.0f));
    EXPECT_EQ(layer->GetDebris()->GetSpeed(), debrisSpeed);
    // A refused value leaves no step behind, so undo would not seem to do nothing.
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
    // The serpent is a local object, so the pane lets go of it before it is destroyed.
    editor->ShowProperties(nullptr);
}

// A row of a value with parts (a vector, a colour, a rectangle of cells, a range) opens into a
// child row per part, which the grid lays out, draws and steps through below it.
TEST_F(PropertyEditorGlTest, AValueRowOpensIntoAChildRowPerPart)
{
    Stem* stem = AddObject<Stem>("Stem");
    Layer* layer = window->GetDocument().GetMainLayer();
    struct Case {
        Qel::Object* object;
        const char* label;
        std::vector<std::string> parts;
    };
    // Rows with two and with four parts, each with the labels in the order they must appear.
    const Case cases[] = {
        {stem, "Position", {"X", "Y"}},
        {layer, "Color", {"Red", "Green", "Blue", "Alpha"}},
        {layer, "Tile layer size", {"Left", "Top", "Right", "Bottom"}},
        {layer, "Spin", {"min", "max"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        editor->ShowProperties(c.object);
        wxPGProperty* row = Row(c.label);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(editor->Expand(row));
        // The rows shown, in order, from the opened one on.
        std::vector<std::string> shown;
        // Starts at the opened row and takes only rows on show, so the parts of a row left closed
        // would be missing from the list.
        for (wxPropertyGridIterator it = editor->GetIterator(wxPG_ITERATE_VISIBLE, row); !it.AtEnd(); ++it)
            shown.push_back((*it)->GetLabel().utf8_string());
        // Strictly more, because the opened row itself comes first; the parts are then compared
        // from the second entry on.
        ASSERT_GT(shown.size(), c.parts.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.begin() + 1 + std::ptrdiff_t(c.parts.size())),
                  c.parts);
        // Each part is drawn where it is laid out.
        for (unsigned i = 0; i < row->GetChildCount(); ++i)
            EXPECT_EQ(editor->GetItemAtY(row->Item(i)->GetY()), row->Item(i)) << c.parts[i];
    }
}

// Undo and redo put back all an edit changed: the keys a crusher's look moved with it, and the
// tiles a smaller tile rectangle cut off.
TEST_F(PropertyEditorGlTest, UndoPutsBackAllAnEditChanged)
{
    auto* crusher = AddObject<Crusher>("Crusher");
    crusher->SetVisualKind(CrusherVisual{4});
    crusher->SetDistance(3.0f);
    editor->ShowProperties(crusher);
    // One edit changes two values: the visual goes from 4 to 2, and the distance of 3 is cut to
    // 1.5. A step that recorded only the typed value would leave the distance at 1.5 after an
    // undo.
    Type(Row("Visual"), "HammerFish");
    ASSERT_EQ(crusher->GetVisualKind(), CrusherVisual{2});
    ASSERT_EQ(crusher->GetDistance(), 1.5f) << "a hammer fish reaches no further";
    // The second round shows that a redo leaves the step able to be undone again in full.
    for (int round = 0; round < 2; ++round) {
        window->Undo();
        EXPECT_EQ(crusher->GetVisualKind(), CrusherVisual{4});
        EXPECT_EQ(crusher->GetDistance(), 3.0f);
        EXPECT_EQ(Row("Distance")->GetValueAsString(), "3");
        window->Redo();
        EXPECT_EQ(crusher->GetVisualKind(), CrusherVisual{2});
        EXPECT_EQ(crusher->GetDistance(), 1.5f);
    }

    // Painted tiles of every kind of entry, where a smaller rectangle cuts them off.
    Layer* layer = window->GetDocument().GetMainLayer();
    TileGrid& grid = *layer->GetGrid();
    grid.FillRect(4, 4, 6, 5, 1, true);
    // A row of codes holds LayerCount entries for each cell, so this is the first entry of cell 6
    // in row 7; the next line sets entry 3 of the same cell. Both lie outside the 4 x 4 cells kept
    // below.
    grid.GetCodeRow(7)[6 * TileGrid::LayerCount] = 0x010F;
    grid.GetCodeRow(7)[6 * TileGrid::LayerCount + 3] = 0x02A1;
    // A copy, not a reference: the layer's own grid is changed by the edits that follow.
    const TileGrid painted = grid;
    const Qel::IntAabb2 cells = layer->GetGridExtent();
    // Compares the present grid with the copy, entry by entry. The grid is fetched from the layer
    // again because an edit may have replaced it, and the sizes are checked before the rows are
    // read so that no row is read past its end. A failed check ends only the lambda.
    const auto expectPainted = [&] {
        ASSERT_EQ(layer->GetGridExtent(), cells);
        const TileGrid& now = *layer->GetGrid();
        ASSERT_EQ(now.GetWidth(), painted.GetWidth());
        ASSERT_EQ(now.GetHeight(), painted.GetHeight());
        for (int y = 0; y < painted.GetHeight(); ++y)
            for (int x = 0; x < painted.GetWidth() * TileGrid::LayerCount; ++x)
                ASSERT_EQ(now.GetCodeRow(y)[x], painted.GetCodeRow(y)[x]) << "code " << x << ", " << y;
        // There is one row of corners fewer to compare than there are rows of cells, hence y + 1.
        for (int y = 0; y + 1 < painted.GetHeight(); ++y)
            for (int x = 0; x < painted.GetWidth(); ++x)
                ASSERT_EQ(now.GetCornerRow(y)[x], painted.GetCornerRow(y)[x]) << "corner " << x << ", " << y;
    };
    editor->ShowProperties(layer);
    // The four numbers are left, top, right and bottom, so only cells 0 to 3 each way remain and
    // the painted ones are lost from the grid.
    Type(Row("Tile layer size"), "0; 0; 4; 4");
    ASSERT_EQ(layer->GetGridExtent(), Qel::IntAabb2(0, 0, 4, 4));
    for (int round = 0; round < 2; ++round) {
        window->Undo();
        expectPainted();
        window->Redo();
        EXPECT_EQ(layer->GetGridExtent(), Qel::IntAabb2(0, 0, 4, 4));
    }
    // A larger rectangle keeps every tile: its undo needs none kept.
    window->Undo();
    // The negative left and top put new cells before the first one, so the undo has to bring the
    // tiles back to their old places as well as the old size.
    Type(Row("Tile layer size"), "-2; -2; 9; 9");
    window->Undo();
    expectPainted();
}

TEST_F(PropertyEditorGlTest, ALayerEditRefreshesTheLevelWindowAndFilesAreKeptRelativeToTheProject)
{
    Layer* layer = window->GetDocument().GetMainLayer();
    layer->GetDebris()->SetTexturePath(Layer::DefaultDebrisImage);
    NameList list;
    // From here on the window reports its layers to the local list, which must be taken away again
    // before it goes out of scope.
    window->SetLayerList(&list);
    editor->ShowProperties(layer);
    // After C++ has read the literal, two backslashes are typed; the pane reads them as one.
    Type(Row("Name"), "Deep\\\\water");
    EXPECT_EQ(layer->GetName(), "Deep\\water");
    EXPECT_EQ(list.names, std::vector<std::string>{"Deep\\water"});
    EXPECT_EQ(list.selected, 0);
    // An absolute path below the project folder is stored from that folder on. The test writes no
    // such file: the conversion goes by the path.
    Type(Row("Image"), wxString::FromUTF8(project / "Data/Speck.png"));
    EXPECT_EQ(layer->GetDebris()->GetTexturePath(), "Data\\Speck.png") << "separated as the level files have it";
    EXPECT_EQ(window->GetUndoStack().GetSize(), 2u);
    window->Undo();
    EXPECT_EQ(layer->GetDebris()->GetTexturePath(), Layer::DefaultDebrisImage);
    window->Undo();
    EXPECT_EQ(layer->GetName(), "Main layer");
    EXPECT_EQ(Row("Name")->GetValueAsString(), "Main layer");
    EXPECT_EQ(list.names, std::vector<std::string>{"Main layer"});
    // The list is a local object, and the window would be left with a pointer to it.
    window->SetLayerList(nullptr);
}

TEST_F(PropertyEditorGlTest, SoundPresetsAreOfferedInTheSoundManagersFileOrder)
{
    // The shared sound manager's list, not sorted and with a repeat kept; put back afterwards.
    const std::map<std::string, SoundPreset> savedPresets = g_soundManager.GetPresets();
    // The names are kept apart from the map, since the map can hold neither their order nor a
    // repeat.
    const std::vector<std::string> savedNames = g_soundManager.GetPresetNames();
    g_soundManager.SetPresets({{"Zeta", {}}, {"Alpha", {}}, {"Two\nlines", {}}},
                              {"Zeta", "Alpha", "Zeta", "Two\nlines"});
    // Without the hook for presets, the pane takes the names from the shared sound manager.
    editor->SetHooks({});
    // The row is not put into the grid, so the test owns and deletes it.
    std::unique_ptr<wxPGProperty> row(editor->AddSoundPresetChoice("Sound preset", "Alpha"));
    // Put back before anything is checked, so a failure leaves the shared manager as it was; the
    // row already has its own choices.
    g_soundManager.SetPresets(savedPresets, savedNames);

    std::vector<std::string> labels;
    for (unsigned i = 0; i < row->GetChoices().GetCount(); ++i)
        labels.push_back(row->GetChoices().GetLabel(i).utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"Zeta", "Alpha", "Zeta", "Two\\nlines"}));
}

TEST_F(PropertyEditorGlTest, ChoicesStoreTheirTextAndOrderItsLeadingNumber)
{
    AddObject<Stem>("Target one");
    Stem* stem = AddObject<Stem>("Stem");
    editor->ShowProperties(stem);
    Type(Row("Goal target"), "Target one");
    EXPECT_EQ(stem->GetGoalTarget(), "Target one");
    // No object has this name: the list only offers names, and a text of the user's own is stored
    // as typed.
    Type(Row("Goal target"), "Nobody");
    EXPECT_EQ(stem->GetGoalTarget(), "Nobody");
    Type(Row("Goal icon"), "House");
    EXPECT_EQ(stem->GetGoal(), "[House]");
    // Only the part after the brackets is replaced, and the icon chosen before stays in front of
    // it.
    Type(Row("Goal"), "Go\\nhome");
    EXPECT_EQ(stem->GetGoal(), "[House]Go\nhome");
    window->Undo();
    EXPECT_EQ(stem->GetGoal(), "[House]");

    // A picked entry that the grid delivers as its position in the list.
    wxPGProperty* target = Row("Target");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->GetChoices().GetLabel(1), "Target one");
    // Index 1 is "Target one"; index 7 is past the end of the list. Neither is refused, but the
    // second must leave the target as the first set it.
    for (const long index : {1L, 7L}) {
        // The event is made by hand and sent straight to the pane, to give it a number where the
        // value would otherwise be text.
        wxPropertyGridEvent picked(wxEVT_PG_CHANGING, editor->GetId());
        picked.SetPropertyGrid(editor);
        picked.SetProperty(target);
        picked.SetPropertyValue(wxVariant(index));
        editor->ProcessWindowEvent(picked);
        EXPECT_FALSE(picked.WasVetoed());
    }
    EXPECT_EQ(stem->GetTarget(), "Target one") << "an index past the list is no name";

    ProgressChainElement* exit = AddObject<Exit>("Exit");
    exit->SetOrder(3);
    editor->ShowProperties(exit);
    // The entry without a number stands for order 0.
    Type(Row("Order"), "Undefined");
    EXPECT_EQ(exit->GetOrder(), 0);
    // Reading stops at the first character that is no digit, so "7abc" gives 7.
    Type(Row("Order"), "7abc");
    EXPECT_EQ(exit->GetOrder(), 7);

    // Beside an element of the highest Order, the Order offered next is that one again, not the
    // one past it wrapped round to the lowest.
    Type(Row("Order"), "2147483647");
    EXPECT_EQ(exit->GetOrder(), 2147483647);
    // One past it is refused, not cut to another Order.
    status.clear();
    Type(Row("Order"), "2147483648");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Can't set \"Order\" to 2147483648: beyond the integer range");
    // One more than the largest int would turn negative if it were cut to 32 bits; the old order
    // is still there instead.
    EXPECT_EQ(exit->GetOrder(), 2147483647);
    ProgressChainElement* second = AddObject<Exit>("Second exit");
    editor->ShowProperties(second);
    wxPGProperty* order = Row("Order");
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->GetChoices().GetCount(), 2u);
    EXPECT_EQ(order->GetChoices().GetLabel(0), "2147483647");
}

TEST_F(PropertyEditorGlTest, AClassShowsAndEditsTheKeysItsKeysHeaderDeclares)
{
    // A class of the tests' own, whose keys header is all the pane knows of it.
    auto* probe = AddObject<EditorTest::RowProbe>("Probe");
    editor->ShowProperties(probe);
    const std::string dump = Dump();
    // Each text is a whole line of the dump up to its line break, so an extra attribute or choice
    // would make the search fail too.
    for (const char* row : {
             "  Depth below | wxQelFloatProperty | SpinCtrl | 2.5 | MotionSpin=1 | Step=0.25\n",
             "  Mood | wxEnumProperty | Choice | Shy | choices: \"Calm\"=0 \"Shy\"=1 \"Cross\"=2\n",
             "  Tag | wxStringProperty | TextCtrl | plain\n",
         })
        EXPECT_NE(dump.find(row), std::string::npos) << row << dump;
    // A missing "Instant kill" gives npos, the largest position, and so fails this comparison as
    // well.
    EXPECT_LT(dump.find("Instant kill"), dump.find("Depth below")) << "its base's rows come first";
    EXPECT_LT(dump.find("Tag"), dump.find("Action")) << "and the Action rows after its own";

    Type(Row("Depth below"), "4.75");
    EXPECT_EQ(probe->GetDepth(), 4.75f);
    Type(Row("Tag"), "two\\nlines");
    EXPECT_EQ(probe->GetTag(), "two\nlines");
    Type(Row("Depth below"), "inf");
    EXPECT_EQ(probe->GetDepth(), 4.75f);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Can't set \"Depth below\" to inf: not a finite number");
    // The two accepted edits count, the refused "inf" does not, so two undos bring back both
    // starting values.
    EXPECT_EQ(window->GetUndoStack().GetSize(), 2u);
    window->Undo();
    window->Undo();
    EXPECT_EQ(probe->GetDepth(), 2.5f);
    EXPECT_EQ(probe->GetTag(), "plain");
    EXPECT_EQ(Row("Depth below")->GetValueAsString(), "2.5");
}

} // namespace
