// The editor program as a user starts it, from another working folder, under the test program's X
// server (with the video driver a user has, not the tests' offscreen one): it reads its data from
// its own folder, shows its frame and never the engine's window, and Exit (Alt-X) ends it with
// code 0. Ended by a termination signal, it keeps its open levels, and offers them at its next
// start; its error stream carries no complaint of the toolkit about the editor's own doing.

#include "Support/ChildProcess.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the editor in the folder, waits for its frame and the engine's window (a slow build makes
// them some time apart) and for the frame to be shown, reports the windows' map states, runs the
// designer's steps given ("$id" the frame, "$pid" the editor), presses Alt-X, answers No when the
// editor asks whether to save a level, and reports the exit code (the editor is stopped when it
// does not end by itself). The windows are looked for among the started editor's own: the test
// program's earlier tests leave frames of the same title on the display, which its process,
// waiting here, no longer serves.
constexpr const char* kScript = R"sh(
cd "$2" || exit 9
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$1" > editor.log 2>&1 &
pid=$!
for i in $(seq 300); do
  id=$(xdotool search --all --pid $pid --name '^Pelamira Editor$' 2>/dev/null | head -1)
  engine=$(xdotool search --all --pid $pid --name '^VQEditor engine$' 2>/dev/null | head -1)
  # A window is found as soon as it is made, before the frame is shown: the frame is waited for
  # until the server shows it.
  [ -n "$id" ] && [ -n "$engine" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
echo "frame: ${id:-none}"
[ -n "$id" ] && echo "frame $(xwininfo -id "$id" | grep 'Map State')"
echo "engine: ${engine:-none}"
[ -n "$engine" ] && echo "engine $(xwininfo -id "$engine" | grep 'Map State')"
[ -n "$id" ] && eval "$3"
# Alt-X again every two seconds: a loaded machine may take the first press before the frame
# handles keys.
for try in $(seq 15); do
  [ -n "$id" ] || break
  xdotool windowfocus --sync "$id" 2>/dev/null; xdotool key alt+x 2>/dev/null
  for i in $(seq 20); do
    kill -0 $pid 2>/dev/null || break 2
    asked=$(xdotool search --all --pid $pid --name '^Save before exit\?$' 2>/dev/null | head -1)
    [ -n "$asked" ] && { echo "asked to save"; xdotool windowfocus --sync "$asked" 2>/dev/null; xdotool key alt+n; }
    sleep 0.1
  done
done
kill -0 $pid 2>/dev/null && { echo "still running"; kill $pid; sleep 2; kill -9 $pid 2>/dev/null; }
wait $pid
echo "exit $?"
)sh";

// The editor started in the folder, through the script with the designer's steps.
QelTest::ChildResult RunEditor(const QelTest::TempFolder& folder, const std::string& steps,
                               const std::string& program = std::filesystem::absolute(QEL_VQEDITOR).string())
{
    return QelTest::RunChild({"/bin/sh", "-c", kScript, "sh", program, folder.Path(), steps});
}

// A project of the editor's own: the program, which takes the folder it lies in for its project
// (a link to the built one), and the game's data and program (links to them); levels go into its
// own "Levels".
class ProjectOfItsOwn {
public:
    ProjectOfItsOwn()
    {
        namespace fs = std::filesystem;
        const fs::path program = fs::absolute(QEL_VQEDITOR);
        for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path())) {
            const fs::path to = fs::path(folder.Path()) / entry.path().filename();
            if (entry.path().filename() == program.filename()) {
                std::error_code error;
                fs::create_hard_link(program, to, error);
                if (error)
                    fs::copy_file(program, to);
            } else {
                fs::create_symlink(entry.path(), to);
            }
        }
        fs::create_directory(fs::path(folder.Path()) / "Levels");
    }

    std::string Program() const { return folder / std::filesystem::path(QEL_VQEDITOR).filename().string(); }

    QelTest::TempFolder folder;
};

