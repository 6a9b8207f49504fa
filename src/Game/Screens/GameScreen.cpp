#include "src/Game/Screens/GameScreen.h"

#include "src/Common/GameUtils.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameData.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameStartup.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/LevelFileAhead.h"
#include "src/Game/LevelList.h"
#include "src/Game/LevelProgress.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/Window.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/VarManager.h"

namespace {

constexpr const char* kForceLevelSetting = "ForceLevel";
constexpr float kWinMusicFade = 2.0f;
constexpr float kAmbientFade = 1.0f;
// Time each frame of the fade after a death may spend copying, ahead of need, the library scenes
// the level was built with (GameUtils.h), so that the frame that builds it again does less.
constexpr double kSceneCopyBudgetMs = 0.4;
constexpr const char* kResultsMusic = "Data\\Music\\RecapScreen.ogg";

// The result a cut scene or stage select gives, 0 while it runs (or when it cannot tell).
int32_t OverlayResult(const Qel::Scene* overlay)
{
    const auto* polled = dynamic_cast<const PolledOverlay*>(overlay);
    return polled ? polled->GetOverlayResult() : 0;
}

} // namespace

GameScreen* GameScreen::s_instance = nullptr;

// The game's calls on the running in-game screen, passed on to it. The game reaches the screen
// only through these hooks, which the shared test harness records in place of a screen.
class GameScreen::RunningHooks : public GameScreenHooks {
public:
    explicit RunningHooks(GameScreen& screen) : m_screen(screen) {}

    void ShowGoalMessage(const std::string& text, bool instant) override { m_screen.ShowGoalMessage(text, instant); }
    void ShowArrow(const Qel::Vector2& at, float angle, float alpha) override
    {
        m_screen.ShowArrow(at.x, at.y, angle, alpha);
    }
    void HideArrow() override { m_screen.HideArrow(); }
    void ShowHouseIcon(const Qel::Vector2& at, float alpha, bool open, int friendsToOpen) override
    {
        m_screen.ShowHouseIcon(at.x, at.y, alpha, open, friendsToOpen);
    }
    void ShowExitIcon(const Qel::Vector2& at, float alpha) override { m_screen.ShowExitIcon(at.x, at.y, alpha); }
    void HideTargetIcons() override { m_screen.HideTargetIcons(); }
    void SignalHouseIcon() override { m_screen.SignalHouseIcon(); }
    void AddScore(int points) override { m_screen.AddScore(points); }
    void AddCoins(int amount, bool refresh) override { m_screen.AddCoins(amount, refresh); }
    void SpawnCoinFlyEffect(const Qel::Vector2& world, float scale) override
    {
        m_screen.SpawnCoinFlyEffect(world.x, world.y, scale);
    }
    void ShowSecretAreaFound(int points) override { m_screen.ShowSecretAreaFound(points); }
    void PlayBanner(HudBanner banner) override { m_screen.PlayBanner(banner); }
    bool UnlockAchievement(Achievement id) override { return m_screen.UnlockAchievement(id); }
    void CheckAllHelpersAchievement() override { m_screen.CheckAllHelpersAchievement(); }
    void RequestCheckpoint() override { m_screen.RequestCheckpoint(); }
    void ShowInGameMenu(bool swimmerEscaped) override { m_screen.ShowInGameMenu(swimmerEscaped); }
    bool ShowChooseHelperDialog() override { return m_screen.ShowChooseHelperDialog(); }
    Qel::Actor* GetOrbitModeIndicator() override { return m_screen.GetOrbitModeIndicator(); }

private:
    GameScreen& m_screen;
};

GameScreen::GameScreen()
{
    m_profile = GetGameData().GetCurrentProfile();
    QEL_ASSERT_MSG(m_profile, "The in-game screen needs a current profile");
    QEL_ASSERT_MSG(!s_instance, "One in-game screen at a time");
    s_instance = this;
    m_hooks = std::make_unique<RunningHooks>(*this);
    GameScreenHooks::SetRunning(m_hooks.get());

    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    SetModal(true);
    BindHud();
    m_levelName->SetVisible(Qel::Application::Instance().statisticsVisible);

    Qel::VarManager& vars = Qel::VarManager::Instance();
    const std::string forced = vars.GetString(kForceLevelSetting);
    if (!forced.empty()) {
        // Played once: going back to the menu and playing again takes the profile's level.
        vars.SetString(kForceLevelSetting, "");
        StartLevel(FindLevelIndex(forced));
    } else if (Qel::MemoryStream* snapshot = m_profile->GetSavedGame()) {
        m_currentLevelIndex = StoryIndexToLevelIndex(m_profile->storyPosition);
        LoadLevelSnapshot(*snapshot);
        m_fadeGeneric->PlayMarker("Fadein");
    } else {
        m_currentLevelIndex = StoryIndexToLevelIndex(m_profile->storyPosition);
        if (m_profile->helperState.AnyUnlocked())
            m_helperDialog = ScreenFactory::CreateChooseHelperDialog(m_profile->helperState);
        if (m_helperDialog) {
            m_postHelperDialog = true;
            m_fadeGeneric->PlayMarker("Faded");
            m_currentFade = m_fadeGeneric;
        } else {
            StartLevel(m_currentLevelIndex);
            m_fadeGeneric->PlayMarker("Fadein");
        }
    }
    // A profile file that could not be read was kept aside at start: the player hears of it here.
    const std::string kept = GetGameData().TakeDamagedFileNotice();
    if (!kept.empty())
        ShowGoalMessage(std::string("[Warning]") + Qel::ExpandText(kDamagedProfileMessage) + " " +
                            kept.substr(kept.find_last_of('/') + 1),
                        false);
    PlayFromFrame(0);
}

