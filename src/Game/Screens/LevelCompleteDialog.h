#pragma once
// The results of a won level: its number, the score and stars of this run beside the best ones,
// and the coins the player has. The player goes on, replays the level or opens the stage select;
// the in-game screen polls the result once the dialog has hidden itself.

#include "QelEngine/Common/Scene.h"

#include <cstdint>

struct LevelResults;

class LevelCompleteDialog : public Qel::Scene {
public:
    static constexpr const char* kSceneFile = "LevelComplete.scene";

    enum Result : int32_t {
        Open = 0,
        Continue = 1,
        Replay = 2,
        Select = 3,
    };

    explicit LevelCompleteDialog(const LevelResults& results);

    // Open again, as it was, when the stage select comes back without a choice.
    void Reshow();

    int32_t GetResult() const { return m_result; }
    bool IsClosed() const { return m_result != Open && !IsPlaying(); }

    void OnButtonClicked(Qel::Button* button) override;

private:
    int32_t m_result = Open;
};
