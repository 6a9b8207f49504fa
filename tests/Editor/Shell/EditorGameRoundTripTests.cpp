// The editor's main frame on a copy of the demo project, as a designer uses it with the game:
// a level the game's side wrote opens and saves back byte for byte; the level is edited and saved;
// File > Play and Tools > "Generate statistics..." start the project's game program. The program
// in the copy is a small script that writes down how it was started (its arguments, its working
// folder, its process id) and then becomes the real game, or the scripted driver that captures the
// game's frames (build/tests/GameCapture), under headless video, dummy audio and a profile folder
// of its own.

#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/SceneCache.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/NewObjectState.h"
#include "Editor/Window/Properties/PropertyEditor.h"
#include "Editor/Window/Properties/wxBetterColourDialog.h"
#include "Editor/Window/Properties/wxColorProperty.h"

#include "tests/Editor/Window/WindowTestSupport.h"
#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "Support/AddressSanitizer.h"
#include "Support/DemoData.h"
#include "Support/ToolkitPump.h"
#include "tests/Editor/Shell/DemoProjectFrame.h"
#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"

#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/Tileset.h"

#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using EditorShellTest::ExpectFile;

namespace fs = std::filesystem;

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

// The game programs these runs start are built with the sanitizers too, and under them a run of
// the game with software drawing takes many minutes; the sanitizer build checks the editor's side
// (opening and saving) and leaves the game runs to the plain build.
#if QEL_TEST_UNDER_ASAN
#define QEL_SKIP_GAME_RUNS_UNDER_SANITIZERS() GTEST_SKIP() << "the game runs are left to the plain build"
#else
#define QEL_SKIP_GAME_RUNS_UNDER_SANITIZERS() (void)0
#endif

class EditorGameRoundTripGlTest : public EditorShellTest::DemoProjectFrame {
protected:
    void StartFrame() override
    {
        // The real game, which reads its data from its own folder.
        fs::copy_file(fs::path(PELAMIRA_GAME_DIR) / MainFrame::GameProgram, project / "PelamiraGame");
        DemoProjectFrame::StartFrame();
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
                            << profiles.Path() << "' HOME='" << profiles.Path() << "' XDG_RUNTIME_DIR='"
                            << runtime.Path() << "'\n"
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

    // The game's own "-stats" report on the project's data, the game started by hand.
    std::string OwnStatistics(const std::string& name)
    {
        const std::string report = records / name;
        const std::string command = "cd '" + project.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                    "XDG_DATA_HOME='" + profiles.Path() + "' XDG_RUNTIME_DIR='" + runtime.Path() +
                                    "' ./PelamiraGame -stats '" + report + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return fs::exists(report) ? records.Read(name) : std::string("(no report)");
    }

    // The level window's frame as it shows now, kept under the name among the run's outputs.
    void KeepFrame(EditorWindow& window, const std::string& name)
    {
        wxTimerEvent tick(window.GetTimer());
        window.OnTimer(tick);
        window.NotifyIdle();
        window.Paint();
        fs::create_directories(outputs);
        EXPECT_TRUE(window.GetFrame().IsOk() && window.GetFrame().SaveFile((outputs / (name + ".png")).string(),
                                                                           wxBITMAP_TYPE_PNG))
            << name;
    }

    // The editor's frames of a run stay after it, beside the test program.
    fs::path outputs = fs::absolute("outputs/EditorGameRoundTrip");
    QelTest::TempFolder records;
    QelTest::TempFolder profiles;
    // The game's lock against a second instance is kept here, apart from any other game running
    // on the machine.
    QelTest::TempFolder runtime;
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
    QEL_SKIP_GAME_RUNS_UNDER_SANITIZERS();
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
    QEL_SKIP_GAME_RUNS_UNDER_SANITIZERS();
    GameProgramRuns("stats", "'" + (project / "PelamiraGame").string() + "'");
    const std::string report = records / "from editor.txt";
    wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(report));
    EXPECT_EQ(Record("stats", "args"), "-stats\n" + report + "\n");
    const long pid = std::stol("0" + Record("stats", "pid"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Ends(pid, 60)) << records.Read("stats.log");

    // The game started by hand on the same data.
    const std::string expected = OwnStatistics("own.txt");
    EXPECT_NE(expected.find("Level 50 coins: "), std::string::npos) << expected;
    EXPECT_EQ(records.Read("from editor.txt"), expected);
}

// A mouse event at a point of the level window, as the pointer gives it.
void Mouse(EditorWindow& window, wxEventType type, wxPoint at, bool left)
{
    wxMouseEvent event(type);
    event.SetEventObject(&window);
    event.SetPosition(at);
    event.SetLeftDown(left);
    window.ProcessWindowEvent(event);
}
void Click(EditorWindow& window, wxPoint at)
{
    Mouse(window, wxEVT_MOTION, at, false);
    Mouse(window, wxEVT_LEFT_DOWN, at, true);
    Mouse(window, wxEVT_LEFT_UP, at, false);
}

wxPGProperty* FindRow(wxPGProperty* parent, const wxString& label)
{
    for (unsigned i = 0; i < parent->GetChildCount(); ++i) {
        wxPGProperty* row = parent->Item(i);
        if (!row->IsCategory() && row->GetLabel() == label)
            return row;
        if (row->IsCategory())
            if (wxPGProperty* found = FindRow(row, label))
                return found;
    }
    return nullptr;
}

// Opens the colour dialog of a colour row of the pane by the row's button and chooses a colour
// in it in RGB. The dialog's place on the screen; empty when none opened.
wxRect ChooseInColourDialog(PropertyEditor& pane, wxPGProperty* row, int red, int green, int blue)
{
    EXPECT_TRUE(pane.SelectProperty(row, true));
    wxYield();
    wxWindow* button = pane.GetEditorControlSecondary();
    EXPECT_NE(button, nullptr) << "no button on the row";
    if (!button)
        return {};
    wxRect dialogRect;
    wxTheApp->CallAfter([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* open = dynamic_cast<wxBetterColourDialog*>(top)) {
                dialogRect = open->GetScreenRect();
                if (open->GetModel() != wxBetterColourDialog::ModelRGB)
                    open->ToggleModel();
                open->SetComponent(0, red);
                open->SetComponent(1, green);
                open->SetComponent(2, blue);
                open->EndModal(wxID_OK);
            }
    });
    wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
    pressed.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(pressed);
    EXPECT_TRUE(wxDisplay(button).GetClientArea().Contains(dialogRect)) << "the dialog is partly off the screen";
    return dialogRect;
}

