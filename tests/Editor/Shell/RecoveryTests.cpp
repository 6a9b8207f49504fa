// The levels the editor keeps when it ends before they were saved: only levels changed since they
// were opened or saved are kept, the recovery files never take the place of a level, of an earlier
// recovery file or of anything else at a name, a level its own folder refuses goes to the user's
// folder, and the next start offers every file of both places, newest first, each opened as the
// level it stands for, or all left for a later start. A file opened stays until its level is safe
// again: saved, or kept in a newer recovery file.

#include "Editor/Common/Coin.h"
#include "Editor/Common/CreateDeleteAction.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/RecoveryFiles.h"
#include "Editor/Window/EditorWindow.h"

#include "Support/ScopedEnvironment.h"
#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace RecoveryTests {

namespace fs = std::filesystem;
using EditorShellTest::ExpectFile;
using EditorShellTest::ExpectList;

// The paths of the files found, as the user is told of them.
std::vector<std::string> Shown(const RecoveryFiles& files)
{
    std::vector<std::string> shown;
    for (const RecoveryFiles::File& file : files.Find())
        shown.push_back(files.Shown(file));
    return shown;
}

// Gives the files times in the order listed, the first the oldest.
void Age(const fs::path& folder, const std::vector<std::string>& oldestFirst)
{
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (size_t i = 0; i < oldestFirst.size(); ++i)
        fs::last_write_time(folder / oldestFirst[i], start + std::chrono::minutes(i));
}

TEST(RecoveryFilesTest, ANameTakenIsNeverWrittenOverAndEachNameLeadsBackToItsLevel)
{
    QelTest::TempFolder project, home;
    const QelTest::ScopedEnvironment data("XDG_DATA_HOME", home.Path().c_str());
    fs::create_directories(project / "Levels");
    const RecoveryFiles files(project.Path());
    const auto write = [&](const std::string& level, const std::string& text) {
        const RecoveryFiles::Written written = files.Write(level, text.data(), text.size());
        EXPECT_EQ(written.notBeside, "") << level;
        return written.file;
    };
    EXPECT_EQ(write("Levels/A.vql", "first"), "Levels/A.recovered.vql");
    EXPECT_EQ(write("", "new"), "Untitled-1.recovered.vql");
    project.Write("Levels/A.recovered-2.vql", "an earlier end's");
    EXPECT_EQ(write("Levels/A.vql", "third"), "Levels/A.recovered-3.vql");
    EXPECT_EQ(write("", "another new"), "Untitled-2.recovered.vql");
    EXPECT_EQ(write("Levels/My level.v2.vql", "dotted"), "Levels/My level.v2.recovered.vql");
    EXPECT_EQ(project.Read("Levels/A.recovered.vql"), "first");
    EXPECT_EQ(project.Read("Levels/A.recovered-2.vql"), "an earlier end's");
    EXPECT_EQ(project.Read("Levels/A.recovered-3.vql"), "third");
    EXPECT_EQ(project.Read("Untitled-1.recovered.vql"), "new");

    // Newest first; a link of a recovery file's name is no recovery file.
    project.Write("Levels/A.vql", "a level");
    project.Write("Levels/B.recovered-x.vql", "a level of that name");
    project.Write("Notes.recovered.txt", "no level");
    fs::create_symlink(project / "Levels/A.vql", project / "Levels/C.recovered.vql");
    Age(project.Path(), {"Levels/A.recovered-3.vql", "Untitled-2.recovered.vql", "Levels/A.recovered.vql",
                         "Levels/My level.v2.recovered.vql", "Untitled-1.recovered.vql", "Levels/A.recovered-2.vql"});
    EXPECT_EQ(Shown(files), (std::vector<std::string>{"Levels/A.recovered-2.vql", "Untitled-1.recovered.vql",
                                                      "Levels/My level.v2.recovered.vql", "Levels/A.recovered.vql",
                                                      "Untitled-2.recovered.vql", "Levels/A.recovered-3.vql"}));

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

// A level whose folder is gone goes to the same path under the user's folder for the project,
// which only its owner may enter, and is found there; without a folder of the user's own it is
// told why not.
TEST(RecoveryFilesTest, ALevelItsFolderRefusesGoesToTheUsersFolder)
{
    QelTest::TempFolder project, home;
    const QelTest::ScopedEnvironment data("XDG_DATA_HOME", home.Path().c_str());
    const RecoveryFiles files(project.Path());
    const std::string user = home.Path() + "/VQEditor/Recovered" + fs::path(project.Path()).lexically_normal().string();
    EXPECT_EQ(RecoveryFiles::UserFolderFor(project.Path()), user);

    const RecoveryFiles::Written written = files.Write("Gone/A.vql", "kept", 4);
    EXPECT_EQ(written.file, user + "/Gone/A.recovered.vql");
    EXPECT_EQ(written.notBeside, "No such file or directory");
    EXPECT_EQ(written.notInUserFolder, "");
    EXPECT_EQ(home.Read("VQEditor/Recovered" + fs::path(project.Path()).lexically_normal().string() +
                        "/Gone/A.recovered.vql"),
              "kept");
    struct stat info {};
    ASSERT_EQ(::stat((home / "VQEditor").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "the user's folder is his alone";
    EXPECT_EQ(Shown(files), std::vector<std::string>{user + "/Gone/A.recovered.vql"});

    const QelTest::ScopedEnvironment noData("XDG_DATA_HOME", nullptr), noHome("HOME", nullptr);
    const RecoveryFiles homeless(project.Path());
    const RecoveryFiles::Written lost = homeless.Write("Gone/A.vql", "lost", 4);
    EXPECT_EQ(lost.file, "");
    EXPECT_EQ(lost.notBeside, "No such file or directory");
    EXPECT_EQ(lost.notInUserFolder, "the user has no data folder (neither XDG_DATA_HOME nor HOME names one)");
}

// The links to folders inside the project are followed wherever they lead, each folder once and
// by its own path where it has one in the project: two links to one folder, a link to a folder of
// the project and a link back to the project find each file once, and a dangling link nothing.
TEST(RecoveryFilesTest, TheSearchFollowsTheProjectsLinksEachFolderOnce)
{
    QelTest::TempFolder project, outside, home;
    const QelTest::ScopedEnvironment data("XDG_DATA_HOME", home.Path().c_str());
    project.Write("Levels/A.recovered.vql", "in the project");
    outside.Write("B.recovered.vql", "outside");
    fs::create_directory_symlink(outside.Path(), project / "Linked");
    fs::create_directory_symlink(outside.Path(), project / "Again");
    fs::create_directory_symlink(project / "Levels", project / "Inner");
    fs::create_directory_symlink(project.Path(), outside / "Back");
    fs::create_directory_symlink(project / "Missing", project / "Dangling");
    Age(project.Path(), {"Levels/A.recovered.vql", "Again/B.recovered.vql"});
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())),
              (std::vector<std::string>{"Again/B.recovered.vql", "Levels/A.recovered.vql"}));
}

