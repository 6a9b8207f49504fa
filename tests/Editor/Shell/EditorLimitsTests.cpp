// The editor program started under the limits a user may set, as the game is in
// tests/src/PelamiraTests.cpp: under an address space limit (ulimit -v) or a data size limit
// (ulimit -d), with the software driver told how many threads to make (LP_NUM_THREADS) or not, and
// under a limit of the user's threads (ulimit -u), which no start-up check reckons with. It shows
// its frame, or ends with code 1 in the one line that says what it could not have; never a panic,
// a bare exception, a signal or the trap of a toolkit that could not make a thread.

#include "Support/AddressSanitizer.h"
#include "Support/ChildProcess.h"
#include "Support/OtherUser.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace EditorLimitsTests {

// Starts the editor (the words after the folder: the programs it is started through, then the
// editor) in the folder, waits by the clock, at most three minutes, for its frame to be shown (then
// stops it) or for its end, and says which: "shown", "exit N" or "still starting".
constexpr const char* kScript = R"sh(
cd "$1" || exit 9
shift
"$@" > editor.log 2>&1 &
pid=$!
end=$(($(date +%s) + 180))
while kill -0 $pid 2>/dev/null; do
  id=$(xdotool search --all --pid $pid --name '^Pelamira Editor$' 2>/dev/null | head -1)
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
    echo shown; kill -KILL $pid; wait $pid; exit 0
  fi
  if [ "$(date +%s)" -ge $end ]; then
    echo "still starting"; kill -KILL $pid; wait $pid; exit 0
  fi
  sleep 0.1
done
wait $pid
echo "exit $?"
)sh";

// How the editor is started: the limits set by prlimit ("--as=..."; none when empty), the software
// driver's thread count (LP_NUM_THREADS, unset when none is given) and the user it runs as (none:
// the test's own).
struct Starting {
    std::vector<std::string> limits;
    std::optional<std::string> driverThreads;
    const QelTest::OtherUser* user = nullptr;

    std::string Name() const
    {
        std::string name = "prlimit";
        for (const std::string& limit : limits)
            name += " " + limit;
        return name + " LP_NUM_THREADS=" + driverThreads.value_or("(unset)") +
               (user ? " as user " + std::to_string(user->Id()) : "");
    }
};

struct EditorStart {
    bool shown = false;
    std::string end; // "exit N", or "still starting"
    std::string log;
};

EditorStart StartEditor(const Starting& how)
{
    const QelTest::TempFolder folder;
    const std::string home = how.user ? how.user->Home() : folder.Path();
    // The box of a refusal is written to the error stream instead: the test reads it there.
    std::vector<std::string> argv{"/bin/sh", "-c", kScript, "sh", folder.Path(), "env", "-u", "SDL_VIDEODRIVER",
                                  "-u", "LP_NUM_THREADS", "QEL_NO_MESSAGE_BOX=1", "SDL_AUDIODRIVER=dummy",
                                  "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share"};
    if (how.driverThreads)
        argv.push_back("LP_NUM_THREADS=" + *how.driverThreads);
    if (!how.limits.empty()) {
        argv.push_back("prlimit");
        argv.insert(argv.end(), how.limits.begin(), how.limits.end());
    }
    if (how.user)
        argv.insert(argv.end(), {"setpriv", "--reuid=" + std::to_string(how.user->Id()),
                                 "--regid=" + std::to_string(how.user->Id()), "--clear-groups"});
    argv.push_back(std::filesystem::absolute(QEL_VQEDITOR).string());
    const QelTest::ChildResult run = QelTest::RunChild(argv);
    EditorStart start;
    start.shown = run.out == "shown\n";
    start.end = run.out.substr(0, run.out.find('\n'));
    start.log = folder.Read("editor.log");
    return start;
}

// The editor ended in the one line that begins so, its last, with code 1: nothing else said it
// could not have memory, and no panic, bare exception or toolkit's trap came first.
void ExpectTheOneLine(const EditorStart& start, const std::string& head)
{
    EXPECT_EQ(start.end, "exit 1") << start.log;
    const size_t said = start.log.find("Not enough memory: ");
    ASSERT_NE(said, std::string::npos) << start.log;
    EXPECT_EQ(start.log.compare(said, head.size(), head), 0) << start.log;
    EXPECT_TRUE(said == 0 || start.log[said - 1] == '\n') << start.log;
    EXPECT_EQ(start.log.find('\n', said), start.log.size() - 1) << start.log;
    EXPECT_EQ(start.log.find("Not enough memory", said + 1), std::string::npos) << start.log;
}

