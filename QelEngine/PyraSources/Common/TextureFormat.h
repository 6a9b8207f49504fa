#pragma once
// Pixel formats of images and textures.

namespace Qel {

enum TextureFormat : int {
    FormatRGBA8 = 0,   // 32-bit words 0xAARRGGBB
    FormatRGBA4 = 1,   // 16-bit words, nibbles alpha, red, green, blue from the top
    FormatRGB8 = 2,    // three bytes per pixel: blue, green, red
    FormatR5G6B5 = 3,  // 16-bit words, red in the top 5 bits
    FormatRGB5A3 = 4,  // 16-bit words in 4 x 4 tiles
    FormatDXT1 = 5,
    FormatDXT3 = 6,
    FormatDXT5 = 7,
    FormatPVRTC2 = 8,
    FormatPVRTC2A = 9,
    FormatPVRTC4 = 10,
    FormatPVRTC4A = 11,
};

// 0 for a value that is no format.
constexpr int GetBitsPerPixel(int format)
{
    constexpr int bits[] = {32, 16, 24, 16, 16, 4, 8, 8, 2, 2, 4, 4};
    return format >= 0 && format < 12 ? bits[format] : 0;
}

constexpr bool IsDXTFormat(int format)
{
    return format >= FormatDXT1 && format <= FormatDXT5;
}

constexpr bool IsPVRTCFormat(int format)
{
    return format >= FormatPVRTC2 && format <= FormatPVRTC4A;
}

} // namespace Qel