GameScreen::~GameScreen()
{
    QEL_ASSERT_MSG(s_instance == this, "Not the running in-game screen");
    s_instance = nullptr;
    DropPreparedSceneCopies();
    if (GameScreenHooks::GetRunning() == m_hooks.get())
        GameScreenHooks::SetRunning(nullptr);
    if (m_ambientChannel != 0)
        Qel::SoundSystem::Instance().StopChannel(m_ambientChannel, 0.0f);
    // A checkpoint whose file is still being written is in the file when the screen has gone.
    if (m_checkpointSaving)
        GetGameData().FinishBackgroundSave();
    // A helper dialog made in the constructor and not posted yet is still ours, and so are
    // results not posted yet.
    if (m_postHelperDialog) {
        delete m_helperDialog;
        m_helperDialog = nullptr;
    }
    if (m_levelResults && !m_levelResultsPosted) {
        delete m_levelResults;
        m_levelResults = nullptr;
    }
    // The others were handed to the game's listener and the root scene, which may have deleted
    // them before this screen (the game's end clears the root with all of them in it): only the
    // ones still there go.
    for (const Qel::Actor* overlay : std::initializer_list<const Qel::Actor*>{
             m_helperDialog, m_levelResults, m_cutScene, m_stageSelect, m_map, m_inGameMenu, m_achievementPopup,
             m_options, m_help})
        WithdrawScreen(overlay);
}

void GameScreen::GetCurrentHelper(const HelperState& state, int32_t& kind, int32_t& level)
{
    kind = state[HelperState::CurrentHelper];
    // A damaged or hand-made profile may hold anything here; only a kind there is indexes a level.
    if (kind < 0 || kind >= HelperState::kHelperKindCount) {
        kind = HelperState::kNoHelper;
        level = HelperState::kLocked;
        return;
    }
    level = state.GetHelperLevel(kind);
}

int32_t& GameScreen::LevelEntry(HelperState::Entry entry) const
{
    QEL_ASSERT(m_level);
    return m_level->GetHelperState()[entry];
}

// Levels -------------------------------------------------------------------------------------------

void GameScreen::StartLevel(int32_t levelIndex)
{
    RemoveLevel();
    ShowGoalMessage("", true);
    const SceneUseRecord record;
    m_currentLevelIndex = levelIndex;
    if (IsLevelFileMissing(levelIndex)) {
        // No other level is played in its place: the player reads which file is missing over
        // the menu the screen goes back to.
        Qel::Error("The level cannot start: its file is missing: " + GetLevelName(levelIndex) + "\n");
        ScreenFactory::PostNotice(ScreenFactory::kNoticeLevelMissing, GetLevelName(levelIndex));
        m_quitRequested = true;
        return;
    }
    auto* level = new Level;
    level->TakeFileAhead(std::move(m_fileAhead));
    level->Start(GetLevelName(levelIndex), m_profile->helperState);
    m_restoredFromSnapshot = false;
    AttachLevel(level);
    // The helper state's current helper joins the avatar at its upgrade level.
    int32_t kind = 0;
    int32_t helperLevel = 0;
    GetCurrentHelper(level->GetHelperState(), kind, helperLevel);
    level->SetHelper(kind, helperLevel);
    // The player's zoom goes on from the level before.
    level->SetZoom(m_carriedZoom);
    level->SetTargetZoom(m_carriedZoom);
}

void GameScreen::AttachLevel(Level* level)
{
    m_level = level;
    m_levelName->SetText(level->GetLevelFile());
    m_saved->PlayMarker("Hidden");
    GetChildren().Add(level);
    // A damaged or hand-made profile may name any current helper: one that is no kind is none.
    int32_t kind = 0;
    int32_t helperLevel = 0;
    GetCurrentHelper(level->GetHelperState(), kind, helperLevel);
    level->GetHelperState()[HelperState::CurrentHelper] = kind;
    m_paused = false;
    m_replayRequested = false;
    m_appliedMusicMode = 0;
    PrepareLevelSounds();
    RefreshCoinCounter();
    RefreshScoreCounter();
    ClearCoinFlights();
    if (Qel::FocusNavigator* navigator = Qel::Application::Instance().focusNavigator.get())
        navigator->SetFocus(level);
}

