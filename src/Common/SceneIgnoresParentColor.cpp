/*
 * Computes the scene's render state from a copy of the parent's whose colour is white.
 */
#include "src/Common/SceneIgnoresParentColor.h"

Qel::RenderState SceneIgnoresParentColor::ComputeRenderState(const Qel::RenderState& parent) const
{
    Qel::RenderState untinted = parent;
    untinted.color = Qel::Color(0xFFFFFFFFu);
    return Scene::ComputeRenderState(untinted);
}

QEL_REGISTER_CLASS(SceneIgnoresParentColor);
