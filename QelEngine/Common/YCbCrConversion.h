#pragma once
// Y'CbCr 4:2:0 pictures to 32-bit ARGB pixels with fixed-point tables (13 fraction bits): one
// table lookup per luma sample, four per 2 x 2 block for the shared chroma pair. With an alpha
// picture, the alpha picture's luma gives each pixel's alpha.

#include <cstdint>

namespace Qel {

struct YCbCrPlane {
    int width = 0;
    int height = 0;
    // May be negative (rows stored bottom up).
    int stride = 0;
    const uint8_t* data = nullptr;

    const uint8_t* Row(int y) const { return data + intptr_t(y) * stride; }
};

// Planes of a whole coded frame (luma, Cb, Cr; chroma at half resolution both ways) and the
// picture shown inside it.
struct YCbCrImage {
    YCbCrPlane planes[3];
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct YCbCrTables {
    int32_t luma[256];
    int32_t crToRed[256];
    int32_t cbToGreen[256];
    int32_t crToGreen[256];
    int32_t cbToBlue[256];
};

// The process's tables, built on the first call.
const YCbCrTables& InitYCbCrTables();

// One pixel: the luma sample with its chroma pair, opaque.
uint32_t ConvertYCbCrPixel(const YCbCrTables& tables, uint8_t y, uint8_t cb, uint8_t cr);

// Whether the image's planes hold its whole picture: the luma plane every sample of it, the two
// chroma planes every sample at half resolution both ways. HoldsPictureLuma asks it of the luma
// plane alone (all an alpha picture gives).
bool HoldsPicture(const YCbCrImage& image);
bool HoldsPictureLuma(const YCbCrImage& image);

// Writes the picture's width x height pixels, rows pitch bytes apart. False, writing nothing,
// when the planes do not hold the picture (HoldsPicture).
[[nodiscard]] bool ConvertYCbCrToArgb(const YCbCrImage& image, uint8_t* destination, int pitch);
// The same with alpha from the alpha picture's luma; alpha below 32 counts as 0, and a 2 x 2 block
// without alpha is written as transparent black. False, writing nothing, when the alpha picture's
// size is not the picture's or either's planes do not hold it.
[[nodiscard]] bool ConvertYCbCrToArgbWithAlpha(const YCbCrImage& image, const YCbCrImage& alpha, uint8_t* destination,
                                               int pitch);

} // namespace Qel
