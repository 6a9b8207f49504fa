#pragma once
// The menu over a running level: resume, replay, options, help or back to the main menu. A variant
// without buttons tells the player that the rival swimmer got away and replays the level at the
// first key. The in-game screen polls the result and deletes the menu once it has hidden itself.

#include "QelEngine/Common/Scene.h"

#include <cstdint>

class InGameMenuDialog : public Qel::Scene {
public:
    static constexpr const char* kSceneFile = "InGameMenu.scene";
    static constexpr const char* kSwimmerEscapedSceneFile = "SwimmerEscapedDialog.scene";

    enum Result : int32_t {
        Open = 0,
        Resume = 1,
        Replay = 2,
        Options = 3,
        Help = 4,
        Quit = 5,
    };

    // stage and level are 0-based: the story position's tens and units.
    InGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped);

    // Plays "Hide" and keeps the result.
    void Close(int32_t result);

    int32_t GetResult() const { return m_result; }
    bool IsSwimmerEscaped() const { return m_swimmerEscaped; }
    // A result is set and the hide animation has run.
    bool IsClosed() const { return m_result != Open && !IsPlaying(); }

    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    int32_t m_result = Open;
    bool m_swimmerEscaped = false;
};
