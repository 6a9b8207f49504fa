#pragma once
// One glyph of a bitmap font. A font file gives its cell in the glyph texture and its spacing in
// pixels; once the glyph is in its font's Characters list, the cell is in texture coordinates and
// every metric in units of the font size (the cell's pixel height maps to 1).

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <unordered_map>

namespace Qel {

class Font;

class FontChar : public RTTIClass<FontChar, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::FontChar";
    static void Register();

    FontChar() = default;

    char16_t GetCharCode() const { return m_charCode; }
    void SetCharCode(char16_t code) { m_charCode = code; }
    // Position in the font's Characters list; -1 before insertion.
    int32_t GetIndex() const { return m_index; }
    const Vector2& GetTexPosition() const { return m_texPosition; }
    void SetTexPosition(const Vector2& position) { m_texPosition = position; }
    const Vector2& GetTexSize() const { return m_texSize; }
    void SetTexSize(const Vector2& size) { m_texSize = size; }
    // Space before the glyph (A) and after it (C).
    const Vector2& GetACWidths() const { return m_acWidths; }
    void SetACWidths(const Vector2& widths) { m_acWidths = widths; }
    float GetAWidth() const { return m_acWidths.x; }
    float GetCWidth() const { return m_acWidths.y; }
    // Drawn width (B) and height, in units of the font size.
    const Vector2& GetExtent() const { return m_extent; }
    float GetInverseHeight() const { return m_inverseHeight; }
    // A + B + C, in units of the font size.
    float GetAdvance() const { return m_acWidths.x + m_extent.x + m_acWidths.y; }
    // False for a glyph whose cell could not be converted (no height); it is never looked up.
    bool IsUsable() const { return m_inverseHeight != 0.0f; }

private:
    friend class FontCharCollection;
    friend class Font;

    char16_t m_charCode = 0;
    int32_t m_index = -1;
    Vector2 m_texPosition;
    Vector2 m_texSize;
    Vector2 m_acWidths;
    Vector2 m_extent;
    float m_inverseHeight = 0.0f;
};

// The Characters list of a font. Inserting a glyph converts its pixel metrics against the font's
// texture.
class FontCharCollection : public Collection<FontCharCollection, FontChar> {
public:
    explicit FontCharCollection(Font* owner) : m_owner(owner) {}
    ~FontCharCollection() override { Clear(); }

    void OnInsert(uint32_t index);
    void OnRemove(uint32_t index);

    // The list as a font file holds it. Glyphs without a usable cell, and objects that are not
    // glyphs, are dropped with a warning naming the file and line.
    void ReadFromArchive(IArchive& archive);

    // The first usable glyph with the code, or null.
    const FontChar* FindFirst(char16_t code) const;

private:
    Font* m_owner;
    mutable std::unordered_map<char16_t, uint32_t> m_firstByCode;
    mutable bool m_lookupValid = false;
};

} // namespace Qel