class RecoveryGlTest : public EditorShellTest::MainFrameFixture {
protected:
    // A new level with a coin of that name, pasted as a designer pastes it.
    static EditorWindow* NewLevelWithCoin(MainFrame& frame, const std::string& coin)
    {
        wxCommandEvent create(wxEVT_MENU, wxID_NEW);
        frame.GetEventHandler()->ProcessEvent(create);
        EditorWindow* window = frame.GetActiveEditorWindow();
        EXPECT_NE(window, nullptr);
        if (window)
            AddCoin(*window, coin);
        return window;
    }
    static void AddCoin(EditorWindow& window, const std::string& coin)
    {
        auto* kept = new Coin;
        kept->SetName(coin);
        window.AddObject(kept);
        window.GetUndoStack().Push(std::make_unique<CreateDeleteAction>(
            window.GetDocument(), window.GetActionListener(), std::vector<GameObject*>{kept}, nullptr,
            std::vector<Qel::Actor*>{}, true));
    }
    // A level of the path with a coin of that name, written to its recovery file and closed.
    std::string Recover(const std::string& path, const std::string& coin)
    {
        EditorWindow* window = NewLevelWithCoin(*main, coin);
        if (!window)
            return std::string();
        window->GetDocument().SetLevelPath(path);
        const std::vector<RecoveryFiles::Written> written = main->WriteRecoveryFiles();
        for (ChildFrame* document : Documents())
            document->Destroy();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(written.size(), 1u);
        return written.empty() ? std::string() : written[0].file;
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
        std::string text = "The editor ended before these levels were saved. They were kept in recovery files, "
                           "newest first:\n";
        for (const std::string& file : files)
            text += "\n" + file;
        return text + "\n\nOpen them now? Each opens as the level it stands for (an older one of a level already "
                      "open, as a new level), and its recovery file is deleted once the level is saved or kept in a "
                      "newer one; otherwise they are offered again at the next start.";
    }
    std::vector<std::string> Written() const
    {
        std::vector<std::string> files;
        for (const RecoveryFiles::Written& level : main->WriteRecoveryFiles())
            files.push_back(level.file);
        return files;
    }

    // The user's own folder, for the test alone.
    QelTest::TempFolder home;
    QelTest::ScopedEnvironment data{"XDG_DATA_HOME", home.Path().c_str()};
};

