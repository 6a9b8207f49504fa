// The editor program as a user starts it, from another working folder, under the test program's X
// server (with the video driver a user has, not the tests' offscreen one): it reads its data from
// its own folder, shows its frame and never the engine's window, and Exit (Alt-X) ends it with
// code 0.

#include "Support/ChildProcess.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
QelTest::ChildResult RunEditor(const QelTest::TempFolder& folder, const std::string& steps)
{
    return QelTest::RunChild({"/bin/sh", "-c", kScript, "sh", std::filesystem::absolute(QEL_VQEDITOR).string(),
                              folder.Path(), steps});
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
