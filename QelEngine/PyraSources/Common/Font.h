#pragma once
// A bitmap font: one texture holding every glyph, and per character code the glyph's cell and
// spacing, plus kerning pairs. Answers what text layout asks: glyphs, kerning, advances, line
// widths, line breaks and the height of wrapped text. Every metric is in units of the font size.

#include "QelEngine/PyraSources/Common/FontChar.h"
#include "QelEngine/PyraSources/Common/FontCharPair.h"

#include "QelEngine/Common/Vector2.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

class Stream;
class Texture;
namespace Win32 { class PlainTexture; }

class Font : public AbstractRTTIClass<Font, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::Font";
    static void Register();

    // What SkipLineBreak gives when no further line follows.
    static constexpr int EndOfText = -1;

    // Loads path + ".fnt" with the image beside it (path + ".dds", ".pvr" or ".png"). Without an
    // image the font has no texture and its file is not read (IsLoaded is false).
    explicit Font(const std::string& path);
    // Loads from a font text and a PNG image (the built-in font); name is used in messages.
    Font(Stream& text, Stream& image, const std::string& name);
    ~Font() override;

    // A font file is one object of this class; any other class is refused naming the file and line.
    void Read(IArchive& archive) override;

    // Whether the font has its texture and was read.
    bool IsLoaded() const { return m_texture != nullptr; }
    Texture* GetTexture() const;

    // The glyph of the code, or the empty default glyph (code 0, every metric 0).
    const FontChar& GetChar(char16_t code) const
    {
        const Page* page = m_pages[code >> 8].get();
        const FontChar* glyph = page ? (*page)[code & 0xFF] : nullptr;
        return glyph ? *glyph : m_defaultGlyph;
    }
    bool HasChar(char16_t code) const { return GetChar(code).GetCharCode() != 0; }
    // How far right moves when it follows left; 0 when left has no glyph or the pair has no entry.
    float GetKerning(char16_t left, char16_t right) const { return GetKerningAfter(GetChar(left), right); }
    // The same for the glyph of the left-hand code, for loops that hold it already.
    float GetKerningAfter(const FontChar& left, char16_t right) const;
    // (A + B + C) x size, without kerning.
    float GetCharAdvance(char16_t code, float size) const { return GetChar(code).GetAdvance() * size; }
    // (width, size); kerning counts from the second character on, newlines measure as any other.
    Vector2 MeasureText(std::u16string_view text, float size) const;
    // The end of the line that starts at start when wrapped to width: the line holds the
    // characters from start up to the result. A line holds at least one character unless it is
    // an empty line ended by the newline at start.
    int FindLineBreak(int start, float width, std::u16string_view text, float size) const;
    // Steps over one newline at index, then over spaces: the start of the next line, or EndOfText.
    int SkipLineBreak(int index, std::u16string_view text) const;
    // size for the first line plus size + spacing for every further one; 0 for an empty text.
    float GetWrappedTextHeight(std::u16string_view text, float width, float size, float spacing) const;

    FontCharCollection& GetCharacters() { return m_characters; }
    const FontCharCollection& GetCharacters() const { return m_characters; }
    FontCharPairCollection& GetPairs() { return m_pairs; }
    const FontCharPairCollection& GetPairs() const { return m_pairs; }
    // Makes the glyph pages and kerning lists from the two lists (done after loading; call again
    // after changing the lists).
    void BuildTables();

    // The texture's size in pixels and coordinate scales, which glyph cells are converted with;
    // (1, 1) and scales 1 without a texture.
    struct TextureFrame {
        float width = 1.0f;
        float height = 1.0f;
        float uScale = 1.0f;
        float vScale = 1.0f;
    };
    TextureFrame GetTextureFrame() const;

private:
    using Page = std::array<const FontChar*, 256>;
    struct Kerning {
        char16_t right;
        float delta;
    };
    struct KerningRun {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    Font();

    FontCharPairCollection m_pairs;
    FontCharCollection m_characters;
    std::unique_ptr<Win32::PlainTexture> m_texture;
    std::array<std::unique_ptr<Page>, 256> m_pages;
    // Per character index, its run in the kerning pool.
    std::vector<KerningRun> m_kerningRuns;
    std::vector<Kerning> m_kerningPool;
    FontChar m_defaultGlyph;
};

} // namespace Qel
