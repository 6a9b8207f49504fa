// The game program as it is shipped: started as a process of its own.

#include "QelEngine/Common/TempFolder.h"
#include "Support/AddressSanitizer.h"
#include "Support/ChildProcess.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

TEST(PelamiraProgramTest, ASecondInstanceEndsAtOnceWithZero)
{
    // This test plays the running game. When a real game holds the lock already, the program
    // meets the same.
    Qel::Win32::Mutex running("FA3365CA-CD4F-45E3-9EB3-73F7B02F7EBB");
    const bool held = running.TryLock();

    const QelTest::ChildResult second =
        QelTest::RunChild({PELAMIRA_PROGRAM}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.err.find("rendering window"), std::string::npos) << "it opened a window:\n" << second.err;
    // Without a display the message the player would see in a box goes to the log.
    EXPECT_NE(second.err.find("Pelamira: Pelamira is running already."), std::string::npos) << second.err;
    if (held)
        running.Unlock();
}

// Everything the game registers before its entry point is served by "SafeHeap", a heap of fixed
// size: a class or a key more must not end the game before it starts.
TEST(PelamiraProgramTest, StartsWithRoomLeftInSafeHeap)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    const QelTest::StartHeap heap = QelTest::RunStartHeapProbe(PELAMIRA_START_HEAP);
    ASSERT_TRUE(heap.reported) << heap.output;
    EXPECT_GE(heap.free, QelTest::StartHeapRoom) << heap.output;
}