// One object of the game's list (GameCapture --objects).
struct ListedObject {
    std::string className, name;
    float x = 0, y = 0;
    std::string rest;
};
std::vector<ListedObject> ReadListed(const std::string& text)
{
    std::vector<ListedObject> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        ListedObject object;
        words >> object.className >> object.name >> object.x >> object.y;
        std::getline(words, object.rest);
        objects.push_back(object);
    }
    return objects;
}

// The share of pixels of two pictures of one size whose channels differ by more than the
// tolerance; 1 for pictures that do not read or differ in size.
double DifferingShare(const wxImage& a, const wxImage& b, int tolerance)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            differing += std::max({std::abs(a.GetRed(x, y) - b.GetRed(x, y)), std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)),
                                   std::abs(a.GetBlue(x, y) - b.GetBlue(x, y))}) > tolerance;
    return double(differing) / double(a.GetWidth() * a.GetHeight());
}

wxImage ReadPicture(const fs::path& path)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxLogNull quiet;
    wxImage image;
    if (fs::exists(path))
        image.LoadFile(path.string(), wxBITMAP_TYPE_PNG);
    return image;
}

TEST_F(EditorGameRoundTripGlTest, AnEditedLevelIsReadByTheGameWithItsEditsAndPlays)
{
    QEL_SKIP_GAME_RUNS_UNDER_SANITIZERS();
    const std::string level = "Data/Levels/Level01.vql";
    const std::string original = demo->Read(level);
    const std::string statisticsBefore = OwnStatistics("before.txt");
    ChildFrame* document = Open(level);
    ASSERT_NE(document, nullptr);
    EditorWindow& window = document->GetEditorWindow();
    window.SetTimerActive(false);
    UndoStack& history = window.GetUndoStack();
    const GameObjectCollection& objects = window.GetDocument().GetObjects();
    const uint32_t objectsBefore = objects.GetCount();
    const wxSize size = window.GetClientSize();
    ASSERT_GT(size.x, 300);
    ASSERT_GT(size.y, 200);
    KeepFrame(window, "1-opened");

    // A hundred dabs of the second tileset, over the window's upper part with the view two
    // windows' heights above the start, so that the avatar keeps its water.
    const Qel::Vector2 viewStart = window.GetView().GetVisibleRect().GetCenter();
    window.SetViewCenter(viewStart - Pixels::ToGameUnits(Qel::Vector2(0, 2.0f * float(size.y))));
    window.ScrollTo(window.GetView().GetViewOrigin());
    window.SetState(std::make_unique<EditTilesetState>(window, uint8_t(1), EditTilesetState::Hooks{}));
    for (int i = 0; i < 100; ++i)
        Click(window, wxPoint(20 + (i % 10) * (size.x - 40) / 10, size.y / 2 + (i / 10) * (size.y / 2) / 10));
    const size_t afterDabs = history.GetPosition();
    EXPECT_GE(afterDabs, 10u) << "the dabs changed next to nothing";
    KeepFrame(window, "2-dabs");
    window.SetViewCenter(viewStart);
    window.ScrollTo(window.GetView().GetViewOrigin());

    // Five objects of different classes, named, in the lower middle, where the game's first frame
    // shows them.
    const char* classes[] = {"Coin", "Light", "Stem", "Crab", "Jellyfish"};
    std::vector<GameObject*> placed;
    for (size_t i = 0; i < std::size(classes); ++i) {
        std::string error;
        std::unique_ptr<GameObject> preview = CreateGameObject(classes[i], error);
        ASSERT_NE(preview, nullptr) << classes[i] << ": " << error;
        preview->SetName(std::string("Placed") + classes[i]);
        window.SetState(std::make_unique<NewObjectState>(window, std::move(preview), [] {}));
        Click(window, wxPoint(size.x / 2 - 160 + int(i) * 80, size.y * 2 / 3));
        ASSERT_EQ(objects.GetCount(), objectsBefore + i + 1) << classes[i];
        placed.push_back(objects.Get(objects.GetCount() - 1));
    }
    window.SetState(nullptr);
    EXPECT_EQ(history.GetPosition(), afterDabs + 5);
    KeepFrame(window, "3-objects");

    PropertyEditor& pane = main->GetPropertyEditor();
    const auto row = [&](const char* label) { return FindRow(pane.GetRoot(), label); };

    // The stem's position by a drag on the second button of its pair: the click's step and three
    // more for 35 pixels up.
    GameObject* stem = placed[2];
    const Qel::Vector2 stemBefore = stem->GetPosition();
    pane.ShowProperties(stem);
    wxPGProperty* position = row("Position");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(pane.SelectProperty(position, true));
    wxYield();
    wxWindow* buttons = pane.GetEditorControlSecondary();
    ASSERT_TRUE(buttons && buttons->GetChildren().GetCount() == 2) << "no drag-spin buttons";
    wxWindow* second = buttons->GetChildren()[1];
    const wxPoint grip(second->GetClientSize().x / 2, 2);
    const wxPoint start = second->ClientToScreen(grip);
    const auto pointer = [&](wxEventType type, wxPoint screen, bool left) {
        const wxPoint client = second->ScreenToClient(screen);
        second->WarpPointer(client.x, client.y);
        wxMouseEvent event(type);
        event.m_x = client.x;
        event.m_y = client.y;
        event.m_leftDown = left;
        event.SetEventObject(second);
        second->GetEventHandler()->ProcessEvent(event);
    };
    pointer(wxEVT_LEFT_DOWN, start, true);
    pointer(wxEVT_MOTION, start - wxPoint(0, 35), true);
    pointer(wxEVT_LEFT_UP, start - wxPoint(0, 35), false);
    const Qel::Vector2 stemMoved = stem->GetPosition();
    // The row's text holds three decimals, which the stepped value is read back from.
    EXPECT_NEAR(stemMoved.x, stemBefore.x, 1e-3);
    EXPECT_NEAR(stemMoved.y, stemBefore.y + 4.0f, 1e-3) << "one step for the click and three for the drag";
    const size_t afterSpin = history.GetPosition();
    EXPECT_GT(afterSpin, afterDabs + 5);

    // The light's colour through the colour dialog of its row's button: an orange in RGB.
    auto* light = dynamic_cast<Light*>(placed[1]);
    ASSERT_NE(light, nullptr);
    const wxColorProperty::ColourDialog savedDialog = wxColorProperty::GetColourDialog();
    wxColorProperty::SetColourDialog(&wxBetterColourDialog::ChooseForRow);
    struct Restore {
        wxColorProperty::ColourDialog dialog;
        ~Restore() { wxColorProperty::SetColourDialog(dialog); }
    } restore{savedDialog};
    pane.ShowProperties(light);
    wxPGProperty* colour = row("Color");
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(ChooseInColourDialog(pane, colour, 255, 96, 16).IsEmpty()) << "no colour dialog";
    EXPECT_EQ(light->GetColor().value, 0xFFFF6010u);
    EXPECT_EQ(history.GetPosition(), afterSpin + 1);
    KeepFrame(window, "4-properties");

    // One more coin, then two steps undone (the coin and the colour) and one redone (the colour).
    {
        std::string error;
        std::unique_ptr<GameObject> preview = CreateGameObject("Coin", error);
        ASSERT_NE(preview, nullptr) << error;
        preview->SetName("Undone");
        window.SetState(std::make_unique<NewObjectState>(window, std::move(preview), [] {}));
        Click(window, wxPoint(size.x / 2, size.y / 2 + 40));
        window.SetState(nullptr);
    }
    ASSERT_EQ(objects.GetCount(), objectsBefore + 6);
    Command(wxID_UNDO);
    Command(wxID_UNDO);
    EXPECT_EQ(objects.GetCount(), objectsBefore + 5);
    EXPECT_EQ(light->GetColor().value, 0xFFFFFFFFu);
    Command(wxID_REDO);
    EXPECT_EQ(light->GetColor().value, 0xFFFF6010u);
    EXPECT_EQ(stem->GetPosition(), stemMoved);
    KeepFrame(window, "5-undo-redo");

    Command(wxID_SAVE);
    const std::string saved = demo->Read(level);
    ASSERT_NE(saved, original);
    EXPECT_EQ(saved.find("Undone"), std::string::npos);

    // File > Play with the driver in place of the game: it reads the level as the game does,
    // lists its objects and captures its frames.
    const fs::path frames = outputs / "game";
    fs::create_directories(frames);
    GameProgramRuns("capture", "'" + fs::absolute(GAME_CAPTURE).string() + "' --game '" + project.string() +
                                   "' --frames 30 --capture 30 --out '" + frames.string() +
                                   "' --objects '" + (records / "objects.txt") + "' --");
    Command(main->GetPlayId());
    EXPECT_EQ(Record("capture", "args"), "-level\n" + level + "\n");
    EXPECT_EQ(Record("capture", "cwd"), fs::canonical(project).string() + "\n");
    const long pid = std::stol("0" + Record("capture", "pid"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Ends(pid, 60)) << records.Read("capture.log");
    const std::vector<ListedObject> listed = ReadListed(
        fs::exists(records / "objects.txt") ? records.Read("objects.txt") : std::string());
    EXPECT_EQ(listed.size(), objects.GetCount()) << records.Read("objects.txt") << records.Read("capture.log");
    for (GameObject* object : placed) {
        SCOPED_TRACE(object->GetName());
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const ListedObject& listed) {
            return listed.name == object->GetName();
        });
        ASSERT_NE(found, listed.end()) << records.Read("objects.txt");
        EXPECT_EQ(found->className, object->GetClassInfo()->GetName());
        // Within a hundredth of a cell: the game settles some objects at their start.
        EXPECT_NEAR(found->x, object->GetPosition().x, 1e-2);
        EXPECT_NEAR(found->y, object->GetPosition().y, 1e-2);
    }
    const auto lightListed = std::find_if(listed.begin(), listed.end(),
                                          [](const ListedObject& listed) { return listed.name == "PlacedLight"; });
    ASSERT_NE(lightListed, listed.end());
    EXPECT_EQ(lightListed->rest, " color 0xFFFF6010");

    // "Generate statistics..." on the edited data is the game's own report, where the first level
    // counts the placed coin and crab and every other line stays.
    GameProgramRuns("stats", "'" + (project / "PelamiraGame").string() + "'");
    wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(records / "edited.txt"));
    const long statsPid = std::stol("0" + Record("stats", "pid"));
    ASSERT_GT(statsPid, 0);
    ASSERT_TRUE(Ends(statsPid, 60)) << records.Read("stats.log");
    const std::string statistics = records.Read("edited.txt");
    EXPECT_EQ(statistics, OwnStatistics("own.txt"));
    const auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    const std::vector<std::string> before = lines(statisticsBefore), after = lines(statistics);
    ASSERT_EQ(before.size(), after.size()) << statistics;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].rfind("Level 01 coins: ", 0) == 0 || before[i].rfind("Stage 1 coins: ", 0) == 0 ||
            before[i].rfind("Total", 0) == 0)
            EXPECT_NE(after[i], before[i]);
        else
            EXPECT_EQ(after[i], before[i]);
    }

    // The game's frame of the edited level is the golden picture's, within a tolerance, and the
    // edits show in it: it differs from the same frame of the level as it was.
    const wxImage edited = ReadPicture(frames / "frame-00030.png");
    ASSERT_TRUE(edited.IsOk()) << records.Read("capture.log");
    std::ofstream(project / "Data/Levels/Unedited.vql", std::ios::binary) << original;
    const fs::path unedited = outputs / "game-unedited";
    fs::create_directories(unedited);
    const std::string capture = "cd '" + project.string() + "' && XDG_RUNTIME_DIR='" + runtime.Path() + "' '" +
                                fs::absolute(GAME_CAPTURE).string() + "' --game '" + project.string() +
                                "' --frames 30 --capture 30 --out '" + unedited.string() +
                                "' -- -level Data/Levels/Unedited.vql > /dev/null 2>&1";
    ASSERT_EQ(std::system(capture.c_str()), 0);
    EXPECT_GT(DifferingShare(edited, ReadPicture(unedited / "frame-00030.png"), 24), 0.02)
        << "the edits do not show in the game";

    constexpr int kTolerance = 8;             // per channel, of 255
    constexpr double kDifferingShare = 0.003; // of the pixels
    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/EditedLevelInGame.png";
    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !fs::exists(golden)) {
        ASSERT_TRUE(edited.SaveFile(golden, wxBITMAP_TYPE_PNG)) << golden;
        std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
        return;
    }
    const double share = DifferingShare(edited, ReadPicture(golden), kTolerance);
    EXPECT_LE(share, kDifferingShare) << "the game's frame differs from " << golden << " in " << share * 100
                                      << "% of its pixels; it is " << (frames / "frame-00030.png");
}

