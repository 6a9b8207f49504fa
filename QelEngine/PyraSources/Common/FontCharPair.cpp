/*
 * Converts kerning distances from pixels to units of the font size and filters the pairs read from
 * a font file. ReadFromArchive checks every object against the font's glyphs and adds the good
 * ones; insertion runs OnInsert, which scales the distance by the right-hand glyph. Both look
 * glyphs up in the owner's Characters list, so that list has to be filled before pairs are added.
 */
#include "QelEngine/PyraSources/Common/FontCharPair.h"

#include "QelEngine/PyraSources/Common/Font.h"

#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <memory>

namespace Qel {

namespace {

wchar_t ToProperty(char16_t code)
{
    return static_cast<wchar_t>(code);
}

// wchar_t is wider than 16 bits on some platforms, so only the low 16 bits are kept: 0x10041
// becomes 0x0041.
char16_t FromProperty(wchar_t code)
{
    return static_cast<char16_t>(static_cast<uint32_t>(code) & 0xFFFFu);
}

} // namespace

void FontCharPair::Register()
{
    AddProperty<FontCharPair, wchar_t>(
        "CharCodeL", [](const FontCharPair& p) { return ToProperty(p.m_charCodeL); },
        [](FontCharPair& p, wchar_t code) { p.m_charCodeL = FromProperty(code); });
    AddProperty<FontCharPair, wchar_t>(
        "CharCodeR", [](const FontCharPair& p) { return ToProperty(p.m_charCodeR); },
        [](FontCharPair& p, wchar_t code) { p.m_charCodeR = FromProperty(code); });
    AddProperty<FontCharPair, float>("Delta", &FontCharPair::GetDelta, &FontCharPair::SetDelta);
}

void FontCharPairCollection::OnInsert(uint32_t index)
{
    FontCharPair* pair = Get(index);
    if (!pair)
        return;
    const FontChar* right = m_owner->GetCharacters().FindFirst(pair->m_charCodeR);
    if (!right || !std::isfinite(pair->m_delta)) {
        // A pair that cannot be converted is kept but never consulted.
        Warning(Sprintf("Invalid character code: %d\n", int(pair->m_charCodeR)));
        pair->m_resolved = false;
        pair->m_delta = 0.0f;
        return;
    }
    // A distance of 6 pixels with a right-hand cell 24 pixels high becomes 6 * 1/24 = 0.25. The
    // pixel value is overwritten, so inserting the same pair again would scale it twice.
    pair->m_delta *= right->GetInverseHeight();
    pair->m_resolved = true;
}

void FontCharPairCollection::ReadFromArchive(IArchive& archive)
{
    archive.BeginCollection();
    Clear();
    const FontCharCollection& characters = m_owner->GetCharacters();
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        std::unique_ptr<Object> object(ReadObject(archive));
        // Only borrows the object: the unique_ptr still owns it and deletes it at the end of the
        // turn if a branch below drops it.
        FontCharPair* pair = DynamicCast<FontCharPair>(object.get());
        if (!pair) {
            Warning("Dropped an object of class " + object->GetClassInfo()->GetName() +
                    " from Pairs: not a kerning pair" + archive.DescribeError("") + "\n");
        } else if (!characters.FindFirst(pair->GetCharCodeL()) || !characters.FindFirst(pair->GetCharCodeR())) {
            // The left code is tested first, so when both are missing the left one is named.
            const char16_t unknown =
                characters.FindFirst(pair->GetCharCodeL()) ? pair->GetCharCodeR() : pair->GetCharCodeL();
            Warning(Sprintf("Dropped kerning pair %d, %d: the font has no glyph %d", int(pair->GetCharCodeL()),
                            int(pair->GetCharCodeR()), int(unknown)) +
                    archive.DescribeError("") + "\n");
        } else if (!std::isfinite(pair->GetDelta())) {
            Warning(Sprintf("Dropped kerning pair %d, %d: its distance is out of range", int(pair->GetCharCodeL()),
                            int(pair->GetCharCodeR())) +
                    archive.DescribeError("") + "\n");
        } else {
            // The unique_ptr lets go here, or it would delete the pair at the end of this turn
            // while the list still held it.
            object.release();
            Add(pair, 0);
        }
        archive.EndItem();
    }
    archive.EndCollection();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::FontCharPair);
