/*
 * Lets the player pick and upgrade a helper on working copies of the coins, levels and selection,
 * taken from the helper state on construction. Update refreshes the hover, the description and the
 * coin texts; OnInput changes the selection, and the upgrade button spends coins on the selected
 * helper. Only "BtnPlay" writes the copies back to m_state, after which m_done makes presses and
 * clicks do nothing. A negative level means locked throughout, and a negative kind means no
 * helper.
 */
#include "src/Game/Screens/ChooseHelperDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Achievements.h"
#include "src/Game/GameStartup.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>

namespace {

constexpr int kHelperKinds = HelperState::kHelperKindCount;

// The press the upgrade button shows when nothing was bought.
constexpr const char* kPressFailed = "PressFailed";

} // namespace

const char* ChooseHelperDialog::GetHelperAnimationName(int kind)
{
    // The order must follow the helper kinds' numbers. A table with fewer names than kinds would
    // still compile and leave null entries at its end.
    static constexpr const char* kNames[kHelperKinds] = {"Mustang", "Darter",       "Sounder", "Scout",
                                                         "Shade",   "Leatherbacks", "Frosty",  "TapOut"};
    if (kind < 0 || kind >= kHelperKinds)
        QEL_PANIC(Qel::Sprintf("GetHelperAnimationName: invalid helper index %d", kind));
    return kNames[kind];
}

ChooseHelperDialog::ChooseHelperDialog(const HelperState& helperState) : m_state(helperState)
{
    Qel::LoadActorInto(*this, GameScreen::kSceneFolder, kSceneFile);
    SetModal(true);
    m_description = Qel::DynamicCast<Qel::Graphic>(FindChild("Description", true));
    QEL_ASSERT_MSG(m_description, "The helper dialog needs a \"Description\" graphic");
    m_upgradeButton = Qel::DynamicCast<Qel::Control>(GetChild("BtnUpgrade", true));
    QEL_ASSERT_MSG(m_upgradeButton, "The helper dialog's \"BtnUpgrade\" is not a control");
    FindTextsByName(*GetChild("Coins", true), "Text", m_coinTexts, true, false);

    m_coins = m_state[HelperState::CoinsHeld];
    // A saved game may hold anything: a level below locked is locked, one above the highest is
    // the highest, and a current helper that is no kind is none.
    for (int kind = 0; kind < kHelperKinds; ++kind)
        m_levels[size_t(kind)] =
            std::clamp(m_state.GetHelperLevel(kind), HelperState::kLocked, HelperState::kHighestHelperLevel);
    m_selected = m_state[HelperState::CurrentHelper];
    // IsKind must come first, since it guards the index into m_levels. A saved helper that is
    // still locked is dropped as well.
    if (!HelperState::IsKind(m_selected) || m_levels[size_t(m_selected)] < 0)
        m_selected = HelperState::kNoHelper;

    for (int kind = 0; kind < kHelperKinds; ++kind) {
        // The scene counts its slots from 1: kind 2 is "Friend3".
        Qel::Actor* node = GetChild(Qel::Sprintf("Friend%d", kind + 1), true);
        auto* slot = Qel::DynamicCast<Qel::SkinnedControl>(node);
        QEL_ASSERT_MSG(slot, "Not a control: " + node->GetName());
        m_slots[size_t(kind)] = slot;
        slot->PlayMarker(m_levels[size_t(kind)] < 0 ? "Locked" : kind == m_selected ? "Select" : "Unlocked");
        ShowStars(kind);
    }
    PlayMarker("Show");
}

void ChooseHelperDialog::ShowStars(int kind)
{
    // Needs a marker for each level up to kHighestHelperLevel. A locked helper is clamped to 0 and
    // so shows "Zero", the same as an unlocked one without upgrades.
    static constexpr const char* kStars[] = {"Zero", "One", "Two", "Three"};
    const int32_t level = std::clamp(m_levels[size_t(kind)], 0, HelperState::kHighestHelperLevel);
    m_slots[size_t(kind)]->GetChild("Stars", true)->PlayMarker(kStars[level]);
}

