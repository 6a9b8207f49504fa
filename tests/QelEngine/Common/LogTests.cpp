/*
 * Checks the text that the logging functions and the fatal exits put out. Error, Warning and Trace
 * return, so the LogTest fixture hangs a recording listener on the Application singleton and
 * compares what it was handed. AssertionFailed and Panic end the process with code 1, so those
 * tests run them in a death-test child and match its stderr against a pattern. Where the length
 * and both ends of a fatal message matter, FatalMessageOf hands the message back to the test
 * instead.
 */
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Log.h"

#include "Support/FatalMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Qel;

namespace {

// Keeps one entry per call, so a prefix and its text show up as two separate lines when they are
// logged in two steps.
struct RecordingListener : ApplicationListener {
    std::vector<std::string> lines;
    void OnLogMessage(const char* text) override
    {
        // Stored before the nested Trace, so an inner message that did reach the listener would
        // appear as a second entry after "reenter".
        lines.emplace_back(text);
        if (std::string(text) == "reenter")
            Trace("inner"); // must reach the debugger output only
    }
};

class LogTest : public ::testing::Test {
protected:
    // The singleton outlives the fixture and is given the address of a member, so TearDown has to
    // take the listener out again before the member is destroyed.
    void SetUp() override { Application::Instance().SetListener(&listener); }
    void TearDown() override { Application::Instance().SetListener(nullptr); }
    RecordingListener listener;
};

} // namespace

