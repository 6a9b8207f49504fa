#pragma once
// The screen a level is played under. It owns the running level (a child, drawn under the HUD of
// "Shell\GameScreen.scene"), starts, restarts and resumes levels, keeps the checkpoint snapshot in
// the player's profile, plays the level's music and the ambient loop, fades between levels and
// holds the game while a dialog lies over it. The level and its objects reach it only through the
// running-screen hooks (GameScreenHooks), which it answers while it runs.
//
// The HUD's operations are in GameScreenHud.cpp.

#include "src/Game/HelperState.h"
#include "src/Game/HudBanner.h"

#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Vector2.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Graphic;
class MemoryStream;
class Text;
} // namespace Qel

class Level;
class LevelFileAhead;
class Profile;
class Window;
struct LevelResults;

class GameScreen : public Qel::Scene {
public:
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "GameScreen.scene";
    static constexpr const char* kAmbientSound = "Data\\Sound\\AmbientBubblesUnderwaterLoop.ogg";
    // Shown in the goal panel, with its warning sign, when a checkpoint could not be written.
    static constexpr const char* kSaveFailedMessage = "[Warning]$HUD_SAVE_FAILED";
    // Shown likewise at start when the profile file could not be read, followed by the name it
    // was kept under.
    static constexpr const char* kDamagedProfileMessage = "$HUD_PROFILE_DAMAGED";
    // Shown likewise when another save of the game data failed while a level was played.
    static constexpr const char* kProgressNotSavedMessage = "[Warning]$NOTICE_NOT_SAVED";
    // Shown likewise when the saved checkpoint did not read and the level starts afresh.
    static constexpr const char* kSnapshotDiscardedMessage = "[Warning]$HUD_CHECKPOINT_DISCARDED";

    // Needs a current profile; one screen at a time.
    GameScreen();
    ~GameScreen() override;

    // The running screen, or null.
    static GameScreen* Instance() { return s_instance; }

    // Levels ---------------------------------------------------------------------------------------

    // Replaces the running level by a fresh one of that index of the level list.
    void StartLevel(int32_t levelIndex);
    // Takes the level out of the screen. It has its last update in this frame, as a child, and is
    // deleted in the next frame's update, so that a level replaced in one frame (a death's restart)
    // does not also pay for the old one's deletion there.
    void RemoveLevel();
    // Cheat: the level delta places away in the level list, uncovered at once.
    void JumpLevel(int32_t delta);

    // The checkpoint snapshot: "Level version: 0" and the level's state. False, with the problem
    // logged, for a state that would not read back; the stream then holds no snapshot.
    bool SaveLevelSnapshot(Qel::MemoryStream& stream);
    // A snapshot that does not read is logged, dropped from the profile (which is saved) and the
    // current level starts afresh; false then.
    bool LoadLevelSnapshot(Qel::MemoryStream& stream);
    // Replaces the profile's snapshot with one of the running level and saves the game data;
    // nothing without a level, after it has ended or while a fade is awaited. The "Saved" notice
    // plays once the game data is written; a failed save shows a warning in the goal panel. A
    // snapshot that cannot be written is a failed save that keeps the profile's snapshot as it was.
    void TakeCheckpoint();
    // The next update takes a checkpoint.
    void RequestCheckpoint() { m_checkpointRequested = true; }

    // Overlays -------------------------------------------------------------------------------------

    void ShowInGameMenu(bool swimmerEscaped);
    bool ShowChooseHelperDialog();
    void ShowMap();
    void CloseMap();
    void ShowNextAchievementDialog(bool withOkButton);

    // The open overlays, null when closed.
    Qel::Scene* GetHelperDialog() const { return m_helperDialog; }
    Qel::Scene* GetLevelResults() const { return m_levelResults; }
    Qel::Scene* GetCutScene() const { return m_cutScene; }
    Qel::Scene* GetStageSelect() const { return m_stageSelect; }
    Qel::Scene* GetInGameMenu() const { return m_inGameMenu; }
    Qel::Scene* GetAchievementPopup() const { return m_achievementPopup; }

    // HUD ------------------------------------------------------------------------------------------

