#include "src/Game/GameStartup.h"

#include "src/Game/GameData.h"
#include "src/Game/GameServices.h"
#include "src/Game/PelamiraAppListener.h"

#include "QelEngine/Common/FileSystem.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"

namespace {

bool g_cheatKeys = false;
bool g_levelForced = false;

// The first window preset is 4:3; a desktop larger than this gets the 16:9 one.
constexpr int kWideDesktopWidth = 1366;
constexpr int kWideDesktopHeight = 768;
constexpr int kWidePreset = 1;

// The image hit test counts a pixel from this alpha on, so the see-through edges of buttons and
// props do not catch the pointer.
constexpr int kHitTestAlpha = 128;

constexpr float kMusicVolume = 0.7f;
constexpr float kEffectsVolume = 1.0f;

// Statistics overlay mode 2: only the frame rate.
constexpr int kStatisticsFrameRateOnly = 2;

void SetProductSettings(GameServices& services, const WindowModes& window)
{
    const WindowPreset& preset = kWindowPresets[static_cast<size_t>(window.GetPresetIndex())];
    services.SetSetting("CompanyName", "Vantorel");
    services.SetSetting("ProductName", "Pelamira");
    services.SetSetting("ProductVersion", "1.00");
    services.SetSetting("RenderWidth", preset.width);
    services.SetSetting("RenderHeight", preset.height);
    services.SetSetting("RenderFullscreen", 0);
}

// The engine's streams: 0 from the clock, 1 from stream 0, so the two never run in step.
void SeedRandomStreams(GameServices& services)
{
    Qel::SetRandomSeed(services.MakeRandomSeed(), 0);
    Qel::SetRandomSeed(static_cast<uint32_t>(Qel::RandomInt(65535, 0)), 1);
}

// The first screen: the forced level, else the menu or the splash screen (which queues the menu
// when it ends). Display changes wait until here, so the window shows once at its final size.
void ShowFirstScreen(GameServices& services, WindowModes& window, bool applyDisplay)
{
    const std::string forcedLevel = services.GetSetting("ForceLevel");
    g_levelForced = !forcedLevel.empty();
    Qel::Actor* screen = nullptr;
    if (g_levelForced) {
        services.StartFreshProfile("Player");
        if (applyDisplay || window.IsFullscreen())
            window.ApplyDisplayMode();
        services.SetRootCursor("Default");
        screen = services.CreateGameScreen();
    } else {
        if (services.PathExists(kCheatNoLoadProfile))
            services.StartFreshProfile("Player");
        else
            services.LoadProfiles();
        if (applyDisplay || window.IsFullscreen())
            window.ApplyDisplayMode();
        if (services.PathExists(kCheatNoSplash)) {
            services.SetRootCursor("Default");
            screen = services.CreateMenuScreen();
        } else {
            screen = services.CreateSplashScreen();
        }
    }
    if (screen)
        services.GetRootScene()->GetChildren().Add(screen);
}

} // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine options;
    for (int i = 0; i < argc; ++i) {
        const std::string option = Qel::ToLower(argv[i] ? argv[i] : "");
        if (option == "-level") {
            if (i + 1 >= argc || !argv[i + 1])
                QEL_PANIC("-level should be followed by level name (lev)");
            options.level = argv[++i];
        } else if (option == "-stats") {
            if (i + 1 >= argc || !argv[i + 1])
                QEL_PANIC("-stats should be followed by output file name (txt)");
            options.stats = argv[++i];
        }
    }
    return options;
}

int GameMain(int argc, char** argv)
{
    GameServices& services = GameServices::Get();
    if (!services.TakeSingleInstanceLock()) {
        // The player who started the game again is told why nothing opened: no window of this
        // start shows, so the system's message box tells it.
        Qel::Warning("The game is running already; this second start ends\n");
        services.ShowMessage("Pelamira", "Pelamira is running already.");
        return 0;
    }

    const std::string folder = services.GetBinaryDirectory();
    services.SetCurrentDirectory(folder);
    // The folder is mounted last, so its loose files win over the same paths in "contents.dat".
    const std::string contents = Qel::FileSystem::CombinePath(folder, "contents.dat");
    if (services.FileSystemPathExists(contents))
        services.MountPackedBundle(contents);
    services.MountPlainBundle(folder);
    services.LoadDirectoryAttributes();

    const CommandLine options = ParseCommandLine(argc, argv);
    if (options.level)
        services.SetSetting("ForceLevel", *options.level);
    if (options.stats)
        services.SetSetting("GenerateStats", *options.stats);

    if (GameStartup())
        services.RunApplication();
    GameShutdown();
    return 0;
}

bool GameStartup()
{
    GameServices& services = GameServices::Get();
    PelamiraAppListener& listener = GetAppListener();
    WindowModes& window = listener.GetWindowModes();

    services.LoadTuningVariables("Config.cfg");
    SetProductSettings(services, window);
    services.InitializeApplication();
    services.LoadSkin("Skin", "Default.skin");
    services.SetListener(&listener);
    services.ShowStatistics(services.PathExists(kCheatShowStatistics), kStatisticsFrameRateOnly);
    const Qel::IntVector2 windowSize = services.GetWindowSize();
    WindowModes::ComputeLetterbox(windowSize.x, windowSize.y);
    SeedRandomStreams(services);
    window.SetDesktopSize(services.GetDesktopSize());
    services.SetImageHitTestThreshold(kHitTestAlpha);

    services.LoadTilesets();
    services.ScanLevelFiles();
    services.InitializeSoundManager();
    services.SetSoundGroupVolume(Qel::SoundGroupType::MUSIC, kMusicVolume);
    services.SetSoundGroupVolume(Qel::SoundGroupType::SFX, kEffectsVolume);

    const std::string statsFile = services.GetSetting("GenerateStats");
    if (!statsFile.empty()) {
        services.GenerateCoinStatistics(statsFile);
        return false;
    }

    const Qel::IntVector2 desktop = window.GetDesktopSize();
    const bool wideDesktop = desktop.x > kWideDesktopWidth && desktop.y > kWideDesktopHeight;
    if (wideDesktop)
        window.SetPresetIndex(kWidePreset);
    if (services.PathExists(kCheatShowDebugMessages))
        listener.CreateDebugWindow();
    SetCheatKeysEnabled(services.PathExists(kCheatEnableCheatKeys));
    window.SetFullscreen(!services.PathExists(kCheatNoFullScreen));
    ShowFirstScreen(services, window, wideDesktop);
    return true;
}

void GameShutdown()
{
    GameServices& services = GameServices::Get();
    PelamiraAppListener& listener = GetAppListener();
    services.UnloadTilesets();
    services.ResetFocus();
    services.ClearCursors();
    // The root scene deletes the on-screen log with everything else; no line may reach it after.
    listener.ForgetDebugWindow();
    services.ClearRootScene();
    services.SetListener(nullptr);
    // A checkpoint's profile file still being written is finished before the engine goes, and a
    // change of the players not written yet (its save failed, or nothing saved it) is written.
    GameData& data = GetGameData();
    data.FinishBackgroundSave();
    if (data.IsDirty())
        data.Save();
}

bool AreCheatKeysEnabled()
{
    return g_cheatKeys;
}

void SetCheatKeysEnabled(bool enabled)
{
    g_cheatKeys = enabled;
}

bool IsLevelForced()
{
    return g_levelForced;
}

void SetLevelForced(bool forced)
{
    g_levelForced = forced;
}
