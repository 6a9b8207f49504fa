#include "src/Game/GameStartup.h"

#include "src/Game/PelamiraAppListener.h"

#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"

#include "QelEngine/Common/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using GameTest::ChildNames;
using GameTest::RecordingServices;

namespace {

// The start-up runs on the game's one listener; every test begins with it as the program does.
class GameStartupTest : public testing::Test {
protected:
    void SetUp() override { ResetListener(); }
    void TearDown() override { ResetListener(); }

    // Puts back the state that would otherwise leak from one test into the next, because
    // GetAppListener hands out the same object every time. Tests that start the game repeatedly in
    // a loop must call this themselves, since SetUp runs once per test and not once per pass.
    static void ResetListener()
    {
        PelamiraAppListener& listener = GetAppListener();
        listener.ForgetDebugWindow();
        listener.GetWindowModes().SetPresetIndex(0);
        listener.GetWindowModes().SetFullscreen(false);
        listener.GetWindowModes().SetDesktopSize({});
        SetCheatKeysEnabled(false);
        SetLevelForced(false);
    }

    // Runs GameMain with a command line.
    static int Run(std::vector<std::string> arguments)
    {
        // The program path has to go in before the pointers are collected below: inserting moves
        // the strings, and pointers taken earlier would no longer be valid. The vector is a
        // by-value copy, so the texts stay alive until GameMain returns.
        arguments.insert(arguments.begin(), "/opt/pelamira/Pelamira");
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        return GameMain(static_cast<int>(argv.size()), argv.data());
    }

    // Matches the whole recorded text, arguments included, so "SetDisplayMode" alone would not
    // find "SetDisplayMode 1366x768 windowed". Use CallsStartingWith for prefixes.
    static bool Called(const RecordingServices& services, const std::string& call)
    {
        return std::find(services.calls.begin(), services.calls.end(), call) != services.calls.end();
    }

    // Compares the first occurrence of each call. A call that was never made gives false, so a
    // true result also proves that both happened.
    static bool CalledBefore(const RecordingServices& services, const std::string& first, const std::string& second)
    {
        const auto a = std::find(services.calls.begin(), services.calls.end(), first);
        const auto b = std::find(services.calls.begin(), services.calls.end(), second);
        return a != services.calls.end() && b != services.calls.end() && a < b;
    }
};

} // namespace

TEST_F(GameStartupTest, RunsEveryStepInOrder)
{
    RecordingServices services;
    services.hasScreens = true;
    EXPECT_EQ(Run({}), 0);
    // The second view rectangle follows from the 1280x1024 desktop: keeping 1024 units of width at
    // that shape needs 1024 * 1024 / 1280 = 819.2 units of height, 51.2 more than 768. Half goes
    // above and half below, which gives -25.6 and 793.6.
    const std::vector<std::string> expected = {
        // The program: one instance, its folder mounted, the command line read.
        "TakeSingleInstanceLock",
        "GetBinaryDirectory",
        "SetCurrentDirectory /opt/pelamira",
        "FileSystemPathExists /opt/pelamira/contents.dat",
        "MountPlainBundle /opt/pelamira",
        "LoadDirectoryAttributes",
        // Start-up.
        "LoadTuningVariables Config.cfg",
        "SetSetting CompanyName=Vantorel",
        "SetSetting ProductName=Pelamira",
        "SetSetting ProductVersion=1.00",
        "SetSetting RenderWidth=1024",
        "SetSetting RenderHeight=768",
        "SetSetting RenderFullscreen=0",
        "InitializeApplication",
        "LoadSkin Skin Default.skin",
        "SetListener game",
        "PathExists cheats\\ShowStatistics",
        "ShowStatistics off mode 2",
        "GetWindowSize",
        "SetViewRectangle 0.0 0.0 1024.0 768.0",
        "MakeRandomSeed",
        "GetDesktopSize",
        "SetImageHitTestThreshold 128",
        "LoadTilesets",
        "ScanLevelFiles",
        "InitializeSoundManager",
        "SetSoundGroupVolume 1 0.7",
        "SetSoundGroupVolume 7 1.0",
        "GetSetting GenerateStats",
        "PathExists cheats\\ShowDebugMessages",
        "PathExists cheats\\EnableCheatKeys",
        "PathExists cheats\\NoFullScreen",
        "GetSetting ForceLevel",
        "PathExists cheats\\NoLoadProfile",
        "LoadProfiles",
        // Full screen unless switched off: the display goes to the desktop's size only now.
        "SetDisplayMode 1280x1024 full screen",
        "GetWindowSize",
        "SetViewRectangle 0.0 -25.6 1024.0 793.6",
        "PathExists cheats\\NoSplash",
        "CreateSplashScreen",
        "RunApplication",
        // Shut-down.
        "UnloadTilesets",
        "ResetFocus",
        "ClearCursors",
        "ClearRootScene",
        "SetListener none",
    };
    // The whole list is compared, so an added, dropped or moved service call fails here. A
    // deliberate change to the start-up sequence has to be entered in the list at its exact place.
    EXPECT_EQ(services.calls, expected);
    EXPECT_FALSE(IsLevelForced());
}

