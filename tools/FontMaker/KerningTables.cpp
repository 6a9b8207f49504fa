/*
 * Reads a font's kerning between chosen glyphs by walking the raw OpenType tables with
 * bounds-checked reads. HarfBuzz loads the file, hands out table bytes and glyph classes, and
 * picks the lookups of the "kern" feature; the lookups themselves are decoded here.
 * KerningTables::Read numbers the glyphs by their place in the caller's list, then takes one of
 * two paths: GPOS, where a fresh PairLookup handles each lookup, or the old table when the feature
 * selects no lookups. Both paths add into one map keyed by left and right glyph index, and sums of
 * zero are dropped at the end.
 */
#include "KerningTables.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// GPOS lookup types. An extension lookup wraps subtables of another type behind 32-bit offsets.
constexpr uint16_t PairAdjustment = 2;
constexpr uint16_t ExtensionPositioning = 9;
// Lookup flags that leave glyphs of a GDEF class out of a lookup.
constexpr uint16_t IgnoreBaseGlyphs = 0x0002;
constexpr uint16_t IgnoreLigatures = 0x0004;
constexpr uint16_t IgnoreMarks = 0x0008;
constexpr uint16_t UseMarkFilteringSet = 0x0010;
constexpr uint16_t MarkAttachmentType = 0xFF00;
// Value record fields.
constexpr uint16_t XAdvanceField = 0x0004;
constexpr uint16_t PlacementFields = 0x0003; // XPlacement, YPlacement: stored before XAdvance

// Big-endian reads from one table, every one checked against its end.
class Table {
public:
    // Keeps a pointer into the blob's memory without taking a reference, so the blob must outlive
    // the table. The text in "what" opens the message of a failed read.
    Table(hb_blob_t* blob, std::string what) : m_what(std::move(what))
    {
        unsigned int length = 0;
        m_data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &length));
        // A blob without data gives size 0, so a later read throws instead of following a null
        // pointer.
        m_size = m_data ? length : 0;
    }

    bool Empty() const { return m_size == 0; }
    uint16_t U16(size_t at) const
    {
        Need(at, 2);
        return uint16_t(m_data[at] << 8 | m_data[at + 1]);
    }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) << 16 | U16(at + 2); }
    void Need(size_t at, size_t bytes) const
    {
        // Written as a subtraction because at + bytes could wrap around. With 10 bytes, a 2-byte
        // read at 8 passes, while at 9 it fails since 2 > 10 - 9.
        if (at > m_size || bytes > m_size - at)
            throw std::runtime_error(m_what + " points outside the table");
    }

private:
    std::string m_what;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

int ValueRecordSize(uint16_t format)
{
    // Each set bit in the low byte stands for one 16-bit field, so format 0x0005 takes 4 bytes and
    // format 0 takes none.
    return 2 * std::popcount(unsigned(format & 0xFF));
}

int XAdvanceOf(const Table& table, size_t record, uint16_t format)
{
    if (!(format & XAdvanceField))
        return 0;
    // Fields are stored in bit order and absent ones take no room, so the advance sits after
    // however many placement fields are present: at byte 0 for format 0x0004, at byte 2 for
    // 0x0005.
    return table.S16(record + 2 * size_t(std::popcount(unsigned(format & PlacementFields))));
}

// The glyph's index in a coverage table, or -1.
int CoverageIndex(const Table& table, size_t coverage, uint32_t glyph)
{
    // Both formats are sorted by glyph, which the binary search relies on. Format 1 lists glyphs;
    // format 2 lists 6-byte ranges of first glyph, last glyph and the index of the first. An empty
    // table starts with high at -1 and falls through to -1.
    const uint16_t format = table.U16(coverage);
    const uint16_t count = table.U16(coverage + 2);
    int low = 0;
    int high = int(count) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (format == 1) {
            const uint16_t found = table.U16(coverage + 4 + 2 * size_t(middle));
            if (found == glyph)
                return middle;
            (found < glyph ? low = middle + 1 : high = middle - 1);
        } else if (format == 2) {
            // A range of glyphs 40 to 50 with start index 7 gives glyph 43 the index 7 + (43 - 40)
            // = 10.
            const size_t range = coverage + 4 + 6 * size_t(middle);
            const uint16_t first = table.U16(range);
            const uint16_t last = table.U16(range + 2);
            if (glyph < first)
                high = middle - 1;
            else if (glyph > last)
                low = middle + 1;
            else
                return int(table.U16(range + 4) + (glyph - first));
        } else {
            return -1;
        }
    }
    return -1;
}

