// The editor program as a user starts it, from another working folder, under the test program's X
// server (with the video driver a user has, not the tests' offscreen one): it reads its data from
// its own folder, shows its frame and never the engine's window, and Exit (Alt-X) ends it with
// code 0. Ended by a termination signal, it keeps its open levels, and offers them at its next
// start; its error stream carries no complaint of the toolkit about the editor's own doing.

#include "Support/ChildProcess.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts the editor in the folder (through the starter given, a program that runs the editor
// given as its arguments), waits for its frame and the engine's window (a slow build makes them
// some time apart) and for the frame to be shown, reports the windows' map states, runs the
// designer's steps given ("$id" the frame, "$pid" the editor, and the steps below), presses Alt-X,
// answers No when the editor asks whether to save a level, and reports the exit code (the editor
// is stopped when it does not end by itself). The windows are looked for among the started
// editor's own: the test program's earlier tests leave frames of the same title on the display,
// which its process, waiting here, no longer serves.
//
// The steps: "handled" opens and closes the About box, which shows that the editor has handled
// all that came before it; "open_level PATH [STEP...]" types the path at 20 ms a key into the Open
// dialog's location field and runs the step given as soon as the dialog has gone, while the level
// is being read; "new_level" makes a new level; "set_count N" gives the Count row of the level's
// main layer (the pane's rows stand where the frame puts them on this display) the value N;
// "type_count N" types N into that row and leaves it there, the keys in the row;
// "click_level" clicks into the level window where a new level shows nothing, which gives it the
// keys; "answer TITLE KEY" waits for the editor's window of that title (an empty one: a box
// captioned "Message", which the toolkit shows without a title), reports it and presses the key in
// it; "press_until TITLE KEY" presses the key in the frame, again every two seconds (a press may
// come before the frame takes keys), until that window shows, and reports it; "end_by SIGNAL..."
// sends the signals one after the other, each once the last was taken, and waits for the editor's
// end; "end_under_load FIRST SIGNAL..." starts a busy loop on every core, sends the first signal,
// the others 2 ms after it, and waits for the editor's end; "geometry TITLE" reports where a dialog of that title lies on the screen, and the screen's
// size; "copy_text TITLE KEY" takes the keys into the list of a dialog of that title (shift+Tab
// from its default button), selects all of it and copies it as a user would, reports what the
// clipboard then holds, goes back to the button (Tab) and presses the key there. A dialog is a
// window of that title other than the frame.
constexpr const char* kScript = R"sh(
cd "$2" || exit 9
$4 env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$1" > editor.log 2>&1 &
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
# Tries the command until it succeeds, for at most the seconds given; false when it never did.
# The steps wait by the clock, not by a count of tries: a loaded machine makes the editor and each
# try slow, and a step that gave up early would press its keys into the wrong window.
within() {
  local end=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || return 1
    sleep 0.1
  done
}
# Whether a window of the editor's of that title is made (window: the first), shown, gone or
# hidden; whether the editor has ended.
made() { window=$(xdotool search --all --pid $pid --name "$1" 2>/dev/null | head -1); [ -n "$window" ]; }
shown() { window=$(xdotool search --all --onlyvisible --pid $pid --name "$1" 2>/dev/null | head -1); [ -n "$window" ]; }
gone() { ! xdotool search --all --pid $pid --name "$1" >/dev/null 2>&1; }
hidden() { ! xdotool search --all --onlyvisible --pid $pid --name "$1" >/dev/null 2>&1; }
ended() { ! kill -0 $pid 2>/dev/null; }
# Whether the window is shown by the server, or no longer there.
mapped() {
  local state
  state=$(xwininfo -id "$1" 2>/dev/null) || return 0
  case "$state" in *IsViewable*) return 0 ;; esac
  return 1
}
# Gives the window the keys once the server shows it; one that goes away meanwhile is not waited
# for. A window is found as soon as it is made, and the server refuses the focus to one not yet
# shown: the keys would go to the window that has it, under a dialog that then never takes them.
focus() {
  within 120 mapped "$1"
  timeout 20 xdotool windowfocus --sync "$1" 2>/dev/null
}
handled() {
  focus "$id"; xdotool key F1
  within 120 made '^About$' && about=$window || about=
  echo "handled: ${about:-no}"
  [ -n "$about" ] && { focus "$about"; xdotool key Return; }
  within 120 gone '^About$'
}
open_level() {
  # The dialog completes the typed path while it reads the folders on the way: on a loaded machine
  # its completion comes in between the keys and garbles the path, or leaves the dialog deaf to the
  # Return. A dialog still there a minute after the Return is cancelled, and the level is opened
  # again in a new one, as a user would.
  for attempt in 1 2 3 4 5; do
    focus "$id"; xdotool key ctrl+o
    within 120 made '^Choose file to open$' && open=$window || open=
    echo "open: ${open:-none}"
    [ -n "$open" ] || break
    focus "$open"; xdotool key ctrl+l; xdotool type --delay 20 "$1"; xdotool key Return
    typed=$(date +%s)
    while xdotool search --all --onlyvisible --pid $pid --name '^Choose file to open$' >/dev/null 2>&1; do
      [ "$(date +%s)" -lt $((typed + 60)) ] && continue
      focus "$open"; xdotool key Escape; open=
      within 120 gone '^Choose file to open$'
      break
    done
    [ -n "$open" ] && break
  done
  shift
  [ $# -gt 0 ] && { "$@"; return; }
  handled
}
new_level() {
  focus "$id"; xdotool key ctrl+n
  handled
}
set_count() {
  type_count "$1"; xdotool key Return
  handled
}
type_count() {
  eval $(xdotool getmouselocation --shell | sed 's/^/POINTER_/')
  eval $(xdotool getwindowgeometry --shell "$id")
  # The pointer's way there is handled before the click: a click that came with it was now and
  # then taken by no row on a loaded machine.
  xdotool mousemove $((X + 197)) $((Y + 705))
  handled
  xdotool click 1
  # The row's editor is open once the click is handled, however slow the machine. The About box
  # of that step leaves the keys nowhere when it goes: they are given back to the frame.
  handled
  focus "$id"; xdotool key ctrl+a; xdotool type --delay 50 "$1"
  # The pointer goes back where it was: the tests after this one find it there.
  xdotool mousemove "$POINTER_X" "$POINTER_Y"
}
answer() {
  within 120 shown "^$1\$" || window=
  echo "${1:-untitled}: ${window:-none}"
  [ -n "$window" ] && { focus "$window"; xdotool key "$2"; }
  within 120 hidden "^$1\$"
}
press_until() {
  for try in $(seq 15); do
    focus "$id"; xdotool key "$2"
    within 2 shown "^$1\$" && break
    window=
  done
  echo "${1:-untitled}: ${window:-none}"
}
dialog() {
  window=$(xdotool search --all --onlyvisible --pid $pid --name "^$1\$" 2>/dev/null | grep -vx "$id" | head -1)
  [ -n "$window" ]
}
geometry() {
  within 120 dialog "$1" || window=
  echo "${1:-untitled}: ${window:-none}"
  [ -n "$window" ] || return
  eval $(xdotool getwindowgeometry --shell "$window" | sed 's/^/BOX_/')
  eval $(xdotool getdisplaygeometry --shell | sed 's/^/SCREEN_/')
  echo "box at $BOX_X $BOX_Y size $BOX_WIDTH $BOX_HEIGHT on a screen of $SCREEN_WIDTH $SCREEN_HEIGHT"
}
copy_text() {
  within 120 dialog "$1" || window=
  echo "${1:-untitled}: ${window:-none}"
  [ -n "$window" ] || return
  local box=$window
  focus "$box"; xdotool key shift+Tab ctrl+a ctrl+c
  echo "copied text:"
  timeout 20 xclip -o -selection clipboard
  echo
  echo "end of copied text"
  xdotool key Tab "$2"
  within 120 eval '! xwininfo -id '$box' 2>/dev/null | grep -q IsViewable'
}
click_level() {
  eval $(xdotool getmouselocation --shell | sed 's/^/POINTER_/')
  eval $(xdotool getwindowgeometry --shell "$id")
  xdotool mousemove $((X + 700)) $((Y + 400))
  handled
  xdotool click 1
  handled
  xdotool mousemove "$POINTER_X" "$POINTER_Y"
}
taken() {
  for i in $(seq 2000); do
    state=; pending=
    while read -r key value rest; do
      case "$key" in State:) state=$value ;; ShdPnd:) pending=$value; break ;; esac
    done < /proc/$pid/status 2>/dev/null || return
    # Taken, or never to be: the editor has ended.
    [ "$pending" = 0000000000000000 ] || [ "$state" = Z ] || [ -z "$pending" ] && return
  done
}
end_by() {
  for signal in "$@"; do kill -s $signal $pid; taken; done
  within 120 ended
}
end_under_load() {
  loads=
  for core in $(seq $(nproc)); do (while :; do :; done) & loads="$loads $!"; done
  sleep 1
  kill -s $1 $pid; shift; sleep 0.002
  for signal in "$@"; do kill -s $signal $pid; done
  within 120 ended
  kill $loads
}
[ -n "$id" ] && eval "$3"
# Alt-X again every two seconds: a loaded machine may take the first press before the frame
# handles keys.
for try in $(seq 15); do
  [ -n "$id" ] || break
  focus "$id"; xdotool key alt+x 2>/dev/null
  for i in $(seq 20); do
    kill -0 $pid 2>/dev/null || break 2
    asked=$(xdotool search --all --pid $pid --name '^Save before exit\?$' 2>/dev/null | head -1)
    [ -n "$asked" ] && { echo "asked to save"; focus "$asked"; xdotool key alt+n; }
    sleep 0.1
  done
