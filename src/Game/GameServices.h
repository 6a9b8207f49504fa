#pragma once
// Everything the game's start-up, shut-down and application listener ask of the engine and of the
// game's other parts, in one place. The game reaches them only through the installed services,
// which are the engine's (EngineServices) unless a test installs stand-ins.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {
class Actor;
class ApplicationListener;
class Graphic;
} // namespace Qel

class GameServices {
public:
    GameServices() = default;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;
    virtual ~GameServices() = default;

    // The installed services.
    static GameServices& Get();
    // Installs other services; null goes back to the engine's. The caller keeps ownership.
    static void Install(GameServices* services);

    // The program: one instance at a time, its folder and bundles, the settings variables and the
    // application's run loop.
    virtual bool TakeSingleInstanceLock() = 0;
    // Tells the player something before the game has a window: the system's message box, or the
    // log where there is no display.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    virtual std::string GetBinaryDirectory() = 0;
    virtual void SetCurrentDirectory(const std::string& folder) = 0;
    // Asks the file system, not the bundles: a file or a folder.
    virtual bool FileSystemPathExists(const std::string& path) = 0;
    virtual void MountPackedBundle(const std::string& path) = 0;
    virtual void MountPlainBundle(const std::string& folder) = 0;
    // Asks the mounted bundles: a file or a folder.
    virtual bool PathExists(const std::string& path) = 0;
    virtual void LoadDirectoryAttributes() = 0;
    virtual void SetSetting(const std::string& name, const std::string& value) = 0;
    virtual void SetSetting(const std::string& name, int value) = 0;
    virtual std::string GetSetting(const std::string& name) = 0;
    virtual void RunApplication() = 0;

    // The application shell.
    virtual void InitializeApplication() = 0;
    virtual void LoadSkin(const std::string& folder, const std::string& file) = 0;
    virtual void SetListener(Qel::ApplicationListener* listener) = 0;
    virtual void ShowStatistics(bool visible, int mode) = 0;
    virtual void ResetFocus() = 0;
    virtual void ClearCursors() = 0;
    virtual void ClearRootScene() = 0;
    // The top of the actor tree; screens become its children.
    virtual Qel::Actor* GetRootScene() = 0;
    virtual void SetRootCursor(const std::string& name) = 0;
    virtual void Quit() = 0;

    // The window and the display.
    virtual Qel::IntVector2 GetDesktopSize() = 0;
    // The size the render window draws at, in pixels.
    virtual Qel::IntVector2 GetWindowSize() = 0;
    virtual void SetDisplayMode(int width, int height, bool fullscreen) = 0;
    // The window's drawing area as the window system holds it, which a window manager, a maximise
    // or the user's drag may have given another size than the game asked for; none before the
    // window exists.
    virtual Qel::IntVector2 GetWindowArea() = 0;
    // Draws at that size in the window's drawing area as it is, without moving or sizing the window
    // (letterboxed where the shapes differ).
    virtual void SetDrawingSize(int width, int height) = 0;
    // The logical rectangle the root scene shows in the window.
    virtual Qel::Aabb2 GetViewRectangle() = 0;
    virtual void SetViewRectangle(const Qel::Aabb2& view) = 0;

    // Input and the system pointer.
    virtual const std::vector<Qel::InputEvent>& GetInputEvents() = 0;
    // The axes "X" and "Y" of the first joystick (0 to 1, centre 0.5); false without a connected one.
    virtual bool GetJoystickAxes(float& x, float& y) = 0;
    virtual bool IsSystemCursorVisible() = 0;
    // Moves the system pointer by whole desktop pixels.
    virtual void MoveSystemCursor(int dx, int dy) = 0;

    // Engine settings the game changes once.
    virtual uint32_t MakeRandomSeed() = 0;
    virtual void SetImageHitTestThreshold(int alpha) = 0;
    virtual void SetSoundGroupVolume(Qel::SoundGroupType group, float volume) = 0;

    // The game's own parts.
    virtual void LoadTuningVariables(const std::string& path) = 0;
    virtual void LoadTilesets() = 0;
    virtual void UnloadTilesets() = 0;
    virtual void ScanLevelFiles() = 0;
    virtual void InitializeSoundManager() = 0;
    virtual void UpdateSoundManager(int milliseconds) = 0;
    virtual void GenerateCoinStatistics(const std::string& outputFile) = 0;
    // A fresh profile of that name becomes the current one; the saved profiles are not read.
    virtual void StartFreshProfile(const std::string& name) = 0;
    // The settings line and the saved profiles (which bring back the volumes and full screen).
    virtual void LoadProfiles() = 0;
    // The on-screen log; null until the game has one.
    virtual Qel::Graphic* CreateDebugWindow() = 0;
    virtual void AddDebugText(Qel::Graphic* debugWindow, const char* text) = 0;
    // The first screens, owned by the caller.
    virtual Qel::Actor* CreateGameScreen() = 0;
    virtual Qel::Actor* CreateMenuScreen() = 0;
    virtual Qel::Actor* CreateSplashScreen() = 0;
};