// The glyph's class in a class definition table; 0 for a glyph it does not name.
uint16_t ClassOf(const Table& table, size_t classDef, uint32_t glyph)
{
    const uint16_t format = table.U16(classDef);
    if (format == 1) {
        const uint16_t start = table.U16(classDef + 2);
        const uint16_t count = table.U16(classDef + 4);
        // The first test must come first: the subtraction is unsigned and would wrap for a glyph
        // below the start.
        if (glyph < start || glyph - start >= count)
            return 0;
        return table.U16(classDef + 6 + 2 * size_t(glyph - start));
    }
    if (format != 2)
        return 0;
    int low = 0;
    int high = int(table.U16(classDef + 2)) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const size_t range = classDef + 4 + 6 * size_t(middle);
        if (glyph < table.U16(range))
            high = middle - 1;
        else if (glyph > table.U16(range + 2))
            low = middle + 1;
        else
            return table.U16(range + 4);
    }
    return 0;
}

using Totals = std::map<KerningTables::GlyphPair, int>;

// One lookup's pair adjustments of the glyphs given, summed into the totals. Within a lookup the
// first subtable that applies to a pair decides it: a pair listed by a format 1 subtable, or every
// pair whose left glyph a format 2 subtable covers.
class PairLookup {
public:
    // Holds references to all four arguments, so they must outlive the object. Positions in
    // "skipped" and in the row marks match those in "glyphs".
    PairLookup(const Table& table, const std::vector<uint32_t>& glyphs,
               const std::unordered_map<uint32_t, size_t>& positions, const std::vector<bool>& skipped)
        : m_table(table), m_glyphs(glyphs), m_positions(positions), m_skipped(skipped),
          m_rowTaken(glyphs.size(), false)
    {
    }

    // Must be called in the subtables' stored order, since what an earlier one decides is closed
    // to later ones. Formats other than 1 and 2 add nothing.
    void Subtable(size_t at, Totals& totals)
    {
        const uint16_t format = m_table.U16(at);
        if (format == 1)
            ListedPairs(at, totals);
        else if (format == 2)
            ClassPairs(at, totals);
    }

private:
    void ListedPairs(size_t at, Totals& totals)
    {
        const size_t coverage = at + m_table.U16(at + 2);
        const uint16_t leftFormat = m_table.U16(at + 4);
        const uint16_t rightFormat = m_table.U16(at + 6);
        const uint16_t setCount = m_table.U16(at + 8);
        // A record is the right glyph's 2 bytes followed by the value records of both glyphs; the
        // right one is stepped over but not read.
        const size_t recordSize = 2 + size_t(ValueRecordSize(leftFormat) + ValueRecordSize(rightFormat));
        for (size_t left = 0; left < m_glyphs.size(); ++left) {
            if (m_skipped[left] || m_rowTaken[left])
                continue;
            const int index = CoverageIndex(m_table, coverage, m_glyphs[left]);
            if (index < 0 || index >= setCount)
                continue;
            // Pair set offsets count from the start of the subtable, not from the offset array.
            const size_t set = at + m_table.U16(at + 10 + 2 * size_t(index));
            const uint16_t count = m_table.U16(set);
            for (size_t i = 0; i < count; ++i) {
                const size_t record = set + 2 + i * recordSize;
                const auto right = m_positions.find(m_table.U16(record));
                if (right == m_positions.end() || m_skipped[right->second])
                    continue;
                // The pair is marked before its value is looked at, so a listed pair with
                // adjustment 0 still keeps a later class subtable from kerning it. This is how a
                // font exempts single pairs from class kerning.
                if (!m_pairsTaken.insert(Key(left, right->second)).second)
                    continue;
                Add(totals, left, right->second, XAdvanceOf(m_table, record + 2, leftFormat));
            }
        }
    }

