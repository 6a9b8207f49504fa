/*
 * Loads a font and answers layout questions from tables built once after loading. The texture must
 * be in place before the text is read, because each glyph's cell is converted with the texture's
 * size as it enters the list. BuildTables then derives the glyph pages and the kerning pool, which
 * measuring and line breaking read through GetChar and GetKerningAfter. Wrapping alternates
 * FindLineBreak and SkipLineBreak until the text ends.
 */
#include "QelEngine/PyraSources/Common/Font.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"

#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/ITextFileArchive.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace Qel {

namespace {

// Positions in the text are ints, so a longer text is cut off at INT_MAX characters instead of
// giving a negative length.
int LengthOf(std::u16string_view text)
{
    return static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
}

} // namespace

void Font::Register()
{
    AddCollection<Font>("Characters", &Font::m_characters);
    AddCollection<Font>("Pairs", &Font::m_pairs);
}

Font::Font() : m_pairs(this), m_characters(this)
{
}

Font::Font(const std::string& path) : Font()
{
    std::string image;
    if (!FindImageFile(path, image))
        return;
    auto texture = std::make_unique<Win32::PlainTexture>();
    texture->LoadFromFile(image);
    m_texture = std::move(texture);
    const std::string file = path + ".fnt";
    if (FileExists(file)) {
        ITextFileArchive archive(file);
        Read(archive);
    }
    // Without a .fnt file the lists are empty, and each lookup then gives the default glyph.
    BuildTables();
}

Font::Font(Stream& text, Stream& image, const std::string& name) : Font()
{
    auto texture = std::make_unique<Win32::PlainTexture>();
    texture->LoadFromStream(image, ImagePNG, TextureMipMaps | TexturePixelAccess, name);
    m_texture = std::move(texture);
    ITextArchive archive(text, name);
    Read(archive);
    BuildTables();
}

// Defined here because the header only declares PlainTexture, and unique_ptr needs the complete
// type to delete it.
Font::~Font() = default;

void Font::Read(IArchive& archive)
{
    // The class is checked before the base reads any properties, so an object of another class is
    // not read into this font.
    const std::string name = archive.PeekClassName();
    if (name != ClassName)
        QEL_PANIC(archive.DescribeError("Not a font: the file holds an object of class " + ShownInMessage(name)));
    Object::Read(archive);
}

Texture* Font::GetTexture() const
{
    return m_texture.get();
}

Font::TextureFrame Font::GetTextureFrame() const
{
    TextureFrame frame;
    // A texture without a size keeps the frame at 1 x 1, so the glyph conversion never divides by
    // zero.
    if (m_texture && m_texture->GetWidth() > 0 && m_texture->GetHeight() > 0) {
        frame.width = static_cast<float>(m_texture->GetWidth());
        frame.height = static_cast<float>(m_texture->GetHeight());
        frame.uScale = m_texture->horizontalScale;
        frame.vScale = m_texture->verticalScale;
    }
    return frame;
}

// The pages hold bare pointers to glyphs owned elsewhere, so they are dropped first and rebuilt
// from the current list. Code 0x0416 goes to page 4, slot 0x16.
void Font::BuildTables()
{
    for (auto& page : m_pages)
        page.reset();
    const uint32_t count = m_characters.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        FontChar* glyph = m_characters.Get(i);
        if (!glyph || !glyph->IsUsable())
            continue;
        // The glyph's index was stored when the list took it in (FontCharCollection::OnInsert).
        std::unique_ptr<Page>& page = m_pages[glyph->GetCharCode() >> 8];
        if (!page)
            page = std::make_unique<Page>(Page{});
        (*page)[glyph->GetCharCode() & 0xFF] = glyph; // a later duplicate replaces an earlier one
    }

    // The pairs of each left-hand code, in list order, as one run of the pool; every glyph of that
    // code shares the run.
    std::vector<const FontCharPair*> pairs;
    pairs.reserve(m_pairs.GetCount());
    for (const auto& entry : m_pairs)
        if (entry.item && entry.item->IsResolved())
            pairs.push_back(entry.item);
    // The sort makes the pairs of one left-hand code adjacent. Being stable, it keeps duplicates
    // in list order, and GetKerningAfter then takes the first of them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const FontCharPair* a, const FontCharPair* b) {
        return a->GetCharCodeL() < b->GetCharCodeL();
    });
    m_kerningPool.clear();
    m_kerningPool.reserve(pairs.size());
    std::unordered_map<char16_t, KerningRun> runs;
    for (const FontCharPair* pair : pairs) {
        // A new run starts with count 0, which marks its first pair. Pairs AV, To, AW are sorted
        // to AV, AW, To, so A gets first 0, count 2 and T gets first 2, count 1.
        KerningRun& run = runs[pair->GetCharCodeL()];
        if (run.count == 0)
            run.first = static_cast<uint32_t>(m_kerningPool.size());
        m_kerningPool.push_back({pair->GetCharCodeR(), pair->GetDelta()});
        ++run.count;
    }
    m_kerningRuns.assign(count, KerningRun{});
    for (uint32_t i = 0; i < count; ++i) {
        const FontChar* glyph = m_characters.Get(i);
        if (!glyph)
            continue;
        const auto found = runs.find(glyph->GetCharCode());
        if (found != runs.end())
            m_kerningRuns[i] = found->second;
    }
}

