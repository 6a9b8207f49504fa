// The game program as it is shipped: started as a process of its own.

#include "QelEngine/Common/TempFolder.h"
#include "Support/AddressSanitizer.h"
#include "Support/ChildProcess.h"
#include "Support/OtherUser.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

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
    size_t dataAtFirstFrame = 0; // bytes the data size limit counted when the first frame was shown
    bool exited = false;
    int code = -1;
    std::string err;
};

// How a test starts the game: the shell's commands that set limits first ("ulimit -d 65536"), the
// programs it is started through ("taskset -c 0", "prlimit --as=..."), the software driver's
// thread count (LP_NUM_THREADS, unset when none is given), and the user it runs as (none: the
// test's own), in his home.
struct Starting {
    explicit Starting(std::optional<std::string> driverThreads, std::string limits = ":", std::string through = "",
                      const QelTest::OtherUser* user = nullptr)
        : limits(std::move(limits)), through(std::move(through)), driverThreads(std::move(driverThreads)), user(user)
    {
    }

    std::string limits;
    std::string through;
    std::optional<std::string> driverThreads;
    const QelTest::OtherUser* user;

    std::string Name() const
    {
        return limits + " " + through + " LP_NUM_THREADS=" + driverThreads.value_or("(unset)") +
               (user ? " as user " + std::to_string(user->Id()) : "");
    }
};

// Starts the game in its folder, headless, on the first level, until it has shown its first frame
// (then it is stopped) or has ended by itself.
LimitedStart StartGame(const Starting& how)
{
    const QelTest::TempFolder temp;
    // As the system finds it: the note of the first frame is never written through a link.
    const std::string folder = std::filesystem::canonical(temp.Path()).string();
    const std::string home = how.user ? how.user->Home() : folder;
    const std::string user = how.user ? how.user->Starter() + " " : "";
    const std::string note = home + "/first-frame", err = folder + "/err";
    const std::string command = "cd \"$0\" && " + how.limits + " && exec " + how.through + " " + user +
                                "./Pelamira -level Data/Levels/Level01.vql 2>\"$1\"";
    const std::vector<std::string> argv{"/bin/sh", "-c", command, PELAMIRA_GAME_DIR, err};
    std::vector<std::string> env{"DISPLAY=",
                                 "WAYLAND_DISPLAY=",
                                 "SDL_VIDEODRIVER=offscreen",
                                 "SDL_AUDIODRIVER=dummy",
                                 "HOME=" + home,
                                 "XDG_DATA_HOME=" + home,
                                 "XDG_RUNTIME_DIR=" + home,
                                 "QEL_FIRST_FRAME_FILE=" + note,
                                 "LP_NUM_THREADS=" + how.driverThreads.value_or("")};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& set) { return set.starts_with(name); }))
            env.push_back(entry);
    }
    // Unset, not empty: the driver takes an empty count for none.
    if (!how.driverThreads)
        env.erase(std::find(env.begin(), env.end(), "LP_NUM_THREADS="));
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

// What the game said of a limit it refused, or that it ran.
struct LimitAnswer {
    bool ran = false;
    int needed = 0; // MiB, when it refused the limit
    int driver = 0; // MiB it counts for the graphics driver and the threads' stacks
    size_t dataAtFirstFrame = 0;
};

// The game started under a limit either runs or ends at once with code 1, saying in one line what
// is short; never with a bare out-of-memory exception, a thread it could not make, a panic of the
// memory system or a driver that hangs. `said` is the line's beginning up to the limit's figure.
LimitAnswer RunsOrSaysWhatIsShort(const std::string& said, int mib, const Starting& how)
{
    SCOPED_TRACE(how.Name());
    const LimitedStart start = StartGame(how);
    LimitAnswer answer;
    if (start.showedAFrame) {
        EXPECT_EQ(start.err.find("Unhandled exception"), std::string::npos) << start.err;
        EXPECT_EQ(start.err.find("Panic error"), std::string::npos) << start.err;
        answer.ran = true;
        answer.dataAtFirstFrame = start.dataAtFirstFrame;
        return answer;
    }
    EXPECT_TRUE(start.exited) << "ended by signal " << start.code << "\n" << start.err;
    EXPECT_EQ(start.code, 1) << start.err;
    // The one line, and nothing of the game's start before it.
    const std::string head = "Not enough memory: " + said + std::to_string(mib) + " MiB is below the ";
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
    return answer;
}

// The software driver's thread counts a user may give: none (as many as processors), one, and
// the most it makes.
const std::optional<std::string> DriverThreadCounts[] = {std::nullopt, "1", "32"};

