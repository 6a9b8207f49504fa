#pragma once
// The renderer's view of a texture: an image of a size inside a possibly larger (padded)
// allocation, held on the device as a Host::Gpu texture.

#include "QelEngine/Common/Color.h"
#include "QelEngine/PyraSources/Common/TextureFormat.h"

namespace Host::Gpu { class Texture; }

namespace Qel {

class Texture {
public:
    Texture() = default;
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Bits per pixel x allocated width x allocated height / 8, of the first level.
    virtual int GetMemorySize() const { return GetBitsPerPixel(format) * allocatedWidth * allocatedHeight / 8; }
    // The device texture to draw with; may make it again after the device gave it up.
    virtual Host::Gpu::Texture* GetDeviceTexture() = 0;
    virtual Color GetPixel(int /*x*/, int /*y*/) const { return Color(0xFFFFFFFFu); }

    // The renderer's reference rule: a counted texture holds one reference while it is bound to a
    // texture stage or as the render target. Plain textures take none.
    virtual void AddBindingReference() {}
    virtual void ReleaseBindingReference() {}

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetAllocatedWidth() const { return allocatedWidth; }
    int GetAllocatedHeight() const { return allocatedHeight; }
    TextureFormat GetFormat() const { return format; }

    // Texture coordinates of the image's far edges inside the allocation.
    // (An image that fills its allocation, as most do, needs no division for it.)
    float GetUScale() const
    {
        return allocatedWidth > 0 && allocatedWidth != width ? float(width) / float(allocatedWidth) : 1.0f;
    }
    float GetVScale() const
    {
        return allocatedHeight > 0 && allocatedHeight != height ? float(height) / float(allocatedHeight) : 1.0f;
    }
    // The image fills its allocation: both scales are 1.
    bool FillsAllocation() const { return allocatedWidth == width && allocatedHeight == height; }

    float horizontalScale = 1.0f;
    float verticalScale = 1.0f;

protected:
    int width = 0;
    int height = 0;
    int allocatedWidth = 0;
    int allocatedHeight = 0;
    TextureFormat format = FormatRGBA8;
};

// A texture that the renderer draws into.
class RenderTargetTexture : public Texture {
};

} // namespace Qel
