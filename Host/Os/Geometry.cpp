#include "Host/Os/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace Host::Os {

Rect Letterbox(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return {};
    // Compare target/source aspects without rounding: tw * sh against th * sw.
    const int64_t wide = int64_t(targetWidth) * sourceHeight;
    const int64_t tall = int64_t(targetHeight) * sourceWidth;
    Rect box;
    if (wide >= tall) { // bars left and right
        box.height = targetHeight;
        box.width = static_cast<int>(tall / sourceHeight);
    } else {            // bars above and below
        box.width = targetWidth;
        box.height = static_cast<int>(wide / sourceWidth);
    }
    box.x = (targetWidth - box.width) / 2;
    box.y = (targetHeight - box.height) / 2;
    return box;
}

void TargetToSource(const Rect& box, int sourceWidth, int sourceHeight, int x, int y, int& outX, int& outY)
{
    if (box.width <= 0 || box.height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        outX = x;
        outY = y;
        return;
    }
    // Floor division keeps every back-buffer pixel reachable and none doubled at the edges.
    auto map = [](int v, int origin, int extent, int size) {
        int64_t rel = int64_t(v - origin) * size;
        int64_t q = rel >= 0 ? rel / extent : -((-rel + extent - 1) / extent);
        return static_cast<int>(std::clamp<int64_t>(q, 0, size - 1));
    };
    outX = map(x, box.x, box.width, sourceWidth);
    outY = map(y, box.y, box.height, sourceHeight);
}

} // namespace Host::Os
