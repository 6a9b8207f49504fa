#pragma once
// A cut scene told as a short comic: the scene's "Slides" child holds one marker per slide
// ("Slide01", "Slide02", ...), "Next" pages on and "SkipAllBtn" skips them all. Once the last
// slide is passed the screen plays "Hide"; when that has run, what follows depends on the code it
// was made with (see ScreenFactory::CreateComixScreen): with code 0 the creator polls and deletes
// the screen, otherwise the screen posts its follow-up once and deletes itself.

#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/ParallaxScreen.h"

#include <string>

class ComixScreen : public ParallaxScreen, public PolledOverlay {
public:
    static constexpr const char* kSceneFolder = "Shell";

    ComixScreen(const std::string& sceneFile, int32_t slideCount, int32_t next);
    ~ComixScreen() override = default;

    // The slides are over and the hide has run to its end.
    bool IsOver() const;
    int32_t GetCurrentSlide() const { return m_currentSlide; }
    int32_t GetSlideCount() const { return m_slideCount; }
    int32_t GetNext() const { return m_next; }
    bool IsFinished() const { return m_finished; }

    // 1 once the slides are over, 0 before.
    int32_t GetOverlayResult() const override { return m_finished ? 1 : 0; }

    void Update(int32_t timeMs) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    void Finish();
    Qel::Actor* CreateFollowUp() const;

    int32_t m_currentSlide = 1;
    int32_t m_slideCount;
    int32_t m_next;
    bool m_finished = false;
    bool m_followUpPosted = false;
};
