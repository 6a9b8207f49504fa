#pragma once
// The helper dialog: before a level, or in one on demand, the player picks the helper that goes
// with the avatar and spends coins on upgrades, up to three stars a helper. It works on its own
// copy of the helper state and writes the choice into that copy only when the player presses
// "BtnPlay"; its owner then reads the copy and deletes the dialog. There is no cancel.

#include "src/Game/HelperState.h"

#include "QelEngine/Common/Scene.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qel {
class Control;
class Graphic;
class SkinnedControl;
class Text;
} // namespace Qel

class ChooseHelperDialog : public Qel::Scene {
public:
    static constexpr const char* kSceneFile = "ChooseHelper.scene";

    explicit ChooseHelperDialog(const HelperState& helperState);

    // The marker of the description's "Helper" child that shows a helper kind 0..7; any other
    // kind ends the program.
    static const char* GetHelperAnimationName(int kind);

    // The record as opened, with the player's choice written in once "BtnPlay" was pressed:
    // the spendable coins, the current helper and every helper's level.
    const HelperState& GetHelperState() const { return m_state; }
    // "BtnPlay" was pressed.
    bool IsDone() const { return m_done; }
    // Done, and the hide animation has run.
    bool IsFinished() const { return m_done && !IsPlaying(); }

    // The working copy.
    int GetSelected() const { return m_selected; }
    int GetHovered() const { return m_hovered; }
    int32_t GetCoins() const { return m_coins; }
    int32_t GetLevel(int kind) const { return m_levels.at(size_t(kind)); }

    void Update(int32_t timeMs) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;
    void OnControlNotify(Qel::Control* control, int state, std::string& stateName) override;

private:
    void ShowStars(int kind);
    void UpdateHover();
    // The description shows that kind and the price of its next upgrade (-1: hidden).
    void Describe(int kind);
    // The first slot under pointer 0 that is unlocked, or with includeLocked any; else -1.
    int GetHoveredSlot(bool includeLocked) const;
    // A helper is selected that can take another upgrade.
    bool CanUpgradeSelected() const;
    // The price of the selected helper's next upgrade: nothing with the cheat.
    int32_t UpgradeCost() const;
    void Upgrade();

    HelperState m_state;
    Qel::Graphic* m_description = nullptr;
    Qel::Control* m_upgradeButton = nullptr;
    std::vector<Qel::Text*> m_coinTexts;
    std::array<Qel::SkinnedControl*, HelperState::kHelperKindCount> m_slots{};
    std::array<int32_t, HelperState::kHelperKindCount> m_levels{};
    int m_selected = HelperState::kNoHelper;
    int m_hovered = HelperState::kNoHelper;
    // What the description shows: the kind and the level its price is of.
    int m_described = HelperState::kNoHelper;
    int32_t m_describedLevel = 0;
    int32_t m_coins = 0;
    bool m_done = false;
};
