// The limits a level-file key declares, as the Properties pane of the editor's main frame meets
// them: every shown row of every placeable class whose key has limits, typed at each limit and one
// step of the row beyond it. Beyond is refused with the reason in the status line and changes
// nothing; at the limit the value is taken, and comes back unchanged from redo, from the clipboard
// and from the saved file.

#include "Editor/Common/Clipboard.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/KeySnapshot.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/PropertyRows.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"

#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

#include <wx/statusbr.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using EditorShellTest::ExpectFile;
using EditorShellTest::TypeIntoPane;

// One row typed at one of its key's limits, on an object of its own.
struct Case {
    std::string what;
    const PropertyRow* row = nullptr;
    // Refused, with the status line's text from its start and to its end.
    std::string beyond;
    std::string refusalStart;
    std::string refusalEnd;
    // Taken, and what the row then shows.
    std::string at;
    PropertyValue shown;
};

std::string Number(double value) { return Qel::Sprintf("%.9g", value); }

// What a row shows, as text.
std::string Text(const PropertyValue& value)
{
    if (const auto* number = std::get_if<double>(&value))
        return Number(*number);
    if (const auto* whole = std::get_if<int64_t>(&value))
        return std::to_string(*whole);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* vector = std::get_if<Qel::Vector2>(&value))
        return Number(double(vector->x)) + "; " + Number(double(vector->y));
    return "<another kind>";
}

// The cases of the row of the class at its low and its high limit (a text has one: its length);
// none when its key has no limits.
std::vector<Case> CasesOf(const Qel::ClassInfo& info, const PropertyRow& row)
{
    const Qel::PropertyInfo* key = info.FindProperty(row.key, true);
    if (!key)
        return {};
    const std::string start = "Can't set \"" + std::string(row.label) + "\" to ";
    const std::string what = info.GetName() + " \"" + row.label + "\" ";
    const double step = row.step > 0.0f ? double(row.step) : 1.0;
    std::vector<Case> cases;
    if (const auto* limited = dynamic_cast<const LimitedKey<float>*>(key)) {
        const KeyLimits<float>& limits = limited->GetLimits();
        const std::string end = ": " + limits.Outside();
        cases.push_back({what + "low", &row, Number(double(limits.low) - step), start, end,
                         Number(double(limits.low)), double(limits.low)});
        cases.push_back({what + "high", &row, Number(double(limits.high) + step), start, end,
                         Number(double(limits.high)), double(limits.high)});
    } else if (const auto* limited = dynamic_cast<const LimitedKey<int>*>(key)) {
        const KeyLimits<int>& limits = limited->GetLimits();
        // A step past the integer range is refused as such.
        const int64_t low = limits.low, high = limits.high;
        // A row that accepts a range of its own says its own reason outside it.
        const auto end = [&](int64_t beyond) {
            if (beyond < INT32_MIN || beyond > INT32_MAX)
                return std::string(": beyond the integer range");
            if (row.refusal && (beyond < row.min || beyond > row.max))
                return std::string(": ") + row.refusal;
            return ": " + limits.Outside();
        };
        cases.push_back({what + "low", &row, std::to_string(low - 1), start, end(low - 1), std::to_string(low), low});
        cases.push_back({what + "high", &row, std::to_string(high + 1), start, end(high + 1), std::to_string(high), high});
    } else if (const auto* limited = dynamic_cast<const LimitedKey<Qel::Vector2>*>(key)) {
        const KeyLimits<float>& limits = limited->GetLimits().coordinate;
        const std::string end = ": " + limits.Outside();
        const std::string low = Number(double(limits.low)), high = Number(double(limits.high));
        cases.push_back({what + "low", &row, Number(double(limits.low) - step) + "; " + low, start, end,
                         low + "; " + low, Qel::Vector2(limits.low, limits.low)});
        cases.push_back({what + "high", &row, high + "; " + Number(double(limits.high) + step), start, end,
                         high + "; " + high, Qel::Vector2(limits.high, limits.high)});
    } else if (const auto* limited = dynamic_cast<const LimitedKey<std::string>*>(key)) {
        // An icon stands in the goal between brackets.
        const bool icon = row.kind == PropertyRowKind::GoalIcon;
        const size_t longest = limited->GetLimits().longest - (icon ? 2 : 0);
        const std::string end =
            std::string(": ") + (icon ? "with the rest of the goal, " : "") + limited->GetLimits().Outside();
        // Characters of two bytes, and one of one when the length is odd: bytes are counted.
        std::string text;
        while (text.size() + 2 <= longest)
            text += "\xC3\xA9";
        text.resize(longest, 'e');
        const std::string beyond = text + "e";
        cases.push_back({what + "of " + std::to_string(text.size()) + " bytes", &row, beyond,
                         start + "a text of " + std::to_string(beyond.size()) + " bytes", end, text, text});
    }
    return cases;
}

