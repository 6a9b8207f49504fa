/*
 * Lets the player pick a story level by stage tab and level button, stores the choice in the
 * profile and leaves for the game or the menu. A story position packs both parts: stage times
 * kLevelsPerStage plus level. The constructor caches buttons, panels, scores and labels;
 * UpdateHover finds what the pointer is on, and a press in OnInput turns that into the selection.
 * Once m_exitAction is set, further presses and clicks are ignored while the screen hides, and in
 * standalone mode Update then posts the next screen.
 */
#include "src/Game/Screens/MapScreen.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/LevelList.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/Visual.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>

namespace {

Profile& CurrentProfile()
{
    Profile* profile = GetGameData().GetCurrentProfile();
    QEL_ASSERT_MSG(profile, "The stage map needs a current profile");
    return *profile;
}

// A story position from the profile, kept inside the story.
int32_t StoryPosition(int32_t position)
{
    return std::clamp(position, 0, MapScreen::kStages * MapScreen::kLevelsPerStage - 1);
}

Qel::SkinnedControl& FindButton(const Qel::Actor& parent, const std::string& name)
{
    auto* button = Qel::DynamicCast<Qel::SkinnedControl>(parent.GetChild(name, true));
    QEL_ASSERT_MSG(button, ("Not a skinned control: " + name).c_str());
    return *button;
}

// Each text is kept beside the wording it had at the start, so that RefreshStageInfo can build the
// label afresh instead of appending to its last result.
void CollectLabels(Qel::Actor& root, const std::string& name, std::vector<std::pair<Qel::Text*, std::string>>& labels)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(root, name, texts, true, false);
    for (Qel::Text* text : texts)
        labels.emplace_back(text, text->GetText());
}

} // namespace

MapScreen::MapScreen(bool standalone) : m_standalone(standalone)
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    SetModal(true);
    PlayMusic(kMusic, true, true);

    const Profile& profile = CurrentProfile();
    m_progress = StoryPosition(profile.furthestStoryPosition);
    const int32_t position = StoryPosition(profile.storyPosition);
    m_unlockedStage = m_progress / kLevelsPerStage;
    // The stored position may not lie beyond the furthest one. With ten levels a stage, a furthest
    // position of 23 and a stored one of 27 give stage 2, m_unlockedLevel 3 and m_selectedLevel 3.
    // A stored 15 gives stage 1, where every level is open, so m_unlockedLevel is 9 and
    // m_selectedLevel 5.
    m_currentStage = std::min(position / kLevelsPerStage, m_unlockedStage);
    m_unlockedLevel = m_currentStage < m_unlockedStage ? kLevelsPerStage - 1 : m_progress % kLevelsPerStage;
    m_selectedLevel = std::min(m_unlockedLevel, position % kLevelsPerStage);

    for (int32_t s = 0; s < kStages; ++s) {
        Qel::SkinnedControl& button = FindButton(*this, Qel::Sprintf("Stage%02d", s + 1));
        m_stageButtons[size_t(s)] = &button;
        button.SetFocusable(true);
        // The skin shows selection and hover, while the picture inside it shows progress, so the
        // two change independently.
        GetLook(button).PlayMarker(s == m_currentStage ? "Select" : "Def");
        Qel::Actor& picture = GetStatePicture(button, "Stage");
        if (s > m_unlockedStage) {
            picture.PlayMarker("Locked");
        } else {
            bool complete = true;
            bool perfect = true;
            // The scores come from the player's profile: summed wide and held to the int range.
            int64_t stageScore = 0;
            for (int32_t i = 0; i < kLevelsPerStage; ++i) {
                int32_t score = 0;
                const int32_t stars = StarsAt(s * kLevelsPerStage + i, &score);
                stageScore += score;
                // One level without stars rules out "Complete", and one below kTopStars rules out
                // "Perfect". When both hold, "Perfect" wins.
                complete = complete && stars != 0;
                perfect = perfect && stars == Profile::kTopStars;
            }
            m_stageScores[size_t(s)] = int32_t(std::clamp<int64_t>(stageScore, INT32_MIN, INT32_MAX));
            picture.PlayMarker(perfect ? "Perfect" : complete ? "Complete" : "Unlocked");
        }
        // The tab's label: the dictionary's word for a stage and its number.
        AppendTextByName(*this, Qel::Sprintf("StageLabel%d", s + 1), Qel::Sprintf(" %d", s + 1));
        const std::string panelName = Qel::Sprintf("Levels%02d", s + 1);
        auto* panel = Qel::DynamicCast<Qel::Graphic>(GetChild(panelName, true));
        QEL_ASSERT_MSG(panel, ("Not a graphic: " + panelName).c_str());
        m_levelPanels[size_t(s)] = panel;
        for (int32_t i = 0; i < kLevelsPerStage; ++i) {
            // Level names repeat from panel to panel, so the search starts at this stage's panel.
            // The button is then stored under its story position.
            Qel::SkinnedControl& level = FindButton(*panel, Qel::Sprintf("Level%02d", i + 1));
            level.SetFocusable(true);
            m_levelButtons[size_t(s * kLevelsPerStage + i)] = &level;
        }
    }
    // The labels must be collected before RefreshStageInfo first rewrites them, or the kept
    // wording would already contain a number.
    CollectLabels(*this, "StageNumber", m_stageNumberTexts);
    CollectLabels(*this, "NumbersScore", m_scoreTexts);
    // RefreshStage has to come before ShowStars, because it fills the m_levelStars that ShowStars
    // reads.
    RefreshStage();
    RefreshStageInfo();
    ShowStars();
    PlayMarker("Show");
}

