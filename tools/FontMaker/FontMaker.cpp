// FontMaker: renders a TrueType font through FreeType into the engine's bitmap-font pair, a ".fnt"
// text (one "Qel::Font" object with its "Characters" and "Pairs" lists) and a ".png" glyph sheet
// (white glyphs, coverage in alpha). The output depends only on the font file, the options and the
// FreeType version, so two runs give the same bytes.
//
//   FontMaker --font FILE.ttf --pixels N --out BASE [--chars RANGES] [--glow RADIUS] [--width W]
//
//   --font    the font file, e.g. /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
//   --pixels  the em size in pixels; every glyph cell is the font's ascender plus descender high,
//             which the engine draws "size" units high at font size "size"
//   --out     BASE.fnt and BASE.png are written (folders are made as needed)
//   --chars   comma-separated codes and ranges, decimal or 0x hexadecimal, all below 0x10000;
//             default 32-126,160-255. Codes the font lacks are left out.
//   --glow    makes a glow face: every glyph blurred over RADIUS pixels into a soft halo, its cell
//             widened by RADIUS on both sides so that it lines up with the plain face of the same
//             font and pixel height when both are drawn at one size and place
//   --width   width of the glyph sheet in pixels (default 512); the height follows from the glyphs.
//             The engine loads sheets of up to 4095 pixels a side: a wider width is refused, and so
//             is a set of glyphs that would make the sheet higher (fewer characters, a smaller
//             --pixels or a wider sheet then fit)
//
// The demo data's fonts, for example:
//   FontMaker --font .../DejaVuSans-Bold.ttf --pixels 36 --out Data/Fonts/Kabel_36
//   FontMaker --font .../DejaVuSans.ttf --pixels 40 --out Data/Fonts/VQnt
//   FontMaker --font .../DejaVuSans.ttf --pixels 40 --glow 4 --out Data/Fonts/VQnt_Glow
//
// Metrics written per glyph, in pixels: TexPosition (cell corner in the sheet), TexSize (cell width
// B and the common height), ACWidths (A: pen to cell, C: cell end to the next pen, so A + B + C is
// the advance). Kerning pairs come from the font's GPOS kerning, or from its old kerning table when
// it has none (KerningTables), grid-fitted to whole pixels.

#include "KerningTables.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string font;
    std::string out;
    int pixels = 0;
    int glow = 0;
    int width = 512;
    std::string chars = "32-126,160-255";
};

struct Glyph {
    uint32_t code = 0;
    FT_UInt index = 0;
    int a = 0;       // pen to the cell's left edge
    int b = 0;       // cell width
    int c = 0;       // cell's right edge to the next pen
    int x = 0;       // cell corner in the sheet
    int y = 0;
    std::vector<uint8_t> coverage; // b x cell height
};

struct Pair {
    uint32_t left;
    uint32_t right;
    int delta;
};

// Gaps between cells and around the sheet, so that filtered sampling never reaches a neighbour.
constexpr int Gap = 2;
constexpr int MaxPixels = 1024;
// The largest side of a texture the engine loads.
constexpr int MaxSheetSide = 4095;
constexpr int MaxGlow = 64;

[[noreturn]] void Fail(const std::string& message)
{
    throw std::runtime_error(message);
}

int ParseNumber(const std::string& text, const char* what)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value < 0 || value > 0x7FFFFFFF)
        Fail(std::string("bad number for ") + what + ": '" + text + "'");
    return static_cast<int>(value);
}

std::vector<uint32_t> ParseCodes(const std::string& list)
{
    std::vector<uint32_t> codes;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        const size_t dash = item.find('-', 1);
        const int first = ParseNumber(item.substr(0, dash), "--chars");
        const int last = dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1), "--chars");
        if (first > last || last > 0xFFFF)
            Fail("bad range in --chars: '" + item + "' (codes are 0 to 0xFFFF)");
        for (int code = first; code <= last; ++code)
            codes.push_back(static_cast<uint32_t>(code));
        at = comma + 1;
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            Fail("missing value after " + name);
        const std::string value = argv[++i];
        if (name == "--font")
            options.font = value;
        else if (name == "--out")
            options.out = value;
        else if (name == "--pixels")
            options.pixels = ParseNumber(value, "--pixels");
        else if (name == "--glow")
            options.glow = ParseNumber(value, "--glow");
        else if (name == "--width")
            options.width = ParseNumber(value, "--width");
        else if (name == "--chars")
            options.chars = value;
        else
            Fail("unknown option " + name);
    }
    if (options.font.empty() || options.out.empty() || options.pixels == 0)
        Fail("usage: FontMaker --font FILE --pixels N --out BASE [--chars RANGES] [--glow RADIUS] [--width W]");
    if (options.pixels < 4 || options.pixels > MaxPixels)
        Fail("--pixels must be 4 to 1024");
    if (options.glow > MaxGlow)
        Fail("--glow must be 0 to 64");
    if (options.width < 16 || options.width > MaxSheetSide)
        Fail("--width must be 16 to 4095 (the engine loads sheets of up to 4095 pixels a side)");
    return options;
}

