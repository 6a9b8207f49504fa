#pragma once
// A full parallax screen laid over another one (the trophies over the menu, the credits over the
// options): it shows with its "Show" part, "btnClose" plays "Hide", and once that has run the
// screen deletes itself, so the one below shows again. Its parallax scenes move between their
// "Left" and "Right" markers.

#include "src/Game/Screens/ParallaxScreen.h"

class ParallaxOverlay : public ParallaxScreen {
public:
    bool IsClosing() const { return m_closing; }

    // Once closing and the timeline has stopped, queued for deletion; the rest still runs.
    void Update(int32_t timeMs) override;
    void OnButtonClicked(Qel::Button* button) override;
    void ApplyParallaxProgress(float progress) override;

protected:
    // Loads the scene from the "Shell" folder, makes the screen modal and plays "Show"; the named
    // child scene becomes the parallax scene.
    ParallaxOverlay(const char* sceneFile, const char* parallaxScene);

private:
    bool m_closing = false;
};
