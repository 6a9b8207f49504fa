/*
 * Writes scale, rotation and offset straight into the matrix, without multiplying separate ones.
 */
#include "QelEngine/Common/Matrix32.h"

namespace Qel {

void Matrix32::SetTransform(const Vector2& pivot, const Vector2& scale, float angle, const Vector2& translation)
{
    float c;
    const float s = FastSinCos(angle, c, true);
    m00 = scale.x * c;
    m01 = scale.x * s;
    m10 = -scale.y * s;
    m11 = scale.y * c;
    // Takes away the pivot's own scaled and rotated image: pivot (10, 0), scale 2, angle 0 and no
    // translation give 10 - 20 = -10.
    tx = pivot.x - (pivot.x * m00 + pivot.y * m10) + translation.x;
    ty = pivot.y - (pivot.x * m01 + pivot.y * m11) + translation.y;
}

void Matrix32::SetRotationTranslation(float scale, float angle, const Vector2& translation)
{
    float c;
    const float s = FastSinCos(angle, c, true);
    m00 = c * scale;
    m01 = s * scale;
    m10 = -s * scale;
    m11 = c * scale;
    tx = translation.x;
    ty = translation.y;
}

} // namespace Qel