// A designer's colours for the last demo level, chosen in the colour dialog of the pane's row,
// which opens on the screen: the water layer picked in the Layers list, its colour tints the view
// behind the objects; the main layer's objects colour tints the objects there and nothing else.
// Edit > Undo gives each colour back and the very picture the view showed before. The level does
// not step between the pictures, so that they differ only by the colours. The view's pictures stay
// among the run's outputs.
TEST_F(EditorGameRoundTripGlTest, ALayersColourChosenInThePaneTintsTheViewAndUndoGivesItBack)
{
    ChildFrame* document = Open("Data/Levels/Level50.vql");
    ASSERT_NE(document, nullptr);
    EditorWindow& window = document->GetEditorWindow();
    window.SetTimerActive(false);
    // The window laid out in its frame, then the view as it shows after a step of its clock.
    wxYield();
    wxTimerEvent tick(window.GetTimer());
    window.OnTimer(tick);
    window.NotifyIdle();
    const auto picture = [&](const std::string& name) {
        window.Paint();
        fs::create_directories(outputs);
        const wxImage image = window.GetFrame().ConvertToImage();
        EXPECT_TRUE(image.SaveFile((outputs / ("Level50-" + name + ".png")).string(), wxBITMAP_TYPE_PNG));
        return image;
    };
    const wxImage opened = picture("1-opened");
    ASSERT_TRUE(opened.IsOk());
    const int pixels = opened.GetWidth() * opened.GetHeight();
    // The pixels that lost blue to a red tint.
    const auto redder = [&](const wxImage& tinted) {
        int count = 0;
        for (int y = 0; y < opened.GetHeight(); ++y)
            for (int x = 0; x < opened.GetWidth(); ++x)
                count += tinted.GetBlue(x, y) + 24 < opened.GetBlue(x, y) &&
                         tinted.GetRed(x, y) >= opened.GetRed(x, y) / 2;
        return count;
    };

    LevelDocument& level = window.GetDocument();
    const auto rowOf = [&](const std::string& name) {
        for (size_t i = 0; i < level.GetLayerCount(); ++i)
            if (level.GetLayer(i)->GetName() == name)
                return int(i);
        return -1;
    };
    // The water behind the level, which fills the view at the start, and the objects' layer.
    const int waterRow = rowOf("Water");
    ASSERT_GT(waterRow, 0);
    const int mainRow = rowOf("Main");
    ASSERT_GE(mainRow, 0);
    ASSERT_EQ(level.GetLayer(size_t(mainRow)), level.GetMainLayer());
    ASSERT_GT(level.GetObjects().GetCount(), 0u);
    PropertyEditor& pane = main->GetPropertyEditor();

    const wxColorProperty::ColourDialog savedDialog = wxColorProperty::GetColourDialog();
    wxColorProperty::SetColourDialog(&wxBetterColourDialog::ChooseForRow);
    struct Restore {
        wxColorProperty::ColourDialog dialog;
        ~Restore() { wxColorProperty::SetColourDialog(dialog); }
    } restore{savedDialog};
    // Picks the row of the layer in the Layers list, then a deep red in the dialog of its colour row.
    const auto chooseRed = [&](int layerRow, const char* label) {
        Layer& layer = *level.GetLayer(size_t(layerRow));
        // Another layer's row first, so that the click on the layer's row changes the selection.
        EditorShellTest::ClickLayerRow(main->GetLayersList(), layerRow == 0 ? 1 : 0);
        EditorShellTest::ClickLayerRow(main->GetLayersList(), layerRow);
        ASSERT_EQ(pane.GetShownObject(), &layer);
        wxPGProperty* colour = FindRow(pane.GetRoot(), label);
        ASSERT_NE(colour, nullptr) << label;
        ASSERT_FALSE(ChooseInColourDialog(pane, colour, 255, 40, 40).IsEmpty()) << "no colour dialog";
    };

    // The water's colour.
    Layer& water = *level.GetLayer(size_t(waterRow));
    const Qel::Color before = water.GetColor();
    chooseRed(waterRow, "Color");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(water.GetColor().value & 0x00FFFFFFu, 0xFF2828u);
    EXPECT_EQ(water.GetColor().GetAlpha(), before.GetAlpha());
    EXPECT_EQ(window.GetUndoStack().GetPosition(), 1u);
    // Over much of the view, the tint takes blue away and leaves red.
    EXPECT_GT(double(redder(picture("2-tinted"))) / pixels, 0.2) << "the tint does not show";
    Command(wxID_UNDO);
    EXPECT_EQ(water.GetColor().value, before.value);
    EXPECT_EQ(pane.GetShownObject(), &water);
    EXPECT_EQ(DifferingShare(picture("3-undone"), opened, 0), 0.0) << "the view after the undo differs from the opened one";

    // The objects colour of the main layer: the avatar at the start, in the centre, turns red; the
    // water and the rest of the level keep their colours.
    Layer& mainLayer = *level.GetMainLayer();
    const Qel::Color objectsBefore = mainLayer.GetObjectsColor();
    chooseRed(mainRow, "Objects color");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(mainLayer.GetObjectsColor().value & 0x00FFFFFFu, 0xFF2828u);
    const wxImage objectsTinted = picture("4-objects-tinted");
    const int tintedObjects = redder(objectsTinted);
    EXPECT_GT(tintedObjects, 1000) << "the objects colour does not show";
    EXPECT_LT(DifferingShare(objectsTinted, opened, 2), 0.05) << "more than the objects took the colour";
    Command(wxID_UNDO);
    EXPECT_EQ(mainLayer.GetObjectsColor().value, objectsBefore.value);
    EXPECT_EQ(DifferingShare(picture("5-objects-undone"), opened, 0), 0.0)
        << "the view after the undo differs from the opened one";
}

} // namespace