void GameScreen::KeepLevelFocused()
{
    Qel::FocusNavigator* navigator = Qel::Application::Instance().focusNavigator.get();
    if (navigator && !navigator->GetFocus() && m_level && m_level->IsInputEnabled() && !m_paused)
        navigator->SetFocus(m_level);
}

void GameScreen::RemoveLevel()
{
    if (m_level) {
        m_carriedZoom = m_level->GetTargetZoom();
        // The level that goes lets the focus go at once, so that the next level takes it (and the
        // keys held) as soon as it can rather than when this one is deleted.
        Qel::FocusNavigator* navigator = Qel::Application::Instance().focusNavigator.get();
        if (navigator && navigator->GetFocus() == m_level)
            navigator->SetFocus(nullptr);
        m_leavingLevels.push_back(m_level);
        m_level = nullptr;
    }
    DeleteOverlay(m_map);
    DeleteOverlay(m_inGameMenu);
}

void GameScreen::JumpLevel(int32_t delta)
{
    m_currentLevelIndex = WrapLevelIndex(m_currentLevelIndex + delta);
    StartLevel(m_currentLevelIndex);
    m_fadeGeneric->PlayMarker("Normal");
    m_fadeWin->PlayMarker("Normal");
    m_currentFade = nullptr;
}

bool GameScreen::SaveLevelSnapshot(Qel::MemoryStream& stream)
{
    QEL_ASSERT_MSG(m_level, "A snapshot needs a level");
    std::string error;
    if (WriteLevelCheckpoint(*m_level, stream, error))
        return true;
    Qel::Warning(Qel::Sprintf("The game of \"%s\" cannot be saved: %s\n", m_profile->name.c_str(), error.c_str()));
    return false;
}

bool GameScreen::LoadLevelSnapshot(Qel::MemoryStream& stream)
{
    RemoveLevel();
    ShowGoalMessage("", true);
    const SceneUseRecord record;
    std::string error;
    std::unique_ptr<Level> level;
    try {
        Qel::RecoverableArchiveErrors recoverable;
        level = ReadLevelCheckpoint(stream, error, std::move(m_fileAhead));
    } catch (const Qel::ArchiveError& fault) {
        level.reset();
        error = fault.what();
    }
    // A snapshot of a level that is not in the list is as damaged as one that does not read.
    const int levelIndex = level ? FindLevelIndexOrNone(level->GetLevelFile()) : -1;
    if (level && levelIndex < 0) {
        error = Qel::Sprintf("the level file %s is not in the level list", Qel::ShownInMessage(level->GetLevelFile()).c_str());
        level.reset();
    }
    if (!level) {
        // A damaged snapshot would stop every later start: it goes, and the level starts afresh.
        Qel::Warning("The saved game of \"" + Qel::ShownInMessage(m_profile->name) + "\" cannot be restored and is discarded: " + error +
                     "\n");
        m_profile->DeleteSavedGame();
        SaveGameData();
        StartLevel(m_currentLevelIndex);
        // The player sees the level from its beginning and hears why; a save that failed here
        // is tried again at the next checkpoint, which tells of it.
        ShowGoalMessage(kSnapshotDiscardedMessage, false);
        m_unsavedToTell = false;
        return false;
    }
    m_currentLevelIndex = levelIndex;
    m_carriedZoom = level->GetTargetZoom();
    AttachLevel(level.release());
    m_restoredFromSnapshot = true;
    return true;
}

void GameScreen::TakeCheckpoint()
{
    if (!m_level || m_level->IsFinished() || m_currentFade)
        return;
    auto snapshot = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
    if (!SaveLevelSnapshot(*snapshot)) {
        ShowGoalMessage(kSaveFailedMessage, false);
        return;
    }
    m_profile->DeleteSavedGame();
    m_profile->SetSavedGame(std::move(snapshot));
    m_restoredFromSnapshot = true;
    // The profile file is written while the frame goes on; the next frame tells what became of it.
    GetGameData().StartBackgroundSave();
    m_checkpointSaving = true;
}

void GameScreen::TellCheckpointSaved()
{
    if (!m_checkpointSaving)
        return;
    m_checkpointSaving = false;
    // The notice tells what became of the save: a checkpoint that is only in memory is lost when
    // the game ends, and the player should know it.
    if (GetGameData().TakeBackgroundSave().value_or(false)) {
        m_saved->PlayMarker("Saved");
    } else {
        ShowGoalMessage(kSaveFailedMessage, false);
        m_unsavedToTell = false;
    }
}

