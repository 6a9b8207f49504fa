#pragma once
// One display mode of a video device.

#include <string>

namespace Qel {

class VideoMode {
public:
    VideoMode(int width, int height, int bitsPerPixel, int refreshRate, float pixelAspect)
        : width(width), height(height), bitsPerPixel(bitsPerPixel), refreshRate(refreshRate), pixelAspect(pixelAspect)
    {
    }
    virtual ~VideoMode() = default;

    // "%4d x %4d" of width and height.
    virtual void GetName(std::string& out) const;

    // Switches the display into this mode; false when the platform refused it.
    virtual bool Apply() { return true; }

    int width;
    int height;
    int bitsPerPixel;
    int refreshRate; // Hz
    float pixelAspect;
};

} // namespace Qel