    void ClassPairs(size_t at, Totals& totals)
    {
        const size_t coverage = at + m_table.U16(at + 2);
        const uint16_t leftFormat = m_table.U16(at + 4);
        const uint16_t rightFormat = m_table.U16(at + 6);
        const size_t leftClasses = at + m_table.U16(at + 8);
        const size_t rightClasses = at + m_table.U16(at + 10);
        const uint16_t leftCount = m_table.U16(at + 12);
        const uint16_t rightCount = m_table.U16(at + 14);
        const size_t recordSize = size_t(ValueRecordSize(leftFormat) + ValueRecordSize(rightFormat));
        // Checks the whole class matrix at once, so a truncated one is refused even when the
        // glyphs asked for would not reach its missing part.
        m_table.Need(at + 16, size_t(leftCount) * rightCount * recordSize);
        std::vector<uint16_t> rightClass(m_glyphs.size());
        // Worked out once per glyph, as the class search would otherwise be repeated for each left
        // glyph.
        for (size_t right = 0; right < m_glyphs.size(); ++right)
            rightClass[right] = ClassOf(m_table, rightClasses, m_glyphs[right]);
        for (size_t left = 0; left < m_glyphs.size(); ++left) {
            // Coverage has to be asked separately: class 0 also stands for glyphs the class
            // definition does not name, so a class alone does not show that the subtable applies.
            if (m_skipped[left] || m_rowTaken[left] || CoverageIndex(m_table, coverage, m_glyphs[left]) < 0)
                continue;
            const uint16_t leftClass = ClassOf(m_table, leftClasses, m_glyphs[left]);
            if (leftClass >= leftCount)
                continue;
            // The matrix is stored row by row after the 16-byte header. With 5 right classes and
            // 2-byte records, left class 2 starts 2 * 5 * 2 = 20 bytes in.
            const size_t row = at + 16 + size_t(leftClass) * rightCount * recordSize;
            for (size_t right = 0; right < m_glyphs.size(); ++right) {
                if (m_skipped[right] || rightClass[right] >= rightCount || m_pairsTaken.count(Key(left, right)))
                    continue;
                Add(totals, left, right, XAdvanceOf(m_table, row + rightClass[right] * recordSize, leftFormat));
            }
            // Set even if the whole row came to 0, because covering the left glyph is enough to
            // settle its pairs for the rest of this lookup.
            m_rowTaken[left] = true;
        }
    }

    // Packs two list positions, not glyph indices, into one number; each must fit in 32 bits.
    static uint64_t Key(size_t left, size_t right) { return uint64_t(left) << 32 | right; }

    void Add(Totals& totals, size_t left, size_t right, int value) const
    {
        // Skipping zeros keeps the map from filling with the many empty cells of a class matrix.
        if (value != 0)
            totals[{m_glyphs[left], m_glyphs[right]}] += value;
    }

    const Table& m_table;
    const std::vector<uint32_t>& m_glyphs;
    const std::unordered_map<uint32_t, size_t>& m_positions;
    const std::vector<bool>& m_skipped;
    // By left position: a class subtable has settled all pairs of this glyph.
    std::vector<bool> m_rowTaken;
    // Keys of the pairs that listed-pair subtables have settled.
    std::unordered_set<uint64_t> m_pairsTaken;
};

using Blob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>;
using Set = std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)>;

// The glyphs each lookup leaves out by its flags and the glyphs' GDEF classes.
std::vector<bool> SkippedGlyphs(hb_face_t* face, const std::vector<uint32_t>& glyphs, uint16_t flags)
{
    // Glyphs that GDEF gives no class, or classes as components, stay in whatever the flags say.
    std::vector<bool> skipped(glyphs.size(), false);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        switch (hb_ot_layout_get_glyph_class(face, glyphs[i])) {
        case HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH:
            skipped[i] = flags & IgnoreBaseGlyphs;
            break;
        case HB_OT_LAYOUT_GLYPH_CLASS_LIGATURE:
            skipped[i] = flags & IgnoreLigatures;
            break;
        case HB_OT_LAYOUT_GLYPH_CLASS_MARK:
            // Any of the three mark settings leaves out all marks, whichever filtering set or
            // attachment type the lookup names.
            skipped[i] = flags & (IgnoreMarks | UseMarkFilteringSet | MarkAttachmentType);
            break;
        default:
            break;
        }
    }
    return skipped;
}

// The lookups in the order they apply; each adds its adjustment.
void ReadPositioning(hb_face_t* face, const hb_set_t* lookups, const std::string& path,
                     const std::vector<uint32_t>& glyphs, const std::unordered_map<uint32_t, size_t>& positions,
                     Totals& totals)
{
    // Declared before the table that points into it, so it is released after it.
    const Blob blob(hb_face_reference_table(face, HB_OT_TAG_GPOS), &hb_blob_destroy);
    const Table table(blob.get(), "the GPOS table of " + path);
    const size_t lookupList = table.U16(8);
    const uint16_t lookupCount = table.U16(lookupList);
    // Starting from the invalid value makes hb_set_next return the smallest member first, then go
    // upwards.
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(lookups, &index);) {
        if (index >= lookupCount)
            continue;
        const size_t lookup = lookupList + table.U16(lookupList + 2 + 2 * size_t(index));
        const uint16_t type = table.U16(lookup);
        const uint16_t subtables = table.U16(lookup + 4);
        const std::vector<bool> skipped = SkippedGlyphs(face, glyphs, table.U16(lookup + 2));
        // Made anew for each lookup, because the first-subtable rule ends with the lookup: -20
        // from one and -5 from the next add up to -25.
        PairLookup pairs(table, glyphs, positions, skipped);
        for (size_t s = 0; s < subtables; ++s) {
            size_t subtable = lookup + table.U16(lookup + 6 + 2 * s);
            uint16_t subtableType = type;
            // The real subtable's offset counts from the extension subtable, so the type is read
            // before the position moves.
            if (type == ExtensionPositioning && table.U16(subtable) == 1) {
                subtableType = table.U16(subtable + 2);
                subtable += table.U32(subtable + 4);
            }
            if (subtableType == PairAdjustment)
                pairs.Subtable(subtable, totals);
        }
    }
}

