// The editor's main frame on a copy of the demo project, as a designer uses it with the game:
// a level the game's side wrote opens and saves back byte for byte; the level is edited and saved;
// File > Play and Tools > "Generate statistics..." start the project's game program. The program
// in the copy is a small script that writes down how it was started (its arguments, its working
// folder, its process id) and then becomes the real game, or the scripted driver that captures the
// game's frames (build/tests/GameCapture), under headless video, dummy audio and a profile folder
// of its own.

#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"
#include "QelEngine/Common/TempFolder.h"
#include "Support/DemoData.h"

#include "src/Common/Tileset.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A file dialog answered with a path. The toolkit's dialog takes the path in the background: the
// answer waits until the dialog gives it back.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
public:
    explicit ExpectFile(const std::string& path) : path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(wxString::FromUTF8(path));
        for (int i = 0; i < 200 && dialog->GetPath().utf8_string() != path; ++i) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(dialog->GetPath().utf8_string(), path);
        return wxID_OK;
    }

private:
    std::string path;
};

// Every file under the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

bool Alive(long pid)
{
    // The editor's toolkit reaps its children: a pid that ended is gone or a zombie.
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(status, text);
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

class EditorGameRoundTripGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        demo = std::make_unique<GameTest::DemoData>();
        project = fs::path(demo->HostPath("Config.cfg")).parent_path();
        LoadTilesets(false);
        tilesetsLoaded = true;
        // The editor's own pictures, and the real game, which reads its data from its own folder.
        fs::copy(fs::path(PELAMIRA_GAME_DIR) / "Editor", project / "Editor", fs::copy_options::recursive);
        fs::copy_file(fs::path(PELAMIRA_GAME_DIR) / MainFrame::GameProgram, project / "PelamiraGame");
        main = new MainFrame("Pelamira Editor", project.string());
        main->Show();
    }
    void TearDown() override
    {
        if (main) {
            for (ChildFrame* document : Documents())
                document->Destroy();
            main->Destroy();
            wxTheApp->ProcessIdle();
        }
        if (tilesetsLoaded)
            UnloadTilesets();
        demo.reset();
        WindowFixture::TearDown();
    }

    std::vector<ChildFrame*> Documents() const
    {
        std::vector<ChildFrame*> found;
        for (wxWindow* child : main->GetClientWindow()->GetChildren())
            if (auto* document = dynamic_cast<ChildFrame*>(child))
                found.push_back(document);
        return found;
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }

    // The project's game program becomes the script that records its start under the tag and then
    // runs the command (the arguments the editor gave follow the command's own).
    void GameProgramRuns(const std::string& tag, const std::string& command)
    {
        const fs::path path = project / MainFrame::GameProgram;
        const std::string at = records / tag;
        std::ofstream(path) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$@\" > '" << at << ".args'\n"
                            << "pwd > '" << at << ".cwd'\n"
                            << "echo $$ > '" << at << ".pid'\n"
                            << "export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME='"
                            << profiles.Path() << "' HOME='" << profiles.Path() << "'\n"
                            << "exec " << command << " \"$@\" > '" << at << ".log' 2>&1\n";
        ::chmod(path.c_str(), 0755);
    }
    // What the script wrote under the tag, once it has.
    std::string Record(const std::string& tag, const std::string& what)
    {
        const fs::path path = records / (tag + "." + what);
        for (int i = 0; i < 500 && (!fs::exists(path) || fs::file_size(path) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(path) ? records.Read(tag + "." + what) : std::string("(not written)");
    }
    // Waits for the process to end by itself.
    bool Ends(long pid, int seconds)
    {
        for (int i = 0; i < seconds * 100 && Alive(pid); ++i) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !Alive(pid);
    }

    ChildFrame* Open(const std::string& level)
    {
        wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile((project / level).string()));
        ChildFrame* document = main->GetActiveDocument();
        EXPECT_NE(document, nullptr);
        return document;
    }

    std::unique_ptr<GameTest::DemoData> demo;
    fs::path project;
    bool tilesetsLoaded = false;
    QelTest::TempFolder records;
    QelTest::TempFolder profiles;
    MainFrame* main = nullptr;
};

TEST_F(EditorGameRoundTripGlTest, ALevelTheGameSideWroteSavesBackByteForByte)
{
    const std::string level = "Data/Levels/Level01.vql";
    const std::string original = demo->Read(level);
    ASSERT_GT(original.size(), 1000u);
    ChildFrame* document = Open(level);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetEditorWindow().GetDocument().GetLevelPath(), level);
    fs::remove(project / level);
    Command(wxID_SAVE);
    ASSERT_TRUE(fs::exists(project / level));
    const std::string saved = demo->Read(level);
    const size_t at = std::mismatch(saved.begin(), saved.end(), original.begin(), original.end()).first - saved.begin();
    EXPECT_TRUE(saved == original) << "the saved level differs from the game's at byte " << at << " of "
                                   << original.size();
}

TEST_F(EditorGameRoundTripGlTest, PlayStartsTheGameOnTheLevelWhichRunsUntilEndedAndLeavesTheProfileAlone)
{
    const std::string level = "Data/Levels/Level02.vql";
    ASSERT_NE(Open(level), nullptr);
    GameProgramRuns("play", "'" + (project / "PelamiraGame").string() + "'");
    const auto profileBefore = Snapshot(profiles.Path());
    Command(main->GetPlayId());
    EXPECT_EQ(Record("play", "args"), "-level\n" + level + "\n");
    EXPECT_EQ(Record("play", "cwd"), fs::canonical(project).string() + "\n");
    const long pid = std::stol("0" + Record("play", "pid"));
    ASSERT_GT(pid, 0);
    // A few seconds of the level, and it is still running without a word of an error.
    EXPECT_FALSE(Ends(pid, 3)) << records.Read("play.log");
    const std::string log = records.Read("play.log");
    for (const char* word : {"rror", "anic", "ssert", "ailed"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in the game's log:\n" << log;
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    if (!Ends(pid, 5))
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(Ends(pid, 5));
    EXPECT_TRUE(Snapshot(profiles.Path()) == profileBefore) << "the player's profile folder changed";
}

TEST_F(EditorGameRoundTripGlTest, StatisticsAreTheGamesOwnReportForTheSameData)
{
    GameProgramRuns("stats", "'" + (project / "PelamiraGame").string() + "'");
    const std::string report = records / "from editor.txt";
    wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(report));
    EXPECT_EQ(Record("stats", "args"), "-stats\n" + report + "\n");
    const long pid = std::stol("0" + Record("stats", "pid"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Ends(pid, 60)) << records.Read("stats.log");

    // The game started by hand on the same data.
    const std::string own = records / "own.txt";
    const std::string command = "cd '" + project.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                "XDG_DATA_HOME='" + profiles.Path() + "' ./PelamiraGame -stats '" + own +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string expected = records.Read("own.txt");
    EXPECT_NE(expected.find("Level 50 coins: "), std::string::npos) << expected;
    EXPECT_EQ(records.Read("from editor.txt"), expected);
}

} // namespace