TEST_F(GameStartupTest, FirstScreenGoesUnderTheRootScene)
{
    RecordingServices services;
    services.hasScreens = true;
    // Start-up is called without GameMain so that the root scene can be examined while the first
    // screen is still in it; GameMain would have run shut-down before returning.
    ASSERT_TRUE(GameStartup());
    EXPECT_EQ(ChildNames(*services.rootScene), std::vector<std::string>{"SplashScreen"});
    EXPECT_EQ(services.listener, &GetAppListener());
    GameShutdown();
    EXPECT_EQ(services.rootScene->GetChildren().GetCount(), 0u);
    EXPECT_EQ(services.listener, nullptr);
}

TEST_F(GameStartupTest, WithoutScreensTheRootSceneStaysEmpty)
{
    RecordingServices services;
    ASSERT_TRUE(GameStartup());
    EXPECT_EQ(services.rootScene->GetChildren().GetCount(), 0u);
    GameShutdown();
}

TEST_F(GameStartupTest, ContentsBundleIsMountedUnderTheFolder)
{
    RecordingServices services;
    // Paths on the disk and paths inside the mounted bundles are answered from separate sets: this
    // one serves FileSystemPathExists, while bundlePaths serves PathExists.
    services.fileSystemPaths = {"/opt/pelamira/contents.dat"};
    Run({});
    // The packed bundle is mounted in addition to the plain folder and before it. Without
    // contents.dat, as in RunsEveryStepInOrder, the folder alone is mounted.
    EXPECT_EQ(services.CallsStartingWith({"Mount"}),
              (std::vector<std::string>{"MountPackedBundle /opt/pelamira/contents.dat", "MountPlainBundle /opt/pelamira"}));
}

TEST_F(GameStartupTest, ForcedLevelPlaysAtOnceWithAFreshProfile)
{
    RecordingServices services;
    services.hasScreens = true;
    services.desktopSize = {1920, 1080};
    // Full screen is switched off so that the choice of window size shows: 1920x1080 exceeds
    // 1366x768 in both directions, which selects preset 1.
    services.bundlePaths = {"cheats\\NoFullScreen"};
    Run({"-level", "Levels/Trial.vql"});

    EXPECT_EQ(services.settings["ForceLevel"], "Levels/Trial.vql");
    // The option must be stored before the configuration is loaded, which is the first step of
    // start-up proper.
    EXPECT_TRUE(CalledBefore(services, "SetSetting ForceLevel=Levels/Trial.vql", "LoadTuningVariables Config.cfg"));
    EXPECT_TRUE(IsLevelForced());
    // The player's saved profiles are not read.
    EXPECT_TRUE(Called(services, "StartFreshProfile Player"));
    EXPECT_FALSE(Called(services, "LoadProfiles"));
    // The forced level settles the profile question by itself, so the cheat switch is not even
    // looked up.
    EXPECT_FALSE(Called(services, "PathExists cheats\\NoLoadProfile"));
    // A wide desktop gets the 16:9 window, applied once before the screen appears.
    EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode", "SetRootCursor", "Create"}),
              (std::vector<std::string>{"SetDisplayMode 1366x768 windowed", "SetRootCursor Default",
                                        "CreateGameScreen"}));
    EXPECT_EQ(GetAppListener().GetWindowModes().GetPresetIndex(), 1);
}