class PaneLimitsGlTest : public EditorShellTest::MainFrameFixture {
protected:
    PropertyEditor& Pane() const { return main->GetPropertyEditor(); }
    std::string Status() const { return main->GetStatusBar()->GetStatusText(0).utf8_string(); }
};

TEST_F(PaneLimitsGlTest, EveryKeyTakesItsLimitsAndRefusesAStepBeyondWithTheReason)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    UndoStack& history = window->GetUndoStack();

    std::vector<Case> cases;
    std::vector<GameObject*> objects;
    for (const std::string& name : PlaceableClasses()) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr) << name;
        for (const PropertyRows::Entry& entry : PropertyRows::Of(*info))
            if (entry.shown)
                for (Case& made : CasesOf(*info, *entry.row)) {
                    auto* object = Qel::DynamicCast<GameObject>(info->CreateInstance());
                    ASSERT_NE(object, nullptr) << name;
                    window->AddObject(object);
                    objects.push_back(object);
                    cases.push_back(std::move(made));
                }
    }
    // Every class has its position and its name.
    ASSERT_GE(cases.size(), 4 * PlaceableClasses().size());

    // A step beyond, then the limit, on each case's object as the pane shows it.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        SCOPED_TRACE(row.what);
        GameObject& object = *objects[i];
        window->ShowProperties(&object);
        ASSERT_EQ(Pane().GetShownObject(), &object);
        const wxString label = wxString::FromUTF8(row.row->label);
        const KeySnapshot before(object);
        const size_t stepsBefore = history.GetSize();
        TypeIntoPane(Pane(), label, wxString::FromUTF8(row.beyond), true);
        const std::string status = Status();
        EXPECT_EQ(status.rfind(row.refusalStart, 0), 0u) << status.substr(0, 200);
        EXPECT_TRUE(status.size() >= row.refusalEnd.size() &&
                    status.compare(status.size() - row.refusalEnd.size(), std::string::npos, row.refusalEnd) == 0)
            << status.substr(0, 200);
        EXPECT_TRUE(KeySnapshot(object) == before) << "a refused value changes nothing";
        EXPECT_EQ(history.GetSize(), stepsBefore);

        main->SetStatusText("Ready.", 0);
        const size_t steps = history.GetSize();
        // A value the row shows already is no edit.
        const bool edit = Text(PropertyRows::ValueOf(object, *row.row)) != Text(row.shown);
        TypeIntoPane(Pane(), label, wxString::FromUTF8(row.at), true);
        EXPECT_EQ(Status(), "Ready.");
        EXPECT_EQ(history.GetSize(), steps + (edit ? 1 : 0));
        EXPECT_EQ(Text(PropertyRows::ValueOf(object, *row.row)), Text(row.shown));
    }
    window->ShowProperties(nullptr);
    std::vector<KeySnapshot> typed;
    for (const GameObject* object : objects)
        typed.emplace_back(*object);
    const auto expectTyped = [&](const std::vector<GameObject*>& found, const char* how) {
        ASSERT_EQ(found.size(), cases.size()) << how;
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_TRUE(KeySnapshot(*found[i]) == typed[i]) << cases[i].what << " " << how;
    };

    // Undone and redone.
    const size_t steps = history.GetPosition();
    for (size_t i = 0; i < steps; ++i)
        Command(wxID_UNDO);
    EXPECT_FALSE(history.CanUndo());
    for (size_t i = 0; i < steps; ++i)
        Command(wxID_REDO);
    expectTyped(objects, "redone");

    // Copied: what the clipboard reads back.
    for (GameObject* object : objects)
        object->SetSelected(true);
    Command(wxID_COPY);
    Qel::MemoryStream* words = main->GetClipboardStream(false);
    ASSERT_NE(words, nullptr);
    ClipboardContent content;
    std::string error;
    ASSERT_TRUE(ReadClipboard(*words, content, error)) << error;
    std::vector<GameObject*> copied;
    for (const auto& object : content.objects)
        copied.push_back(object.get());
    expectTyped(copied, "copied");

    // Saved and opened again.
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(project / "Levels/Limits.vql"));
    LevelDocument reopened(project.Path());
    ASSERT_TRUE(reopened.LoadLevel("Levels/Limits.vql", error)) << error;
    std::vector<GameObject*> read;
    for (const auto& entry : reopened.GetObjects())
        read.push_back(entry.item);
    expectTyped(read, "opened again");
}

} // namespace
