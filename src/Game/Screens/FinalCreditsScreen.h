#pragma once
// The credits after the story's end (or the menu's F8 cheat). Input counts only once the "Show"
// part has run: ESCAPE closes, and after a minute any press or button does. Closed, it opens a
// new main menu.

#include "src/Game/Screens/Window.h"

class FinalCreditsScreen : public Qel::RTTIClass<FinalCreditsScreen, Window> {
public:
    static constexpr std::string_view ClassName = "FinalCreditsScreen";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "FinalCredits.scene";
    // Presses other than ESCAPE close the credits only after this long.
    static constexpr int32_t kAnyPressAfterMs = 60000;

    FinalCreditsScreen();

    // Milliseconds since the screen was made; it stops counting at the largest int instead of
    // wrapping round.
    int32_t GetElapsed() const { return m_elapsed; }

    void Update(int32_t timeMs) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

protected:
    void OnClosed() override;

private:
    bool TakesInput() const;

    int32_t m_elapsed = 0;
};
