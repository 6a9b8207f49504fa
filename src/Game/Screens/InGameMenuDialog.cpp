/*
 * Shows one of two modal scenes and records how the player leaves it. Keys and buttons both end in
 * Close, which starts the hide animation and stores the result for the owner to poll.
 */
#include "src/Game/Screens/InGameMenuDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/StringUtils.h"

#include <string_view>
#include <utility>

InGameMenuDialog::InGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped)
    : m_swimmerEscaped(swimmerEscaped)
{
    if (swimmerEscaped) {
        Qel::LoadActorInto(*this, GameScreen::kSceneFolder, kSwimmerEscapedSceneFile);
    } else {
        Qel::LoadActorInto(*this, GameScreen::kSceneFolder, kSceneFile);
        // Shown numbers count from 1: stage 0, level 4 appends " 1:" and " 5", and plays "Stage1".
        AppendTextByName(*this, "StageNumber", Qel::Sprintf(" %d:", stage + 1));
        AppendTextByName(*this, "LevelNumber", Qel::Sprintf(" %d", level + 1));
        GetChild("StageName", true)->PlayMarker(Qel::Sprintf("Stage%d", stage + 1));
    }
    SetModal(true);
    PlayMarker("Show");
}

void InGameMenuDialog::Close(int32_t result)
{
    PlayMarker("Hide");
    m_result = result;
}

void InGameMenuDialog::OnInput(const Qel::InputEvent& event)
{
    // Once a result is set, later keys can neither replace it nor restart the hide animation.
    if (m_result != Open)
        return;
    if (m_swimmerEscaped) {
        // Not while it slides in: a key still held from the race must not replay at once.
        if (event.type == Qel::ButtonPressed && !IsPlaying())
            Close(Replay);
        // The menu keys below do not apply to this variant: ESCAPE counts as any other press and
        // replays.
        return;
    }
    if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("JOYSTICK", "START") ||
        event.IsButtonPressed("JOYSTICK", "BACK"))
        Close(Resume);
}

void InGameMenuDialog::OnButtonClicked(Qel::Button* button)
{
    static constexpr std::pair<std::string_view, Result> kButtons[] = {
        {"BtnResume", Resume}, {"BtnReplay", Replay}, {"BtnOptions", Options}, {"BtnHelp", Help}, {"BtnClose", Quit},
    };
    for (const auto& [name, result] : kButtons) {
        // A button whose name is not in the table leaves the menu open.
        if (button->GetName() == name) {
            Close(result);
            return;
        }
    }
}