int ChooseHelperDialog::GetHoveredSlot(bool includeLocked) const
{
    for (int kind = 0; kind < kHelperKinds; ++kind) {
        if (m_slots[size_t(kind)]->IsPointerControl(0) && (includeLocked || m_levels[size_t(kind)] >= 0))
            return kind;
    }
    return HelperState::kNoHelper;
}

void ChooseHelperDialog::UpdateHover()
{
    const int hovered = GetHoveredSlot(false);
    if (hovered != m_hovered) {
        // The selected slot is left out of both hover markers so that its selected look stays.
        // Moving from selected slot 1 to slot 4 plays nothing on 1 and "Direct" on 4.
        if (m_hovered >= 0 && m_hovered != m_selected)
            m_slots[size_t(m_hovered)]->PlayMarker("Take");
        m_hovered = hovered;
        if (m_hovered >= 0 && m_hovered != m_selected)
            m_slots[size_t(m_hovered)]->PlayMarker("Direct");
    }
    // On the upgrade button the selected helper is described: the price is what a press spends.
    const bool onUpgrade = m_upgradeButton->IsPointerControl(0);
    Describe(m_hovered >= 0 ? m_hovered : onUpgrade ? m_selected : HelperState::kNoHelper);
}

void ChooseHelperDialog::Describe(int kind)
{
    const int32_t level = kind >= 0 ? m_levels[size_t(kind)] : 0;
    // The level is compared too because an upgrade changes the price without changing the kind.
    // When the described helper goes from level 1 to 2, only the cost is redone and "Show" is not
    // replayed.
    if (kind == m_described && level == m_describedLevel)
        return;
    const bool newKind = kind != m_described;
    m_described = kind;
    m_describedLevel = level;
    if (kind < 0) {
        m_description->PlayMarker("Hide");
        return;
    }
    if (newKind) {
        m_description->PlayMarker("Show");
        m_description->GetChild("Position", true)->PlayMarker(Qel::Sprintf("Position%d", kind + 1));
        m_description->GetChild("Helper", true)->PlayMarker(GetHelperAnimationName(kind));
    }
    auto* costGroup = Qel::DynamicCast<Qel::Graphic>(m_description->GetChild("CostGroup", true));
    QEL_ASSERT_MSG(costGroup, "The helper dialog's \"CostGroup\" is not a graphic");
    if (level >= HelperState::kHighestHelperLevel) {
        costGroup->SetVisible(false);
        return;
    }
    // This is the ordinary price, even while UpgradeCost would charge nothing because of the cheat
    // keys.
    SetTextByName(*costGroup, "Text", Qel::Sprintf("x %d", GetHelperUpgradeCost(kind, level)));
    costGroup->SetVisible(true);
}

void ChooseHelperDialog::Update(int32_t timeMs)
{
    UpdateHover();
    // Upgrade changes only m_coins; the texts catch up here on the next update.
    const std::string coins = Qel::Sprintf("%d", m_coins);
    for (Qel::Text* text : m_coinTexts)
        text->SetText(coins);
    Qel::Scene::Update(timeMs);
}

void ChooseHelperDialog::OnInput(const Qel::InputEvent& event)
{
    if (m_done || !event.IsVirtualButtonPressed("BUTTON_A"))
        return;
    // Refreshed again because the pointer may have moved since the last update.
    UpdateHover();
    // With cheat keys on and Shift held, a press on a locked slot unlocks it at level 0, and the
    // code below then selects it in the same press.
    if (m_hovered < 0 && AreCheatKeysEnabled() && IsShiftPressed()) {
        m_hovered = GetHoveredSlot(true);
        if (m_hovered >= 0 && m_levels[size_t(m_hovered)] < 0)
            m_levels[size_t(m_hovered)] = 0;
    }
    if (m_hovered < 0)
        return;
    // With helper 2 selected, a press on 5 plays "Unlocked" on 2 and "Click" on 5. A second press
    // on 5 clears the selection and plays "Direct", the hover look, as the pointer is still there.
    if (m_hovered != m_selected) {
        if (m_selected >= 0)
            m_slots[size_t(m_selected)]->PlayMarker("Unlocked");
        m_selected = m_hovered;
        m_slots[size_t(m_selected)]->PlayMarker("Click");
    } else {
        // The avatar then goes without a helper.
        m_slots[size_t(m_selected)]->PlayMarker("Direct");
        m_selected = HelperState::kNoHelper;
    }
}