#ifdef PELAMIRA_GAME_DIR
namespace PelamiraTests {

struct LimitedStart {
    bool showedAFrame = false;
    size_t dataAtFirstFrame = 0; // bytes the limit counted when the first frame was shown
    bool exited = false;
    int code = -1;
    std::string err;
};

// Starts the game in its folder, headless, under a data size limit (ulimit -d) of that many MiB,
// until it has shown its first frame (then it is stopped) or has ended by itself. The shell runs
// `before` first (more limits) and starts the game through `through` (taskset -c 0, say).
LimitedStart StartUnderDataLimit(int mib, const std::string& before = ":", const std::string& through = "")
{
    const QelTest::TempFolder temp;
    // As the system finds it: the note of the first frame is never written through a link.
    const std::string folder = std::filesystem::canonical(temp.Path()).string();
    const std::string note = folder + "/first-frame", err = folder + "/err";
    const std::string command = "cd \"$0\" && " + before + " && ulimit -d " + std::to_string(mib * 1024) + " && exec " +
                                through + " ./Pelamira 2>\"$1\"";
    const std::vector<std::string> argv{"/bin/sh", "-c", command, PELAMIRA_GAME_DIR, err};
    std::vector<std::string> env{"DISPLAY=",          "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen",
                                 "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
                                 "QEL_FIRST_FRAME_FILE=" + note};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& set) { return set.starts_with(name); }))
            env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    LimitedStart start;
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        return start;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (std::filesystem::exists(note) || std::chrono::steady_clock::now() > deadline) {
            start.showedAFrame = std::filesystem::exists(note);
            std::ifstream memory("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(memory, line);)
                if (line.starts_with("VmData:"))
                    start.dataAtFirstFrame = size_t(std::stoull(line.substr(7))) * 1024;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!start.showedAFrame) {
        start.exited = WIFEXITED(status);
        start.code = start.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    std::ifstream in(err);
    start.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return start;
}

// What the game said of a data size limit it refused, or that it ran.
struct LimitAnswer {
    bool ran = false;
    int needed = 0; // MiB, when it refused the limit
    int driver = 0; // MiB it counts for the graphics driver and the threads' stacks
};

// Under a data size limit the game either runs or ends at once with code 1, saying in one line
// what is short; never with a bare out-of-memory exception, a thread it could not make or a driver
// that hangs. The smaller limits fall short of what the heaps alone may take; a limit a little
// above what the game says it needs runs it, its graphics driver and threads within their share.
// So it is with a larger stack size limit (every thread made without a size of its own gets it
// whole, and it counts against the data size limit) and on fewer processors than the machine has
// (the driver makes its threads for those the process may run on).
TEST(PelamiraProgramTest, UnderADataSizeLimitTheGameRunsOrSaysWhatIsShort)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks' own memory counts as the process's data";
    const std::string said = "Not enough memory: The data size limit (ulimit -d) of ";
    const auto check = [&](int mib, const std::string& before = ":", const std::string& through = "") {
        SCOPED_TRACE(before + " " + through + " " + std::to_string(mib) + " MiB");
        const LimitedStart start = StartUnderDataLimit(mib, before, through);
        LimitAnswer answer;
        if (start.showedAFrame) {
            EXPECT_EQ(start.err.find("Unhandled exception"), std::string::npos) << start.err;
            answer.ran = true;
            return std::pair{answer, start.dataAtFirstFrame};
        }
        EXPECT_TRUE(start.exited) << "ended by signal " << start.code << "\n" << start.err;
        EXPECT_EQ(start.code, 1) << start.err;
        // The one line, and nothing of the game's start before it.
        const std::string head = said + std::to_string(mib) + " MiB is below the ";
        EXPECT_TRUE(start.err.starts_with(head)) << start.err;
        EXPECT_EQ(start.err.find('\n'), start.err.size() - 1) << start.err;
        EXPECT_NE(start.err.find("MiB for its heaps"), std::string::npos) << start.err;
        if (start.err.starts_with(head)) {
            answer.needed = std::atoi(start.err.c_str() + head.size());
            EXPECT_GT(answer.needed, mib) << start.err;
            const size_t heaps = start.err.find(" MiB for its heaps, ");
            if (heaps != std::string::npos)
                answer.driver = std::atoi(start.err.c_str() + heaps + 20);
        }
        return std::pair{answer, size_t(0)};
    };
    // Runs the game a little above what it said it needs: it shows its first frame, what the
    // driver and the threads hold within what the game allows them (its heaps have taken a few
    // megabytes by then).
    const auto runsWithWhatItNeeds = [&](const LimitAnswer& refused, const std::string& before = ":",
                                         const std::string& through = "") {
        ASSERT_GT(refused.needed, 0) << "no limit was too small";
        const auto [answer, data] = check(refused.needed + 16, before, through);
        EXPECT_TRUE(answer.ran) << "it did not run with what it said it needs";
        EXPECT_LT(data, size_t(refused.driver + 64) << 20);
    };

    LimitAnswer refused;
    for (int mib : {64, 128, 200, 290, 400, 512, 700, 1024}) {
        const LimitAnswer answer = check(mib).first;
        if (!answer.ran)
            refused = answer;
    }
    runsWithWhatItNeeds(refused);

    // Threads of 64 MiB stacks: a limit that would have let the game start and then fail wherever
    // a stack or a block no longer fitted is refused at once.
    const std::string largeStacks = "ulimit -s 65536";
    LimitAnswer refusedLarge;
    for (int mib : {1100, 1500}) {
        const LimitAnswer answer = check(mib, largeStacks).first;
        if (!answer.ran)
            refusedLarge = answer;
    }
    if (refusedLarge.needed == 0)
        refusedLarge = check(64, largeStacks).first;
    runsWithWhatItNeeds(refusedLarge, largeStacks);

    // On one processor the driver makes no threads for the others.
    const std::string oneProcessor = "taskset -c 0";
    check(600, ":", oneProcessor);
    const LimitAnswer refusedOne = check(64, ":", oneProcessor).first;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1) {
        EXPECT_LT(refusedOne.driver, refused.driver) << "the processors the game may not run on were counted";
    }
    runsWithWhatItNeeds(refusedOne, ":", oneProcessor);
}

} // namespace PelamiraTests
#endif
