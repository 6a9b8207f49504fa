// The levels the editor keeps when it ends before they were saved: the recovery files never take
// the place of a level or of an earlier recovery file, and the next start offers them, each opened
// as the level it stands for, or left for a later start.

#include "Editor/Common/Coin.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/RecoveryFiles.h"
#include "Editor/Window/EditorWindow.h"

#include "tests/Editor/Shell/MainFrameFixture.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using EditorShellTest::ExpectMessage;

TEST(RecoveryFilesTest, ANameTakenIsNeverWrittenOverAndEachNameLeadsBackToItsLevel)
{
    QelTest::TempFolder project;
    const RecoveryFiles files(project.Path());
    EXPECT_EQ(files.FreePathFor("Levels/A.vql"), "Levels/A.recovered.vql");
    EXPECT_EQ(files.FreePathFor(""), "Untitled-1.recovered.vql");
    project.Write("Levels/A.recovered.vql", "an earlier end's");
    project.Write("Levels/A.recovered-2.vql", "and another's");
    project.Write("Untitled-1.recovered.vql", "an earlier new level");
    EXPECT_EQ(files.FreePathFor("Levels/A.vql"), "Levels/A.recovered-3.vql");
    EXPECT_EQ(files.FreePathFor(""), "Untitled-2.recovered.vql");
    EXPECT_EQ(files.FreePathFor("Levels/My level.v2.vql"), "Levels/My level.v2.recovered.vql");

    project.Write("Levels/A.vql", "a level");
    project.Write("Levels/B.recovered-x.vql", "a level of that name");
    project.Write("Notes.recovered.txt", "no level");
    EXPECT_EQ(files.Find(), (std::vector<std::string>{"Levels/A.recovered-2.vql", "Levels/A.recovered.vql",
                                                       "Untitled-1.recovered.vql"}));

    struct Case {
        const char* recovery;
        const char* level;
    };
    for (const Case& c : {Case{"Levels/A.recovered.vql", "Levels/A.vql"}, Case{"Levels/A.recovered-2.vql", "Levels/A.vql"},
                          Case{"Untitled-1.recovered.vql", ""}, Case{"Untitled-12.recovered-2.vql", ""},
                          Case{"Levels/Untitled-1.recovered.vql", "Levels/Untitled-1.vql"},
                          Case{"Untitled-.recovered.vql", "Untitled-.vql"}})
        EXPECT_EQ(RecoveryFiles::LevelPathOf(c.recovery), c.level) << c.recovery;
}

class RecoveryGlTest : public EditorShellTest::MainFrameFixture {
protected:
    // A level of the path with a coin of that name, written to its recovery file and closed.
    std::string Recover(const std::string& path, const std::string& coin)
    {
        Command(wxID_NEW);
        EditorWindow* window = main->GetActiveEditorWindow();
        EXPECT_NE(window, nullptr);
        if (!window)
            return std::string();
        auto* kept = new Coin;
        kept->SetName(coin);
        window->AddObject(kept);
        window->GetDocument().SetLevelPath(path);
        const std::vector<std::string> written = main->WriteRecoveryFiles();
        for (ChildFrame* document : Documents())
            document->Destroy();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(written.size(), 1u);
        return written.empty() ? std::string() : written[0];
    }
    // The names of the coins of the level.
    static std::vector<std::string> Coins(const EditorWindow& window)
    {
        std::vector<std::string> names;
        for (const auto& entry : window.GetDocument().GetObjects())
            if (entry.item)
                names.push_back(entry.item->GetName());
        return names;
    }
    static std::string Offer(const std::vector<std::string>& files)
    {
        std::string text = "The editor ended before these levels were saved. They were kept in recovery files:\n";
        for (const std::string& file : files)
            text += "\n" + file;
        return text + "\n\nOpen them now? Each opens as the level it stands for, and its recovery file is then "
                      "deleted; otherwise they are offered again at the next start.";
    }
};

TEST_F(RecoveryGlTest, TheRecoveredLevelsOpenAsTheLevelsTheyStandForOrWaitForTheNextStart)
{
    project.Write("Levels/A.vql", "the level as it was saved");
    ASSERT_EQ(Recover("Levels/A.vql", "Edited"), "Levels/A.recovered.vql");
    ASSERT_EQ(Recover("", "New"), "Untitled-1.recovered.vql");
    const std::vector<std::string> files{"Levels/A.recovered.vql", "Untitled-1.recovered.vql"};

    // Not now: nothing opens, and the files wait.
    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectMessage(Offer(files), wxID_NO));
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(RecoveryFiles(project.Path()).Find(), files);

    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectMessage(Offer(files), wxID_YES));
    const std::vector<ChildFrame*> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]->GetTitle(), "A.vql");
    EXPECT_EQ(documents[0]->GetEditorWindow().GetDocument().GetLevelPath(), "Levels/A.vql");
    EXPECT_EQ(Coins(documents[0]->GetEditorWindow()), std::vector<std::string>{"Edited"});
    EXPECT_EQ(documents[1]->GetTitle(), "Untitled");
    EXPECT_EQ(documents[1]->GetEditorWindow().GetDocument().GetLevelPath(), "");
    EXPECT_EQ(Coins(documents[1]->GetEditorWindow()), std::vector<std::string>{"New"});
    EXPECT_TRUE(RecoveryFiles(project.Path()).Find().empty()) << "each file went with its level's opening";
    EXPECT_EQ(project.Read("Levels/A.vql"), "the level as it was saved") << "until the level is saved";

    // Saved, the recovered level is the level's file.
    documents[0]->Activate();
    wxYield();
    Command(wxID_SAVE);
    EXPECT_NE(project.Read("Levels/A.vql").find("\"Edited\""), std::string::npos);

    // Nothing kept: nothing is offered.
    main->OfferRecoveredLevels();
}

} // namespace
