#pragma once
// The kerning a font applies between two glyphs set side by side, read in one pass over its
// tables: the pair-adjustment lookups of its "GPOS" table that the "kern" feature selects (for any
// script and language), or, in a font without such lookups, the old "kern" table (format 0
// subtables). Values are in font units.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct hb_blob_t;
struct hb_face_t;

class KerningTables {
public:
    using GlyphPair = std::pair<uint32_t, uint32_t>; // left, right glyph index

    // Throws std::runtime_error when the file cannot be read.
    explicit KerningTables(const std::string& fontPath);
    ~KerningTables();
    KerningTables(const KerningTables&) = delete;
    KerningTables& operator=(const KerningTables&) = delete;

    // The horizontal adjustment between every two of the glyphs given (the left glyph's advance
    // changes by it), pairs that come to 0 left out. Throws std::runtime_error for a table that
    // points outside itself.
    std::map<GlyphPair, int> Read(const std::vector<uint32_t>& glyphs) const;

private:
    std::string m_path;
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
};