bool GameScreen::SaveGameData()
{
    if (GetGameData().Save())
        return true;
    m_unsavedToTell = true;
    return false;
}

void GameScreen::TellUnsavedProgress()
{
    if (!m_unsavedToTell)
        return;
    ShowGoalMessage(kProgressNotSavedMessage, false);
    m_unsavedToTell = false;
}

// Overlays -----------------------------------------------------------------------------------------

template <class T>
void GameScreen::DeleteOverlay(T*& overlay)
{
    // Posted in this frame, it may still wait in the listener's queue, where a deletion queued
    // on it would be forgotten and the next frame would show it.
    WithdrawScreen(overlay);
    overlay = nullptr;
}

bool GameScreen::IsLevelPlayed() const
{
    return m_level && !m_level->IsFinished() && !m_replayRequested && !m_quitRequested && !m_paused;
}

void GameScreen::ShowInGameMenu(bool swimmerEscaped)
{
    if (!m_level || m_inGameMenu || m_level->IsFinished())
        return;
    const int32_t story = LevelIndexToStoryIndex(m_currentLevelIndex);
    m_inGameMenu = ScreenFactory::CreateInGameMenuDialog(story / kLevelsPerStage, story % kLevelsPerStage,
                                                         swimmerEscaped);
    if (!m_inGameMenu)
        return;
    if (swimmerEscaped)
        m_level->SetCutsceneInput(true);
    else
        m_level->SetInputEnabled(false);
    PostScreenCommand(m_inGameMenu);
    m_paused = true;
}

bool GameScreen::ShowChooseHelperDialog()
{
    if (!IsLevelPlayed() || m_map || m_inGameMenu || m_helperDialog)
        return false;
    m_helperDialog = ScreenFactory::CreateChooseHelperDialog(m_level->GetHelperState());
    if (!m_helperDialog)
        return false;
    PostScreenCommand(m_helperDialog);
    m_level->SetInputEnabled(false);
    m_paused = true;
    return true;
}

void GameScreen::ShowMap()
{
    if (!IsLevelPlayed() || m_map)
        return;
    m_map = ScreenFactory::CreateIngameMapScreen(*m_level);
    if (!m_map)
        return;
    m_level->SetInputEnabled(false);
    PostScreenCommand(m_map);
    m_paused = true;
}

void GameScreen::CloseMap()
{
    if (!m_map)
        return;
    m_paused = false;
    DeleteOverlay(m_map);
    if (m_level)
        m_level->SetInputEnabled(true);
}

void GameScreen::ShowNextAchievementDialog(bool withOkButton)
{
    if (m_achievementPopup || m_pendingAchievements.empty())
        return;
    m_achievementPopup = ScreenFactory::CreateGetAchievementDialog(m_pendingAchievements.back(), withOkButton);
    if (!m_achievementPopup)
        return;
    m_pendingAchievements.pop_back();
    PostScreenCommand(m_achievementPopup);
    if (m_level && !m_helperDialog) {
        m_paused = true;
        if (withOkButton)
            m_level->SetInputEnabled(false);
        else
            m_level->SetCutsceneInput(true);
    }
}

// The frame ----------------------------------------------------------------------------------------

void GameScreen::Update(int32_t timeMs)
{
    const Qel::Aabb2& display = Qel::Application::Instance().screenRectangle;
    m_screenNode->SetPosition(display.min);
    m_screenNode->SetSize(display.GetSize());

    // The levels taken out in the frame before go now, in a frame of their own.
    m_retiredLevels.clear();
    if (GetParent()) {
        TellCheckpointSaved();
        if (m_checkpointRequested) {
            TakeCheckpoint();
            m_checkpointRequested = false;
        }
        if (!DispatchOverlays())
            RunLevelFlow();
        // Leaving for the menu or the final cut scene: this screen goes at the end of the update.
        if (IsQueuedForDeletion())
            return;
        KeepLevelFocused();
        ApplyMusic();
        UpdateAmbientSound();
        UpdateCoinFlights();
    }
    Qel::Scene::Update(m_paused ? 0 : timeMs);
    RetireLeavingLevels();
    ForgetDeletedFlights();
}

void GameScreen::RetireLeavingLevels()
{
    for (Level* level : m_leavingLevels)
        if (const int32_t index = GetChildren().IndexOf(level); index >= 0)
            m_retiredLevels.emplace_back(static_cast<Level*>(GetChildren().RemoveAt(uint32_t(index))));
    m_leavingLevels.clear();
}

