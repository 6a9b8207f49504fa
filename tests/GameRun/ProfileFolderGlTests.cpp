// The game started on a profile folder it cannot write in: the player is told on the menu, before
// any progress is made, and not only at the first save (which would fail).

#include "GameRun/GameRuns.h"

#include "src/Game/Screens/NoticeDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

using namespace GameTest::GameRuns;

namespace {

constexpr int kReturn = 0x0D;

// The game's own profile file and its folder, known once the product's settings are in place.
std::string ProfilePath()
{
    return GetGameData().GetStoragePath();
}

std::string ProfileFolderOf(const std::string& profile)
{
    return std::filesystem::path(profile).parent_path().string();
}

} // namespace

TEST(ProfileFolderGlTest, AnUnwritableProfileFolderIsToldOnTheMenuAtStart)
{
    struct Case {
        const char* folder;
        // Makes the profile folder what the case says; false when this process can write in it
        // all the same (the superuser ignores permissions), and the case says nothing then.
        std::function<bool(const std::string& folder)> prepare;
        bool told;
    };
    const Case cases[] = {
        {"writable", [](const std::string&) { return true; }, false},
        {"a file in its place",
         [](const std::string& folder) {
             std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
             std::ofstream(folder) << "not a folder";
             return std::filesystem::is_regular_file(folder);
         },
         true},
        {"without write permission",
         [](const std::string& folder) {
             std::filesystem::create_directories(folder);
             ::chmod(folder.c_str(), 0500);
             return ::access(folder.c_str(), W_OK) != 0;
         },
         true},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string profile;
        bool precondition = false;
        GameDriver::Options options;
        options.beforeProfilesLoad = [&] {
            profile = ProfilePath();
            precondition = c.prepare(ProfileFolderOf(profile));
        };
        std::vector<std::string> told;
        std::string message; // the dictionary's, as the run loaded it
        int leftBehind = -1;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            if (!precondition)
                return;
            ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
            game.Key(kSpace);
            ASSERT_TRUE(game.RunUntil([&] { return game.Find<MenuScreen>() != nullptr; })) << game.LastError();
            game.Frames(30);
            message = Qel::ExpandText("$NOTICE_PROFILE_UNWRITABLE");
            if (auto* notice = game.Find<NoticeDialog>()) {
                told = notice->GetLines();
                EXPECT_EQ(game.Front(), notice) << "in front of the menu";
                game.Key(kReturn);
                EXPECT_TRUE(game.RunUntil([&] { return game.Find<NoticeDialog>() == nullptr; }));
            }
            EXPECT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
            std::error_code ignored;
            leftBehind = 0;
            for (const auto& entry : std::filesystem::directory_iterator(ProfileFolderOf(profile), ignored))
                leftBehind += entry.path().filename() != std::filesystem::path(profile).filename() ? 1 : 0;
        });
        ::chmod(ProfileFolderOf(profile).c_str(), 0700);
        if (!precondition) {
            std::cout << "[ SKIPPED  ] " << c.folder << ": this process may write there all the same\n";
            continue;
        }
        ++checked;
        EXPECT_EQ(code, 0);
        if (c.told) {
            EXPECT_NE(message, "$NOTICE_PROFILE_UNWRITABLE") << "the dictionary has it";
            EXPECT_EQ(told, std::vector<std::string>{message + " (" + profile + ")"});
        } else {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_EQ(leftBehind, 0) << "the check leaves no file in the folder";
        }
    }
    ASSERT_GE(checked, 2) << "the unwritable folder was not made";
}
