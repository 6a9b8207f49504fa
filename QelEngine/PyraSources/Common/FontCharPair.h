#pragma once
// A kerning pair of a bitmap font: how far the right-hand glyph moves when it follows the
// left-hand one. The file gives the distance in pixels; in the font's Pairs list it is in units of
// the font size (divided by the right-hand glyph's cell height).

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/Object.h"

#include <cstdint>

namespace Qel {

class Font;

class FontCharPair : public RTTIClass<FontCharPair, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::FontCharPair";
    static void Register();

    FontCharPair() = default;

    char16_t GetCharCodeL() const { return m_charCodeL; }
    void SetCharCodeL(char16_t code) { m_charCodeL = code; }
    char16_t GetCharCodeR() const { return m_charCodeR; }
    void SetCharCodeR(char16_t code) { m_charCodeR = code; }
    float GetDelta() const { return m_delta; }
    void SetDelta(float delta) { m_delta = delta; }
    // False for a pair inserted while its right-hand code named no glyph; it is never consulted.
    bool IsResolved() const { return m_resolved; }

private:
    friend class FontCharPairCollection;

    char16_t m_charCodeL = 0;
    char16_t m_charCodeR = 0;
    float m_delta = 0.0f;
    bool m_resolved = false;
};

// The Pairs list of a font. Inserting a pair converts its distance with the first glyph of its
// right-hand code, so the Characters list must be complete first.
class FontCharPairCollection : public Collection<FontCharPairCollection, FontCharPair> {
public:
    explicit FontCharPairCollection(Font* owner) : m_owner(owner) {}
    ~FontCharPairCollection() override { Clear(); }

    void OnInsert(uint32_t index);
    void OnRemove(uint32_t) {}

    // The list as a font file holds it. Pairs naming a code that no glyph has, and objects that
    // are not pairs, are dropped with a warning naming the file and line.
    void ReadFromArchive(IArchive& archive);

private:
    Font* m_owner;
};

} // namespace Qel
