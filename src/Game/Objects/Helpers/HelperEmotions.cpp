/*
 * Chooses the next table entry, in turn or at random.
 */
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"

#include <algorithm>

const HelperEmotion& HelperEmotions::Next(bool inTurn)
{
    size_t emotion = 0;
    if (inTurn) {
        emotion = m_next;
        m_next = (m_next + 1) % m_emotions.size();
    } else {
        // A draw equal to m_pickable is held to the last pickable entry.
        emotion = std::min(size_t(RandomRange(0.0f, float(m_pickable))), m_pickable - 1);
    }
    return m_emotions[emotion];
}
