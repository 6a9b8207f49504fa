/*
 * Carries each service call of the game to whatever does the work: an engine singleton, the
 * operating system layer, a global game object or the screen factory. Callers reach it through
 * GameServices::Get, which returns the installed replacement if there is one and otherwise a
 * single EngineServices built on demand. The methods keep nothing in the object itself, so what
 * one call changes is seen by later ones through the singletons. Calls that need the render window
 * or the root scene check for it first and do nothing, or return a default value, while it is
 * absent.
 */
#include "src/Game/EngineServices.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/CoinStatistics.h"
#include "src/Game/GameData.h"
#include "src/Game/LevelList.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"
#include "src/Common/SoundManager.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32Mutex.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "Host/Os/Cursor.h"
#include "Host/Os/Process.h"
#include "Host/Os/Window.h"

namespace {

// Running copies of the game find each other by this name alone, so a copy built with a different
// name would start beside this one.
constexpr const char* kInstanceMutexName = "FA3365CA-CD4F-45E3-9EB3-73F7B02F7EBB";
constexpr int32_t kPackedBundleMode = 1;

// Borrowed, not owned: nothing here deletes it. Null means that the engine-backed services answer.
GameServices* g_installed = nullptr;

} // namespace

// The static is constructed on the first call even when a replacement is installed, because its
// declaration runs before the choice is made. The choice is made anew on each call, so a reference
// kept from before an Install still points to the earlier object.
GameServices& GameServices::Get()
{
    static EngineServices engine;
    return g_installed ? *g_installed : engine;
}

// The caller keeps ownership and must keep the object alive until another one is installed.
// Passing null goes back to the engine's services.
void GameServices::Install(GameServices* services)
{
    g_installed = services;
}

bool EngineServices::TakeSingleInstanceLock()
{
    // Held until the process ends; the next instance finds it taken.
    static Qel::Win32::Mutex instance(kInstanceMutexName);
    return instance.TryLock();
}

void EngineServices::ShowMessage(const std::string& caption, const std::string& text)
{
    Host::Os::ShowMessageBox(caption, text);
}

std::string EngineServices::GetBinaryDirectory()
{
    return Qel::FileSystem::Instance().GetBinaryDirectory();
}

void EngineServices::SetCurrentDirectory(const std::string& folder)
{
    Qel::FileSystem::Instance().SetCurrentDirectory(folder);
}

bool EngineServices::FileSystemPathExists(const std::string& path)
{
    // The two flags are combined so that a folder counts as well as a file.
    return Qel::FileSystem::Instance().Exists(path, Qel::KindFile | Qel::KindFolder);
}

void EngineServices::MountPackedBundle(const std::string& path)
{
    Qel::BundleSystem::Instance().MountPackedBundle(path, kPackedBundleMode);
}

void EngineServices::MountPlainBundle(const std::string& folder)
{
    Qel::BundleSystem::Instance().MountPlainBundle(folder);
}

bool EngineServices::PathExists(const std::string& path)
{
    return Qel::PathExists(path);
}

void EngineServices::LoadDirectoryAttributes()
{
    Qel::DirectoryAttributes::Instance().LoadAll();
}

void EngineServices::SetSetting(const std::string& name, const std::string& value)
{
    Qel::VarManager::Instance().SetString(name, value);
}

void EngineServices::SetSetting(const std::string& name, int value)
{
    Qel::VarManager::Instance().SetInt(name, value);
}

// Reads through the string getter, also for a name that was written by the integer overload of
// SetSetting.
std::string EngineServices::GetSetting(const std::string& name)
{
    return Qel::VarManager::Instance().GetString(name);
}

void EngineServices::RunApplication()
{
    Qel::Application::Instance().Run();
}

void EngineServices::InitializeApplication()
{
    Qel::Application::Instance().Initialize();
}

void EngineServices::LoadSkin(const std::string& folder, const std::string& file)
{
    Qel::Application::Instance().LoadSkin(folder, file);
}

void EngineServices::SetListener(Qel::ApplicationListener* listener)
{
    Qel::Application::Instance().SetListener(listener);
}

// Both values are written straight into the application's public fields, so the mode is stored
// even when the statistics are being hidden.
void EngineServices::ShowStatistics(bool visible, int mode)
{
    Qel::Application& application = Qel::Application::Instance();
    application.statisticsVisible = visible;
    application.statisticsMode = mode;
}

void EngineServices::ResetFocus()
{
    Qel::Application::Instance().ResetFocus();
}

void EngineServices::ClearCursors()
{
    Qel::Application::Instance().ClearCursors();
}

void EngineServices::ClearRootScene()
{
    Qel::Application::Instance().ClearRootScene();
}

Qel::Actor* EngineServices::GetRootScene()
{
    return Qel::Application::Instance().rootScene.get();
}

// Without a root scene the name is dropped rather than remembered, so call this after the root
// scene exists.
void EngineServices::SetRootCursor(const std::string& name)
{
    if (Qel::Scene* root = Qel::Application::Instance().rootScene.get())
        root->SetCursor(0, name);
}

// Only raises a flag and returns, so the code after the call still runs.
void EngineServices::Quit()
{
    Qel::Application::Instance().quit = true;
}

