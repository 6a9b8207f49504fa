// Spinning one component of a composed row in the Properties pane, with the real pointer on its
// button, on a level of the demo project: the saved level changes in that component only, at the
// file's precision, and every other value keeps its text.

#include "Editor/Common/GameObject.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Shell/DemoProjectFrame.h"
#include "tests/Support/ToolkitPump.h"

#include "src/Common/Layer.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of after that differ from those of before, as "before -> after".
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = Lines(before), b = Lines(after);
    std::vector<std::string> changed;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x != y)
            changed.push_back(x + " -> " + y);
    }
    return changed;
}

// Every occurrence of what replaced by with.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

class PaneSpinGlTest : public EditorShellTest::DemoProjectFrame {
protected:
    PropertyEditor& Pane() const { return main->GetPropertyEditor(); }

    std::string ReadProject(const std::string& name) const
    {
        std::ifstream in(project / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Clicks on the upper half of the spin button of the component of the row, with the pointer.
    void SpinUp(const wxString& label, int component, int clicks)
    {
        wxPGProperty* row = Pane().GetPropertyByLabel(label);
        ASSERT_NE(row, nullptr) << label;
        ASSERT_TRUE(Pane().SelectProperty(row, true));
        wxYield();
        wxWindow* panel = Pane().GetEditorControlSecondary();
        ASSERT_NE(panel, nullptr);
        ASSERT_GT(panel->GetChildren().GetCount(), size_t(component));
        wxWindow* button = panel->GetChildren()[size_t(component)];
        wxUIActionSimulator input;
        for (int i = 0; i < clicks; ++i) {
            const wxVariant before = row->GetValue();
            input.MouseMove(button->GetScreenRect().GetLeftTop() + wxPoint(button->GetSize().x / 2, 3));
            input.MouseClick();
            QelTest::PumpToolkitUntil([&] { return !(row->GetValue() == before); });
            ASSERT_FALSE(row->GetValue() == before) << "click " << i;
        }
    }
};

// Three steps up of the avatar's x and of the main layer's greatest debris speed: their lines
// change by three, and the avatar's y and the least speed keep their five decimals.
TEST_F(PaneSpinGlTest, SpinningOneComponentLeavesTheOthersTextInTheFile)
{
    std::string level = demo->Read("Data/Levels/Level50.vql");
    level = Replaced(level, "\"Avatar\" {\n\t\tPosition [ 21.00000 15.00000 ]",
                     "\"Avatar\" {\n\t\tPosition [ 21.12345 35.91406 ]");
    level = Replaced(level, "DebrisSpeed [ 0.05000 0.35000 ]", "DebrisSpeed [ 0.12345 2.71828 ]");
    std::filesystem::create_directories(project / "Levels");
    std::ofstream(project / "Levels/Spin.vql", std::ios::binary) << level;

    ChildFrame* document = Open("Levels/Spin.vql");
    ASSERT_NE(document, nullptr);
    EditorWindow& window = document->GetEditorWindow();
    GameObject* avatar = nullptr;
    for (const auto& entry : window.GetDocument().GetObjects())
        if (entry.item && entry.item->GetClassInfo()->GetName() == "Avatar")
            avatar = entry.item;
    ASSERT_NE(avatar, nullptr);
    ASSERT_EQ(avatar->GetPosition(), Qel::Vector2(21.12345f, 35.91406f));
    main->Raise();

    window.ShowProperties(avatar);
    wxYield();
    SpinUp("Position", 0, 3);
    window.ShowProperties(window.GetActiveLayer());
    wxYield();
    SpinUp("Speed", 1, 3);
    Pane().ClearSelection();
    Command(wxID_SAVE);

    const std::vector<std::string> changed = ChangedLines(level, ReadProject("Levels/Spin.vql"));
    const std::string layerSpeed = "\tDebrisSpeed [ 0.12345 2.71828 ]";
    EXPECT_EQ(changed, (std::vector<std::string>{
                           layerSpeed + " -> \tDebrisSpeed [ 0.12345 5.71828 ]",
                           "\t\tPosition [ 21.12345 35.91406 ] -> \t\tPosition [ 24.12345 35.91406 ]",
                       }));
}

} // namespace
