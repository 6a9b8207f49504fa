/*
 * Builds a square with its pivot at the centre and finds a point by the visual's rectangle alone.
 */
#include "Editor/Common/PlaceholderVisual.h"

#include "QelEngine/Common/RenderState.h"

PlaceholderVisual::PlaceholderVisual(float side)
{
    SetSize({side, side});
    SetPivot({0.5f, 0.5f});
}

bool PlaceholderVisual::HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const
{
    // Filled by the call and dropped: only the yes or no answer is wanted here.
    Qel::Vector2 q, size;
    return HitTestRectangle(state.matrix, point, q, size);
}
