// "More games" hands the first line of "MoreGamesURL.txt", trimmed, to the desktop's opener. The
// opener here is a stub found first on PATH, which writes down the argument vector it was started
// with.

#include "src/Game/Screens/MoreGamesLink.h"

#include "Support/ShellRun.h"

#include "src/Game/Screens/MenuScreen.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using GameTest::ShellRun;

namespace {

// "xdg-open" on PATH for the scope: each start leaves a file with its arguments, one a line.
class StubOpener {
public:
    StubOpener()
    {
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string script = m_folder.Path() + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out=$(mktemp \""
                              << m_folder.Path() << "/call.XXXXXX\")\n"
                                                    "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                                    "mv \"$out.tmp\" \"$out.done\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (m_folder.Path() + ":" + m_path).c_str(), 1);
    }
    ~StubOpener() { setenv("PATH", m_path.c_str(), 1); }
    StubOpener(const StubOpener&) = delete;
    StubOpener& operator=(const StubOpener&) = delete;

    // The argument vectors of the starts so far, the program's name as its first element.
    std::vector<std::vector<std::string>> Calls() const
    {
        std::vector<std::vector<std::string>> calls;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            if (entry.path().extension() != ".done")
                continue;
            std::ifstream in(entry.path());
            std::vector<std::string> argv;
            for (std::string line; std::getline(in, line);)
                argv.push_back(line);
            argv[0] = std::filesystem::path(argv[0]).filename().string();
            calls.push_back(argv);
        }
        return calls;
    }
    // Waits up to five seconds for the count of starts to reach n, then a moment longer for any
    // start too many.
    std::vector<std::vector<std::string>> WaitFor(size_t n) const
    {
        for (int i = 0; i < 500 && Calls().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return Calls();
    }

private:
    QelTest::TempFolder m_folder;
    std::string m_path;
};

} // namespace

TEST(MoreGamesLinkTest, OnlyTheTrimmedFirstLineReachesTheOpenerAndOnlyAWebAddress)
{
    struct Case {
        const char* situation;
        // Null: no file at all.
        const char* file;
        // The address the opener gets; null: it is not started.
        const char* opened;
    };
    const Case cases[] = {
        {"an address", "https://games.example.org/more", "https://games.example.org/more"},
        {"blanks and a second line", " \thttps://games.example.org/more \r\nhttp://elsewhere.example/\n",
         "https://games.example.org/more"},
        {"a plain address without a line end", "http://games.example.org", "http://games.example.org"},
        {"an empty first line", "\nhttps://games.example.org/more\n", nullptr},
        {"a file address", "file:///etc/passwd\n", nullptr},
        {"a command", "xterm -e sh\n", nullptr},
        {"no file", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        StubOpener opener;
        ShellRun run;
        if (c.file)
            std::ofstream(run.data.HostPath(MoreGamesLink::kFile), std::ios::binary) << c.file;
        auto* menu = new MenuScreen;
        run.Root().GetChildren().Add(menu);
        auto* button = Qel::DynamicCast<Qel::Graphic>(menu->GetChild("BtnMoreGames", true));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->IsVisible(), c.file != nullptr) << "offered only with the file";

        ShellRun::Click(*menu, "BtnMoreGames");
        const auto calls = opener.WaitFor(c.opened ? 1 : 0);
        if (c.opened) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.opened}));
        } else {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_EQ(MenuScreen::Instance(), menu) << "the menu stays open";
        EXPECT_EQ(menu->GetPendingAction(), MenuScreen::Stay);
    }
}
