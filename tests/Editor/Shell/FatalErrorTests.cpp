// An error nothing caught ends the editor with exit code 1 after a box, and the changed levels are
// first written to recovery files beside their own, never over them, or into the user's folder
// when their own refuses them; the box names each.

#include "Editor/Common/Coin.h"
#include "Editor/Common/CreateDeleteAction.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/FatalError.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"

#include "Support/ScopedEnvironment.h"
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

// A coin pasted into the level, as a designer pastes it.
void PasteACoin(EditorWindow& window)
{
    auto* coin = new Coin;
    window.AddObject(coin);
    window.GetUndoStack().Push(std::make_unique<CreateDeleteAction>(window.GetDocument(), window.GetActionListener(),
                                                                    std::vector<GameObject*>{coin}, nullptr,
                                                                    std::vector<Qel::Actor*>{}, true));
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
    const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "EditorFatalErrorHome";
    std::filesystem::remove_all(home);
    const QelTest::ScopedEnvironment data("XDG_DATA_HOME", home.c_str());
    const std::string user = RecoveryFiles::UserFolderFor(project.string());

    EXPECT_EXIT(
        {
            auto* main = new MainFrame("Pelamira Editor", project.string());
            wxCommandEvent create(wxEVT_MENU, wxID_NEW);
            // A level of the project, a new one, one left as it was made, and one whose folder is gone.
            main->GetEventHandler()->ProcessEvent(create);
            PasteACoin(main->GetActiveDocument()->GetEditorWindow());
            main->GetActiveDocument()->GetEditorWindow().GetDocument().SetLevelPath("Levels/A.vql");
            main->GetEventHandler()->ProcessEvent(create);
            PasteACoin(main->GetActiveDocument()->GetEditorWindow());
            main->GetEventHandler()->ProcessEvent(create);
            main->GetEventHandler()->ProcessEvent(create);
            PasteACoin(main->GetActiveDocument()->GetEditorWindow());
            main->GetActiveDocument()->GetEditorWindow().GetDocument().SetLevelPath("Gone/B.vql");
            wxTEST_DIALOG(ReportFatalError(main, "Something broke"), RecordMessage(box));
        },
        testing::ExitedWithCode(1), "");

    EXPECT_EQ(Read(box), "PelamiraEditor|Something broke\n\n"
                         "The changed levels were written to:\n"
                         "Levels/A.recovered.vql\n"
                         "Untitled-1.recovered.vql\n" +
                             user + "/Gone/B.recovered.vql (Gone/B.vql, which could not be written beside itself: "
                                    "No such file or directory)");
    EXPECT_EQ(Read(project / "Levels/A.vql"), "the level as it was saved");
    EXPECT_NE(Read(project / "Levels/A.recovered.vql").find("\"Main layer\""), std::string::npos);
    EXPECT_NE(Read(project / "Untitled-1.recovered.vql").find("\"Main layer\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(project / "Untitled-2.recovered.vql")) << "the level left as New made it";
    EXPECT_NE(Read(std::filesystem::path(user) / "Gone/B.recovered.vql").find("\"Main layer\""), std::string::npos);
    std::filesystem::remove_all(project);
    std::filesystem::remove_all(home);
}

} // namespace