// A box blur along rows and then columns, run three times: close to a Gaussian of that radius.
std::vector<uint8_t> Blur(const std::vector<uint8_t>& source, int width, int height, int radius)
{
    std::vector<int> a(source.begin(), source.end());
    std::vector<int> b(a.size());
    const int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = x + k;
                    if (xx >= 0 && xx < width)
                        sum += a[size_t(y * width + xx)];
                }
                b[size_t(y * width + x)] = sum / window;
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < height)
                        sum += b[size_t(yy * width + x)];
                }
                a[size_t(y * width + x)] = sum / window;
            }
    }
    std::vector<uint8_t> out(source.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::min(255, std::max(int(source[i]), a[i] * 2)));
    return out;
}

class FreeType {
public:
    FreeType()
    {
        if (FT_Init_FreeType(&m_library))
            Fail("cannot start FreeType");
    }
    ~FreeType()
    {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;

    FT_Face Open(const std::string& path, int pixels)
    {
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face))
            Fail("cannot open font file " + path);
        if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels)))
            Fail("cannot size font " + path);
        return m_face;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

int Round26Dot6(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

// Renders every glyph into a cell of the common height: ascender at the top, descender at the
// bottom, whatever reaches beyond clipped.
std::vector<Glyph> RenderGlyphs(FT_Face face, const Options& options, int& cellHeight)
{
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    cellHeight = std::max(1, ascender + descender);
    std::vector<Glyph> glyphs;
    for (uint32_t code : ParseCodes(options.chars)) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0)
            continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            Fail("cannot render glyph " + std::to_string(code));
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0)
            Fail("glyph " + std::to_string(code) + " is not a grey bitmap");
        Glyph glyph;
        glyph.code = code;
        glyph.index = index;
        const int pad = bitmap.width > 0 ? options.glow : 0;
        const int advance = Round26Dot6(slot->advance.x);
        glyph.a = slot->bitmap_left - pad;
        glyph.b = static_cast<int>(bitmap.width) + 2 * pad;
        glyph.c = advance - glyph.a - glyph.b;
        glyph.coverage.assign(size_t(glyph.b) * size_t(cellHeight), 0);
        const int top = ascender - slot->bitmap_top;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            const int y = top + row;
            if (y < 0 || y >= cellHeight)
                continue;
            const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
            for (int x = 0; x < static_cast<int>(bitmap.width); ++x)
                glyph.coverage[size_t(y * glyph.b + x + pad)] = line[x];
        }
        if (options.glow > 0 && glyph.b > 0)
            glyph.coverage = Blur(glyph.coverage, glyph.b, cellHeight, options.glow);
        glyphs.push_back(std::move(glyph));
    }
    if (glyphs.empty())
        Fail("the font has none of the characters asked for");
    return glyphs;
}

// Every pair the font kerns among the glyphs, grid-fitted as FreeType fits kerning (scaled, damped
// below 25 pixels an em, rounded to whole pixels), in code order.
std::vector<Pair> ReadKerning(FT_Face face, const std::string& path, const std::vector<Glyph>& glyphs)
{
    std::vector<uint32_t> indices;
    std::map<uint32_t, std::vector<uint32_t>> codes; // glyph index -> the codes drawn with it
    for (const Glyph& glyph : glyphs) {
        if (codes[glyph.index].empty())
            indices.push_back(glyph.index);
        codes[glyph.index].push_back(glyph.code);
    }
    std::vector<Pair> pairs;
    for (const auto& [glyphPair, units] : KerningTables(path).Read(indices)) {
        FT_Pos delta = FT_MulFix(units, face->size->metrics.x_scale);
        if (face->size->metrics.x_ppem < 25)
            delta = FT_MulDiv(delta, face->size->metrics.x_ppem, 25);
        const int pixels = Round26Dot6(delta);
        if (pixels == 0)
            continue;
        for (uint32_t left : codes[glyphPair.first])
            for (uint32_t right : codes[glyphPair.second])
                pairs.push_back({left, right, pixels});
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.left != b.left ? a.left < b.left : a.right < b.right; });
    return pairs;
}

