#pragma once
// The stage map: the story's five stages of ten levels, each shown locked, open, complete or
// perfect, with the chosen level's stars and the stage's total score. "BtnPlay" starts the chosen
// level and "BtnBack" goes back. Opened from the menu or after the opening cut scene it posts its
// successor itself (standalone); opened by the in-game screen after a level, that screen polls it
// and deletes it.
//
// The stage and level buttons are skinned controls whose skins ("StageButton", "LevelButton")
// hold the state picture ("Stage", "Level"); the button's own look plays "Def", "Over", "Select"
// and "Press" on the skin.

#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Scene.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Qel {
class SkinnedControl;
class Text;
} // namespace Qel

class MapScreen : public Qel::Scene, public PolledOverlay {
public:
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "StageSelect.scene";
    static constexpr const char* kMusic = "Data\\Music\\RecapScreen.ogg";
    static constexpr const char* kSwitchSound = "Data\\Sound\\ButtonMenuPush.ogg";
    static constexpr int32_t kStages = 5;
    static constexpr int32_t kLevelsPerStage = 10;

    enum ExitAction : int32_t { None = 0, Play = 1, Back = 2 };

    // Needs a current profile.
    explicit MapScreen(bool standalone);
    ~MapScreen() override = default;

    int32_t GetExitAction() const { return m_exitAction; }
    // 1 when a level was chosen, 2 when the player went back, 0 before.
    int32_t GetOverlayResult() const override { return m_exitAction; }
    bool IsStandalone() const { return m_standalone; }

    int32_t GetCurrentStage() const { return m_currentStage; }
    int32_t GetUnlockedStage() const { return m_unlockedStage; }
    int32_t GetSelectedLevel() const { return m_selectedLevel; }
    int32_t GetUnlockedLevel() const { return m_unlockedLevel; }
    int32_t GetHoveredStage() const { return m_hoveredStage; }
    int32_t GetHoveredLevel() const { return m_hoveredLevel; }
    int32_t GetStageScore(int32_t stage) const { return m_stageScores.at(size_t(stage)); }
    int32_t GetLevelStars(int32_t level) const { return m_levelStars.at(size_t(level)); }
    Qel::SkinnedControl* GetStageButton(int32_t stage) const { return m_stageButtons.at(size_t(stage)); }
    Qel::SkinnedControl* GetLevelButton(int32_t stage, int32_t level) const
    {
        return m_levelButtons.at(size_t(stage * kLevelsPerStage + level));
    }
    Qel::Graphic* GetLevelPanel(int32_t stage) const { return m_levelPanels.at(size_t(stage)); }
    // The skin of a stage or level button, on which its look plays.
    static Qel::Actor& GetLook(Qel::SkinnedControl& button);
    // The state picture in that skin: "Stage" or "Level".
    static Qel::Actor& GetStatePicture(Qel::SkinnedControl& button, const char* name);

    void Update(int32_t timeMs) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    void RefreshStage();
    void RefreshStageInfo();
    void ShowStars();
    void UpdateHover();
    int32_t FindHoveredStage() const;
    int32_t FindHoveredLevel() const;
    // The best result of the level at that story position.
    static int32_t StarsAt(int32_t storyPosition, int32_t* score);

    std::array<Qel::SkinnedControl*, kStages> m_stageButtons{};
    std::array<Qel::SkinnedControl*, kStages * kLevelsPerStage> m_levelButtons{};
    std::array<Qel::Graphic*, kStages> m_levelPanels{};
    std::array<int32_t, kStages> m_stageScores{};
    std::array<int32_t, kLevelsPerStage> m_levelStars{};
    // The labels with the texts the scene gave them, which every refresh starts from.
    std::vector<std::pair<Qel::Text*, std::string>> m_stageNumberTexts;
    std::vector<std::pair<Qel::Text*, std::string>> m_scoreTexts;
    int32_t m_progress = 0;
    int32_t m_currentStage = 0;
    int32_t m_unlockedStage = 0;
    int32_t m_hoveredStage = -1;
    int32_t m_selectedLevel = 0;
    int32_t m_unlockedLevel = 0;
    int32_t m_hoveredLevel = -1;
    int32_t m_exitAction = None;
    bool m_standalone;
    bool m_successorPosted = false;
};