// Lines of the log that the toolkit wrote (GTK's and GLib's messages, the toolkit's own log), but
// those shown to be the toolkit's own doing with programs of the toolkit alone: GTK's file chooser
// completing a typed path while its folder is still being read, the property grid's "SpinCtrl"
// editor giving GTK's spin button less height than it needs, and the settings store of GTK on a
// display without a session bus.
std::vector<std::string> ToolkitComplaintsOfOurs(const std::string& log)
{
    static const std::regex toolkit(R"((Gtk|GLib|GLib-GObject|Gdk|Pango|dconf)-(WARNING|CRITICAL|ERROR)|^\d\d:\d\d:\d\d: )");
    static const std::regex theirs(
        R"(gtk_tree_model_get_iter_first: assertion 'GTK_IS_TREE_MODEL \(tree_model\)' failed|)"
        R"(while measuring gadget \(node entry, owner GtkSpinButton\)|dconf-WARNING .*dbus)");
    std::vector<std::string> ours;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, toolkit) && !std::regex_search(line, theirs))
            ours.push_back(line);
    return ours;
}

void ExpectTools()
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display";
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwininfo"})
        ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing (tools/install-deps.sh)";
}

TEST(EditorProgramGlTest, StartsFromAnotherFolderShowsItsFrameAndNeverTheEngineWindow)
{
    ExpectTools();
    if (HasFatalFailure())
        return;
    QelTest::TempFolder elsewhere;
    const QelTest::ChildResult run = RunEditor(elsewhere, "");
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_NE(run.out.find("frame   Map State: IsViewable"), std::string::npos) << run.out << elsewhere.Read("editor.log");
    EXPECT_NE(run.out.find("engine   Map State: IsUnMapped"), std::string::npos) << run.out << elsewhere.Read("editor.log");
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << elsewhere.Read("editor.log");
    // Nothing of the data is looked for in the folder it was started from.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Config.cfg"));
}