void ExpectNoOtherEnd(const EditorStart& start)
{
    for (const char* other : {"Panic error", "Unhandled exception", "GLib-ERROR", "Assertion failed"})
        EXPECT_EQ(start.log.find(other), std::string::npos) << start.log;
}

// The editor under a limit either shows its frame or says what is short and what it needs; a
// little above that, it shows its frame. So it is with the driver told no count of threads, one or
// its most, and with its most on stacks of 16 MiB (ulimit -s): each thread made without a size of
// its own gets the whole stack.
void RunsOrSaysWhatIsShort(const std::string& option, const std::string& said)
{
    const struct {
        std::optional<std::string> threads;
        std::vector<std::string> limits;
    } cases[] = {{std::nullopt, {}}, {"1", {}}, {"32", {}}, {"32", {"--stack=16777216"}}};
    for (const auto& c : cases) {
        int needed = 0;
        const auto check = [&](int mib) {
            Starting how{c.limits, c.threads};
            how.limits.push_back("--" + option + "=" + std::to_string(size_t(mib) << 20));
            SCOPED_TRACE(how.Name());
            const EditorStart start = StartEditor(how);
            ExpectNoOtherEnd(start);
            if (start.shown)
                return true;
            const std::string head = "Not enough memory: " + said + std::to_string(mib) + " MiB is below the ";
            ExpectTheOneLine(start, head);
            const size_t at = start.log.find(head);
            if (at != std::string::npos) {
                needed = std::atoi(start.log.c_str() + at + head.size());
                EXPECT_GT(needed, mib) << start.log;
            }
            return false;
        };
        for (int mib : {256, 400, 500, 700, 1024})
            check(mib);
        ASSERT_GT(needed, 0) << "no limit was too small";
        EXPECT_TRUE(check(needed + 16)) << "it did not run with what it said it needs";
    }
}

} // namespace EditorLimitsTests

using namespace EditorLimitsTests;

class EditorLimitsGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display";
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwininfo"})
            ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing (tools/install-deps.sh)";
    }
};

// Under the address space limits 256, 400, 500 and 700 MiB and 1 GiB.
TEST_F(EditorLimitsGlTest, UnderAnAddressSpaceLimitTheEditorRunsOrSaysWhatIsShort)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks reserve terabytes of address space";
    RunsOrSaysWhatIsShort("as", "The address space limit (ulimit -v) of ");
}

// Under the data size limits the same: with the driver told to make its most threads, a limit
// that let the editor start before left its toolkit unable to make a thread.
TEST_F(EditorLimitsGlTest, UnderADataSizeLimitTheEditorRunsOrSaysWhatIsShort)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks' own memory counts as the process's data";
    RunsOrSaysWhatIsShort("data", "The data size limit (ulimit -d) of ");
}

// A limit of the user's threads refuses a thread to the engine, to the standard library or to the
// toolkit, whichever asks first past it: the editor says that it could not get what it needs to
// start, or it runs. The driver is told to make no threads of its own here: it would wait for
// ever for one it could not make.
TEST_F(EditorLimitsGlTest, UnderAThreadLimitTheEditorRunsOrSaysItCouldNotStart)
{
    if (!QelTest::OtherUser::Possible())
        GTEST_SKIP() << "only root runs the editor for a user of its own, whose threads no other program shares";
    const QelTest::OtherUser user;
    const std::filesystem::path editor = std::filesystem::absolute(QEL_VQEDITOR);
    if (!user.Reaches(editor.parent_path(), editor.filename(), "Config.cfg"))
        GTEST_SKIP() << "the editor's folder is out of reach of another user";
    int refused = 0;
    bool shown = false;
    for (int threads = 1; threads <= 24 && !shown; ++threads) {
        const Starting how{{"--nproc=" + std::to_string(threads)}, "0", &user};
        SCOPED_TRACE(how.Name());
        const EditorStart start = StartEditor(how);
        ExpectNoOtherEnd(start);
        shown = start.shown;
        if (!shown) {
            ++refused;
            ExpectTheOneLine(start, "Not enough memory: The program could not get the memory or the threads it needs "
                                    "to start (");
        }
    }
    EXPECT_GT(refused, 0) << "no limit was too small";
    EXPECT_TRUE(shown) << "it did not run with 24 threads";
}