TEST_F(RecoveryGlTest, TheRecoveredLevelsOpenAsTheLevelsTheyStandForOrWaitForTheNextStart)
{
    project.Write("Levels/A.vql", "the level as it was saved");
    ASSERT_EQ(Recover("Levels/A.vql", "Edited"), "Levels/A.recovered.vql");
    ASSERT_EQ(Recover("", "New"), "Untitled-1.recovered.vql");
    Age(project.Path(), {"Levels/A.recovered.vql", "Untitled-1.recovered.vql"});
    const std::vector<std::string> files{"Untitled-1.recovered.vql", "Levels/A.recovered.vql"};

    // Not now: nothing opens, and the files wait.
    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectList(Offer(files), wxID_NO));
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), files);

    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectList(Offer(files), wxID_YES));
    const std::vector<ChildFrame*> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]->GetTitle(), "Untitled");
    EXPECT_EQ(documents[0]->GetEditorWindow().GetDocument().GetLevelPath(), "");
    EXPECT_EQ(Coins(documents[0]->GetEditorWindow()), std::vector<std::string>{"New"});
    EXPECT_EQ(documents[1]->GetTitle(), "A.vql");
    EXPECT_EQ(documents[1]->GetEditorWindow().GetDocument().GetLevelPath(), "Levels/A.vql");
    EXPECT_EQ(Coins(documents[1]->GetEditorWindow()), std::vector<std::string>{"Edited"});
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), files) << "each file keeps its level until it is saved";
    EXPECT_EQ(project.Read("Levels/A.vql"), "the level as it was saved") << "until the level is saved";

    // Saved, the recovered level is the level's file, and its recovery file goes; the new level's
    // goes once it is saved under a name.
    documents[1]->Activate();
    wxYield();
    Command(wxID_SAVE);
    EXPECT_NE(project.Read("Levels/A.vql").find("\"Edited\""), std::string::npos);
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), std::vector<std::string>{"Untitled-1.recovered.vql"});
    documents[0]->Activate();
    wxYield();
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFile(project / "Levels/New.vql"));
    EXPECT_NE(project.Read("Levels/New.vql").find("\"New\""), std::string::npos);

    // Nothing kept: nothing is offered.
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), std::vector<std::string>{});
    main->OfferRecoveredLevels();
}

// A level opened and left as it is, saved, or undone back to where it was saved is in its file
// already; an edit, an undo past the save or a level recovered but not saved yet is not.
TEST_F(RecoveryGlTest, OnlyLevelsChangedSinceTheyWereOpenedOrSavedAreWritten)
{
    EditorWindow* made = NewLevelWithCoin(*main, "Saved");
    ASSERT_NE(made, nullptr);
    made->GetDocument().SetLevelPath("Levels/A.vql");
    ASSERT_TRUE(made->SaveLevel(false));
    EXPECT_EQ(Written(), std::vector<std::string>{});
    for (ChildFrame* document : Documents())
        document->Destroy();
    wxTheApp->ProcessIdle();

    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/A.vql"));
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Written(), std::vector<std::string>{}) << "opened and left as it is";
    AddCoin(*window, "Edited");
    EXPECT_EQ(Written(), std::vector<std::string>{"Levels/A.recovered.vql"});
    window->Undo();
    EXPECT_EQ(Written(), std::vector<std::string>{}) << "undone back to its file";
    window->Redo();
    Command(wxID_SAVE);
    EXPECT_EQ(Written(), std::vector<std::string>{}) << "saved";
    // The save made the level safe: the file written before it went.
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), std::vector<std::string>{});
    window->Undo();
    EXPECT_EQ(Written(), std::vector<std::string>{"Levels/A.recovered.vql"}) << "undone past the save";

    // A new level as New made it holds nothing to lose; the level is kept in a newer file, and the
    // one before goes.
    Command(wxID_NEW);
    EXPECT_EQ(Written(), std::vector<std::string>{"Levels/A.recovered-2.vql"});
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), std::vector<std::string>{"Levels/A.recovered-2.vql"});

    // A recovered level is not its file until it is saved.
    for (ChildFrame* document : Documents())
        document->Destroy();
    wxTheApp->ProcessIdle();
    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectList(Offer({"Levels/A.recovered-2.vql"}), wxID_YES));
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Written(), std::vector<std::string>{"Levels/A.recovered.vql"});
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), std::vector<std::string>{"Levels/A.recovered.vql"});
}

