/*
 * Checks which addresses count as web addresses, how one reaches the opener program, and what
 * starting a process reports. The opener is a small shell script that OpenUrl starts as a separate
 * process, so the tests learn what it received through a file it leaves behind. The directory's
 * name holds the process id, which keeps test programs running side by side apart.
 */
#include "Host/Os/Shell.h"
#include "Host/Os/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A stand-in opener that writes each argument it receives on a line of its own.
class RecordingOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / ("qel-opener-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_script = m_dir / "opener";
        m_output = m_dir / "args";
        // The script writes to a .tmp file and renames it when done, so once the output exists it
        // is complete.
        std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                << m_output.string() << ".tmp'\nmv '" << m_output.string() << ".tmp' '"
                                << m_output.string() << "'\n";
        fs::permissions(m_script, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Waits up to 500 times 10 ms, about 5 seconds; after that the missing file reads as an empty
    // string and the comparison fails instead of hanging.
    std::string WaitForArguments()
    {
        for (int i = 0; i < 500 && !fs::exists(m_output); ++i)
            Host::Os::SleepMs(10);
        std::ifstream in(m_output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir, m_script, m_output;
};

} // namespace

TEST(HostShell, WebAddresses)
{
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme may be in either case, something must follow it, and spaces and control
    // characters are refused. Shell characters such as $(e) are allowed.
    const Case cases[] = {
        {"http://example.com", true},      {"HTTPS://example.com/a?b=c&d=$(e)", true},
        {"https://", false},               {"file:///etc/passwd", false},
        {"mailto:a@b", false},             {"https://a b", false},
        {"https://a\nb", false},           {"https://a\x7f", false},
        {" https://a", false},             {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Host::Os::IsWebAddress(c.url), c.ok) << c.url;
}

TEST_F(RecordingOpener, TheAddressArrivesAsOneArgumentUntouchedByAShell)
{
    // A shell would split this at ; & and | and expand $(id). Two arguments would give two lines.
    const std::string url = "https://example.com/a;touch${IFS}x?q=$(id)&r=`id`|'\"";
    ASSERT_TRUE(Host::Os::OpenUrl(url, m_script.string()));
    EXPECT_EQ(WaitForArguments(), url + "\n");
}

TEST_F(RecordingOpener, RefusedAddressesStartNothing)
{
    EXPECT_FALSE(Host::Os::OpenUrl("/etc/passwd", m_script.string()));
    EXPECT_FALSE(Host::Os::OpenUrl("https://a b", m_script.string()));
    // A file that must not appear cannot be waited for, so an opener started by mistake gets 50 ms
    // to write it.
    Host::Os::SleepMs(50);
    EXPECT_FALSE(fs::exists(m_output));
}

TEST(HostShell, StartProcessReportsAMissingProgram)
{
    EXPECT_EQ(Host::Os::StartProcess({}), -1);
    EXPECT_EQ(Host::Os::StartProcess({"/nonexistent/qel-program"}), -1);
    // A name without a slash has to be found through the search path.
    EXPECT_GT(Host::Os::StartProcess({"true"}), 0);
}