bool GameScreen::DispatchOverlays()
{
    if (m_options) {
        if (m_options->IsClosed()) {
            DeleteOverlay(m_options);
            ShowInGameMenu(false);
        }
        return true;
    }
    if (m_help) {
        if (m_help->IsClosed()) {
            DeleteOverlay(m_help);
            ShowInGameMenu(false);
        }
        return true;
    }
    // The map answers once it asks to be closed.
    if (m_map) {
        if (OverlayResult(m_map) != 0)
            CloseMap();
        return true;
    }
    if (m_inGameMenu) {
        const auto* menu = dynamic_cast<const InGameMenuDialog*>(m_inGameMenu);
        if (menu && menu->IsClosed())
            OnInGameMenuClosed();
        return true;
    }
    if (m_achievementPopup) {
        const auto* popup = dynamic_cast<const GetAchievementDialog*>(m_achievementPopup);
        if (popup && popup->IsClosed())
            OnAchievementPopupClosed();
        return true;
    }
    if (m_helperDialog) {
        if (m_postHelperDialog) {
            PostScreenCommand(m_helperDialog);
            m_postHelperDialog = false;
        } else if (const auto* dialog = dynamic_cast<const ChooseHelperDialog*>(m_helperDialog);
                   dialog && dialog->IsFinished()) {
            OnHelperDialogDone();
        }
        return true;
    }
    if (m_cutScene)
        return PollCutScene();
    if (m_stageSelect) {
        PollStageSelect();
        return true;
    }
    if (m_levelResults) {
        const auto* results = dynamic_cast<const LevelCompleteDialog*>(m_levelResults);
        if (results && m_levelResultsPosted && results->IsClosed())
            ContinueAfterResults(results->GetResult());
        return true;
    }
    return false;
}

void GameScreen::OnInGameMenuClosed()
{
    const auto& menu = dynamic_cast<const InGameMenuDialog&>(*m_inGameMenu);
    const int32_t result = menu.GetResult();
    const bool swimmerEscaped = menu.IsSwimmerEscaped();
    DeleteOverlay(m_inGameMenu);
    if (result == InGameMenuDialog::Options || result == InGameMenuDialog::Help) {
        Window*& dialog = result == InGameMenuDialog::Options ? m_options : m_help;
        dialog = result == InGameMenuDialog::Options ? ScreenFactory::CreateOptionsDialog()
                                                     : ScreenFactory::CreateHelpDialog();
        if (dialog) {
            // It closes, and this screen deletes it and brings the menu back.
            dialog->SetDestroyOnClose(false);
            PostScreenCommand(dialog);
        } else {
            // Without such a dialog the player stays in the menu.
            ShowInGameMenu(false);
        }
        return;
    }
    m_paused = false;
    switch (result) {
    case InGameMenuDialog::Replay:
        m_replayRequested = true;
        if (swimmerEscaped && m_level) {
            m_level->SetCutsceneInput(false);
            m_level->SetInputEnabled(false);
        }
        break;
    case InGameMenuDialog::Quit:
        m_quitRequested = true;
        break;
    default:
        if (m_level)
            m_level->SetInputEnabled(true);
        break;
    }
}

void GameScreen::OnHelperDialogDone()
{
    // The dialog worked on its own copy: the player's choice goes into the record it was opened
    // on, the level's in play and the profile's between levels.
    const HelperState& chosen = dynamic_cast<const ChooseHelperDialog&>(*m_helperDialog).GetHelperState();
    HelperState& record = m_level ? m_level->GetHelperState() : m_profile->helperState;
    const HelperState before = record;
    record[HelperState::CoinsHeld] = chosen[HelperState::CoinsHeld];
    record[HelperState::CurrentHelper] = chosen[HelperState::CurrentHelper];
    for (int kind = 0; kind < HelperState::kHelperKindCount; ++kind)
        record.SetHelperLevel(kind, chosen.GetHelperLevel(kind));
    DeleteOverlay(m_helperDialog);
    if (!m_level) {
        // Between levels the choice is the profile's own: an upgrade bought is saved as it is
        // made, whatever ends the game before the level does.
        if (record != before) {
            GetGameData().MarkDirty();
            SaveGameData();
        }
        StartLevelAndFadeIn();
        return;
    }
    int32_t kind = 0;
    int32_t level = 0;
    GetCurrentHelper(record, kind, level);
    if (m_level->GetHelperKind() != kind || m_level->GetHelperRank() != level)
        m_level->SetHelper(kind, level);
    RefreshCoinCounter();
    m_level->SetInputEnabled(true);
    m_paused = false;
    // In a level the choice is the level's, which the profile keeps at its checkpoints and its
    // end: coins spent on an upgrade are kept with a checkpoint taken at once, so that neither
    // leaving the level nor a lost life takes the upgrade back.
    bool bought = record[HelperState::CoinsHeld] != before[HelperState::CoinsHeld];
    for (int helper = 0; helper < HelperState::kHelperKindCount; ++helper)
        bought = bought || record.GetHelperLevel(helper) != before.GetHelperLevel(helper);
    if (bought)
        TakeCheckpoint();
}