done
kill -0 $pid 2>/dev/null && { echo "still running"; kill $pid; sleep 2; kill -9 $pid 2>/dev/null; }
wait $pid
echo "exit $?"
)sh";

// The user the editor runs for: his home and his data folder, a folder of the test's own.
class UserHome {
public:
    UserHome() { std::filesystem::create_directories(DataFolder()); }
    std::string DataFolder() const { return folder / ".local/share"; }
    // The user's folder for the recovery files of the project.
    std::string RecoveryFolder(const std::string& project) const
    {
        return DataFolder() + "/VQEditor/Recovered" + std::filesystem::path(project).lexically_normal().string();
    }
    std::vector<std::string> Environment() const { return {"HOME=" + folder.Path(), "XDG_DATA_HOME=" + DataFolder()}; }

    QelTest::TempFolder folder;
};

// The editor started in the folder, through the script with the designer's steps, for the user,
// through the starter when one is given.
QelTest::ChildResult RunEditor(const QelTest::TempFolder& folder, const std::string& steps,
                               const std::string& program = std::filesystem::absolute(QEL_VQEDITOR).string(),
                               const UserHome& user = UserHome(), const std::string& starter = std::string())
{
    return QelTest::RunChild({"/bin/sh", "-c", kScript, "sh", program, folder.Path(), steps, starter},
                             user.Environment());
}

// A project of the editor's own: the program, which takes the folder it lies in for its project
// (a link to the built one: the editor, or the editor program given), and the game's data and
// program (links to them); levels go into its own "Levels".
class ProjectOfItsOwn {
public:
    explicit ProjectOfItsOwn(const std::string& editor = QEL_VQEDITOR) : editor(std::filesystem::absolute(editor))
    {
        namespace fs = std::filesystem;
        const fs::path game = fs::absolute(QEL_VQEDITOR).parent_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() == fs::path(QEL_VQEDITOR).filename())
                continue;
            fs::create_symlink(entry.path(), fs::path(folder.Path()) / entry.path().filename());
        }
        std::error_code error;
        fs::create_hard_link(this->editor, Program(), error);
        if (error)
            fs::copy_file(this->editor, Program());
        fs::create_directory(fs::path(folder.Path()) / "Levels");
    }

    std::string Program() const { return folder / editor.filename().string(); }

    QelTest::TempFolder folder;

private:
    std::filesystem::path editor;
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

// A project of the editor's own with the demo's Level11 at the path given; its whole path.
std::string CopyTestLevel(const ProjectOfItsOwn& project, const std::string& as = "Levels/Test.vql")
{
    const std::filesystem::path game = std::filesystem::absolute(QEL_VQEDITOR).parent_path();
    std::filesystem::copy_file(game / "Data/Levels/Level11.vql", project.folder / as);
    return project.folder / as;
}

// Every recovery file under the folder (links and folders of such a name too), by path.
std::vector<std::string> RecoveryEntries(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".recovered") != std::string::npos)
            found.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