float Font::GetKerningAfter(const FontChar& glyph, char16_t right) const
{
    if (glyph.GetCharCode() == 0)
        return 0.0f;
    // A negative index turns into a huge value here, so the one comparison below rejects it along
    // with glyphs added since the tables were built.
    const auto index = static_cast<size_t>(glyph.GetIndex());
    if (index >= m_kerningRuns.size())
        return 0.0f;
    const KerningRun run = m_kerningRuns[index];
    for (uint32_t i = run.first; i < run.first + run.count; ++i)
        if (m_kerningPool[i].right == right)
            return m_kerningPool[i].delta;
    return 0.0f;
}

Vector2 Font::MeasureText(std::u16string_view text, float size) const
{
    float width = 0.0f;
    // Starting from the default glyph, whose code is 0, gives the first character no kerning. A
    // character without a glyph likewise breaks the kerning on both of its sides.
    const FontChar* previous = &m_defaultGlyph;
    for (char16_t c : text) {
        const FontChar& glyph = GetChar(c);
        width += (glyph.GetAdvance() + GetKerningAfter(*previous, glyph.GetCharCode())) * size;
        previous = &glyph;
    }
    return Vector2(width, size);
}

// Adds up advances until the line overflows, then prefers the last space or newline, and otherwise
// cuts before the overflowing character. With advances of 1 and width 4, "ab cd" overflows at d
// and breaks at the space, index 2.
int Font::FindLineBreak(int start, float width, std::u16string_view text, float size) const
{
    const int length = LengthOf(text);
    start = std::max(start, 0);
    if (start >= length)
        return length;
    int i = start;
    int lineBreak = 0;
    float sum = 0.0f;
    // A character that brings the sum exactly to the width still fits; the loop stops after the
    // character that overflows.
    while (sum <= width && i < length) {
        const char16_t c = text[size_t(i)];
        if (c == u'\n') {
            lineBreak = i;
            break;
        }
        // Noted before the space's own width is added, so a space that overflows can still end the
        // line.
        if (c == u' ')
            lineBreak = i;
        const float kerning = i == start ? 0.0f : GetKerning(text[size_t(i) - 1], c);
        sum += (GetChar(c).GetAdvance() + kerning) * size;
        ++i;
    }
    // Both tests are needed: the last character may be the one that overflowed.
    if (i >= length && sum <= width)
        return length;
    // 0 stands for no break found, so a space at index 0 is not used as one.
    if (lineBreak > 0)
        return lineBreak;
    // The character at i - 1 overflowed and moves to the next line, provided another one stays on
    // this line.
    if (i > start + 1)
        return i - 1;
    // At least one character per line, whatever the width: only a newline may end an empty line.
    if (i == start && text[size_t(start)] != u'\n')
        return start + 1;
    return i;
}

// Only one newline is skipped, so a second one yields an empty line. A newline at the very end
// opens no further line: for "a\n", index 1 gives EndOfText.
int Font::SkipLineBreak(int index, std::u16string_view text) const
{
    const int length = LengthOf(text);
    index = std::max(index, 0);
    if (index < length && text[size_t(index)] == u'\n')
        ++index;
    while (index < length && text[size_t(index)] == u' ')
        ++index;
    return index < length ? index : EndOfText;
}

float Font::GetWrappedTextHeight(std::u16string_view text, float width, float size, float spacing) const
{
    if (text.empty())
        return 0.0f;
    float height = size;
    int position = 0;
    for (;;) {
        // Each round moves forward by at least one character, which ends the loop: a break is
        // either past the start or at a newline that is stepped over. Two lines of size 10 with
        // spacing 2 give 10 + 12 = 22.
        position = SkipLineBreak(FindLineBreak(position, width, text, size), text);
        if (position == EndOfText)
            return height;
        height += size + spacing;
    }
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Font);
