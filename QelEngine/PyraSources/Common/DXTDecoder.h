#pragma once
// Single-pixel lookups in block-compressed images: the one block holding the pixel is decoded.

#include "QelEngine/Common/Color.h"

#include <cstdint>

namespace Qel {

// Format is FormatDXT1, FormatDXT3 or FormatDXT5. Width and height are the stored (allocated) size,
// multiples of 4; the pixel must lie inside it.
template <int Format>
Color GetPixelFromDXTImageHelper(int x, int y, const uint8_t* blocks, int width, int height);

// A pixel of a square power-of-two PVRTC image of 2 or 4 bits per pixel, blocks in Morton order.
// Edges clamp rather than wrap; the block grid is at least 2 x 2.
Color GetPixelFromPVRTCImage(int x, int y, const uint8_t* data, int width, int height, int bitsPerPixel);

// Bytes a PVRTC image of that size occupies (the grid padded to at least 2 x 2 blocks).
int GetPVRTCDataSize(int width, int height, int bitsPerPixel);

} // namespace Qel