bool ChooseHelperDialog::CanUpgradeSelected() const
{
    // The selection is tested first because no helper is a negative number and must not reach the
    // index.
    return m_selected >= 0 && m_levels[size_t(m_selected)] >= 0 &&
           m_levels[size_t(m_selected)] < HelperState::kHighestHelperLevel;
}

// Needs a selected helper, since it indexes with m_selected; both callers check CanUpgradeSelected
// beforehand.
int32_t ChooseHelperDialog::UpgradeCost() const
{
    if (AreCheatKeysEnabled() && IsShiftPressed())
        return 0;
    return GetHelperUpgradeCost(m_selected, m_levels[size_t(m_selected)]);
}

void ChooseHelperDialog::Upgrade()
{
    if (!CanUpgradeSelected())
        return;
    const int32_t cost = UpgradeCost();
    if (m_coins >= cost) {
        m_coins -= cost;
        // Raised before use, so the stars and the sound belong to the new level: going from 1 to 2
        // plays "Upgrade2.ogg".
        const int32_t level = ++m_levels[size_t(m_selected)];
        ShowStars(m_selected);
        PlaySoundFile(Qel::Sprintf("Data\\Sound\\Upgrade%d.ogg", level));
    }
    // Reached after any press on an upgradable helper, whether or not the coins sufficed. The
    // checks read the working levels, so an achievement does not wait for "BtnPlay".
    if (m_levels[HelperState::Scout] >= HelperState::kHighestHelperLevel)
        GameScreen::UnlockAchievementAnywhere(AchievementScoutMaster);
    if (std::all_of(m_levels.begin(), m_levels.end(),
                    [](int32_t level) { return level >= HelperState::kHighestHelperLevel; }))
        GameScreen::UnlockAchievementAnywhere(AchievementPersonalTrainer);
    if (GameScreen* screen = GameScreen::Instance())
        screen->ShowNextAchievementDialog(true);
}

void ChooseHelperDialog::OnButtonClicked(Qel::Button* button)
{
    if (m_done)
        return;
    const std::string& name = button->GetName();
    if (name == "BtnPlay") {
        m_state[HelperState::CurrentHelper] = m_selected;
        m_state[HelperState::CoinsHeld] = m_coins;
        for (int kind = 0; kind < kHelperKinds; ++kind)
            m_state.SetHelperLevel(kind, m_levels[size_t(kind)]);
        PlayMarker("Hide");
        m_done = true;
    } else if (name == "BtnUpgrade") {
        Upgrade();
    }
}

// Chooses the look of the upgrade button's press by the conditions Upgrade uses. Returning early
// leaves stateName as it came, for a press that can buy. At a cost of 5 with 3 coins held, the
// coin warning plays and the press fails; with no helper selected or one at the highest level, it
// fails without the warning.
void ChooseHelperDialog::OnControlNotify(Qel::Control* control, int state, std::string& stateName)
{
    if (state != Qel::Button::StatePress || !control || control->GetName() != "BtnUpgrade")
        return;
    if (CanUpgradeSelected()) {
        if (m_coins >= UpgradeCost())
            return;
        Qel::Actor* warning = GetChild("NotEnoughCoins", true);
        // A warning still playing from an earlier press gets a different marker from one that
        // starts at rest.
        warning->PlayMarker(warning->IsPlaying() ? "Show2" : "Show1");
    }
    stateName = kPressFailed;
}