// Under a data size limit the game either runs or ends at once with code 1, saying in one line
// what is short. The smaller limits fall short of what the heaps alone may take; a limit a little
// above what the game says it needs runs it, its graphics driver and threads within their share.
// So it is with a larger stack size limit (every thread made without a size of its own gets it
// whole, and it counts against the data size limit), on fewer processors than the machine has
// (the driver makes its threads for those the process may run on, unless it is told how many), and
// with the driver told to make one thread or its most (two threads each with their stacks).
TEST(PelamiraProgramTest, UnderADataSizeLimitTheGameRunsOrSaysWhatIsShort)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks' own memory counts as the process's data";
    const std::string said = "The data size limit (ulimit -d) of ";
    const auto check = [&](int mib, Starting how) {
        how.limits += " && ulimit -d " + std::to_string(mib * 1024);
        return RunsOrSaysWhatIsShort(said, mib, how);
    };
    // Runs the game a little above what it said it needs: it shows its first frame, what the
    // driver and the threads hold within what the game allows them (its heaps have taken a few
    // megabytes by then).
    const auto runsWithWhatItNeeds = [&](const LimitAnswer& refused, const Starting& how) {
        ASSERT_GT(refused.needed, 0) << "no limit was too small";
        const LimitAnswer answer = check(refused.needed + 16, how);
        EXPECT_TRUE(answer.ran) << "it did not run with what it said it needs";
        EXPECT_LT(answer.dataAtFirstFrame, size_t(refused.driver + 64) << 20);
    };

    for (const std::optional<std::string>& threads : DriverThreadCounts) {
        const Starting all(threads);
        LimitAnswer refused;
        for (int mib : {64, 128, 200, 290, 400, 512, 700, 1024}) {
            const LimitAnswer answer = check(mib, all);
            if (!answer.ran)
                refused = answer;
        }
        runsWithWhatItNeeds(refused, all);

        // Threads of 64 MiB stacks: a limit that would have let the game start and then fail
        // wherever a stack or a block no longer fitted is refused at once.
        const Starting largeStacks(threads, "ulimit -s 65536");
        LimitAnswer refusedLarge;
        for (int mib : {1100, 1500}) {
            const LimitAnswer answer = check(mib, largeStacks);
            if (!answer.ran)
                refusedLarge = answer;
        }
        if (refusedLarge.needed == 0)
            refusedLarge = check(64, largeStacks);
        runsWithWhatItNeeds(refusedLarge, largeStacks);

        // On one processor the driver makes no threads for the others, unless it is told a count.
        const Starting oneProcessor(threads, ":", "taskset -c 0");
        check(600, oneProcessor);
        const LimitAnswer refusedOne = check(64, oneProcessor);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (threads) {
            EXPECT_EQ(refusedOne.driver, refused.driver) << "the threads the driver is told to make were not counted";
        } else if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1) {
            EXPECT_LT(refusedOne.driver, refused.driver) << "the processors the game may not run on were counted";
        }
        runsWithWhatItNeeds(refusedOne, oneProcessor);
    }
}

// The same under an address space limit (ulimit -v, which counts every mapping: the memory
// system's whole reservation, the libraries the driver loads, every thread's stack): the game
// runs or says in one line what is short, never a storm of panics of a memory system that could
// not reserve its space, never a bare exception of a thread it could not make, never a driver
// that could not load. A little above what it says it needs, it runs.
TEST(PelamiraProgramTest, UnderAnAddressSpaceLimitTheGameRunsOrSaysWhatIsShort)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks reserve terabytes of address space";
    const std::string said = "The address space limit (ulimit -v) of ";
    const auto check = [&](int mib, Starting how) {
        how.through = "prlimit --as=" + std::to_string(size_t(mib) << 20) + " " + how.through;
        return RunsOrSaysWhatIsShort(said, mib, how);
    };
    for (const std::optional<std::string>& threads : DriverThreadCounts) {
        const Starting all(threads);
        LimitAnswer refused;
        for (int mib : {256, 400, 500, 700, 1024}) {
            const LimitAnswer answer = check(mib, all);
            if (!answer.ran)
                refused = answer;
        }
        ASSERT_GT(refused.needed, 0) << "no limit was too small";
        EXPECT_TRUE(check(refused.needed + 16, all).ran) << "it did not run with what it said it needs";
    }
}

// The line that tells that a start could not get the memory or a thread it needed, whatever the
// limits the start-up check reckoned with.
constexpr const char* CouldNotStart =
    "Not enough memory: The program could not get the memory or the threads it needs to start (";

// A limit the start-up check does not reckon with: the threads of the user (ulimit -u, which all his
// programs share). Whichever thread of the start it refuses (the engine's, one of the standard
// library's, one of the sound device's), the game ends in the one line that says it could not get
// what it needs to start, with code 1, or it runs; never a panic or a bare exception. The driver is
// told to make no threads of its own here: it would wait for ever for one it could not make.
TEST(PelamiraProgramTest, UnderAThreadLimitTheGameRunsOrSaysItCouldNotStart)
{
    if (!QelTest::OtherUser::Possible())
        GTEST_SKIP() << "only root runs the game for a user of its own, whose threads no other program shares";
    const QelTest::OtherUser user;
    if (!user.Reaches(PELAMIRA_GAME_DIR, "Pelamira", "Data/Levels/Level01.vql"))
        GTEST_SKIP() << "the game's folder is out of reach of another user";

    int refused = 0;
    bool ran = false;
    for (int threads = 1; threads <= 16 && !ran; ++threads) {
        const Starting how("0", ":", "prlimit --nproc=" + std::to_string(threads), &user);
        SCOPED_TRACE(how.Name());
        const LimitedStart start = StartGame(how);
        EXPECT_EQ(start.err.find("Unhandled exception"), std::string::npos) << start.err;
        EXPECT_EQ(start.err.find("Panic error"), std::string::npos) << start.err;
        if (start.showedAFrame) {
            ran = true;
            continue;
        }
        ++refused;
        EXPECT_TRUE(start.exited) << "ended by signal " << start.code << "\n" << start.err;
        EXPECT_EQ(start.code, 1) << start.err;
        // What the start logged before, then the one line, the last.
        const size_t said = start.err.find(CouldNotStart);
        EXPECT_NE(said, std::string::npos) << start.err;
        EXPECT_TRUE(said == 0 || start.err[said - 1] == '\n') << start.err;
        EXPECT_EQ(start.err.find('\n', said), start.err.size() - 1) << start.err;
        EXPECT_EQ(start.err.find("Not enough memory", said + 1), std::string::npos) << start.err;
    }
    EXPECT_GT(refused, 0) << "no limit was too small";
    EXPECT_TRUE(ran) << "it did not run with 16 threads";
}

} // namespace PelamiraTests
#endif
