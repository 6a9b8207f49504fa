/*
 * Converts glyph cells from pixels to texture coordinates and units of the font size as they enter
 * the list, and finds glyphs by code. Reading filters out unusable objects and adds the rest, and
 * OnInsert does the conversion with the owner's texture frame, so the texture has to be loaded
 * first. Each insertion or removal invalidates the lookup map, which FindFirst rebuilds when next
 * called.
 */
#include "QelEngine/PyraSources/Common/FontChar.h"

#include "QelEngine/PyraSources/Common/Font.h"

#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <memory>

namespace Qel {

namespace {

bool IsFinite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A cell that can be converted: finite numbers and a height to divide by.
bool HasUsableCell(const FontChar& glyph)
{
    // The finite tests come first because an infinite height would pass the comparison with 0. A
    // width of 0 is accepted.
    return IsFinite(glyph.GetTexPosition()) && IsFinite(glyph.GetTexSize()) && IsFinite(glyph.GetACWidths()) &&
           glyph.GetTexSize().y > 0.0f;
}

} // namespace

void FontChar::Register()
{
    AddProperty<FontChar, wchar_t>(
        "CharCode", [](const FontChar& c) { return static_cast<wchar_t>(c.m_charCode); },
        [](FontChar& c, wchar_t code) { c.m_charCode = static_cast<char16_t>(static_cast<uint32_t>(code) & 0xFFFFu); });
    AddProperty<FontChar, Vector2>("TexPosition", &FontChar::GetTexPosition, &FontChar::SetTexPosition);
    AddProperty<FontChar, Vector2>("TexSize", &FontChar::GetTexSize, &FontChar::SetTexSize);
    AddProperty<FontChar, Vector2>("ACWidths", &FontChar::GetACWidths, &FontChar::SetACWidths);
}

void FontCharCollection::OnInsert(uint32_t index)
{
    m_lookupValid = false;
    FontChar* glyph = Get(index);
    if (!glyph)
        return;
    // The font's kerning runs are addressed by this index.
    glyph->m_index = static_cast<int32_t>(index);
    if (!HasUsableCell(*glyph)) {
        // Nothing to divide by: the glyph stays in the list but is never looked up.
        Warning(Sprintf("Glyph %d of a font has no usable cell; it is left out\n", int(glyph->m_charCode)));
        glyph->m_extent = Vector2();
        glyph->m_acWidths = Vector2();
        glyph->m_inverseHeight = 0.0f;
        return;
    }
    const Font::TextureFrame frame = m_owner->GetTextureFrame();
    // The pixel size is copied because m_texSize is overwritten below while later steps still
    // divide by the pixel height. The conversion is done in place, so inserting a glyph a second
    // time would scale it again.
    const Vector2 pixels = glyph->m_texSize;
    glyph->m_texPosition = Vector2(glyph->m_texPosition.x * frame.uScale / frame.width,
                                   glyph->m_texPosition.y * frame.vScale / frame.height);
    // In a 256 x 256 texture with scales of 1, a 16 x 32 cell gets size (0.0625, 0.125) and extent
    // (0.5, 1).
    glyph->m_texSize = Vector2(pixels.x * frame.uScale / frame.width, pixels.y * frame.vScale / frame.height);
    glyph->m_extent = Vector2(pixels.x / pixels.y, 1.0f);
    glyph->m_inverseHeight = 1.0f / pixels.y;
    glyph->m_acWidths /= pixels.y;
}

void FontCharCollection::OnRemove(uint32_t)
{
    // The map stores list indices, which a removal can make stale.
    m_lookupValid = false;
}

void FontCharCollection::ReadFromArchive(IArchive& archive)
{
    archive.BeginCollection();
    Clear();
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        std::unique_ptr<Object> object(ReadObject(archive));
        FontChar* glyph = DynamicCast<FontChar>(object.get());
        if (!glyph) {
            Warning("Dropped an object of class " + object->GetClassInfo()->GetName() +
                    " from Characters: not a glyph" + archive.DescribeError("") + "\n");
        } else if (!HasUsableCell(*glyph)) {
            Warning(Sprintf("Dropped glyph %d: its cell has no height or holds a number out of range",
                            int(glyph->GetCharCode())) +
                    archive.DescribeError("") + "\n");
        } else {
            // Ownership is given up before the glyph is added, so the unique_ptr does not delete a
            // listed glyph. Dropped objects are still freed by it.
            object.release();
            Add(glyph, 0);
        }
        // Reached for dropped items too, so each BeginItem has its EndItem.
        archive.EndItem();
    }
    archive.EndCollection();
}

const FontChar* FontCharCollection::FindFirst(char16_t code) const
{
    if (!m_lookupValid) {
        m_firstByCode.clear();
        for (uint32_t i = 0; i < GetCount(); ++i) {
            const FontChar* glyph = Get(i);
            if (glyph && glyph->IsUsable())
                m_firstByCode.emplace(glyph->GetCharCode(), i);
        }
        m_lookupValid = true;
    }
    const auto found = m_firstByCode.find(code);
    return found == m_firstByCode.end() ? nullptr : Get(found->second);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::FontChar);
