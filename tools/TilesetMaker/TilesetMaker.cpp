// TilesetMaker: turns a tile material (an SVG drawn for the game) into a tileset: the sheet of tile
// pieces as SVG, for rsvg-convert to render, and the two tileset scenes the game loads.
//
//   TilesetMaker --name NAME --material MATERIAL.svg --sheet SHEET.svg --scenes FOLDER [--tile-size N]
//
// The sheet holds one piece for each shape of the tile grid (the solid corners of a cell) and a few
// variants of the plain ones; FOLDER/NAME.scene lists them as images over "NAME.png" with their
// regions, FOLDER/_MapTiles/NAME.scene the same pieces for the in-game map (25 units a cell).
//
// The material's first <defs> element is copied into the sheet. It gives the look through CSS
// classes that the pieces use:
//   .body             the solid area
//   .grain0 .. grain2 a texture over the solid area (variant k of a shape uses grain k)
//   .shade            a stroke along the wall's edge, clipped to the solid area (inner shading)
//   .rim              a stroke along the wall's edge (the lit rim)
// Paints that should join across cells repeat every 64 pixels (patternUnits="userSpaceOnUse",
// width and height 64): each piece's cell starts at (0, 0) of its own coordinates.
//
// Pieces are 64 pixels a cell with an 8-pixel margin on every side, drawn as if the neighbouring
// cells went on, so filtering at a piece's border reads the right colours.

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Cell = 64;      // pixels of one cell in the sheet
constexpr int Margin = 8;     // pixels drawn round each cell
constexpr int Slot = Cell + 2 * Margin;
constexpr int SheetWidth = 1024;
constexpr int SheetHeight = 256;
constexpr int SlotsPerRow = SheetWidth / Slot;
constexpr float MapCellSize = 25.0f;

// The piece names by shape mask (bit 1 left-top, 2 right-top, 4 left-bottom, 8 right-bottom
// corner solid), as the tileset loader looks them up.
const char* const PieceNames[16] = {"",      "OutLT",         "OutRT", "Top",  "OutLB",  "Left", "SlashForward", "InRB",
                                    "OutRB", "SlashBackward", "Right", "InLB", "Bottom", "InRT", "InLT",         "Base"};

// How many variants each shape gets: the plain wall and the straight edges repeat most.
int VariantCount(int mask)
{
    if (mask == 15)
        return 3;
    if (mask == 3 || mask == 5 || mask == 10 || mask == 12)
        return 2;
    return 1;
}

struct Piece {
    int mask;
    int variant;
    int slot;
};

std::vector<Piece> Pieces()
{
    std::vector<Piece> pieces;
    for (int mask = 1; mask < 16; ++mask)
        for (int variant = 0; variant < VariantCount(mask); ++variant)
            pieces.push_back({mask, variant, int(pieces.size())});
    return pieces;
}

struct Point {
    double x, y;
};

std::string Format(const Point& p)
{
    return Qel::Sprintf("%g %g", p.x * Cell, p.y * Cell);
}

// Geometry in cell units: the cell is (0, 0)-(1, 1), the margin reaches `g` beyond it.
constexpr double g = double(Margin) / Cell;
constexpr double Radius = 0.5;

Point CornerOf(int bit)
{
    return {bit == 2 || bit == 8 ? 1.0 : 0.0, bit == 4 || bit == 8 ? 1.0 : 0.0};
}

// The quarter disc of radius 1/2 round a corner, grown out through the margin beyond the cell.
// Its round side meets the cell's edges at their middles, square to them, so pieces join.
struct CornerDisc {
    Point alongX;   // where the arc meets the horizontal edge through the corner
    Point alongY;   // where it meets the vertical edge
    Point outX;     // alongX carried out into the margin
    Point outY;
    Point outside;  // the margin's corner beyond the cell corner
    int sweep;      // SVG sweep flag of the arc from alongY to alongX
};