// The old table: its format 0 subtables of horizontal kerning, summed unless one overrides.
void ReadKernTable(hb_face_t* face, const std::string& path, const std::unordered_map<uint32_t, size_t>& positions,
                   Totals& totals)
{
    const Blob blob(hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n')), &hb_blob_destroy);
    const Table table(blob.get(), "the kern table of " + path);
    // The empty test must come first, as reading the version of an absent table would throw. A
    // font without this table simply gets no kerning.
    if (table.Empty() || table.U16(0) != 0)
        return;
    const uint16_t count = table.U16(2);
    size_t at = 4;
    for (uint16_t n = 0; n < count; ++n) {
        const uint16_t length = table.U16(at + 2);
        const uint16_t coverage = table.U16(at + 4);
        const bool horizontal = (coverage & 0x0007) == 0x0001; // neither minimum nor cross-stream
        // The high byte holds the subtable's format, the low byte its flags.
        if ((coverage >> 8) == 0 && horizontal) {
            const uint16_t pairs = table.U16(at + 6);
            // The pairs follow a 6-byte subtable header and 8 bytes of pair count and search
            // fields; each is left glyph, right glyph and value.
            table.Need(at + 14, size_t(pairs) * 6);
            for (size_t i = 0; i < pairs; ++i) {
                const size_t pair = at + 14 + 6 * i;
                if (!positions.count(table.U16(pair)) || !positions.count(table.U16(pair + 2)))
                    continue;
                int& total = totals[{table.U16(pair), table.U16(pair + 2)}];
                // Flag 0x0008 replaces what earlier subtables gave: after -30, a value of -10
                // leaves -10 with the flag and -40 without it.
                total = (coverage & 0x0008 ? 0 : total) + table.S16(pair + 4);
            }
        }
        // A lone subtable may be longer than its 16-bit length can say.
        if (count == 1 || length < 6)
            break;
        // The length includes the 6-byte header, so this lands on the next subtable. The test
        // above stops at shorter lengths; a length of 0 would read the same subtable again.
        at += length;
    }
}

} // namespace

KerningTables::KerningTables(const std::string& fontPath) : m_path(fontPath)
{
    m_blob = hb_blob_create_from_file_or_fail(fontPath.c_str());
    // Throwing here skips the destructor, which is harmless as nothing is held yet.
    if (!m_blob)
        throw std::runtime_error("cannot read font file " + fontPath);
    // Index 0 takes the first face of a font collection. The face keeps its own reference to the
    // blob, so the destructor releases both.
    m_face = hb_face_create(m_blob, 0);
}

KerningTables::~KerningTables()
{
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

// The list must name each glyph once: a repeated glyph would get a second row, and its class
// adjustments would be added twice.
std::map<KerningTables::GlyphPair, int> KerningTables::Read(const std::vector<uint32_t>& glyphs) const
{
    std::unordered_map<uint32_t, size_t> positions;
    for (size_t i = 0; i < glyphs.size(); ++i)
        positions.emplace(glyphs[i], i);
    Totals totals;
    const Set lookups(hb_set_create(), &hb_set_destroy);
    // The list of features ends with HB_TAG_NONE; the null script and language lists in the call
    // below mean all of them.
    const hb_tag_t features[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
    hb_ot_layout_collect_lookups(m_face, HB_OT_TAG_GPOS, nullptr, nullptr, features, lookups.get());
    // The choice rests on whether lookups exist, not on what they yield: a font whose lookups kern
    // none of these glyphs does not fall back to the old table.
    if (!hb_set_is_empty(lookups.get()))
        ReadPositioning(m_face, lookups.get(), m_path, glyphs, positions, totals);
    else
        ReadKernTable(m_face, m_path, positions, totals);
    // Zeros arise when lookups cancel out, such as +20 and -20, or when the old table lists a pair
    // with value 0.
    std::erase_if(totals, [](const auto& entry) { return entry.second == 0; });
    return totals;
}
