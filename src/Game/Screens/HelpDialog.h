#pragma once
// Two pages of instructions: "btnNext" and "btnPrev" turn between them, "btnClose" or ESCAPE
// closes the dialog.

#include "src/Game/Screens/Window.h"

class HelpDialog : public Qel::RTTIClass<HelpDialog, Window> {
public:
    static constexpr std::string_view ClassName = "HelpDialog";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Help.scene";

    HelpDialog();

    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    void ShowPage(bool second);
};