TEST_F(LogTest, PrefixesAndTheAngleRule)
{
    struct Case {
        void (*log)(const char*);
        const char* text;
        std::vector<std::string> expected;
    };
    // A leading '<' is dropped together with the prefix, so "<whole line\n" arrives as one entry.
    // A lone "<" has nothing after it and counts as ordinary text, prefix included. Trace adds no
    // prefix, and null text produces no call at all, not even one for the prefix.
    const Case cases[] = {
        {&Error, "disk full\n", {"Error: ", "disk full\n"}},
        {&Error, "<whole line\n", {"whole line\n"}},
        {&Error, "<", {"Error: ", "<"}},
        {&Warning, "slow\n", {"Warning: ", "slow\n"}},
        {&Warning, "<report\n", {"report\n"}},
        {&Trace, "plain", {"plain"}},
        {&Error, nullptr, {}},
        {&Warning, nullptr, {}},
        {&Trace, nullptr, {}},
    };
    for (const Case& c : cases) {
        listener.lines.clear();
        c.log(c.text);
        EXPECT_EQ(listener.lines, c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST_F(LogTest, LogFromInsideTheListenerSkipsTheListener)
{
    // Both texts reach stderr, where they join as "reenterinner", while the listener sees the
    // outer one only.
    testing::internal::CaptureStderr();
    Trace("reenter");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(listener.lines, std::vector<std::string>{"reenter"});
    EXPECT_EQ(err, "reenterinner");
}

using LogDeathTest = ::testing::Test;

TEST(LogDeathTest, AssertionWithoutText)
{
    EXPECT_EXIT(AssertionFailed("Common/Thing.cpp", 12), testing::ExitedWithCode(1),
                "^Assertion failed in file \"Common/Thing.cpp\", line 12\n$");
}

TEST(LogDeathTest, AssertionWithText)
{
    // With a text the heading ends in a colon and the text follows on its own line, indented by
    // two spaces; without one the heading ends after the line number.
    EXPECT_EXIT(AssertionFailed("a.cpp", 7, std::string("it broke")), testing::ExitedWithCode(1),
                "^Assertion failed in file \"a.cpp\", line 7:\n  it broke\n");
}

TEST(LogDeathTest, PanicFormsAndTheAngleRule)
{
    EXPECT_EXIT(Panic("b.cpp", 9, "no memory"), testing::ExitedWithCode(1),
                "^Panic error in file \"b.cpp\", line 9:\n  no memory\n$");
    // The marker removes the whole heading and the indent, but the closing newline is still added.
    EXPECT_EXIT(Panic("b.cpp", 9, "<Out of luck"), testing::ExitedWithCode(1), "^Out of luck\n$");
    EXPECT_EXIT(Panic("b.cpp", 9, "<"), testing::ExitedWithCode(1), "^Panic error in file \"b.cpp\", line 9:\n  <\n$");
}

TEST(LogDeathTest, MacrosNameTheSourceRelativeToTheCheckout)
{
    // The pattern leaves the line number open, so that edits above this test do not break it.
    EXPECT_EXIT(QEL_ASSERT(1 + 1 == 3), testing::ExitedWithCode(1),
                "^Assertion failed in file \"tests/QelEngine/Common/LogTests.cpp\", line [0-9]+\n$");
    // Leading "../" steps are cut and a path without them stays as it is. Being a static_assert,
    // this also requires SourcePath to work at compile time.
    static_assert(std::string_view(Qel::Detail::SourcePath("../../QelEngine/A.cpp")) == "QelEngine/A.cpp");
    static_assert(std::string_view(Qel::Detail::SourcePath("QelEngine/A.cpp")) == "QelEngine/A.cpp");
}

TEST(LogDeathTest, FatalErrorBeforeTheApplicationExistsDoesNotCreateIt)
{
    EXPECT_EXIT(
        {
            SetFatalErrorCallback([](const char*, const char*, int) {
                // InstanceIfExists looks without creating. The suite's name ends in DeathTest, so
                // googletest runs it ahead of LogTest, whose SetUp would create the instance in
                // this process.
                Trace(Application::InstanceIfExists() ? "created\n" : "not created\n");
            }, 0);
            Trace("starting\n");
            QEL_PANIC("<early");
        },
        testing::ExitedWithCode(1), "^starting\nearly\nnot created\n$");
}

// A fatal error raised inside the fatal exit (here by the listener, at every call) ends the process
// at once after its message: the fatal exit never enters itself again, which would raise the same
// error again until the stack ran out.
TEST(LogDeathTest, AFatalErrorInsideTheFatalExitEndsTheProcessAtOnce)
{
    struct Listener : ApplicationListener {
        void OnFatalError(std::string) override { QEL_PANIC("<again"); }
    };
    // "the box" is missing from the expected output: the listener's own panic ends the process
    // before the callback gets its turn.
    EXPECT_EXIT(
        {
            static Listener l;
            Application::Instance().SetListener(&l);
            SetFatalErrorCallback([](const char*, const char*, int) { Trace("the box\n"); }, 0);
            QEL_PANIC("<first");
        },
        testing::ExitedWithCode(1), "^first\nagain\n$");
}

TEST(LogDeathTest, OverlongMessageIsCutAt511Characters)
{
    // The '<' does not count towards the limit: of the 2000 characters 511 remain, and the newline
    // comes on top.
    EXPECT_EXIT(Panic("c.cpp", 1, "<" + std::string(2000, 'x')), testing::ExitedWithCode(1),
                "^x{511}\n$");
}

// A reader's message about a long name from its file ends with the place: a message cut to fit
// keeps that last line.
TEST_F(LogTest, AnOverlongMessageKeepsAShortLastLine)
{
    const std::string place = "\n File: Data/x.scene, line 3";
    // The place is 28 characters with its newline, and the dots take 3. After the 39 characters of
    // heading and indent this leaves 441 x, or 480 when '<' drops the heading. The 400 y do not
    // fit as a last line, so that message is simply cut while still inside the x, without dots.
    const struct {
        const char* what;
        std::string text;
        std::string start, end;
    } cases[] = {
        {"a panic", std::string(2000, 'x') + place, "Panic error in file \"c.cpp\", line 1:\n  xxx", "xxx..." + place},
        {"a panic of its own text", "<" + std::string(2000, 'x') + place, "xxx", "xxx..." + place},
        {"a last line too long to keep", std::string(2000, 'x') + "\n" + std::string(400, 'y'),
         "Panic error in file \"c.cpp\", line 1:\n  xxx", "xxxxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> message = QelTest::FatalMessageOf([&] { Panic("c.cpp", 1, c.text); });
        // Has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->size(), 511u);
        EXPECT_TRUE(message->starts_with(c.start)) << *message;
        EXPECT_TRUE(message->ends_with(c.end)) << *message;
    }
    const std::optional<std::string> assertion =
        QelTest::FatalMessageOf([&] { AssertionFailed("a.cpp", 2, std::string(2000, 'x') + place); });
    ASSERT_TRUE(assertion);
    EXPECT_TRUE(assertion->starts_with("Assertion failed in file \"a.cpp\", line 2:\n  xxx")) << *assertion;
    EXPECT_TRUE(assertion->ends_with("xxx..." + place)) << *assertion;
}

TEST(LogDeathTest, FatalErrorReachesAnExistingListenerAndTheCallback)
{
    struct Listener : ApplicationListener {
        void OnFatalError(std::string message) override { Trace(("listener got [" + message + "]\n").c_str()); }
    };
    // The order is fixed: the message is printed first, then the listener gets it without marker
    // or newline, then the callback gets the caption and the number it was registered with.
    EXPECT_EXIT(
        {
            static Listener l;
            Application::Instance().SetListener(&l);
            SetFatalErrorCallback([](const char* caption, const char*, int user) {
                Trace(("callback " + std::string(caption) + " " + std::to_string(user) + "\n").c_str());
            }, 42);
            QEL_PANIC("<boom");
        },
        testing::ExitedWithCode(1), "boom\nlistener got \\[boom\\]\ncallback Panic error 42\n");
}