Qel::Actor& MapScreen::GetLook(Qel::SkinnedControl& button)
{
    Qel::Visual* skin = button.GetSkin();
    QEL_ASSERT_MSG(skin, ("Object not found: skin of " + button.GetName()).c_str());
    return *skin;
}

Qel::Actor& MapScreen::GetStatePicture(Qel::SkinnedControl& button, const char* name)
{
    return *GetLook(button).GetChild(name, true);
}

int32_t MapScreen::StarsAt(int32_t storyPosition, int32_t* score)
{
    // Results are looked up by level name, so the story position is first turned into a level
    // index and then into that name.
    const LevelResult result = CurrentProfile().GetLevelResult(GetLevelName(StoryIndexToLevelIndex(storyPosition)));
    if (score)
        *score = result.score;
    return result.stars;
}

// Redraws the level buttons of the current stage and shows its panel alone. m_levelStars holds
// this one stage's stars, so it must be refilled whenever the stage changes; locked levels stay at
// 0.
void MapScreen::RefreshStage()
{
    for (int32_t s = 0; s < kStages; ++s)
        m_levelPanels[size_t(s)]->SetVisible(s == m_currentStage);
    for (int32_t i = 0; i < kLevelsPerStage; ++i) {
        m_levelStars[size_t(i)] = 0;
        Qel::SkinnedControl& button = *GetLevelButton(m_currentStage, i);
        GetLook(button).PlayMarker(i == m_selectedLevel ? "Select" : "Def");
        Qel::Actor& picture = GetStatePicture(button, "Level");
        if (i > m_unlockedLevel) {
            picture.PlayMarker("Locked");
            continue;
        }
        const int32_t stars = StarsAt(m_currentStage * kLevelsPerStage + i, nullptr);
        picture.PlayMarker(stars == Profile::kTopStars ? "Perfect" : stars <= 0 ? "Unlocked" : "Complete");
        m_levelStars[size_t(i)] = stars;
    }
}

void MapScreen::RefreshStageInfo()
{
    for (auto& [text, own] : m_stageNumberTexts)
        text->SetText(Qel::ExpandText(own) + Qel::Sprintf(" %d:", m_currentStage + 1));
    for (auto& [text, own] : m_scoreTexts)
        text->SetText(Qel::ExpandText(own) + " " + FormatThousands(m_stageScores[size_t(m_currentStage)]));
    GetChild("StageName", true)->PlayMarker(Qel::Sprintf("Stage%d", m_currentStage + 1));
}

void MapScreen::ShowStars()
{
    // The number becomes part of a marker name, so it is held to the range 0 to kTopStars.
    const int32_t stars = std::clamp(m_levelStars[size_t(m_selectedLevel)], 0, int32_t(Profile::kTopStars));
    GetChild("Stars", true)->PlayMarker(Qel::Sprintf("Star%d", stars));
}

int32_t MapScreen::FindHoveredStage() const
{
    // Stages beyond the unlocked one are not searched, so they never count as hovered and a press
    // cannot select them. FindHoveredLevel treats locked levels the same way.
    for (int32_t s = 0; s <= m_unlockedStage; ++s)
        if (m_stageButtons[size_t(s)]->IsPointerControl(0))
            return s;
    return -1;
}

int32_t MapScreen::FindHoveredLevel() const
{
    for (int32_t i = 0; i <= m_unlockedLevel; ++i)
        if (GetLevelButton(m_currentStage, i)->IsPointerControl(0))
            return i;
    return -1;
}

