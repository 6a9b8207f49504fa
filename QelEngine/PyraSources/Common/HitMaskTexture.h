#pragma once
// A per-pixel mask stored as run lengths: for each row, a signed 32-bit little-endian offset of
// its run list (from the start of the data), then run lists of byte-sized lengths alternating
// outside and inside, starting outside.

#include "QelEngine/PyraSources/Common/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {

class HitMaskTexture : public Texture {
public:
    HitMaskTexture(std::vector<uint8_t> data, int width, int height);

    // Empty when the data is a sound mask of that size, else what is wrong with it.
    static std::string Validate(const uint8_t* data, size_t size, int width, int height);

    int GetMemorySize() const override { return int(m_data.size()); }
    Host::Gpu::Texture* GetDeviceTexture() override;
    // White inside the mask, 0 outside it or outside the image.
    Color GetPixel(int x, int y) const override;

    const std::vector<uint8_t>& GetData() const { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

} // namespace Qel
