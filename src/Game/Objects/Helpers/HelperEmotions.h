#pragma once
// The emotions a helper of one class shows while it idles: a table of markers, each with the time
// it is shown, played in turn (the place in the turn shared by every helper of the class) or one
// of the first few picked at random.

#include <cstddef>
#include <span>

struct HelperEmotion {
    const char* marker;
    // Seconds the emotion holds the helper; 0 for none.
    float duration;
};

class HelperEmotions {
public:
    // A random pick chooses among the first pickable emotions of the table.
    constexpr HelperEmotions(std::span<const HelperEmotion> emotions, size_t pickable)
        : m_emotions(emotions), m_pickable(pickable)
    {
    }

    // The next emotion of the turn, or one picked at random (one draw of the random stream).
    const HelperEmotion& Next(bool inTurn);

private:
    std::span<const HelperEmotion> m_emotions;
    size_t m_pickable;
    size_t m_next = 0;
};
