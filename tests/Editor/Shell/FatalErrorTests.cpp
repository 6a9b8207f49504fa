// An error nothing caught ends the editor with exit code 1 after a box, and the open levels are
// first written to recovery files beside their own, never over them.

#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/FatalError.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Answers the box and writes down its caption and text, which the test reads after the process of
// the death test has ended.
class RecordMessage : public wxExpectModalBase<wxMessageDialog, RecordMessage> {
public:
    explicit RecordMessage(std::string file) : file(std::move(file)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        std::ofstream(file) << dialog->GetCaption().utf8_string() << "|" << dialog->GetMessage().utf8_string();
        return wxID_OK;
    }

private:
    std::string file;
};

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FatalErrorGlDeathTest : public EditorWindowTest::WindowFixture {};

TEST_F(FatalErrorGlDeathTest, OpenLevelsAreWrittenBesideTheirFilesBeforeTheBoxAndExitCodeOne)
{
    // The death test's process runs this test again: the folder has a fixed name.
    const std::filesystem::path project = std::filesystem::path(testing::TempDir()) / "EditorFatalErrorTest";
    std::filesystem::remove_all(project);
    std::filesystem::create_directories(project / "Levels");
    std::ofstream(project / "Levels/A.vql") << "the level as it was saved";
    const std::string box = (project / "box.txt").string();

    EXPECT_EXIT(
        {
            auto* main = new MainFrame("Pelamira Editor", project.string());
            wxCommandEvent create(wxEVT_MENU, wxID_NEW);
            main->GetEventHandler()->ProcessEvent(create);
            main->GetActiveDocument()->GetEditorWindow().GetDocument().SetLevelPath("Levels/A.vql");
            main->GetEventHandler()->ProcessEvent(create);
            wxTEST_DIALOG(ReportFatalError(main, "Something broke"), RecordMessage(box));
        },
        testing::ExitedWithCode(1), "");

    const std::string shown = Read(box);
    EXPECT_EQ(shown.substr(0, shown.find('|')), "PelamiraEditor");
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "PelamiraEditor|Something broke");
    EXPECT_NE(shown.find("The open levels were written to:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nLevels/A.recovered.vql"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nUntitled-1.recovered.vql"), std::string::npos) << shown;
    EXPECT_EQ(Read(project / "Levels/A.vql"), "the level as it was saved");
    EXPECT_NE(Read(project / "Levels/A.recovered.vql").find("\"Main layer\""), std::string::npos);
    EXPECT_NE(Read(project / "Untitled-1.recovered.vql").find("\"Main layer\""), std::string::npos);
    std::filesystem::remove_all(project);
}

} // namespace