void GameScreen::OnAchievementPopupClosed()
{
    const bool withOkButton = dynamic_cast<const GetAchievementDialog&>(*m_achievementPopup).IsWithOkButton();
    DeleteOverlay(m_achievementPopup);
    if (!m_pendingAchievements.empty()) {
        ShowNextAchievementDialog(withOkButton);
        return;
    }
    if (!m_level || m_helperDialog) {
        PostLevelResults();
        return;
    }
    m_paused = false;
    if (withOkButton)
        m_level->SetInputEnabled(true);
    else
        m_level->SetCutsceneInput(false);
}

bool GameScreen::PollCutScene()
{
    const bool finished = OverlayResult(m_cutScene) != 0;
    const bool helperUnlocked = m_profile->helperState.AnyUnlocked();
    if (finished && !m_cutScene->IsPlaying()) {
        DeleteOverlay(m_cutScene);
        if (helperUnlocked) {
            OpenHelperDialogBeforeLevel();
        } else {
            if (!m_currentFade)
                m_currentFade = m_fadeGeneric;
            StartLevelAndFadeIn();
        }
    } else if (!finished && m_currentFade && !helperUnlocked && !m_cutScene->IsPlaying()) {
        // The cut scene has come in: the fade that covered the results goes, and the level area
        // stays covered behind the cut scene.
        m_currentFade->PlayMarker("Fadein");
        m_currentFade = nullptr;
        m_fadeGeneric->PlayMarker("Fadeout");
    }
    return true;
}

void GameScreen::PollStageSelect()
{
    const int32_t result = OverlayResult(m_stageSelect);
    if (result == 0 || m_stageSelect->IsPlaying())
        return;
    DeleteOverlay(m_stageSelect);
    if (result == 1) {
        // The stage select put the chosen level into the profile.
        m_currentLevelIndex = StoryIndexToLevelIndex(m_profile->storyPosition);
        StartLevelAndFadeIn();
        DeleteOverlay(m_levelResults);
    } else if (auto* results = dynamic_cast<LevelCompleteDialog*>(m_levelResults)) {
        results->Reshow();
    }
}

void GameScreen::StartLevelAndFadeIn()
{
    QEL_ASSERT_MSG(m_currentFade, "The level starts under a fade");
    StartLevel(m_currentLevelIndex);
    m_currentFade->PlayMarker("Fadein");
    m_currentFade = nullptr;
}

void GameScreen::OpenHelperDialogBeforeLevel()
{
    m_helperDialog = ScreenFactory::CreateChooseHelperDialog(m_profile->helperState);
    if (m_helperDialog)
        PostScreenCommand(m_helperDialog);
    else
        StartLevelAndFadeIn();
}

void GameScreen::PostLevelResults()
{
    if (!m_levelResults || m_levelResultsPosted)
        return;
    PostScreenCommand(m_levelResults);
    m_levelResultsPosted = true;
}

void GameScreen::CompleteWonLevel()
{
    Level& level = *m_level;
    LevelOutcome outcome;
    outcome.levelFile = level.GetLevelFile();
    outcome.storyPosition = LevelIndexToStoryIndex(m_currentLevelIndex);
    outcome.helperState = level.GetHelperState();
    outcome.stars = level.ComputeRating();
    outcome.notRestored = level.IsFirstStart();
    outcome.enemyBefriended = level.WasCreatureConverted();
    outcome.hitByAngler = level.WasAnglerBite();
    const LevelResults results = CompleteLevel(*m_profile, outcome, [this](int32_t id) { UnlockAchievement(id); });

    m_profile->DeleteSavedGame();
    // The results and the next level cover the goal panel: a notice in front tells of a failed
    // save, which the next checkpoint or level tries again.
    ScreenFactory::SaveGameDataOrTell();
    level.SetInputEnabled(false);
    RemoveLevel();
    ShowNextAchievementDialog(true);
    // A results dialog of an earlier level is gone by now: it was forgotten when it was deleted.
    QEL_ASSERT_MSG(!m_levelResults, "One level results dialog at a time");
    m_levelResults = ScreenFactory::CreateLevelCompleteDialog(results);
    m_levelResultsPosted = false;
    // Over the pop-ups it comes when the last of them has closed.
    if (!m_achievementPopup)
        PostLevelResults();
    PlayMusic(kResultsMusic, true, true);
}

