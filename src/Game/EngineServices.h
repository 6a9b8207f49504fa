/*
 * Declares the implementation of GameServices that works on the live engine. It adds no data
 * members, so every instance behaves alike and the state lives in the singletons behind the calls.
 * Code that holds a GameServices reference reaches these overrides by virtual dispatch, which lets
 * an installed replacement take their place without a change to the callers.
 */
#pragma once
// The game's services as the running program has them: the engine's singletons and the game's
// own parts. A part of the game that is not built yet does nothing here (no screen, no profile);
// each joins here as it comes.

#include "src/Game/GameServices.h"

class EngineServices : public GameServices {
public:
    bool TakeSingleInstanceLock() override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    std::string GetBinaryDirectory() override;
    void SetCurrentDirectory(const std::string& folder) override;
    bool FileSystemPathExists(const std::string& path) override;
    void MountPackedBundle(const std::string& path) override;
    void MountPlainBundle(const std::string& folder) override;
    bool PathExists(const std::string& path) override;
    void LoadDirectoryAttributes() override;
    // The argument's type picks the overload: a string literal goes to this one, while a bool is
    // promoted to int and goes to the next.
    void SetSetting(const std::string& name, const std::string& value) override;
    void SetSetting(const std::string& name, int value) override;
    std::string GetSetting(const std::string& name) override;
    void RunApplication() override;

    void InitializeApplication() override;
    void LoadSkin(const std::string& folder, const std::string& file) override;
    void SetListener(Qel::ApplicationListener* listener) override;
    void ShowStatistics(bool visible, int mode) override;
    void ResetFocus() override;
    void ClearCursors() override;
    void ClearRootScene() override;
    // A borrowed pointer to the scene the application owns; null while there is none.
    Qel::Actor* GetRootScene() override;
    void SetRootCursor(const std::string& name) override;
    void Quit() override;

    Qel::IntVector2 GetDesktopSize() override;
    // Gives a default vector when no render window exists, so check it before dividing by a side.
    Qel::IntVector2 GetWindowSize() override;
    void SetDisplayMode(int width, int height, bool fullscreen) override;
    Qel::IntVector2 GetWindowArea() override;
    void SetDrawingSize(int width, int height) override;
    Qel::Aabb2 GetViewRectangle() override;
    void SetViewRectangle(const Qel::Aabb2& view) override;

    // Hands on the input system's own list by reference and makes no copy here.
    const std::vector<Qel::InputEvent>& GetInputEvents() override;
    // False when no joystick is found or it is disconnected; the outputs are then not written.
    bool GetJoystickAxes(float& x, float& y) override;
    bool IsSystemCursorVisible() override;
    void MoveSystemCursor(int dx, int dy) override;

    uint32_t MakeRandomSeed() override;
    void SetImageHitTestThreshold(int alpha) override;
    void SetSoundGroupVolume(Qel::SoundGroupType group, float volume) override;

    void LoadTuningVariables(const std::string& path) override;
    void LoadTilesets() override;
    void UnloadTilesets() override;
    void ScanLevelFiles() override;
    void InitializeSoundManager() override;
    void UpdateSoundManager(int milliseconds) override;
    void GenerateCoinStatistics(const std::string& outputFile) override;
    void StartFreshProfile(const std::string& name) override;
    void LoadProfiles() override;
    Qel::Graphic* CreateDebugWindow() override;
    void AddDebugText(Qel::Graphic* debugWindow, const char* text) override;
    Qel::Actor* CreateGameScreen() override;
    Qel::Actor* CreateMenuScreen() override;
    Qel::Actor* CreateSplashScreen() override;
};
