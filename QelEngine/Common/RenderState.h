#pragma once
// What the actor tree hands down when drawing and hit testing: the 2D transform, the packed colour
// and the blend mode.

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Matrix32.h"

namespace Qel {

struct RenderState {
    Matrix32 matrix;
    Color color{0xFFFFFFFFu};
    BlendMode blendMode = BlendMode::Default;
};

} // namespace Qel
