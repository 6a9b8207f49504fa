#pragma once
// Packed colours: one 32-bit value 0xAARRGGBB, so in memory the bytes are blue, green, red, alpha.

#include <cstdint>

namespace Qel {

// A default colour is opaque white.
struct Color {
    uint32_t value = 0xFFFFFFFFu;

    constexpr Color() = default;
    constexpr Color(uint32_t argb) : value(argb) {}
    constexpr Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
        : value(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b))
    {
    }

    // Compares and converts as the packed value.
    constexpr operator uint32_t() const { return value; }

    constexpr uint8_t GetAlpha() const { return uint8_t(value >> 24); }
    constexpr uint8_t GetRed() const { return uint8_t(value >> 16); }
    constexpr uint8_t GetGreen() const { return uint8_t(value >> 8); }
    constexpr uint8_t GetBlue() const { return uint8_t(value); }

    // Each channel trunc(channel * 255), clamped to 0..255.
    void Set(float r, float g, float b, float a);

    // Channel-wise product, (a * b + 255) >> 8; opaque white leaves the other colour unchanged.
    static Color Modulate(Color a, Color b);

    // 16-bit pixel words: each nibble times 17.
    static Color FromARGB4444(uint16_t v);
    // 5-6-5 bits widened by x * 33 / 4 and x * 65 / 16; opaque.
    static Color FromRGB565(uint16_t v);
    // Bit 15 set: opaque with 5-bit channels; clear: 3-bit alpha (x 36) and 4-bit channels.
    static Color FromPacked16(uint16_t v);
};

// Blends from one colour to the other in 256 steps; t is clamped to 0..1.
Color LerpColor(Color from, Color to, float t);

// Each channel through the Catmull-Rom curve, truncated and clamped to 0..255.
Color CatmullRomColor(Color c0, Color c1, Color c2, Color c3, float t);

} // namespace Qel