TEST_F(GameStartupTest, StatisticsAreWrittenInsteadOfPlaying)
{
    RecordingServices services;
    services.hasScreens = true;
    // The upper-case spelling also shows that the option's case does not matter on the way through
    // GameMain.
    EXPECT_EQ(Run({"-STATS", "coins.txt"}), 0);
    EXPECT_EQ(services.settings["GenerateStats"], "coins.txt");
    // Setting the volume of group 7 is the last step before start-up asks for GenerateStats, so
    // the statistics come after tilesets, levels and sound are set up.
    EXPECT_TRUE(CalledBefore(services, "SetSoundGroupVolume 7 1.0", "GenerateCoinStatistics coins.txt"));
    EXPECT_FALSE(Called(services, "RunApplication"));
    // The "Create" prefix covers the splash, menu and game screens as well as the debug window.
    EXPECT_TRUE(services.CallsStartingWith({"Create", "LoadProfiles", "SetDisplayMode"}).empty());
    // Shut-down still runs.
    EXPECT_EQ(std::vector<std::string>(services.calls.end() - 5, services.calls.end()),
              (std::vector<std::string>{"UnloadTilesets", "ResetFocus", "ClearCursors", "ClearRootScene",
                                        "SetListener none"}));
}

TEST_F(GameStartupTest, SecondInstanceEndsAtOnce)
{
    RecordingServices services;
    services.lockTaken = false;
    GameTest::LogRecorder log;
    EXPECT_EQ(Run({"-level", "x.vql"}), 0);
    // Comparing the complete list proves that the second start stops before reading its command
    // line: no ForceLevel setting is recorded despite the -level argument, and no shut-down calls
    // follow either.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"TakeSingleInstanceLock",
                                                        "ShowMessage Pelamira: Pelamira is running already."}))
        << "the player sees why nothing opened";
    EXPECT_EQ(log.Text(), "Warning: The game is running already; this second start ends\n") << "says why it ends";
}

// A first start on the demo data (no saved profile yet) opens a window, as a newcomer expects; the
// player's own choice is kept with the profiles from then on.
TEST_F(GameStartupTest, AFirstStartOnTheDemoDataIsInAWindow)
{
    RecordingServices services;
    services.hasScreens = true;
    const std::filesystem::path game(PELAMIRA_GAME_DIR);
    // Stops the test early if the configured folder is not the game's data; the directory walk
    // below would throw on a missing folder.
    ASSERT_TRUE(std::filesystem::exists(game / "Config.cfg")) << game;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
        // Bundle paths are relative to the game folder and use backslashes, so a file
        // cheats/NoSplash on disk becomes cheats\NoSplash. Cheat switches present in the real data
        // therefore take effect in this run.
        std::string path = std::filesystem::relative(entry.path(), game).generic_string();
        std::replace(path.begin(), path.end(), '/', '\\');
        services.bundlePaths.insert(path);
    }
    Run({});
    EXPECT_TRUE(Called(services, "LoadProfiles"));
    EXPECT_FALSE(GetAppListener().GetWindowModes().IsFullscreen());
    // Making no display mode call at all is also accepted, because the window may already have the
    // right size; what must not appear is a switch to full screen.
    for (const std::string& call : services.CallsStartingWith({"SetDisplayMode"}))
        EXPECT_EQ(call.find("full"), std::string::npos) << call;
}

