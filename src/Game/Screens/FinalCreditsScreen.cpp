/*
 * Counts the time since the screen was made and lets it decide which input may start the hide.
 * ESCAPE needs only TakesInput, other presses also need the minute to have passed, and OnClosed
 * then posts the main menu.
 */
#include "src/Game/Screens/FinalCreditsScreen.h"

#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MathUtils.h"

FinalCreditsScreen::FinalCreditsScreen()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    Show();
}

void FinalCreditsScreen::Update(int32_t timeMs)
{
    // Held at the largest int: after about 25 days it would wrap round.
    m_elapsed = Qel::SaturatingAdd(m_elapsed, timeMs);
    Window::Update(timeMs);
}

bool FinalCreditsScreen::TakesInput() const
{
    return IsClosing() || (IsShown() && !IsPlaying());
}

void FinalCreditsScreen::OnInput(const Qel::InputEvent& event)
{
    if (TakesInput()) {
        if (event.IsButtonPressed("KEYBOARD", "ESCAPE"))
            Hide();
        else if (m_elapsed > kAnyPressAfterMs && event.type == Qel::ButtonPressed)
            Hide();
    }
    Window::OnInput(event);
}

void FinalCreditsScreen::OnButtonClicked(Qel::Button* /*button*/)
{
    // Button clicks do not ask TakesInput, only the time. The limit itself is excluded: at 60000
    // ms a click does nothing, at 60001 it closes.
    if (m_elapsed > kAnyPressAfterMs)
        Hide();
}

void FinalCreditsScreen::OnClosed()
{
    PostScreenCommand(ScreenFactory::CreateMenuScreen());
}

QEL_REGISTER_CLASS(FinalCreditsScreen);
