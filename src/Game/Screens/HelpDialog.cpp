/*
 * Loads a two-page help scene and turns button clicks and key presses into page turns or hiding.
 * The scene has to be loaded before anything else, because the later steps find their parts in it
 * by name.
 */
#include "src/Game/Screens/HelpDialog.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"

HelpDialog::HelpDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    for (const char* name : {"Page01", "Page02", "btnNext", "btnPrev", "btnClose"})
        GetChildGraphic(*this, name);
    Show();
}

void HelpDialog::ShowPage(bool second)
{
    // Just one of the two turn buttons shows at a time, so neither end offers a page that does not
    // exist.
    GetChildGraphic(*this, "btnNext").SetVisible(!second);
    GetChildGraphic(*this, "btnPrev").SetVisible(second);
    GetChildGraphic(*this, "Page01").PlayMarker(second ? "Hide" : "Show");
    GetChildGraphic(*this, "Page02").PlayMarker(second ? "Show" : "Hide");
}

void HelpDialog::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    if (name == "btnClose")
        Hide();
    else if (name == "btnNext")
        ShowPage(true);
    else if (name == "btnPrev")
        ShowPage(false);
}

void HelpDialog::OnInput(const Qel::InputEvent& event)
{
    if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("JOYSTICK", "START") ||
        event.IsButtonPressed("JOYSTICK", "BACK"))
        Hide();
    // The base class gets the event even when it has just hidden the dialog.
    Window::OnInput(event);
}

QEL_REGISTER_CLASS(HelpDialog);
