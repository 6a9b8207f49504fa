// The entry point as a whole program: the game's main returning, throwing and crashing, on the
// main thread and on others. Each case runs the probe program and reads its exit and its texts;
// without a display the error box is written to standard error as "caption: text".

#include "QelEngine/Common/TempFolder.h"
#include "Support/AddressSanitizer.h"
#include "Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using QelTest::ChildResult;

ChildResult Probe(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{QEL_ENTRY_POINT_PROBE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return QelTest::RunChild(argv, {"DISPLAY=", "WAYLAND_DISPLAY="});
}

} // namespace

TEST(EntryPoint, ReturnsTheResultOfTheGamesMain)
{
    for (int code : {0, 7}) {
        const ChildResult r = Probe({"return", std::to_string(code)});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.code, code) << r.err;
        EXPECT_EQ(r.err.find("Unhandled exception"), std::string::npos) << r.err;
    }
}

TEST(EntryPoint, AStandardExceptionShowsItsTextAndEndsWithCodeOne)
{
    struct Case {
        const char* text;
        const char* box;
    } cases[] = {
        {"the level file is broken", "Unhandled exception: the level file is broken\n"},
        {"", "Unhandled exception: \n"},
    };
    for (const Case& c : cases) {
        const ChildResult r = Probe({"std-exception", c.text});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.box), std::string::npos) << r.err;
    }
}

// Anything else that leaves main, a crash of the main thread included, reads the same.
TEST(EntryPoint, OtherExceptionsAndCrashesAreUnknownExceptions)
{
    for (const char* mode : {"int-exception", "segv", "fpe", "abort"}) {
        SCOPED_TRACE(mode);
        const ChildResult r = Probe({mode});
        EXPECT_TRUE(r.exited) << "ended by signal " << r.code;
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Unhandled exception: Unknown exception has occurred.\n"), std::string::npos) << r.err;
    }
}

// A thread fails while it holds a lock that the main thread then waits for: the failing thread
// reports itself and ends the process; nothing waits on the main thread.
TEST(EntryPoint, AFailureOnAnotherThreadStillEndsTheProcessWithItsText)
{
    const ChildResult panic = Probe({"thread-panic"});
    EXPECT_TRUE(panic.exited);
    EXPECT_EQ(panic.code, 1);
    EXPECT_NE(panic.err.find("Panic error: Panic error in file \"tests/EntryPointProbe/EntryPointProbe.cpp\""),
              std::string::npos)
        << panic.err;
    EXPECT_NE(panic.err.find("worker failed while holding a lock"), std::string::npos);
    EXPECT_EQ(panic.out.find("the main thread got the lock"), std::string::npos);

    const ChildResult crash = Probe({"thread-segv"});
    EXPECT_TRUE(crash.exited) << "ended by signal " << crash.code;
    EXPECT_EQ(crash.code, 1);
    EXPECT_NE(crash.err.find("Unhandled exception: Unknown exception has occurred.\n"), std::string::npos)
        << crash.err;
}

// Memory the program could not get while it started, whatever the start-up check of the limits
// foresaw, ends it in one line that says so, naming what failed (and the limits it ran under): an
// exception of operator new on the main thread or on one of the engine's, the memory manager's
// failure, a graphics device whose driver a limit left no room to load. Once it has started (the
// game has shown its first frame), each ends the program as it always did.
TEST(EntryPoint, MemoryAProgramCouldNotGetAsItStartedEndsItInOneLine)
{
    const std::string head =
        "Not enough memory: The program could not get the memory or the threads it needs to start (";
    const struct {
        const char* how;
        std::string starting; // what ends the start
        std::string started;  // what ends the program once it has started
        bool throws;          // by operator new's exception
    } cases[] = {
        {"new", head + "std::bad_alloc)\n", "Unhandled exception: std::bad_alloc\n", true},
        {"allocate", head + "Failed to allocate memory)\n", "Panic error: Panic error in file ", false},
        {"thread-new", head + "std::bad_alloc)\n", "unhandled exception were thrown in thread", true},
        {"device", head + "Failed to create d3dDevice", "Panic error: Panic error in file ", false},
    };
    const std::vector<std::string> headless{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen",
                                            "SDL_AUDIODRIVER=dummy"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The address checks' operator new reports a failure itself and throws nothing.
        if (c.throws && QEL_TEST_UNDER_ASAN)
            continue;
        const ChildResult starting = QelTest::RunChild({QEL_ENTRY_POINT_PROBE, "no-memory", c.how}, headless);
        EXPECT_TRUE(starting.exited) << "ended by signal " << starting.code << "\n" << starting.err;
        EXPECT_EQ(starting.code, 1) << starting.err;
        const size_t said = starting.err.find(head);
        ASSERT_NE(said, std::string::npos) << starting.err;
        EXPECT_EQ(starting.err.compare(said, c.starting.size(), c.starting), 0) << starting.err;
        // The last line, and the only one to say so.
        EXPECT_EQ(starting.err.find('\n', said), starting.err.size() - 1) << starting.err;
        for (const char* other : {"Panic error", "Unhandled exception", "unhandled exception"})
            EXPECT_EQ(starting.err.find(other), std::string::npos) << starting.err;

        const ChildResult started = QelTest::RunChild({QEL_ENTRY_POINT_PROBE, "no-memory", c.how, "started"}, headless);
        EXPECT_NE(started.err.find(c.started), std::string::npos) << started.err;
        EXPECT_EQ(started.err.find("Not enough memory"), std::string::npos) << started.err;
    }
}

TEST(EntryPoint, TheCrashBoxAddsTheLuaMainStatesCallStack)
{
    const ChildResult r = Probe({"lua"});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Unhandled exception: Unknown exception has occurred.\n"
                         "Lua main state callstack:\n"
                         "fail\n"
                         "no name [defined <known.lua:1>]; @known.lua:2\n"
                         "call\n"
                         "main_chunk; @known.lua:4\n"),
              std::string::npos)
        << r.err;
}

// A save past the process's file-size limit (ulimit -f) is a failed write the program is told of,
// as on a full disk: the old profile stays as it was, its temporary file goes, the program goes on.
TEST(EntryPoint, ASavePastTheFileSizeLimitFailsAndKeepsTheOldProfile)
{
    const QelTest::TempFolder home;
    const std::vector<std::string> env{"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + home.Path()};
    const auto save = [&](const char* limitKb, int bytes) {
        return QelTest::RunChild({"/bin/sh", "-c", std::string("ulimit -f ") + limitKb + " && exec \"$0\" \"$@\"",
                                  std::filesystem::absolute(QEL_ENTRY_POINT_PROBE).string(), "save-profile", std::to_string(bytes)},
                                 env);
    };
    const ChildResult first = save("unlimited", 1000);
    ASSERT_TRUE(first.exited) << "signal " << first.code << "\n" << first.err;
    ASSERT_EQ(first.code, 0) << first.err;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::filesystem::path profile = files[0];
    const auto oldSize = std::filesystem::file_size(profile);

    // 4 KiB of file allowed, 64 KiB of profile asked for.
    const ChildResult r = save("4", 64 * 1024);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
    EXPECT_EQ(r.code, 5) << r.err; // the profile system's "write failed"
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(profile), oldSize);
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profile.parent_path()))
        left += entry.path() != profile;
    EXPECT_EQ(left, 0u) << "a temporary file was left beside the profile";
}