// Rows of cells, left to right, in code order. Returns the sheet's height, which the engine must be
// able to load.
int Pack(std::vector<Glyph>& glyphs, int sheetWidth, int cellHeight)
{
    int x = Gap;
    int y = Gap;
    for (Glyph& glyph : glyphs) {
        if (glyph.b + 2 * Gap > sheetWidth)
            Fail("glyph " + std::to_string(glyph.code) + " is wider than the sheet; use a larger --width");
        if (x + glyph.b + Gap > sheetWidth) {
            x = Gap;
            y += cellHeight + Gap;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.b + Gap;
    }
    const int height = y + cellHeight + Gap;
    if (height > MaxSheetSide)
        Fail("the glyph sheet would be " + std::to_string(sheetWidth) + "x" + std::to_string(height) +
             " pixels, and the engine loads sheets of at most " + std::to_string(MaxSheetSide) +
             " pixels a side: ask for fewer characters or a smaller --pixels" +
             (sheetWidth < MaxSheetSide ? std::string(", or a wider --width") : std::string()));
    return height;
}

void WritePng(const std::string& path, const std::vector<Glyph>& glyphs, int width, int height, int cellHeight)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255; // white, so the text colour tints it
    for (const Glyph& glyph : glyphs)
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < glyph.b; ++x)
                pixels[(size_t(glyph.y + y) * size_t(width) + size_t(glyph.x + x)) * 4 + 3] =
                    glyph.coverage[size_t(y * glyph.b + x)];

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        Fail("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        Fail("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + size_t(y) * size_t(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0)
        Fail("cannot write " + path);
}

std::string Pixels(int value)
{
    return std::to_string(value) + ".00000"; // the engine's float form
}

std::string Pair2(int x, int y)
{
    return "[ " + Pixels(x) + " " + Pixels(y) + " ]";
}

void WriteFnt(const std::string& path, const std::vector<Glyph>& glyphs, const std::vector<Pair>& pairs,
              int cellHeight)
{
    std::string text = "\"Qel::Font\" {\n\tCharacters [\n";
    for (const Glyph& glyph : glyphs) {
        text += "\t\t\"Qel::FontChar\" {\n";
        text += "\t\t\tCharCode " + std::to_string(glyph.code) + "\n";
        text += "\t\t\tTexPosition " + Pair2(glyph.x, glyph.y) + "\n";
        text += "\t\t\tTexSize " + Pair2(glyph.b, cellHeight) + "\n";
        text += "\t\t\tACWidths " + Pair2(glyph.a, glyph.c) + "\n";
        text += "\t\t}\n";
    }
    text += "\t]\n";
    if (!pairs.empty()) {
        text += "\tPairs [\n";
        for (const Pair& pair : pairs) {
            text += "\t\t\"Qel::FontCharPair\" {\n";
            text += "\t\t\tCharCodeL " + std::to_string(pair.left) + "\n";
            text += "\t\t\tCharCodeR " + std::to_string(pair.right) + "\n";
            text += "\t\t\tDelta " + Pixels(pair.delta) + "\n";
            text += "\t\t}\n";
        }
        text += "\t]\n";
    }
    text += "}\n";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        FreeType freetype;
        const FT_Face face = freetype.Open(options.font, options.pixels);
        int cellHeight = 0;
        std::vector<Glyph> glyphs = RenderGlyphs(face, options, cellHeight);
        const std::vector<Pair> pairs = ReadKerning(face, options.font, glyphs);
        const int height = Pack(glyphs, options.width, cellHeight);
        const std::filesystem::path base(options.out);
        if (base.has_parent_path())
            std::filesystem::create_directories(base.parent_path());
        WritePng(options.out + ".png", glyphs, options.width, height, cellHeight);
        WriteFnt(options.out + ".fnt", glyphs, pairs, cellHeight);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FontMaker: %s\n", error.what());
        return 1;
    }
}