CornerDisc DiscAt(int bit)
{
    const Point c = CornerOf(bit);
    const double sx = c.x == 0 ? -1 : 1;
    const double sy = c.y == 0 ? -1 : 1;
    CornerDisc disc;
    disc.alongX = {0.5, c.y};
    disc.alongY = {c.x, 0.5};
    disc.outX = {0.5, c.y + sy * g};
    disc.outY = {c.x + sx * g, 0.5};
    disc.outside = {c.x + sx * g, c.y + sy * g};
    // The short arc turns clockwise on screen (y down) when the cross product is positive.
    const double cross = (disc.alongY.x - c.x) * (disc.alongX.y - c.y) - (disc.alongY.y - c.y) * (disc.alongX.x - c.x);
    disc.sweep = cross > 0 ? 1 : 0;
    return disc;
}

std::string Arc(const Point& to, int sweep)
{
    return Qel::Sprintf("A %g %g 0 0 %d ", Radius * Cell, Radius * Cell, sweep) + Format(to) + " ";
}

// A closed quarter-disc area (used as the solid area of a lone corner, or as a hole).
std::string DiscArea(int bit)
{
    const CornerDisc d = DiscAt(bit);
    return "M " + Format(d.outX) + " L " + Format(d.outside) + " L " + Format(d.outY) + " L " + Format(d.alongY) + " " +
           Arc(d.alongX, d.sweep) + "Z ";
}

// The open edge line of a quarter disc, carried into the margin at both ends.
std::string DiscEdge(int bit)
{
    const CornerDisc d = DiscAt(bit);
    return "M " + Format(d.outY) + " L " + Format(d.alongY) + " " + Arc(d.alongX, d.sweep) + "L " + Format(d.outX) + " ";
}

std::string Rect(double x0, double y0, double x1, double y1)
{
    return "M " + Format({x0, y0}) + " H " + Qel::Sprintf("%g", x1 * Cell) + " V " + Qel::Sprintf("%g", y1 * Cell) +
           " H " + Qel::Sprintf("%g", x0 * Cell) + " Z ";
}

struct Shape {
    std::string area; // filled with the even-odd rule
    std::string edge; // the wall's edge inside the piece; empty for a full cell
};

Shape ShapeOf(int mask)
{
    const double lo = -g, hi = 1 + g;
    switch (mask) {
    case 3: return {Rect(lo, lo, hi, 0.5), "M " + Format({lo, 0.5}) + " L " + Format({hi, 0.5})};
    case 12: return {Rect(lo, 0.5, hi, hi), "M " + Format({lo, 0.5}) + " L " + Format({hi, 0.5})};
    case 5: return {Rect(lo, lo, 0.5, hi), "M " + Format({0.5, lo}) + " L " + Format({0.5, hi})};
    case 10: return {Rect(0.5, lo, hi, hi), "M " + Format({0.5, lo}) + " L " + Format({0.5, hi})};
    case 15: return {Rect(lo, lo, hi, hi), ""};
    default: break;
    }
    if (std::popcount(unsigned(mask)) == 1)
        return {DiscArea(mask), DiscEdge(mask)};
    // Three solid corners, or two across a diagonal: the whole cell with the empty corners cut out.
    Shape shape{Rect(lo, lo, hi, hi), ""};
    for (int bit = 1; bit < 16; bit <<= 1) {
        if (mask & bit)
            continue;
        shape.area += DiscArea(bit);
        shape.edge += DiscEdge(bit);
    }
    return shape;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error(path + ": cannot be written");
}

std::string MaterialDefs(std::string material, const std::string& path)
{
    // Comments may talk about <defs>; they go first.
    for (size_t start; (start = material.find("<!--")) != std::string::npos;) {
        const size_t end = material.find("-->", start);
        if (end == std::string::npos)
            throw std::runtime_error(path + ": a comment is not closed");
        material.erase(start, end + 3 - start);
    }
    const size_t begin = material.find("<defs");
    const size_t end = material.find("</defs>");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw std::runtime_error(path + ": the material has no <defs> element");
    const size_t open = material.find('>', begin);
    return material.substr(open + 1, end - open - 1);
}

