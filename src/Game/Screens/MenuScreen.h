#pragma once
// The main menu, the hub of the game: play (through the new-player dialog when nobody plays yet),
// the profiles, options, trophies, help, more games and quitting; with the cheat keys, the cut
// scenes and the final credits. Its wallpaper pans with the pointer. A profile file that could not
// be read at start is told here, once. One menu at a time.

#include "src/Game/Screens/ParallaxScreen.h"

#include <string>

class NewPlayerDialog;

class MenuScreen : public ParallaxScreen {
public:
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Menu.scene";
    static constexpr const char* kTitleMusic = "Data\\Music\\Title.ogg";
    static constexpr const char* kWallpaperMarker = "Wall_%d";

    enum Action : int32_t { Stay = 0, Play = 1 };

    // A second live menu is fatal.
    MenuScreen();
    ~MenuScreen() override;

    // The live menu, or null.
    static MenuScreen* Instance() { return s_instance; }

    // Plays "Hide"; once it has ended, the action is carried out. Stay is fatal.
    void BeginLeave(int32_t action);
    // "Welcome" or the current player's name, with "!", in every "PlayerName" text.
    void RefreshPlayerName();

    // Leaving has begun: the menu takes no more buttons or keys.
    bool IsLeaving() const { return m_pendingAction != Stay || m_leftForCredits; }
    int32_t GetPendingAction() const { return m_pendingAction; }
    NewPlayerDialog* GetNewPlayerDialog() const { return m_newPlayerDialog; }
    Qel::Graphic* GetScreenPanel() const { return m_screenPanel; }

    void Update(int32_t timeMs) override;
    void OnButtonClicked(Qel::Button* button) override;
    void OnInput(const Qel::InputEvent& event) override;
    void ApplyParallaxProgress(float progress) override;

private:
    void FitScreenPanel();
    void TellProfileNotices();
    void PickWallpaper();
    void PollNewPlayerDialog();
    void StartPlaying();
    // The screen Play leads to: the level in progress, the stage map or the opening cut scene.
    Qel::Actor* CreatePlayScreen() const;
    bool HandleCheatKey(const Qel::InputEvent& event);

    static MenuScreen* s_instance;

    int32_t m_pendingAction = Stay;
    bool m_leftForCredits = false;
    NewPlayerDialog* m_newPlayerDialog = nullptr;
    Qel::Graphic* m_screenPanel = nullptr;
};