// The editor program driven on the display: the tools it is driven with, a project of its own
// with the demo's Level11 as "Levels/Test.vql", a folder to start it from, and its user.
class EditorProgramGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display";
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/xclip"})
            ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing (tools/install-deps.sh)";
    }
    // The project's editor with the designer's steps, through the starter when one is given.
    QelTest::ChildResult Run(const std::string& steps, const std::string& starter = std::string()) const
    {
        return RunEditor(elsewhere, steps, project.Program(), user, starter);
    }
    std::string Log() const { return elsewhere.Read("editor.log"); }

    ProjectOfItsOwn project;
    const std::string level = CopyTestLevel(project);
    QelTest::TempFolder elsewhere;
    const UserHome user;
};

TEST_F(EditorProgramGlTest, StartsFromAnotherFolderShowsItsFrameAndNeverTheEngineWindow)
{
    const QelTest::ChildResult run = RunEditor(elsewhere, "");
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_NE(run.out.find("frame   Map State: IsViewable"), std::string::npos) << run.out << Log();
    EXPECT_NE(run.out.find("engine   Map State: IsUnMapped"), std::string::npos) << run.out << Log();
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << Log();
    // Nothing of the data is looked for in the folder it was started from.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Config.cfg"));
}

// A designer who starts the editor from a shell, makes a level, reads the About box and leaves
// without saving reads nothing on the error stream from the toolkit about the level's window, and
// no leak report: what the toolkit keeps for the process is none of the editor's leaks.
TEST_F(EditorProgramGlTest, RunToItsEndPrintsNoLeakReportAndNoToolkitComplaint)
{
    const QelTest::ChildResult run = RunEditor(elsewhere, "new_level");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_NE(run.out.find("handled: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out << log;
    EXPECT_NE(run.out.find("asked to save"), std::string::npos) << "the level was open at the end\n" << run.out << log;
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << log;
    EXPECT_EQ(log.find("memory leaks detected"), std::string::npos) << log;
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
    EXPECT_EQ(ToolkitComplaintsOfOurs(log), std::vector<std::string>{}) << log;
}

// A level opened with its path typed fast into the Open dialog, its debris count edited in the
// Properties pane, then SIGTERM: the level goes to its recovery file and the editor ends by the
// signal. The next start offers it; opened, it is the level, and saving it writes the edit.
TEST_F(EditorProgramGlTest, ALevelEditedBeforeATerminationSignalIsOfferedAtTheNextStart)
{
    const QelTest::ChildResult first = Run("open_level '" + level + "'; set_count 41; end_by TERM");
    ASSERT_TRUE(first.exited) << first.err;
    const std::string firstLog = Log();
    EXPECT_EQ(first.out.find("handled: no"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("exit 143\n"), std::string::npos) << "ended by the signal\n" << first.out << firstLog;
    EXPECT_NE(firstLog.find("Pelamira Editor: ended by signal 15. The changed levels were written to:\n"
                            "  Levels/Test.recovered.vql\n"),
              std::string::npos)
        << firstLog;
    EXPECT_NE(project.folder.Read("Levels/Test.recovered.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_EQ(project.folder.Read("Levels/Test.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_EQ(ToolkitComplaintsOfOurs(firstLog), std::vector<std::string>{}) << firstLog;

    const QelTest::ChildResult second = Run(R"sh(
answer 'Recovered levels' Return
focus "$id"; xdotool key ctrl+s; sleep 1
)sh");
    ASSERT_TRUE(second.exited) << second.err;
    const std::string secondLog = Log();
    EXPECT_EQ(second.out.find("Recovered levels: none"), std::string::npos) << second.out << secondLog;
    EXPECT_NE(second.out.find("asked to save"), std::string::npos) << "the level was open\n" << second.out;
    EXPECT_NE(second.out.find("exit 0\n"), std::string::npos) << second.out << secondLog;
    EXPECT_NE(project.folder.Read("Levels/Test.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(project.folder / "Levels/Test.recovered.vql"));
    EXPECT_EQ(ToolkitComplaintsOfOurs(secondLog), std::vector<std::string>{}) << secondLog;
}

// Alt-X pressed with a count typed into the Properties pane's row and left there, the keys still
// in the row: the count is taken and the editor asks whether to save the level before it ends.
// Ended by a signal while it asks, the editor keeps the level with the count.
TEST_F(EditorProgramGlTest, AltXTakesATextLeftInARowAndAsksBeforeTheEditorEnds)
{
    const QelTest::ChildResult run =
        Run("new_level; type_count 41; press_until 'Save before exit\\?' alt+x; end_by TERM");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Save before exit\\?: none"), std::string::npos) << "Alt-X asked nothing\n" << run.out << log;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(project.folder.Read("Untitled-1.recovered.vql").find("DebrisCount 41\n"), std::string::npos)
        << "the count typed is in the level kept\n" << run.out << log;
}

// A level opened and left as it was is in its file already: the end writes nothing, anywhere.
TEST_F(EditorProgramGlTest, ALevelLeftAsItWasOpenedWritesNothingAtASignal)
{
    const QelTest::ChildResult run = Run("open_level '" + level + "'; end_by TERM");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(log.find("Pelamira Editor: ended by signal 15.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("written"), std::string::npos) << log;
    EXPECT_EQ(RecoveryEntries(project.folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(RecoveryEntries(user.folder.Path()), std::vector<std::string>{});
}

// Whatever is at the free recovery names, a link to nowhere outside the project, a link to a file
// outside it, a folder, is taken and never followed: the level goes to the next name.
TEST_F(EditorProgramGlTest, ALinkAtAFreeRecoveryNameIsNeverFollowed)
{
    namespace fs = std::filesystem;
    QelTest::TempFolder outside;
    outside.Write("kept.vql", "a file outside the project");
    // Made while the editor runs, once the level is edited.
    const std::string at = project.folder / "Levels/Test.recovered";
    const std::string taken = "ln -s '" + (outside / "made.vql") + "' '" + at + ".vql'; " + "ln -s '" +
                              (outside / "kept.vql") + "' '" + at + "-2.vql'; mkdir '" + at + "-3.vql'";

    const QelTest::ChildResult run = Run("open_level '" + level + "'; set_count 41; " + taken + "; end_by TERM");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(log.find("Pelamira Editor: ended by signal 15. The changed levels were written to:\n"
                       "  Levels/Test.recovered-4.vql\n"),
              std::string::npos)
        << log;
    EXPECT_NE(project.folder.Read("Levels/Test.recovered-4.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(outside / "made.vql")) << "the dangling link was followed";
    EXPECT_EQ(outside.Read("kept.vql"), "a file outside the project");
    EXPECT_TRUE(fs::is_symlink(project.folder / "Levels/Test.recovered.vql"));
    EXPECT_TRUE(fs::is_symlink(project.folder / "Levels/Test.recovered-2.vql"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(project.folder / "Levels/Test.recovered-3.vql")));
    EXPECT_TRUE(fs::is_empty(project.folder / "Levels/Test.recovered-3.vql"));
}

// Two editors on one project, each with the same level open and edited its own way, ended at once
// (one closed terminal sends both SIGHUP): each keeps its level in a recovery file of its own.
TEST_F(EditorProgramGlTest, TwoEditorsEndedAtOnceKeepBothLevels)
{
    QelTest::TempFolder turns, from[2];
    // Once both are up (a frame shown takes the keys), each edits its level in its turn, tells its
    // process id, and waits for its end.
    QelTest::ChildResult runs[2];
    std::thread editors[2];
    for (int i = 0; i < 2; ++i) {
        const std::string up = turns / ("up" + std::to_string(i)), turn = turns / ("turn" + std::to_string(i)),
                          ready = turns / ("ready" + std::to_string(i));
        const std::string steps = "touch '" + up + "'\n"
                                  "for i in $(seq 1200); do [ -e '" + turn + "' ] && break; sleep 0.1; done\n"
                                  "open_level '" + level + "'; set_count " + std::to_string(41 + i) + "\n"
                                  "echo $pid > '" + ready + ".part'; mv '" + ready + ".part' '" + ready + "'\n"
                                  "for i in $(seq 1200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done";
        editors[i] = std::thread([&, i, steps] { runs[i] = RunEditor(from[i], steps, project.Program(), user); });
    }
    const auto appears = [&turns](const std::string& name) {
        for (int wait = 0; wait < 1200 && !std::filesystem::exists(turns / name); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    appears("up0");
    appears("up1");
    pid_t pids[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        turns.Write("turn" + std::to_string(i), "");
        appears("ready" + std::to_string(i));
        pids[i] = pid_t(std::atol(turns.Read("ready" + std::to_string(i)).c_str()));
    }
    if (pids[0] > 0 && pids[1] > 0) {
        ::kill(pids[0], SIGHUP);
        ::kill(pids[1], SIGHUP);
    }
    for (std::thread& editor : editors)
        editor.join();
    ASSERT_GT(pids[0], 0) << runs[0].out << from[0].Read("editor.log");
    ASSERT_GT(pids[1], 0) << runs[1].out << from[1].Read("editor.log");

    std::string told[2];
    for (int i = 0; i < 2; ++i) {
        const std::string log = from[i].Read("editor.log");
        EXPECT_NE(runs[i].out.find("exit 129\n"), std::string::npos) << runs[i].out << log;
        std::smatch match;
        if (std::regex_search(log, match, std::regex("\n  (Levels/Test\\.recovered(-\\d+)?\\.vql)\n")))
            told[i] = match[1];
        EXPECT_NE(
            log.find("Pelamira Editor: ended by signal 1. The changed levels were written to:\n  " + told[i] + "\n"),
            std::string::npos)
            << log;
    }
    EXPECT_EQ(RecoveryEntries(project.folder.Path()),
              (std::vector<std::string>{"Levels/Test.recovered-2.vql", "Levels/Test.recovered.vql"}));
    EXPECT_NE(told[0], told[1]) << "both editors wrote " << told[0];
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(project.folder.Read(told[i]).find("DebrisCount " + std::to_string(41 + i) + "\n"), std::string::npos)
            << "editor " << i << "'s level is lost from " << told[i];
}

// Starters of the editor for a folder that cannot take its level.
namespace Starters {

// A program of the folder: a shell script of these lines, which end by running its arguments.
std::string Script(const QelTest::TempFolder& folder, const std::string& name, const std::string& lines)
{
    const std::string path = folder / name;
    folder.Write(name, "#!/bin/sh\n" + lines + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The starter under which a folder without write permission refuses the editor: none for a user,
// whose process the folder's mode refuses; for root, setpriv, which runs it without the
// capabilities that pass over modes. False when the folder takes a file all the same.
bool ForReadOnlyFolders(const std::string& folder, std::string& starter)
{
    starter = ::geteuid() == 0 ? "setpriv --inh-caps=-dac_override,-dac_read_search "
                                 "--bounding-set=-dac_override,-dac_read_search"
                               : "";
    const std::string probe = starter + " /bin/sh -c 'touch \"$1\" 2>/dev/null && exit 0; exit 42' sh '" + folder +
                              "/probe' 2>/dev/null";
    const int status = std::system(probe.c_str());
    std::error_code ignored;
    std::filesystem::remove(folder + "/probe", ignored);
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

// A starter that mounts a small file system of memory at the folder for the editor alone, copies
// the level in and fills the rest; false when no file system can be mounted here.
bool ForFullDisks(const QelTest::TempFolder& scripts, const std::string& folder, const std::string& level,
                  std::string& starter)
{
    const std::string mount = "mount -t tmpfs -o size=96k tmpfs";
    const std::string probe = "unshare -m /bin/sh -c '" + mount + " \"$1\"' sh '" + folder + "' 2>/dev/null";
    if (std::system(probe.c_str()) != 0)
        return false;
    std::filesystem::copy_file(level, scripts / "level.vql");
    starter = Script(scripts, "full.sh",
                     "exec unshare -m /bin/sh -c '" + mount + " \"$0\" && cp \"$1\" \"$0/" +
                         std::filesystem::path(level).filename().string() +
                         "\" && { cat /dev/zero > \"$0/filler\" 2>/dev/null; true; } && shift && exec \"$@\"' '" +
                         folder + "' '" + (scripts / "level.vql") + "' \"$@\"");
    return true;
}

} // namespace Starters

// The level of a read-only folder, and one of a full disk, go to the user's folder, and the
// signal's message tells where and why; the next start offers the level kept there, which opens as
// its level. Which roads run depends on the machine: a folder is made read-only by its mode (for
// root, in a process without the capabilities that pass over modes, through setpriv), and a full
// disk is a small file system of memory mounted for the editor alone (unshare), which needs root.
TEST_F(EditorProgramGlTest, ALevelItsFolderCannotTakeIsKeptInTheUsersFolderAndTold)
{
    namespace fs = std::filesystem;
    QelTest::TempFolder scripts;
    struct Road {
        const char* name;
        const char* folder;
        const char* reason;
    };
    int roadsRun = 0;
    std::string skipped;
    for (const Road& road : {Road{"read-only folder", "ReadOnly", "Permission denied"},
                             Road{"full disk", "Full", "No space left on device"}}) {
        SCOPED_TRACE(road.name);
        const std::string folder = project.folder / road.folder;
        fs::create_directories(folder);
        const std::string own = CopyTestLevel(project, std::string(road.folder) + "/Test.vql");
        const bool readOnly = std::string(road.name) == "read-only folder";
        std::string starter;
        if (readOnly) {
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            if (!Starters::ForReadOnlyFolders(folder, starter)) {
                skipped += std::string(" ") + road.name + ": this user's process writes into a read-only folder;";
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
                continue;
            }
        } else if (!Starters::ForFullDisks(scripts, folder, own, starter)) {
            skipped += std::string(" ") + road.name + ": no file system can be mounted for the editor alone;";
            continue;
        }
        ++roadsRun;
        const QelTest::ChildResult run = Run("open_level '" + own + "'; set_count 41; end_by TERM", starter);
        // The folder takes files again (and goes with the project).
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        ASSERT_TRUE(run.exited) << run.err;
        const std::string log = Log();
        const std::string kept = user.RecoveryFolder(project.folder.Path()) + "/" + road.folder + "/Test.recovered.vql";
        EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
        EXPECT_NE(log.find("Pelamira Editor: ended by signal 15. The changed levels were written to:\n  " + kept +
                           " (" + road.folder + "/Test.vql, which could not be written beside itself: " + road.reason +
                           ")\n"),
                  std::string::npos)
            << run.out << log;
        std::ifstream in(kept);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("DebrisCount 41\n"), std::string::npos) << kept;
        EXPECT_EQ(RecoveryEntries(folder), std::vector<std::string>{}) << "nothing is left beside the level";
        if (!readOnly)
            continue;

        // The level kept in the user's folder opens as its level and is saved to its file.
        const QelTest::ChildResult second = Run(R"sh(
answer 'Recovered levels' Return
focus "$id"; xdotool key ctrl+s; sleep 1
)sh");
        ASSERT_TRUE(second.exited) << second.err;
        EXPECT_EQ(second.out.find("Recovered levels: none"), std::string::npos) << second.out;
        EXPECT_NE(second.out.find("exit 0\n"), std::string::npos) << second.out << Log();
        EXPECT_NE(project.folder.Read(std::string(road.folder) + "/Test.vql").find("DebrisCount 41\n"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(kept));
    }
    if (roadsRun == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::cout << "[ SKIPPED  ] not run here:" << skipped << "\n";
}

// Under a file-size limit the level does not fit, beside itself or in the user's folder: the write
// fails instead of the limit's signal ending the editor, nothing half-written is left, the message
// names the level and says why, and the editor ends as the signal asked.
TEST_F(EditorProgramGlTest, ALevelPastTheFileSizeLimitIsToldAndNothingHalfWrittenIsLeft)
{
    ASSERT_GT(std::filesystem::file_size(level), 16u * 1024u);
    QelTest::TempFolder scripts;
    // 16 KiB in blocks of 512 bytes; the editor's log stays far below it.
    const std::string starter = Starters::Script(scripts, "limit.sh", "ulimit -f 32\nexec \"$@\"");
    const QelTest::ChildResult run = Run("open_level '" + level + "'; set_count 41; end_by TERM", starter);
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    const std::string userFolder = user.RecoveryFolder(project.folder.Path());
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(log.find("Pelamira Editor: ended by signal 15. These changed levels could not be written:\n"
                       "  Levels/Test.vql: beside itself: File too large; into " +
                       userFolder + ": File too large\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(RecoveryEntries(project.folder.Path()), std::vector<std::string>{});
    std::vector<std::string> left;
    if (std::filesystem::exists(user.DataFolder() + "/VQEditor"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(user.DataFolder() + "/VQEditor"))
            if (entry.is_regular_file())
                left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "a half-written file is left";
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(project.folder / "Levels"))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"Test.vql"});
}

// A signal's message that tells of levels written and of levels that could not be starts each
// list on a line of its own: under a file-size limit the demo's largest level does not fit
// anywhere, a new level does (and so does the editor's log).
TEST_F(EditorProgramGlTest, TheSignalsMessageStartsEachListOnALineOfItsOwn)
{
    const std::string large = project.folder / "Levels/Large.vql";
    std::filesystem::copy_file(std::filesystem::absolute(QEL_VQEDITOR).parent_path() / "Data/Levels/Level49.vql", large);
    ASSERT_GT(std::filesystem::file_size(large), 48u * 1024u);
    QelTest::TempFolder scripts;
    // 48 KiB in blocks of 512 bytes.
    const std::string starter = Starters::Script(scripts, "limit.sh", "ulimit -f 96\nexec \"$@\"");
    const QelTest::ChildResult run =
        Run("open_level '" + large + "'; set_count 41; new_level; set_count 41; end_by TERM", starter);
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(log.find("Pelamira Editor: ended by signal 15. The changed levels were written to:\n"
                       "  Untitled-1.recovered.vql\n"
                       "These changed levels could not be written:\n"
                       "  Levels/Large.vql: beside itself: File too large; "),
              std::string::npos)
        << run.out << "the log, " << log.size() << " bytes:\n" << log;
}

// Three recovery files of one level from three earlier ends are all offered, newest first, and
// "Open them" opens them all: the newest as the level, the older two as new levels beside it, with
// a word of them. Ended again, the editor keeps the three levels once more, in new files, and the
// files they were recovered from go.
TEST_F(EditorProgramGlTest, EveryRecoveryFileOfALevelOpensTheNewestAsTheLevel)
{
    namespace fs = std::filesystem;
    const std::string text = project.folder.Read("Levels/Test.vql");
    ASSERT_NE(text.find("DebrisCount 40\n"), std::string::npos);
    // Oldest first: the name's number says nothing of the order.
    const char* files[] = {"Levels/Test.recovered.vql", "Levels/Test.recovered-10.vql", "Levels/Test.recovered-2.vql"};
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        std::string kept = text;
        kept.replace(kept.find("DebrisCount 40\n"), 15, "DebrisCount " + std::to_string(71 + i) + "\n");
        project.folder.Write(files[i], kept);
        fs::last_write_time(project.folder / files[i], start + std::chrono::minutes(i));
    }
    const QelTest::ChildResult run = Run("answer 'Recovered levels' Return; answer Message Return; handled; end_by TERM");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_EQ(run.out.find("Recovered levels: none"), std::string::npos) << run.out << log;
    EXPECT_EQ(run.out.find("Message: none"), std::string::npos) << "the older files are told of\n" << run.out << log;
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    // Each file was opened, and went once its level was kept anew; the level is the newest, the
    // new levels the older two.
    EXPECT_NE(log.find("The changed levels were written to:\n  Levels/Test.recovered-3.vql\n  Untitled-1.recovered.vql\n"
                       "  Untitled-2.recovered.vql\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(RecoveryEntries(project.folder.Path()), (std::vector<std::string>{"Levels/Test.recovered-3.vql",
                                                                               "Untitled-1.recovered.vql",
                                                                               "Untitled-2.recovered.vql"}));
    EXPECT_NE(project.folder.Read("Levels/Test.recovered-3.vql").find("DebrisCount 73\n"), std::string::npos);
    EXPECT_NE(project.folder.Read("Untitled-1.recovered.vql").find("DebrisCount 72\n"), std::string::npos);
    EXPECT_NE(project.folder.Read("Untitled-2.recovered.vql").find("DebrisCount 71\n"), std::string::npos);
}

// Several termination signals in a row, each sent once the one before was taken, write the levels
// once and end the editor as the first asked. They come while the editor reads a level it was just
// told to open, so that its event loop takes them all at once.
TEST_F(EditorProgramGlTest, SeveralSignalsInARowEndTheEditorAsTheFirst)
{
    struct Case {
        const char* signals;
        int first;
    };
    for (const Case& c : {Case{"TERM INT HUP TERM", SIGTERM}, Case{"INT HUP TERM", SIGINT}}) {
        SCOPED_TRACE(c.signals);
        const QelTest::ChildResult run = Run("new_level; set_count 41; open_level '" + level + "' end_by " + c.signals);
        ASSERT_TRUE(run.exited) << run.err;
        const std::string log = Log();
        EXPECT_NE(run.out.find("exit " + std::to_string(128 + c.first) + "\n"), std::string::npos) << run.out << log;
        EXPECT_NE(log.find("Pelamira Editor: ended by signal " + std::to_string(c.first) +
                           ". The changed levels were written to:\n  Untitled-1.recovered.vql\n"),
                  std::string::npos)
            << run.out << log;
        EXPECT_EQ(RecoveryEntries(project.folder.Path()), std::vector<std::string>{"Untitled-1.recovered.vql"});
        // The next case starts with nothing to offer.
        std::filesystem::remove(project.folder / "Untitled-1.recovered.vql");
    }
}

// Termination signals that wait for the editor together are taken one after the other, lowest
// number first, and the editor ends as the first asked. HUP sent 2 ms before TERM and INT while a
// busy loop runs on every core ends it by HUP in every run; so do the three waiting together on
// the editor's main thread while it is stopped, which the system would hand over all at once, the
// last it took first. Sent to the whole stopped editor, they are taken by several of its threads
// at once (those of the libraries under it too), which one first the system decides: the editor
// ends by one of them every time, and never stops on a question of the toolkit.
TEST_F(EditorProgramGlTest, SignalsSentTogetherEndTheEditorAsTheFirst)
{
    constexpr int kLoadedRuns = 4;
    std::string ends;
    int byHangup = 0;
    for (int run = 0; run < kLoadedRuns; ++run) {
        const QelTest::ChildResult r = Run("handled; end_under_load HUP TERM INT");
        ASSERT_TRUE(r.exited) << r.err;
        const std::string log = Log();
        EXPECT_EQ(r.out.find("handled: no"), std::string::npos) << r.out;
        std::smatch end;
        ends += std::regex_search(log, end, std::regex("ended by signal \\d+")) ? end.str() : "no end told";
        ends += "; ";
        if (r.out.find("exit 129\n") != std::string::npos &&
            log.find("Pelamira Editor: ended by signal 1.\n") != std::string::npos)
            ++byHangup;
    }
    EXPECT_EQ(byHangup, kLoadedRuns) << ends;

    // The editor stopped, sent HUP, TERM and INT, on its main thread or to it as a whole, and
    // continued; the output of the steps and the signal the editor told it ended by.
    const auto stopped = [&](bool mainThread) -> std::pair<std::string, int> {
        QelTest::TempFolder turns;
        const std::string told = turns / "pid";
        QelTest::ChildResult r;
        std::thread editor([&] {
            r = Run("handled; echo $pid > '" + told + ".part'; mv '" + told + ".part' '" + told + "'\n"
                    "within 120 ended");
        });
        for (int wait = 0; wait < 1200 && !std::filesystem::exists(told); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const pid_t pid = std::filesystem::exists(told) ? pid_t(std::atol(turns.Read("pid").c_str())) : 0;
        if (pid > 0) {
            ::kill(pid, SIGSTOP);
            for (const int signal : {SIGHUP, SIGTERM, SIGINT})
                mainThread ? ::syscall(SYS_tgkill, pid, pid, signal) : ::kill(pid, signal);
            ::kill(pid, SIGCONT);
        }
        editor.join();
        std::smatch end;
        const std::string log = Log();
        const int signal = std::regex_search(log, end, std::regex("Pelamira Editor: ended by signal (\\d+)\\.\n"))
                               ? std::atoi(end[1].str().c_str())
                               : 0;
        return {r.out + log, signal};
    };
    const auto [onMain, firstOnMain] = stopped(true);
    EXPECT_EQ(firstOnMain, SIGHUP) << onMain;
    EXPECT_NE(onMain.find("exit 129\n"), std::string::npos) << onMain;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("sent to the whole editor, run " + std::to_string(run + 1));
        const auto [whole, first] = stopped(false);
        EXPECT_TRUE(first == SIGHUP || first == SIGTERM || first == SIGINT) << whole;
        EXPECT_NE(whole.find("exit " + std::to_string(128 + first) + "\n"), std::string::npos) << whole;
        EXPECT_EQ(whole.find("still running"), std::string::npos) << whole;
    }
}

// An error nothing caught (the editor whose question before a level closes throws, asked as Alt-X
// ends the editor) writes the changed level and opens a box that tells where it went. A
// termination signal while the box is open, or several, end the editor as the first asks, and the
// message tells of the same file: the level is written once. Answered, the box ends the editor with
// code 1. Alt-X is pressed in the level window.
TEST_F(EditorProgramGlTest, ASignalWhileTheErrorsBoxIsOpenEndsTheEditorWithoutWritingAgain)
{
    const ProjectOfItsOwn throwing(QEL_VQEDITOR_THROWING_QUESTION);
    struct Case {
        const char* end; // the step run while the box is open
        int exitCode;
        int signal; // that the message names; none when the box is answered
    };
    for (const Case& c : {Case{"answer PelamiraEditor Return", 1, 0}, Case{"end_by TERM", 128 + SIGTERM, SIGTERM},
                          Case{"end_by HUP INT TERM", 128 + SIGHUP, SIGHUP}}) {
        SCOPED_TRACE(c.end);
        const QelTest::ChildResult run = RunEditor(
            elsewhere, std::string("new_level; set_count 41; click_level; press_until PelamiraEditor alt+x; ") + c.end,
            throwing.Program(), user);
        ASSERT_TRUE(run.exited) << run.err;
        const std::string log = Log();
        EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("PelamiraEditor: none"), std::string::npos) << "the error's box\n" << run.out << log;
        EXPECT_NE(run.out.find("exit " + std::to_string(c.exitCode) + "\n"), std::string::npos) << run.out << log;
        if (c.signal) {
            EXPECT_NE(log.find("Pelamira Editor: ended by signal " + std::to_string(c.signal) +
                               ". The changed levels were written to:\n  Untitled-1.recovered.vql\n"),
                      std::string::npos)
                << run.out << log;
        }
        EXPECT_EQ(RecoveryEntries(throwing.folder.Path()), std::vector<std::string>{"Untitled-1.recovered.vql"});
        EXPECT_NE(throwing.folder.Read("Untitled-1.recovered.vql").find("DebrisCount 41\n"), std::string::npos);
        EXPECT_EQ(RecoveryEntries(user.folder.Path()), std::vector<std::string>{});
        // The next case starts with nothing to offer.
        for (const std::string& kept : RecoveryEntries(throwing.folder.Path()))
            std::filesystem::remove(throwing.folder / kept);
    }
}

// A level in a folder the project links to (as the project's own test projects link "Data") is
// kept beside itself, and the next start offers it: the search follows the links inside the project
// wherever they lead, each folder once, so that a link back into the project ends. Opened and
// saved, the level is its file, and its recovery file goes.
TEST_F(EditorProgramGlTest, ALevelInALinkedFolderIsOfferedAtTheNextStart)
{
    namespace fs = std::filesystem;
    QelTest::TempFolder linked;
    fs::copy_file(level, linked / "Test.vql");
    fs::create_directory_symlink(linked.Path(), project.folder / "Linked");
    fs::create_directory_symlink(project.folder.Path(), linked / "Back");
    const std::string own = project.folder / "Linked/Test.vql";

    const QelTest::ChildResult first = Run("open_level '" + own + "'; set_count 41; end_by TERM");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_NE(first.out.find("exit 143\n"), std::string::npos) << first.out << Log();
    EXPECT_NE(Log().find("The changed levels were written to:\n  Linked/Test.recovered.vql\n"), std::string::npos)
        << first.out << Log();
    EXPECT_NE(linked.Read("Test.recovered.vql").find("DebrisCount 41\n"), std::string::npos);

    const QelTest::ChildResult second = Run(R"sh(
copy_text 'Recovered levels' Return
focus "$id"; xdotool key ctrl+s; sleep 1
)sh");
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_NE(second.out.find("copied text:\nLinked/Test.recovered.vql\nend of copied text"), std::string::npos)
        << "offered once\n" << second.out << Log();
    EXPECT_NE(second.out.find("exit 0\n"), std::string::npos) << second.out << Log();
    EXPECT_NE(linked.Read("Test.vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(linked / "Test.recovered.vql"));
}

// The user's folder takes a level only while every folder from the user's data folder down is a
// real folder of the user's that no other user can write to: a link there, a folder anybody may
// write to, a folder of another user's, is refused and named, nothing goes through it, and a level
// planted in it is neither offered nor touched. The level is one whose folder went away while it
// was open.
TEST_F(EditorProgramGlTest, TheUsersFolderIsUsedOnlyWhenItIsTheUsersOwn)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* folder; // under the data folder, the one that is not the user's own
        const char* reason;
        bool needsRoot;
    };
    const std::string data = user.DataFolder(), planted = "Sub/Planted.recovered.vql";
    const std::string userFolder = user.RecoveryFolder(project.folder.Path());
    for (const Case& c : {Case{"a link", "VQEditor/Recovered", "is a symbolic link", false},
                          Case{"a folder anybody may write to", "VQEditor", "can be written by other users", false},
                          Case{"a folder of another user's", "VQEditor/Recovered", "belongs to another user", true}}) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root gives a folder to another user\n";
            continue;
        }
        fs::remove_all(data + "/VQEditor");
        QelTest::TempFolder elsewhereOfTheUser;
        const std::string at = data + "/" + c.folder;
        if (std::string(c.name) == "a link") {
            fs::create_directories(fs::path(at).parent_path());
            fs::create_directory_symlink(elsewhereOfTheUser.Path(), at);
        } else {
            fs::create_directories(at);
            if (c.needsRoot)
                ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
            else
                fs::permissions(at, fs::perms::all);
        }
        fs::create_directories(fs::path(userFolder + "/" + planted).parent_path());
        std::ofstream(userFolder + "/" + planted) << project.folder.Read("Levels/Test.vql");
        fs::create_directories(project.folder / "Sub");
        const std::string own = CopyTestLevel(project, "Sub/Test.vql");

        const QelTest::ChildResult run =
            Run("handled; open_level '" + own + "'; set_count 41; rm -r '" + (project.folder / "Sub") + "'; end_by TERM");
        ASSERT_TRUE(run.exited) << run.err;
        const std::string log = Log();
        EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << "nothing was offered\n" << run.out << log;
        EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
        EXPECT_NE(log.find("These changed levels could not be written:\n  Sub/Test.vql: beside itself: No such file or "
                           "directory; into " + userFolder + ": " + at + " " + c.reason + "\n"),
                  std::string::npos)
            << log;
        // Nothing but the planted level is there, through the link or not, and it is as it was.
        std::vector<std::string> kept = RecoveryEntries(data), linkedTo = RecoveryEntries(elsewhereOfTheUser.Path());
        kept.insert(kept.end(), linkedTo.begin(), linkedTo.end());
        ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
        EXPECT_EQ(fs::path(kept[0]).filename(), "Planted.recovered.vql");
        std::ifstream in(userFolder + "/" + planted);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  project.folder.Read("Levels/Test.vql"));
        fs::remove_all(data + "/VQEditor");
    }
}

// A level whose name is as long as a level's name can be for it to be saved (235 bytes) is kept at
// an end, and again at the next end after it was recovered: the first recovery file goes only
// once the second holds the level. Saved at the third start, the level is its file.
TEST_F(EditorProgramGlTest, ALevelOfTheLongestNameIsRecoveredTwiceInARow)
{
    namespace fs = std::filesystem;
    const std::string stem = "Levels/" + std::string(231, 'L');
    const std::string own = CopyTestLevel(project, stem + ".vql");
    ASSERT_EQ(fs::path(own).filename().string().size(), 235u);

    const QelTest::ChildResult first = Run("open_level '" + own + "'; set_count 41; end_by TERM");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_NE(Log().find("The changed levels were written to:\n  " + stem + ".recovered.vql\n"), std::string::npos)
        << first.out << Log();

    const QelTest::ChildResult second = Run("answer 'Recovered levels' Return; handled; end_by TERM");
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(second.out.find("Recovered levels: none"), std::string::npos) << second.out << Log();
    EXPECT_NE(Log().find("The changed levels were written to:\n  " + stem + ".recovered-2.vql\n"), std::string::npos)
        << second.out << Log();
    EXPECT_EQ(RecoveryEntries(project.folder.Path()), std::vector<std::string>{stem + ".recovered-2.vql"});
    EXPECT_NE(project.folder.Read(stem + ".recovered-2.vql").find("DebrisCount 41\n"), std::string::npos);

    const QelTest::ChildResult third = Run(R"sh(
answer 'Recovered levels' Return
focus "$id"; xdotool key ctrl+s; sleep 1
)sh");
    ASSERT_TRUE(third.exited) << third.err;
    EXPECT_NE(third.out.find("exit 0\n"), std::string::npos) << third.out << Log();
    EXPECT_NE(project.folder.Read(stem + ".vql").find("DebrisCount 41\n"), std::string::npos);
    EXPECT_EQ(RecoveryEntries(project.folder.Path()), std::vector<std::string>{});
}

// Two thousand recovery files are offered in a box that fits the screen, with all of them in its
// list; Escape is "Not now": nothing opens and every file waits for the next start.
TEST_F(EditorProgramGlTest, TwoThousandRecoveryFilesAreOfferedInABoxThatFitsTheScreen)
{
    constexpr int kFiles = 2000;
    for (int n = 1; n <= kFiles; ++n)
        project.folder.Write("Levels/Test.recovered-" + std::to_string(n) + ".vql", "");
    const QelTest::ChildResult run =
        Run("geometry 'Recovered levels'; copy_text 'Recovered levels' Escape; handled");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    std::smatch box;
    ASSERT_TRUE(std::regex_search(run.out, box,
                                  std::regex("box at (-?\\d+) (-?\\d+) size (\\d+) (\\d+) on a screen of (\\d+) (\\d+)")))
        << run.out << log;
    const int x = std::stoi(box[1]), y = std::stoi(box[2]), width = std::stoi(box[3]), height = std::stoi(box[4]);
    EXPECT_GE(x, 0) << run.out;
    EXPECT_GE(y, 0) << run.out;
    EXPECT_LE(x + width, std::stoi(box[5])) << run.out;
    EXPECT_LE(y + height, std::stoi(box[6])) << run.out;
    const size_t from = run.out.find("copied text:\n"), to = run.out.find("\nend of copied text");
    ASSERT_NE(from, std::string::npos) << run.out;
    ASSERT_NE(to, std::string::npos) << run.out;
    const std::string listed = run.out.substr(from + 13, to - from - 13);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n') + 1, kFiles) << listed.substr(0, 200);
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << "the box closed on Escape\n" << run.out << log;
    EXPECT_EQ(run.out.find("asked to save"), std::string::npos) << "nothing opened\n" << run.out;
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << log;
    EXPECT_EQ(RecoveryEntries(project.folder.Path()).size(), size_t(kFiles));
}

// A recovery file of random bytes does not open: the box that says so names it with the reason,
// whatever bytes the reason quotes, and the file is kept.
TEST_F(EditorProgramGlTest, ADamagedRecoveryFileIsNamedWithItsReason)
{
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(char(state >> 16));
    }
    project.folder.Write("Levels/Test.recovered.vql", bytes);
    const QelTest::ChildResult run = Run("answer 'Recovered levels' Return; copy_text 'Pelamira Editor' Return; handled");
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    // The reader's reason quotes the line of bytes it could not read, each byte that is no text as
    // a replacement character.
    EXPECT_NE(run.out.find("copied text:\nLevels/Test.recovered.vql: Syntax error on line 1.\n"), std::string::npos)
        << run.out << log;
    EXPECT_NE(run.out.find("\xEF\xBF\xBD"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n File: Levels/Test.recovered.vql\nend of copied text"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("handled: no"), std::string::npos) << run.out << log;
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out << log;
    EXPECT_EQ(project.folder.Read("Levels/Test.recovered.vql"), bytes);
}

// A level whose recovery file is written but whose folder then fails to sync is written once, and
// the message names the file with the sync's failure; nothing goes to the user's folder.
TEST_F(EditorProgramGlTest, ARecoveryFileWhoseFolderDoesNotSyncIsWrittenOnceAndTold)
{
    const ProjectOfItsOwn failing(QEL_VQEDITOR_FAILING_FOLDER_SYNC);
    const std::string own = CopyTestLevel(failing);
    const QelTest::ChildResult run =
        RunEditor(elsewhere, "open_level '" + own + "'; set_count 41; end_by TERM", failing.Program(), user);
    ASSERT_TRUE(run.exited) << run.err;
    const std::string log = Log();
    EXPECT_NE(run.out.find("exit 143\n"), std::string::npos) << run.out << log;
    EXPECT_NE(log.find("The changed levels were written to:\n  Levels/Test.recovered.vql (written, but its folder could "
                       "not be synced: Input/output error)\n"),
              std::string::npos)
        << run.out << log;
    EXPECT_EQ(RecoveryEntries(failing.folder.Path()), std::vector<std::string>{"Levels/Test.recovered.vql"});
    EXPECT_EQ(RecoveryEntries(user.folder.Path()), std::vector<std::string>{});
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
