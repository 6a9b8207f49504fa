#pragma once
// What drawing text needs of a bitmap font and of the font system. Metrics are in units of the
// font size; texture positions and sizes are texture coordinates.

#include "QelEngine/Common/Vector2.h"

#include <string_view>

namespace Qel {

class Texture;

struct FontGlyph {
    char16_t code = 0;
    float a = 0.0f;            // space before the glyph
    float c = 0.0f;            // space after it
    Vector2 extent;            // drawn width (B) and height
    Vector2 texPosition;
    Vector2 texSize;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    // The glyph of a code; codes without one give an empty glyph (code 0, all metrics 0).
    virtual const FontGlyph& GetChar(char16_t code) const = 0;
    virtual float GetKerning(char16_t previous, char16_t code) const = 0;
    // Null when the font has no image.
    virtual Texture* GetTexture() const = 0;
    virtual float GetWrappedTextHeight(std::u16string_view text, float width, float size, float spacing) const = 0;
    // Index where the line that starts at start ends when wrapped to width.
    virtual int FindLineBreak(int start, float width, std::u16string_view text, float size) const = 0;
    // Index where the next line starts after a break at end; 0 when the text is done.
    virtual int SkipLineBreak(int end, std::u16string_view text) const = 0;
};

// The registry of fonts as the renderer reaches it through its holder.
class FontFaceSystem {
public:
    virtual ~FontFaceSystem() = default;
    virtual Vector2 MeasureText(std::u16string_view text, const FontFace* font, float size) = 0;
    virtual const FontFace& GetDefaultFont() = 0;
    // The font built into the program; the application loads it once it made the font system.
    virtual void LoadSystemFont() {}
    // Deletes every font; the application's last word before the font system goes.
    virtual void UnloadAll() {}
};

} // namespace Qel