    void ShowGoalMessage(const std::string& text, bool instant);
    void ShowArrow(float x, float y, float angle, float alpha);
    void HideArrow();
    void ShowHouseIcon(float x, float y, float alpha, bool open, int32_t friendsToOpen);
    void SignalHouseIcon();
    void ShowExitIcon(float x, float y, float alpha);
    void HideTargetIcons();
    void AddScore(int32_t points);
    void AddCoins(int32_t amount, bool refresh);
    void SpawnCoinFlyEffect(float worldX, float worldY, float scale);
    void ShowSecretAreaFound(int32_t points);
    // Plays the banner's marker on its node.
    void PlayBanner(HudBanner banner);
    // Whether it was newly unlocked; a new one waits for its pop-up.
    bool UnlockAchievement(int32_t id);
    // On the running screen, else in the profile without a pop-up.
    static bool UnlockAchievementAnywhere(int32_t id);
    void CheckAllHelpersAchievement();
    Qel::Scene* GetOrbitModeIndicator() const { return m_orbitMode; }
    Qel::Scene* GetMapButton() const { return m_mapButton; }

    void RefreshCoinCounter();
    void RefreshScoreCounter();
    void ClearCoinFlights();

    // The frame ------------------------------------------------------------------------------------

    void Update(int32_t timeMs) override;
    // The level keys, then the statistics cheat.
    void OnInput(const Qel::InputEvent& event) override;
    // Buttons inside the screen are not its business.
    void OnButtonClicked(Qel::Button* button) override;

    // State the flow runs on -----------------------------------------------------------------------

    Level* GetLevel() const { return m_level; }
    Profile& GetProfile() const { return *m_profile; }
    int32_t GetCurrentLevelIndex() const { return m_currentLevelIndex; }
    bool IsRestoredFromSnapshot() const { return m_restoredFromSnapshot; }
    bool IsCheckpointRequested() const { return m_checkpointRequested; }
    bool IsPaused() const { return m_paused; }
    int32_t GetAppliedMusicMode() const { return m_appliedMusicMode; }
    uint32_t GetAmbientChannel() const { return m_ambientChannel; }
    Qel::Actor* GetCurrentFade() const { return m_currentFade; }
    bool IsGoalShown() const { return m_goalShown; }
    // 0 none, 1 house open, 2 house closed, 3 exit.
    int32_t GetIconState() const { return m_iconState; }
    // Oldest unlock at the back.
    const std::vector<int32_t>& GetPendingAchievements() const { return m_pendingAchievements; }
    size_t GetCoinFlightCount() const { return m_coinFlights.size(); }
    size_t GetDyingFlightCount() const { return m_dyingFlights.size(); }
    // The template the coin flights are cloned from.
    const Qel::Actor* GetCoinTemplate() const { return m_coinTemplate.get(); }
    // The running level's layers read ahead for its restart after a death, until it takes them.
    bool IsLevelFileReadAhead() const { return m_fileAhead != nullptr; }

    // The kind and upgrade level the helper state gives the avatar: kind -1 and level -1 when its
    // current helper is none or not a kind there is.
    static void GetCurrentHelper(const HelperState& state, int32_t& kind, int32_t& level);

private:
    class RunningHooks;
    struct CoinFlight {
        Qel::Actor* flight = nullptr;
        Qel::Actor* start = nullptr;
        float worldX = 0.0f;
        float worldY = 0.0f;
    };

    void BindHud();
    // A level is there and the player plays it: it has not ended, and no replay, quit or pause
    // holds it.
    bool IsLevelPlayed() const;
    // The new level, as last child, with the HUD reset for it.
    void AttachLevel(Level* level);
    // While the level is played (input enabled, nothing paused) and no control holds the focus,
    // the level takes it: the keyboard steers it again once a dialog or a pointer let it go.
    void KeepLevelFocused();
    // The levels taken out in this frame leave the screen's children for the next update to delete.
    void RetireLeavingLevels();
    // An entry of the running level's helper state (which the level copied from the profile).
    int32_t& LevelEntry(HelperState::Entry entry) const;
    bool DispatchOverlays();
    void OnInGameMenuClosed();
    void OnAchievementPopupClosed();
    void OnHelperDialogDone();
    bool PollCutScene();
    void PollStageSelect();
    // A target icon's place kept whole on screen and clear of the indicator buttons.
    Qel::Vector2 PlaceTargetIcon(Qel::Vector2 at) const;
    // The won level, once its fade-out has run: booked into the profile, then its results.
    void CompleteWonLevel();
    // What the player chose in the results.
    void ContinueAfterResults(int32_t result);
    // Posts the results dialog, once.
    void PostLevelResults();
    // The helper dialog on the profile's helper state before a level; the level at once when the
    // game has no such dialog.
    void OpenHelperDialogBeforeLevel();
    // Starts the current level and uncovers it.
    void StartLevelAndFadeIn();
    void RunLevelFlow();
    void ApplyMusic();
    // The file a music mode plays on this level; empty for none.
    std::string MusicOf(int32_t mode) const;
    // The level's effects and music loaded and opened ahead, off the frames that first play them.
    void PrepareLevelSounds() const;
    // Reads the layers of the running level's file for its restart, once a death; a file that
    // does not read is left to the restart, which tells of it.
    void ReadLevelFileAhead();
    void UpdateAmbientSound();
    void UpdateCoinFlights();
    void ForgetDeletedFlights();
    // The flight's coins reach the counter.
    void ArriveCoinFlight(size_t index);
    // False when the storage failed (logged by the game data); the goal panel then tells of it
    // while the level is played, unless the caller tells it its own way.
    bool SaveGameData();
    // The notice of a checkpoint's save, once its file is written.
    void TellCheckpointSaved();
    void TellUnsavedProgress();
    // Makes the node the awaited fade and plays the marker on it.
    void AwaitFade(Qel::Actor* fade, const char* marker);
    bool IsFadeFinished() const;
    template <class T>
    void DeleteOverlay(T*& overlay);