// A designer who starts the editor from a shell, makes a level, reads the About box and leaves
// without saving reads nothing on the error stream from the toolkit about the level's window, and
// no leak report: what the toolkit keeps for the process is none of the editor's leaks.
TEST(EditorProgramGlTest, RunToItsEndPrintsNoLeakReportAndNoToolkitComplaint)
{
    ExpectTools();
    if (HasFatalFailure())
        return;
    QelTest::TempFolder elsewhere;
    const QelTest::ChildResult run = RunEditor(elsewhere, R"sh(
xdotool windowfocus --sync "$id"; xdotool key ctrl+n; sleep 0.5
xdotool windowfocus --sync "$id"; xdotool key F1
for i in $(seq 100); do
  about=$(xdotool search --all --pid $pid --name '^About$' 2>/dev/null | head -1)
  [ -n "$about" ] && break
  sleep 0.1
done
echo "about: ${about:-none}"
[ -n "$about" ] && { xdotool windowfocus --sync "$about"; xdotool key Return; }
for i in $(seq 100); do
  xdotool search --all --pid $pid --name '^About$' >/dev/null 2>&1 || break
  sleep 0.1
done
)sh");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = elsewhere.Read("editor.log");
    EXPECT_NE(run.out.find("about: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("about: none"), std::string::npos) << run.out << log;
    EXPECT_NE(run.out.find("asked to save"), std::string::npos) << "the level was open at the end\n" << run.out << log;
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << log;
    EXPECT_EQ(log.find("memory leaks detected"), std::string::npos) << log;
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
    EXPECT_EQ(ToolkitComplaintsOfOurs(log), std::vector<std::string>{}) << log;
}

// A level opened with its path typed fast into the Open dialog, its debris count edited in the
// Properties pane, then SIGTERM: the level goes to its recovery file and the editor ends by the
// signal. The next start offers it; opened, it is the level, and saving it writes the edit.
TEST(EditorProgramGlTest, ALevelEditedBeforeATerminationSignalIsOfferedAtTheNextStart)
{
    ExpectTools();
    if (HasFatalFailure())
        return;
    ProjectOfItsOwn project;
    const std::filesystem::path game = std::filesystem::absolute(QEL_VQEDITOR).parent_path();
    std::filesystem::copy_file(game / "Data/Levels/Level11.vql", project.folder / "Levels/Test.vql");
    const std::string level = project.folder / "Levels/Test.vql";
    QelTest::TempFolder elsewhere;

    // The path typed at 20 ms a key into the location field, the Count row of the main layer (the
    // pane's rows stand where the frame puts them on this display) given 41. The About box opened
    // and closed after each step shows that the editor has handled all that came before it.
    const QelTest::ChildResult first = RunEditor(elsewhere, R"sh(
handled() {
  xdotool windowfocus --sync "$id"; xdotool key F1
  for i in $(seq 300); do
    about=$(xdotool search --all --pid $pid --name '^About$' 2>/dev/null | head -1)
    [ -n "$about" ] && break
    sleep 0.1
  done
  echo "handled: ${about:-no}"
  [ -n "$about" ] && { xdotool windowfocus --sync "$about"; xdotool key Return; }
  for i in $(seq 300); do
    xdotool search --all --pid $pid --name '^About$' >/dev/null 2>&1 || break
    sleep 0.1
  done
}
xdotool windowfocus --sync "$id"; xdotool key ctrl+o
for i in $(seq 300); do
  open=$(xdotool search --all --pid $pid --name '^Choose file to open$' 2>/dev/null | head -1)
  [ -n "$open" ] && break
  sleep 0.1
done
echo "open: ${open:-none}"
xdotool windowfocus --sync "$open"; xdotool key ctrl+l; xdotool type --delay 20 ")sh" + level + R"sh("; xdotool key Return
for i in $(seq 300); do
  xdotool search --all --pid $pid --name '^Choose file to open$' >/dev/null 2>&1 || break
  sleep 0.1
done
handled
eval $(xdotool getmouselocation --shell | sed 's/^/POINTER_/')
eval $(xdotool getwindowgeometry --shell "$id")
xdotool mousemove $((X + 197)) $((Y + 705)) click 1; sleep 1
xdotool key ctrl+a; xdotool type --delay 50 41; xdotool key Return
handled
# The pointer goes back where it was: the tests after this one find it there.
xdotool mousemove "$POINTER_X" "$POINTER_Y"
kill -TERM $pid
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
)sh", project.Program());
    ASSERT_TRUE(first.exited) << first.err;
    const std::string firstLog = elsewhere.Read("editor.log");
    EXPECT_EQ(first.out.find("handled: no"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("exit 143\n"), std::string::npos) << "ended by the signal\n" << first.out << firstLog;
    EXPECT_NE(firstLog.find("Pelamira Editor: ended by signal 15. The open levels were written to:\n"
                            "  Levels/Test.recovered.vql\n"),
              std::string::npos)
        << firstLog;
    EXPECT_NE(project.folder.Read("Levels/Test.recovered.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_EQ(project.folder.Read("Levels/Test.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_EQ(ToolkitComplaintsOfOurs(firstLog), std::vector<std::string>{}) << firstLog;

    const QelTest::ChildResult second = RunEditor(elsewhere, R"sh(
for i in $(seq 300); do
  offer=$(xdotool search --all --pid $pid --name '^Recovered levels$' 2>/dev/null | head -1)
  [ -n "$offer" ] && break
  sleep 0.1
done
echo "offer: ${offer:-none}"
[ -n "$offer" ] && { xdotool windowfocus --sync "$offer"; xdotool key Return; }
for i in $(seq 300); do
  xdotool search --all --pid $pid --name '^Recovered levels$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool windowfocus --sync "$id"; xdotool key ctrl+s; sleep 1
)sh", project.Program());
    ASSERT_TRUE(second.exited) << second.err;
    const std::string secondLog = elsewhere.Read("editor.log");
    EXPECT_EQ(second.out.find("offer: none"), std::string::npos) << second.out << secondLog;
    EXPECT_NE(second.out.find("asked to save"), std::string::npos) << "the level was open\n" << second.out;
    EXPECT_NE(second.out.find("exit 0\n"), std::string::npos) << second.out << secondLog;
    EXPECT_NE(project.folder.Read("Levels/Test.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(project.folder / "Levels/Test.recovered.vql"));
    EXPECT_EQ(ToolkitComplaintsOfOurs(secondLog), std::vector<std::string>{}) << secondLog;
}

// Everything the editor and the toolkit under it allocate before the entry point is served by
// "SafeHeap", a heap of fixed size: a class or a key more must not end the editor before it starts.
TEST(EditorProgramTest, StartsWithRoomLeftInSafeHeap)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    const QelTest::StartHeap heap = QelTest::RunStartHeapProbe(QEL_VQEDITOR_START_HEAP);
    ASSERT_TRUE(heap.reported) << heap.output;
    EXPECT_GE(heap.free, QelTest::StartHeapRoom) << heap.output;
}

} // namespace