std::string Sheet(const std::string& defs)
{
    std::string svg = Qel::Sprintf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                                   SheetWidth, SheetHeight, SheetWidth, SheetHeight);
    svg += "<defs>" + defs;
    svg += Qel::Sprintf("<clipPath id=\"slot\"><rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\"/></clipPath>\n", Slot, Slot);
    for (const Piece& piece : Pieces())
        svg += Qel::Sprintf("<clipPath id=\"area%d\"><path clip-rule=\"evenodd\" d=\"%s\"/></clipPath>\n", piece.slot,
                            ShapeOf(piece.mask).area.c_str());
    svg += "</defs>\n";
    for (const Piece& piece : Pieces()) {
        const Shape shape = ShapeOf(piece.mask);
        const int x = (piece.slot % SlotsPerRow) * Slot;
        const int y = (piece.slot / SlotsPerRow) * Slot;
        svg += Qel::Sprintf("<g transform=\"translate(%d %d)\" clip-path=\"url(#slot)\">", x, y);
        svg += Qel::Sprintf("<g transform=\"translate(%d %d)\">\n", Margin, Margin);
        svg += Qel::Sprintf(" <path class=\"body\" fill-rule=\"evenodd\" d=\"%s\"/>\n", shape.area.c_str());
        svg += Qel::Sprintf(" <path class=\"grain%d\" fill-rule=\"evenodd\" d=\"%s\"/>\n", piece.variant,
                            shape.area.c_str());
        if (!shape.edge.empty()) {
            svg += Qel::Sprintf(" <g clip-path=\"url(#area%d)\"><path class=\"shade\" fill=\"none\" d=\"%s\"/></g>\n",
                                piece.slot, shape.edge.c_str());
            svg += Qel::Sprintf(" <path class=\"rim\" fill=\"none\" d=\"%s\"/>\n", shape.edge.c_str());
        }
        svg += "</g></g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// The texture region of a slot's cell: four three-digit hexadecimal numbers in 1/2048 of the sheet.
std::string Region(int slot)
{
    const int x = (slot % SlotsPerRow) * Slot + Margin;
    const int y = (slot / SlotsPerRow) * Slot + Margin;
    auto unit = [](int pixels, int size) { return pixels * 2048 / size; };
    return Qel::Sprintf("?%03x%03x%03x%03x", unit(x, SheetWidth), unit(y, SheetHeight), unit(x + Cell, SheetWidth),
                        unit(y + Cell, SheetHeight));
}

// texture is the sheet as seen from the scene's folder.
std::string SceneText(const std::string& name, const std::string& texture, float pieceSize)
{
    Qel::Scene scene;
    scene.SetName(name);
    for (const Piece& piece : Pieces()) {
        auto* image = new Qel::Image;
        image->SetName(PieceNames[piece.mask]);
        image->SetSize({pieceSize, pieceSize});
        image->SetTexturePath(texture + Region(piece.slot));
        scene.GetChildren().Add(image);
    }
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    {
        Qel::OTextArchive archive(stream, 0);
        scene.Write(archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

struct Options {
    std::string name;
    std::string material;
    std::string sheet;
    std::string scenes;
    int tileSize = Cell;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("option " + option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--name")
            options.name = value;
        else if (option == "--material")
            options.material = value;
        else if (option == "--sheet")
            options.sheet = value;
        else if (option == "--scenes")
            options.scenes = value;
        else if (option == "--tile-size")
            options.tileSize = std::stoi(value);
        else
            throw std::runtime_error("unknown option " + option);
    }
    if (options.name.empty() || options.material.empty() || options.sheet.empty() || options.scenes.empty() ||
        options.tileSize <= 0)
        throw std::runtime_error("usage: TilesetMaker --name NAME --material MATERIAL.svg --sheet SHEET.svg "
                                 "--scenes FOLDER [--tile-size N]");
    return options;
}

} // namespace

int GameMain(int argc, char** argv)
{
    static_assert(SlotsPerRow * (SheetHeight / Slot) >= 24, "the sheet holds every piece");
    try {
        const Options options = ParseOptions(argc, argv);
        if (Pieces().size() > size_t(SlotsPerRow * (SheetHeight / Slot)))
            throw std::runtime_error("too many pieces for the sheet");
        WriteFile(options.sheet, Sheet(MaterialDefs(ReadFile(options.material), options.material)));
        WriteFile(options.scenes + "/" + options.name + ".scene", SceneText(options.name, options.name + ".png", float(options.tileSize)));
        WriteFile(options.scenes + "/_MapTiles/" + options.name + ".scene", SceneText(options.name, "../" + options.name + ".png", MapCellSize));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TilesetMaker: %s\n", error.what());
        return 1;
    }
}