    static GameScreen* s_instance;

    Profile* m_profile = nullptr;
    Level* m_level = nullptr;
    // Levels taken out in this frame (children until the screen's update ends), then levels
    // taken out of the screen that the next update deletes.
    std::vector<Level*> m_leavingLevels;
    std::vector<std::unique_ptr<Level>> m_retiredLevels;
    // The layers read ahead for the next level built, which takes them, and whether they were
    // tried for the restart under way.
    std::unique_ptr<LevelFileAhead> m_fileAhead;
    bool m_fileAheadTried = false;
    int32_t m_currentLevelIndex = 0;
    bool m_restoredFromSnapshot = false;
    bool m_checkpointRequested = false;
    // A checkpoint's save writes in the background; the next frame tells of it.
    bool m_checkpointSaving = false;
    bool m_paused = false;
    bool m_replayRequested = false;
    bool m_quitRequested = false;
    float m_carriedZoom = 1.0f;
    int32_t m_appliedMusicMode = 0;
    uint32_t m_ambientChannel = 0;
    bool m_ambientFailed = false;
    // A save failed that the player has not been told of yet.
    bool m_unsavedToTell = false;
    Qel::Actor* m_currentFade = nullptr;
    bool m_postHelperDialog = false;
    std::vector<int32_t> m_pendingAchievements;

    // Overlays; none of them is a child of the screen.
    Qel::Scene* m_helperDialog = nullptr;
    Qel::Scene* m_levelResults = nullptr;
    Qel::Scene* m_cutScene = nullptr;
    Qel::Scene* m_stageSelect = nullptr;
    Qel::Scene* m_map = nullptr;
    Qel::Scene* m_inGameMenu = nullptr;
    Qel::Scene* m_achievementPopup = nullptr;
    // The results dialog has been handed to the root scene (it is posted once).
    bool m_levelResultsPosted = false;
    Window* m_options = nullptr;
    Window* m_help = nullptr;

    // HUD nodes.
    Qel::Graphic* m_screenNode = nullptr;
    Qel::Text* m_levelName = nullptr;
    Qel::Actor* m_coins = nullptr;
    Qel::Actor* m_scores = nullptr;
    Qel::Graphic* m_arrow = nullptr;
    Qel::Graphic* m_houseIcon = nullptr;
    Qel::Graphic* m_friendsToOpen = nullptr;
    Qel::Text* m_friendsToOpenLabel = nullptr;
    Qel::Graphic* m_exitIcon = nullptr;
    Qel::Actor* m_goal = nullptr;
    Qel::Actor* m_goalType = nullptr;
    Qel::Text* m_goalText = nullptr;
    Qel::Actor* m_saved = nullptr;
    Qel::Actor* m_fadeGeneric = nullptr;
    Qel::Actor* m_fadeWin = nullptr;
    Qel::Actor* m_secretArea = nullptr;
    Qel::Scene* m_speedBursting = nullptr;
    Qel::Scene* m_orbitMode = nullptr;
    Qel::Scene* m_mapButton = nullptr;
    Qel::Actor* m_coinFlyEffects = nullptr;
    std::unique_ptr<Qel::Actor> m_coinTemplate;

    bool m_goalShown = false;
    int32_t m_iconState = 0;
    std::vector<CoinFlight> m_coinFlights;
    // Flights playing their "Die", deleted when it has run.
    std::vector<Qel::Actor*> m_dyingFlights;

    std::unique_ptr<RunningHooks> m_hooks;
};