// Markers are played only when the hovered item changes, because this runs on every update. The
// current stage and the selected level are passed over on entering and on leaving, so they keep
// their selected look.
void MapScreen::UpdateHover()
{
    const int32_t stage = FindHoveredStage();
    if (stage != m_hoveredStage) {
        if (m_hoveredStage >= 0 && m_hoveredStage != m_currentStage)
            GetLook(*m_stageButtons[size_t(m_hoveredStage)]).PlayMarker("Def");
        if (stage >= 0 && stage != m_currentStage)
            GetLook(*m_stageButtons[size_t(stage)]).PlayMarker("Over");
        m_hoveredStage = stage;
    }
    const int32_t level = FindHoveredLevel();
    if (level != m_hoveredLevel) {
        if (m_hoveredLevel >= 0 && m_hoveredLevel != m_selectedLevel)
            GetLook(*GetLevelButton(m_currentStage, m_hoveredLevel)).PlayMarker("Def");
        if (level >= 0 && level != m_selectedLevel)
            GetLook(*GetLevelButton(m_currentStage, level)).PlayMarker("Over");
        m_hoveredLevel = level;
    }
}

void MapScreen::OnInput(const Qel::InputEvent& event)
{
    Qel::Scene::OnInput(event);
    if (!event.IsVirtualButtonPressed("BUTTON_A") || m_exitAction != None)
        return;
    // The pointer may have moved since the last update, so the hover is worked out again before
    // the press is judged by it.
    UpdateHover();
    if (m_hoveredStage >= 0 && m_hoveredStage != m_currentStage) {
        GetLook(*m_stageButtons[size_t(m_currentStage)]).PlayMarker("Def");
        m_currentStage = m_hoveredStage;
        GetLook(*m_stageButtons[size_t(m_currentStage)]).PlayMarker("Press");
        m_unlockedLevel = m_currentStage >= m_unlockedStage ? m_progress % kLevelsPerStage : kLevelsPerStage - 1;
        // The level number carries over to the new stage as far as it is open there: with a
        // furthest position of 23, going from level 7 of stage 1 to stage 2 selects level 3.
        m_selectedLevel = std::min(m_selectedLevel, m_unlockedLevel);
        // The old index referred to a button on the panel being hidden. If it were kept, the next
        // UpdateHover could play "Def" on the new stage's button of the same number.
        m_hoveredLevel = -1;
        RefreshStage();
        RefreshStageInfo();
        ShowStars();
        m_levelPanels[size_t(m_currentStage)]->PlayMarker("Show");
        PlaySoundFile(kSwitchSound);
        return;
    }
    if (m_hoveredLevel >= 0 && m_hoveredLevel != m_selectedLevel) {
        GetLook(*GetLevelButton(m_currentStage, m_selectedLevel)).PlayMarker("Def");
        m_selectedLevel = m_hoveredLevel;
        GetLook(*GetLevelButton(m_currentStage, m_selectedLevel)).PlayMarker("Press");
        ShowStars();
        PlaySoundFile(kSwitchSound);
    }
}

void MapScreen::OnButtonClicked(Qel::Button* button)
{
    if (!button || m_exitAction != None)
        return;
    const std::string& name = button->GetName();
    if (name == "BtnPlay") {
        Profile& profile = CurrentProfile();
        const int32_t chosen = m_currentStage * kLevelsPerStage + m_selectedLevel;
        // This must be worked out before the position is overwritten and the saved game deleted,
        // since afterwards neither test would show a change. Playing the stored position with no
        // saved game writes nothing.
        const bool changed = profile.storyPosition != chosen || profile.GetSavedGame();
        profile.storyPosition = chosen;
        // The level in progress is given up for the chosen one, in the profile file too: a game
        // ended before the chosen level's first checkpoint goes on from that level next time.
        if (profile.GetSavedGame())
            profile.DeleteSavedGame();
        if (changed) {
            GetGameData().MarkDirty();
            ScreenFactory::SaveGameDataOrTell();
        }
        PlayMarker("Hide");
        m_exitAction = Play;
    } else if (name == "BtnBack") {
        PlayMarker("Hide");
        m_exitAction = Back;
    }
}

void MapScreen::Update(int32_t timeMs)
{
    // While the player looks at this screen, the driver is made ready for one more blend mode's
    // look a frame, so that an effect's first draw in a level makes it no code in mid-play.
    if (Qel::PlatformRenderer* renderer = Qel::RendererSubsystem::GetIfExists())
        (void)renderer->WarmBlendModes(1);
    UpdateHover();
    // The next screen waits until the hide animation has ended. m_successorPosted keeps a further
    // Update from posting a second one before the queued deletion takes effect.
    if (m_standalone && m_exitAction != None && !IsPlaying() && !m_successorPosted) {
        m_successorPosted = true;
        PostScreenCommand(m_exitAction == Play ? ScreenFactory::CreateGameScreen() : ScreenFactory::CreateMenuScreen());
        QueueForDeletion();
    }
    Qel::Scene::Update(timeMs);
}