Qel::IntVector2 EngineServices::GetDesktopSize()
{
    return Qel::Application::Instance().GetDesktopSize();
}

Qel::IntVector2 EngineServices::GetWindowSize()
{
    const Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists();
    return window ? Qel::IntVector2(window->GetWidth(), window->GetHeight()) : Qel::IntVector2();
}

void EngineServices::SetDisplayMode(int width, int height, bool fullscreen)
{
    Qel::Application::Instance().SetDisplayMode(width, height, fullscreen);
}

// Measures the client rectangle of the operating system's window, while GetWindowSize reports the
// width and height held by the render window. Both the render window and its handle may be null,
// and either case gives a default vector.
Qel::IntVector2 EngineServices::GetWindowArea()
{
    const Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists();
    const Host::Os::Window* handle = window ? window->GetHandle() : nullptr;
    if (!handle)
        return {};
    const Host::Os::Rect area = handle->ClientRect();
    // The rectangle's position is left out: a client area of 1280 by 720 gives {1280, 720}
    // wherever the window stands.
    return {area.width, area.height};
}

void EngineServices::SetDrawingSize(int width, int height)
{
    // With no render window yet the size is lost, so it has to be set again once there is one.
    if (Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists())
        window->SetDrawingSize(width, height);
}

Qel::Aabb2 EngineServices::GetViewRectangle()
{
    return Qel::Application::Instance().GetViewRectangle();
}

void EngineServices::SetViewRectangle(const Qel::Aabb2& view)
{
    Qel::Application::Instance().SetViewRectangle(view);
}

const std::vector<Qel::InputEvent>& EngineServices::GetInputEvents()
{
    return Qel::InputSystem::Instance().GetEvents();
}

// Reads the first joystick only. On false, x and y keep what the caller had in them, so set them
// beforehand or test the result.
bool EngineServices::GetJoystickAxes(float& x, float& y)
{
    const Qel::InputDevice* joystick = Qel::InputSystem::Instance().FindDevice("JOYSTICK", 0);
    if (!joystick || !joystick->IsConnected())
        return false;
    x = joystick->GetAxis("X").value;
    y = joystick->GetAxis("Y").value;
    return true;
}

bool EngineServices::IsSystemCursorVisible()
{
    // The leading :: is essential: without it the name would find this member first and the call
    // would recurse forever. The same holds for the other forwards to a function of the same name.
    return ::IsSystemCursorVisible();
}

void EngineServices::MoveSystemCursor(int dx, int dy)
{
    Host::Os::MoveSystemPointer(dx, dy);
}

uint32_t EngineServices::MakeRandomSeed()
{
    return Qel::MakeRandomSeed();
}

void EngineServices::SetImageHitTestThreshold(int alpha)
{
    // A static member, so the threshold applies to all images at once and not to a single one.
    Qel::Image::sHitTestAlphaThreshold = alpha;
}

void EngineServices::SetSoundGroupVolume(Qel::SoundGroupType group, float volume)
{
    Qel::SoundSystem::Instance().SetGroupVolume(group, volume, 0.0f);
}

void EngineServices::LoadTuningVariables(const std::string& path)
{
    g_vars.Load(path);
}

void EngineServices::LoadTilesets()
{
    // With the pieces of the in-game map.
    ::LoadTilesets(true);
}

void EngineServices::UnloadTilesets()
{
    ::UnloadTilesets();
}

void EngineServices::ScanLevelFiles()
{
    ::ScanLevelFiles();
}

void EngineServices::InitializeSoundManager()
{
    g_soundManager.Init();
}

void EngineServices::UpdateSoundManager(int milliseconds)
{
    g_soundManager.Update(milliseconds);
}

void EngineServices::GenerateCoinStatistics(const std::string& outputFile)
{
    ::GenerateCoinStatistics(outputFile);
}

// The clearing has to come first, since the other order would clear the profile just added.
void EngineServices::StartFreshProfile(const std::string& name)
{
    GameData& data = GetGameData();
    data.Clear();
    data.AddProfile(name, true);
}

void EngineServices::LoadProfiles()
{
    bool fullscreen = false;
    GameData& data = GetGameData();
    // The fullscreen flag is passed on only when loading succeeds; after a failure the window mode
    // stays as it was instead of being forced to the false set above.
    if (data.Load(fullscreen))
        GetAppListener().GetWindowModes().SetFullscreen(fullscreen);
    // Runs whether or not the load succeeded.
    data.CheckStorage();
}

Qel::Graphic* EngineServices::CreateDebugWindow()
{
    return ScreenFactory::CreateDebugWindow();
}

void EngineServices::AddDebugText(Qel::Graphic* debugWindow, const char* text)
{
    ScreenFactory::AddDebugText(debugWindow, text);
}

Qel::Actor* EngineServices::CreateGameScreen()
{
    return ScreenFactory::CreateGameScreen();
}

Qel::Actor* EngineServices::CreateMenuScreen()
{
    return ScreenFactory::CreateMenuScreen();
}

Qel::Actor* EngineServices::CreateSplashScreen()
{
    return ScreenFactory::CreateSplashScreen();
}