void GameScreen::ContinueAfterResults(int32_t result)
{
    const int32_t completedStory = LevelIndexToStoryIndex(m_currentLevelIndex);
    const int32_t nextIndex = WrapLevelIndex(m_currentLevelIndex + 1);
    const Continuation plan = PlanContinuation(static_cast<ResultsChoice>(result), completedStory,
                                               LevelIndexToStoryIndex(nextIndex), m_profile->helperState.AnyUnlocked());
    if (plan.next == Continuation::StageSelect) {
        m_stageSelect = ScreenFactory::CreateMapScreen(false);
        if (m_stageSelect)
            PostScreenCommand(m_stageSelect);
        else if (auto* results = dynamic_cast<LevelCompleteDialog*>(m_levelResults))
            results->Reshow();
        return;
    }
    if (plan.next == Continuation::FinalCutScene) {
        StopMusic(0.0f);
        Qel::Scene* finale =
            ScreenFactory::CreateComixScreen(plan.cutScene, plan.slides, ScreenFactory::kCutSceneThenFinalCredits);
        // Without the final cut scene the game goes back to the main menu.
        PostScreenCommand(finale ? static_cast<Qel::Actor*>(finale) : ScreenFactory::CreateMenuScreen());
        DeleteOverlay(m_levelResults);
        QueueForDeletion();
        return;
    }
    if (plan.advance)
        m_currentLevelIndex = nextIndex;
    QEL_ASSERT_MSG(!m_cutScene, "A cut scene is open already");
    if (plan.next == Continuation::StageCutScene)
        m_cutScene = ScreenFactory::CreateComixScreen(plan.cutScene, plan.slides, ScreenFactory::kCutScenePolled);
    if (m_cutScene) {
        StopMusic(0.0f);
        PostScreenCommand(m_cutScene);
    } else if (m_profile->helperState.AnyUnlocked()) {
        OpenHelperDialogBeforeLevel();
    } else {
        StartLevelAndFadeIn();
    }
    DeleteOverlay(m_levelResults);
}

bool GameScreen::IsFadeFinished() const
{
    return m_currentFade && !m_currentFade->IsPlaying();
}

void GameScreen::AwaitFade(Qel::Actor* fade, const char* marker)
{
    m_currentFade = fade;
    fade->PlayMarker(marker);
}

void GameScreen::RunLevelFlow()
{
    if (m_level && m_replayRequested) {
        if (!m_currentFade) {
            AwaitFade(m_fadeGeneric, "FadeoutFast");
            m_profile->DeleteSavedGame();
            SaveGameData();
        }
        if (IsFadeFinished()) {
            if (m_profile->helperState.AnyUnlocked()) {
                // The helper dialog first; its end uncovers the level.
                RemoveLevel();
                OpenHelperDialogBeforeLevel();
            } else {
                StartLevelAndFadeIn();
            }
        }
        return;
    }
    if (m_level && m_level->IsFinished()) {
        const bool failed = m_level->IsFailed();
        if (!m_currentFade) {
            AwaitFade(failed ? m_fadeGeneric : m_fadeWin, "Fadeout");
            if (!failed)
                StopMusic(kWinMusicFade);
        }
        if (!failed && IsFadeFinished()) {
            CompleteWonLevel();
        } else if (failed && IsFadeFinished()) {
            Qel::MemoryStream* snapshot = m_profile->GetSavedGame();
            if (m_restoredFromSnapshot && snapshot)
                LoadLevelSnapshot(*snapshot);
            else
                StartLevel(m_currentLevelIndex);
            // What the level did not take would only wait for the next death.
            DropPreparedSceneCopies();
            m_fileAhead.reset();
            m_fileAheadTried = false;
            m_currentFade->PlayMarker("Fadein");
            m_currentFade = nullptr;
        } else if (failed && !m_fileAheadTried) {
            // The level comes back from the same file, with the objects it was built with: its
            // layers in the fade's first frame, copies of its scenes in the frames after.
            ReadLevelFileAhead();
        } else if (failed) {
            PrepareSceneCopies(kSceneCopyBudgetMs);
        }
        return;
    }
    if (m_quitRequested) {
        if (!m_currentFade) {
            AwaitFade(m_fadeGeneric, "FadeoutFast");
            // Whatever changed and is not written yet goes with the player to the menu.
            if (GetGameData().IsDirty())
                SaveGameData();
        }
        if (IsFadeFinished()) {
            QueueForDeletion();
            PostScreenCommand(ScreenFactory::CreateMenuScreen());
        }
        return;
    }
    if (m_level) {
        // A change (an achievement) is saved as it comes; after a failed save it waits for the
        // next checkpoint or level instead of being tried at every frame.
        if (GetGameData().IsSaveDue())
            SaveGameData();
        TellUnsavedProgress();
        ShowNextAchievementDialog(false);
    }
}

