#pragma once
// The first screen: the opening logos ("Logos\logo.png" when the data has one) and the game's
// title, each part starting at a marker of the timeline. A press skips to the next part; when the
// timeline stops, the splash hides, then gives the pointer its default cursor and opens the menu.

#include "src/Game/Screens/Window.h"

class SplashScreen : public Qel::RTTIClass<SplashScreen, Window> {
public:
    static constexpr std::string_view ClassName = "SplashScreen";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Splash.scene";
    // The image that shows the logo.
    static constexpr const char* kLogoImage = "portal_large";
    static constexpr const char* kLogoPng = "Logos\\logo.png";
    static constexpr const char* kLogoDds = "Logos\\logo.dds";

    // Without a logo the timeline starts at its second part.
    SplashScreen();

    // Plays from the first marker that lies after the current time; nothing after the last one.
    void SkipToNextMarker();
    int32_t GetNextMarkerIndex() const { return m_nextMarker; }
    bool HasLogo() const { return m_hasLogo; }

    // Hides once the timeline has stopped.
    void Update(int32_t timeMs) override;
    // A press of any real device skips; the virtual device's copies of presses do not.
    void OnInput(const Qel::InputEvent& event) override;

protected:
    void OnClosed() override;

private:
    int32_t m_nextMarker = 0;
    bool m_hasLogo = false;
};