TEST_F(GameStartupTest, CheatSwitches)
{
    struct Case {
        const char* path;
        std::vector<std::string> expected; // calls made because of it
        std::vector<std::string> absent;   // calls it prevents
    };
    // Empty lists mean that the switch shows in the listener or the flags instead of in a call of
    // its own, as with EnableCheatKeys.
    const Case cases[] = {
        {"cheats\\ShowStatistics", {"ShowStatistics on mode 2"}, {"ShowStatistics off mode 2"}},
        {"cheats\\ShowDebugMessages", {"CreateDebugWindow"}, {}},
        {"cheats\\NoLoadProfile", {"StartFreshProfile Player"}, {"LoadProfiles"}},
        {"cheats\\NoSplash", {"SetRootCursor Default", "CreateMenuScreen"}, {"CreateSplashScreen"}},
        {"cheats\\NoFullScreen", {}, {"SetDisplayMode 1280x1024 full screen"}},
        {"cheats\\EnableCheatKeys", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResetListener();
        RecordingServices services;
        // A debug window is on offer in every case, so whether the listener ends up with one
        // depends on the switch alone.
        services.hasDebugWindow = true;
        services.bundlePaths = {c.path};
        ASSERT_TRUE(GameStartup());
        for (const std::string& call : c.expected)
            EXPECT_TRUE(Called(services, call)) << call;
        for (const std::string& call : c.absent)
            EXPECT_FALSE(Called(services, call)) << call;
        // These three states are checked for every switch, not just the one that controls them, so
        // a switch with an unwanted side effect on another is caught.
        EXPECT_EQ(AreCheatKeysEnabled(), std::string(c.path) == "cheats\\EnableCheatKeys");
        EXPECT_EQ(GetAppListener().GetWindowModes().IsFullscreen(), std::string(c.path) != "cheats\\NoFullScreen");
        EXPECT_EQ(GetAppListener().GetDebugWindow() != nullptr, std::string(c.path) == "cheats\\ShowDebugMessages");
        GameShutdown();
    }
}

TEST_F(GameStartupTest, OnlyADesktopLargerThan1366x768GetsTheWideWindow)
{
    struct Case {
        int width;
        int height;
        int preset;
    };
    // Both sides must be strictly larger. 1920x768 fails on height and 1366x1080 on width, while
    // 1367x769 is the smallest size that passes.
    for (const Case c : {Case{1280, 1024, 0}, Case{1366, 768, 0}, Case{1920, 768, 0}, Case{1366, 1080, 0},
                         Case{1367, 769, 1}, Case{1920, 1080, 1}}) {
        ResetListener();
        RecordingServices services;
        services.desktopSize = {c.width, c.height};
        // A full-screen start makes a SetDisplayMode call of its own, which would upset the count
        // below.
        services.bundlePaths = {"cheats\\NoFullScreen"};
        ASSERT_TRUE(GameStartup());
        EXPECT_EQ(GetAppListener().GetWindowModes().GetPresetIndex(), c.preset) << c.width << "x" << c.height;
        // The window changes only when it must.
        EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode"}).size(), c.preset == 1 ? 1u : 0u);
        GameShutdown();
    }
}

TEST_F(GameStartupTest, RandomStreamsAreSeededFromTheClockAndEachOther)
{
    RecordingServices services;
    services.seed = 987654;
    ASSERT_TRUE(GameStartup());
    GameShutdown();
    std::vector<int> drawn[2];
    // The draws must be taken before the generators are seeded again below, since both parts of
    // the test use the same two global streams.
    for (int stream : {0, 1})
        for (int i = 0; i < 8; ++i)
            drawn[stream].push_back(Qel::RandomInt(1000000, stream));

    Qel::SetRandomSeed(987654, 0);
    // Stream 1 is seeded with a number drawn from stream 0, so stream 0 must be seeded first. That
    // draw uses up one value, and the expected numbers of stream 0 therefore begin with its
    // second.
    Qel::SetRandomSeed(static_cast<uint32_t>(Qel::RandomInt(65535, 0)), 1);
    std::vector<int> expected[2];
    for (int stream : {0, 1})
        for (int i = 0; i < 8; ++i)
            expected[stream].push_back(Qel::RandomInt(1000000, stream));
    EXPECT_EQ(drawn[0], expected[0]);
    EXPECT_EQ(drawn[1], expected[1]);
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(GameStartupTest, ShutDownForgetsTheDebugWindowBeforeTheRootSceneDeletesIt)
{
    RecordingServices services;
    services.hasDebugWindow = true;
    services.bundlePaths = {"cheats\\ShowDebugMessages"};
    ASSERT_TRUE(GameStartup());
    ASSERT_NE(GetAppListener().GetDebugWindow(), nullptr);
    // The listener passes log messages on to the debug window while it knows one. This message
    // proves that the path works, so the silence after shut-down means something.
    GetAppListener().OnLogMessage("shown\n");
    GameShutdown();
    EXPECT_EQ(GetAppListener().GetDebugWindow(), nullptr);
    GetAppListener().OnLogMessage("after the window is gone\n");
    EXPECT_EQ(services.CallsStartingWith({"AddDebugText"}), std::vector<std::string>{"AddDebugText shown\n"});
}

TEST(CommandLineTest, OptionsBecomeValues)
{
    // A null pointer stands for an option that was not given, which differs from an empty string,
    // an option given with an empty value.
    struct Case {
        std::vector<std::string> argv;
        const char* level;
        const char* stats;
    };
    const Case cases[] = {
        {{"Pelamira"}, nullptr, nullptr},
        {{}, nullptr, nullptr},
        {{"Pelamira", "-level", "Levels/A.vql"}, "Levels/A.vql", nullptr},
        {{"Pelamira", "-LeVeL", "a b.vql"}, "a b.vql", nullptr},
        {{"Pelamira", "-Stats", "out.txt"}, nullptr, "out.txt"},
        {{"Pelamira", "-level", "a.vql", "-stats", "s.txt"}, "a.vql", "s.txt"},
        // The later value wins; anything that is no option is passed over.
        {{"Pelamira", "-level", "a.vql", "junk", "-level", "b.vql"}, "b.vql", nullptr},
        // An option takes the next element, whatever it is.
        {{"Pelamira", "-level", "-stats"}, "-stats", nullptr},
        {{"Pelamira", "-level", ""}, "", nullptr},
        // The program's own path is examined like any element.
        {{"-stats", "first.txt"}, nullptr, "first.txt"},
        {{"Pelamira", "level", "x", "--level", "y", "-levels", "z"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // ParseCommandLine takes writable char pointers, so the constant case data is copied
        // first. The empty case passes a count of 0, where the pointer itself may be null.
        std::vector<std::string> arguments = c.argv;
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        const CommandLine options = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        const std::string shown = testing::PrintToString(c.argv);
        EXPECT_EQ(options.level.has_value(), c.level != nullptr) << shown;
        EXPECT_EQ(options.stats.has_value(), c.stats != nullptr) << shown;
        // A mismatch in presence was already reported above; this guard keeps an empty optional
        // from being dereferenced.
        if (c.level && options.level) {
            EXPECT_EQ(*options.level, c.level) << shown;
        }
        if (c.stats && options.stats) {
            EXPECT_EQ(*options.stats, c.stats) << shown;
        }
    }
}

TEST(CommandLineDeathTest, AnOptionWithoutValueIsFatal)
{
    char program[] = "Pelamira";
    char level[] = "-level";
    char stats[] = "-STATS";
    char* levelLast[] = {program, level};
    char* statsLast[] = {program, stats};
    // The statement runs in a child process, so the exit with code 1 does not end the test
    // program. The text is a regular expression matched against the error output, hence the
    // escaped brackets.
    EXPECT_EXIT(ParseCommandLine(2, levelLast), testing::ExitedWithCode(1),
                "-level should be followed by level name \\(lev\\)");
    EXPECT_EXIT(ParseCommandLine(2, statsLast), testing::ExitedWithCode(1),
                "-stats should be followed by output file name \\(txt\\)");
}
