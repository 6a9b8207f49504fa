#pragma once
// Asks whether to quit the game: "BtnOk" ends it after this frame, "btnCancel" closes the question
// with its "Hide" animation.

#include "QelEngine/Common/Scene.h"

class ConfirmDialog : public Qel::Scene {
public:
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Confirm.scene";

    ConfirmDialog();

    bool IsClosing() const { return m_closing; }

    // Once "Hide" has run to its stop, the dialog goes.
    void Update(int32_t timeMs) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    bool m_closing = false;
};
