#pragma once
// The pop-up that announces a newly unlocked achievement with its picture and text. One opened
// during play closes on any key; one opened over the level results waits for its Ok button.

#include "QelEngine/Common/Scene.h"

#include <cstdint>

class GetAchievementDialog : public Qel::Scene {
public:
    static constexpr const char* kSceneFile = "AchievementGetDialog.scene";

    GetAchievementDialog(int32_t achievementId, bool withOkButton);

    bool IsWithOkButton() const { return m_withOkButton; }
    // Asked to close, and the hide animation has run.
    bool IsClosed() const { return m_closed && !IsPlaying(); }

    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    void Close();

    bool m_closed = false;
    bool m_withOkButton = false;
};