// Two frames ending at once, as two editors ended by one closed terminal: each level keeps a file
// of its own. (The engine makes the tables a level is written by on their first use, on the
// program's one thread: a first end of each frame makes them before the frames end together.)
TEST_F(RecoveryGlTest, TwoFramesWritingAtOnceKeepBothLevels)
{
    auto* other = new MainFrame("Pelamira Editor", project.Path());
    ASSERT_NE(NewLevelWithCoin(*main, "First"), nullptr);
    ASSERT_NE(NewLevelWithCoin(*other, "Second"), nullptr);
    main->WriteRecoveryFiles();
    other->WriteRecoveryFiles();
    for (const RecoveryFiles::File& file : RecoveryFiles(project.Path()).Find())
        fs::remove(project / file.path);
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<RecoveryFiles::Written> first, second;
        std::atomic<int> ready{0};
        const auto write = [&ready](const MainFrame& frame, std::vector<RecoveryFiles::Written>& written) {
            ++ready;
            while (ready.load() < 2) {
            }
            written = frame.WriteRecoveryFiles();
        };
        std::thread a(write, std::cref(*main), std::ref(first)), b(write, std::cref(*other), std::ref(second));
        a.join();
        b.join();
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NE(first[0].file, second[0].file) << "round " << round;
        EXPECT_NE(project.Read(first[0].file).find("\"First\""), std::string::npos) << first[0].file;
        EXPECT_NE(project.Read(second[0].file).find("\"Second\""), std::string::npos) << second[0].file;
        for (const RecoveryFiles::File& file : RecoveryFiles(project.Path()).Find())
            fs::remove(project / file.path);
    }
    for (ChildFrame* document : other->GetDocuments())
        document->Destroy();
    other->Destroy();
}

// Three files of one level and one in the user's folder are all offered, newest first, and all
// open: the newest of a level as the level, the older ones as new levels beside it, with a word.
TEST_F(RecoveryGlTest, EveryRecoveryFileOfBothPlacesIsOfferedNewestFirstAndOpens)
{
    project.Write("Levels/A.vql", "the level as it was saved");
    ASSERT_EQ(Recover("Levels/A.vql", "Oldest"), "Levels/A.recovered.vql");
    ASSERT_EQ(Recover("Levels/A.vql", "Newest"), "Levels/A.recovered-2.vql");
    for (int n = 3; n <= 10; ++n)
        project.Write("Levels/A.recovered-" + std::to_string(n) + ".vql", "");
    ASSERT_EQ(Recover("Levels/A.vql", "Middle"), "Levels/A.recovered-11.vql");
    for (int n = 3; n <= 10; ++n)
        fs::remove(project / ("Levels/A.recovered-" + std::to_string(n) + ".vql"));
    const std::string user = RecoveryFiles::UserFolderFor(project.Path());
    ASSERT_EQ(Recover("Gone/B.vql", "Kept by the user"), user + "/Gone/B.recovered.vql");
    Age(project.Path(), {"Levels/A.recovered.vql", "Levels/A.recovered-11.vql", "Levels/A.recovered-2.vql"});
    Age(user, {"Gone/B.recovered.vql"});
    fs::last_write_time(fs::path(user) / "Gone/B.recovered.vql",
                        fs::last_write_time(project / "Levels/A.recovered-11.vql") + std::chrono::seconds(1));
    const std::vector<std::string> files{"Levels/A.recovered-2.vql", user + "/Gone/B.recovered.vql",
                                         "Levels/A.recovered-11.vql", "Levels/A.recovered.vql"};

    const std::string notes = "Of the recovered levels:\n\n"
                              "Levels/A.recovered-11.vql: opened as a new level, Levels/A.vql being open already\n"
                              "Levels/A.recovered.vql: opened as a new level, Levels/A.vql being open already";
    wxTEST_DIALOG(main->OfferRecoveredLevels(), ExpectList(Offer(files), wxID_YES), ExpectList(notes, wxID_OK));
    const std::vector<ChildFrame*> documents = Documents();
    ASSERT_EQ(documents.size(), 4u);
    struct Expected {
        const char* title;
        const char* level;
        const char* coin;
    };
    const Expected expected[] = {{"A.vql", "Levels/A.vql", "Newest"},
                                 {"B.vql", "Gone/B.vql", "Kept by the user"},
                                 {"A.recovered-11.vql", "", "Middle"},
                                 {"A.recovered.vql", "", "Oldest"}};
    for (size_t i = 0; i < documents.size(); ++i) {
        EditorWindow& window = documents[i]->GetEditorWindow();
        EXPECT_EQ(documents[i]->GetTitle(), expected[i].title);
        EXPECT_EQ(window.GetDocument().GetLevelPath(), expected[i].level) << expected[i].title;
        EXPECT_EQ(Coins(window), std::vector<std::string>{expected[i].coin}) << expected[i].title;
        EXPECT_TRUE(window.GetUndoStack().IsChanged()) << expected[i].title;
    }
    EXPECT_EQ(Shown(RecoveryFiles(project.Path())), files) << "until the levels are saved";
}

} // namespace RecoveryTests