void GameScreen::ReadLevelFileAhead()
{
    m_fileAheadTried = true;
    try {
        m_fileAhead = std::make_unique<LevelFileAhead>(m_level->GetLevelFile());
    } catch (const LevelFileError&) {
        m_fileAhead.reset();
    }
}

void GameScreen::ApplyMusic()
{
    if (!m_level || m_level->GetMusicMode() == m_appliedMusicMode)
        return;
    m_appliedMusicMode = m_level->GetMusicMode();
    switch (m_appliedMusicMode) {
    case Level::InGameMusic:
        PlayMusic(MusicOf(Level::InGameMusic), true, true);
        break;
    case Level::BossMusic:
        PlayMusic(MusicOf(Level::BossMusic), false, true);
        break;
    case Level::HelperJingle:
        PlayMusic(MusicOf(Level::HelperJingle), false, false);
        break;
    case Level::MusicStopped:
        StopMusic(2.0f);
        break;
    default:
        break;
    }
}

std::string GameScreen::MusicOf(int32_t mode) const
{
    switch (mode) {
    case Level::InGameMusic:
        return Qel::Sprintf("Data\\Music\\VQ ingame%d.ogg", LevelIndexToStoryIndex(m_currentLevelIndex) % kStageCount + 1);
    case Level::BossMusic: return "Data\\Music\\VQ Boss fight new.ogg";
    case Level::HelperJingle: return "Data\\Music\\HelperJingle.ogg";
    default: return {};
    }
}

void GameScreen::PrepareLevelSounds() const
{
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    // The ambient loop plays from the level's first frame: loaded first, so that it is ready then.
    sound.Prepare(kAmbientSound, false);
    g_soundManager.PrepareSamples();
    for (int32_t mode : {Level::InGameMusic, Level::BossMusic, Level::HelperJingle})
        sound.Prepare(MusicOf(mode), true);
    sound.Prepare(kResultsMusic, true);
}

void GameScreen::UpdateAmbientSound()
{
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    if (m_level && m_ambientChannel == 0 && !m_ambientFailed) {
        m_ambientChannel = sound.PlaySound(Qel::SoundGroupType::SFX, kAmbientSound);
        // Without the sound (or without audio) it is not asked for again every frame.
        m_ambientFailed = m_ambientChannel == 0;
        if (m_ambientChannel != 0) {
            sound.SetChannelLoopCount(m_ambientChannel, -1);
            sound.SetChannelVolume(m_ambientChannel, 1.0f, 0.0f);
            sound.ResumeChannel(m_ambientChannel, kAmbientFade);
        }
    } else if (!m_level && m_ambientChannel != 0) {
        sound.StopChannel(m_ambientChannel, kAmbientFade);
        m_ambientChannel = 0;
    }
}

void GameScreen::OnInput(const Qel::InputEvent& event)
{
    const bool cheats = AreCheatKeysEnabled();
    // A level that has ended only fades out: its keys would open the menu over a win not booked
    // yet, or replay a level already won.
    if (IsLevelPlayed()) {
        if (cheats && event.IsButtonPressed("KEYBOARD", "PERIOD")) {
            JumpLevel(1);
        } else if (cheats && event.IsButtonPressed("KEYBOARD", "COMMA")) {
            JumpLevel(-1);
        } else if (cheats && event.IsButtonPressed("KEYBOARD", "F6")) {
            TakeCheckpoint();
        } else if (cheats && event.IsButtonPressed("KEYBOARD", "F7")) {
            if (Qel::MemoryStream* snapshot = m_profile->GetSavedGame()) {
                LoadLevelSnapshot(*snapshot);
                m_fadeGeneric->PlayMarker("Fadein");
                m_fadeWin->PlayMarker("Normal");
                m_currentFade = nullptr;
            }
        } else if (cheats && event.IsButtonPressed("KEYBOARD", "H")) {
            ShowChooseHelperDialog();
            ShowGoalMessage("", true);
        } else if (event.IsButtonPressed("KEYBOARD", "TAB")) {
            ShowMap();
        } else if (event.IsButtonPressed("JOYSTICK", "BUTTON4")) {
            // At a place that offers a helper choice the button opens it, elsewhere the map.
            auto* avatar = dynamic_cast<Avatar*>(m_level->GetAvatar());
            if (avatar && avatar->GetHelperStationCount() > 0)
                ShowChooseHelperDialog();
            else
                ShowMap();
        } else if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("JOYSTICK", "START")) {
            ShowInGameMenu(false);
        }
    }
    if (cheats && event.IsButtonPressed("KEYBOARD", "F1")) {
        Qel::Application& application = Qel::Application::Instance();
        application.statisticsVisible = !application.statisticsVisible;
        m_levelName->SetVisible(application.statisticsVisible);
    }
    Qel::Scene::OnInput(event);
}

void GameScreen::OnButtonClicked(Qel::Button* /*button*/)
{
}
