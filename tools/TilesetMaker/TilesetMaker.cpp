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
#include <cmath>
#include <cstdint>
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

// How many variants each shape gets: the plain wall and the straight edges repeat most. The
// sheet's 36 slots are all used.
int VariantCount(int mask)
{
    if (mask == 15)
        return 4;
    if (mask == 3 || mask == 5 || mask == 10 || mask == 12)
        return 3;
    return 2;
}

struct Piece {
    int mask;
    int variant;
    int slot;
};

// The seed of a piece's edge: the same material, shape and variant give the same piece.
uint32_t PieceSeed(const std::string& material, const Piece& piece)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : material)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash ^ uint32_t(piece.mask * 977 + piece.variant * 7919);
}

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
constexpr double Pi = 3.14159265358979323846;

Point CornerOf(int bit)
{
    return {bit == 2 || bit == 8 ? 1.0 : 0.0, bit == 4 || bit == 8 ? 1.0 : 0.0};
}

// The wobble of a wall's edge across one cell, in cell units across the edge: a few bumps whose
// size and place follow the piece's seed. It is zero, and flat, where the edge crosses the cell's
// border, so the pieces of neighbouring cells join whatever their variants.
class Wobble {
public:
    explicit Wobble(uint32_t seed)
    {
        // A broad lump, a smaller one and a little roughness.
        const double sizes[3][2] = {{0.05, 0.11}, {0.025, 0.05}, {0.008, 0.02}};
        for (int k = 0; k < 3; ++k) {
            Bump& bump = m_bumps[k];
            seed = seed * 1664525u + 1013904223u;
            bump.frequency = 1.0 + 1.5 * k + double(seed >> 8) / double(1u << 24);
            seed = seed * 1664525u + 1013904223u;
            bump.phase = double(seed >> 8) / double(1u << 24) * 2.0 * Pi;
            seed = seed * 1664525u + 1013904223u;
            bump.size = sizes[k][0] + (sizes[k][1] - sizes[k][0]) * double(seed >> 8) / double(1u << 24);
        }
    }
    // t from 0 to 1 along the edge inside the cell.
    double At(double t) const
    {
        if (t <= 0.0 || t >= 1.0)
            return 0.0;
        const double envelope = std::sin(Pi * t) * std::sin(Pi * t);
        double sum = 0.0;
        for (const Bump& bump : m_bumps)
            sum += bump.size * std::sin(bump.frequency * Pi * t + bump.phase);
        return envelope * sum;
    }

private:
    struct Bump {
        double frequency = 1.0, phase = 0.0, size = 0.0;
    };
    Bump m_bumps[3];
};

constexpr int Steps = 24; // points of an edge inside the cell

// Points of a path as SVG coordinates.
std::string Points(const std::vector<Point>& points, bool move)
{
    std::string text;
    for (size_t i = 0; i < points.size(); ++i)
        text += (i == 0 && move ? "M " : "L ") + Format(points[i]) + " ";
    return text;
}

// The edge of a quarter disc round a corner, from the vertical edge to the horizontal one, carried
// out into the margin at both ends; its radius wobbles.
std::vector<Point> DiscEdgePoints(int bit, const Wobble& wobble)
{
    const Point c = CornerOf(bit);
    const double sx = c.x == 0 ? 1 : -1; // into the cell
    const double sy = c.y == 0 ? 1 : -1;
    std::vector<Point> points;
    points.push_back({c.x - sx * g, c.y + sy * Radius});
    for (int i = 0; i <= Steps; ++i) {
        const double t = double(i) / Steps;
        const double angle = t * Pi / 2; // 0 on the vertical edge, 90 degrees on the horizontal one
        const double r = Radius + wobble.At(t);
        points.push_back({c.x + sx * r * std::sin(angle), c.y + sy * r * std::cos(angle)});
    }
    points.push_back({c.x + sx * Radius, c.y - sy * g});
    return points;
}

// The closed solid area of a lone corner, or a hole cut at an empty one.
std::vector<Point> DiscArea(int bit, const Wobble& wobble)
{
    const Point c = CornerOf(bit);
    const double sx = c.x == 0 ? 1 : -1;
    const double sy = c.y == 0 ? 1 : -1;
    std::vector<Point> points = DiscEdgePoints(bit, wobble);
    points.push_back({c.x - sx * g, c.y - sy * g});
    return points;
}

// A straight wall across the cell, horizontal (along x at y = 0.5) or vertical, wobbling.
std::vector<Point> StraightEdgePoints(bool horizontal, const Wobble& wobble)
{
    std::vector<Point> points;
    auto at = [&](double along, double across) { return horizontal ? Point{along, across} : Point{across, along}; };
    points.push_back(at(-g, 0.5));
    for (int i = 0; i <= Steps; ++i) {
        const double t = double(i) / Steps;
        points.push_back(at(t, 0.5 + wobble.At(t)));
    }
    points.push_back(at(1 + g, 0.5));
    return points;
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

// The piece of a shape; seed picks its variant's wobble.
Shape ShapeOf(int mask, uint32_t seed)
{
    const double lo = -g, hi = 1 + g;
    const Wobble wobble(seed);
    switch (mask) {
    case 3:
    case 12:
    case 5:
    case 10: {
        const bool horizontal = mask == 3 || mask == 12;
        const std::vector<Point> edge = StraightEdgePoints(horizontal, wobble);
        // The solid side: top (3), bottom (12), left (5) or right (10).
        std::vector<Point> area = edge;
        if (mask == 3)
            area.insert(area.end(), {{hi, lo}, {lo, lo}});
        else if (mask == 12)
            area.insert(area.end(), {{hi, hi}, {lo, hi}});
        else if (mask == 5)
            area.insert(area.end(), {{lo, hi}, {lo, lo}});
        else
            area.insert(area.end(), {{hi, hi}, {hi, lo}});
        return {Points(area, true) + "Z ", Points(edge, true)};
    }
    case 15: return {Rect(lo, lo, hi, hi), ""};
    default: break;
    }
    if (std::popcount(unsigned(mask)) == 1)
        return {Points(DiscArea(mask, wobble), true) + "Z ", Points(DiscEdgePoints(mask, wobble), true)};
    // Three solid corners, or two across a diagonal: the whole cell with the empty corners cut out.
    Shape shape{Rect(lo, lo, hi, hi), ""};
    for (int bit = 1; bit < 16; bit <<= 1) {
        if (mask & bit)
            continue;
        const Wobble hole(seed * 31u + uint32_t(bit));
        shape.area += Points(DiscArea(bit, hole), true) + "Z ";
        shape.edge += Points(DiscEdgePoints(bit, hole), true);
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

std::string Sheet(const std::string& name, const std::string& defs)
{
    std::string svg = Qel::Sprintf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                                   SheetWidth, SheetHeight, SheetWidth, SheetHeight);
    svg += "<defs>" + defs;
    svg += Qel::Sprintf("<clipPath id=\"slot\"><rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\"/></clipPath>\n", Slot, Slot);
    for (const Piece& piece : Pieces())
        svg += Qel::Sprintf("<clipPath id=\"area%d\"><path clip-rule=\"evenodd\" d=\"%s\"/></clipPath>\n", piece.slot,
                            ShapeOf(piece.mask, PieceSeed(name, piece)).area.c_str());
    svg += "</defs>\n";
    for (const Piece& piece : Pieces()) {
        const Shape shape = ShapeOf(piece.mask, PieceSeed(name, piece));
        const int x = (piece.slot % SlotsPerRow) * Slot;
        const int y = (piece.slot / SlotsPerRow) * Slot;
        svg += Qel::Sprintf("<g transform=\"translate(%d %d)\" clip-path=\"url(#slot)\">", x, y);
        svg += Qel::Sprintf("<g transform=\"translate(%d %d)\">\n", Margin, Margin);
        svg += Qel::Sprintf(" <path class=\"body\" fill-rule=\"evenodd\" d=\"%s\"/>\n", shape.area.c_str());
        svg += Qel::Sprintf(" <path class=\"grain%d\" fill-rule=\"evenodd\" d=\"%s\"/>\n", piece.variant % 3,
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
    static_assert(SlotsPerRow * (SheetHeight / Slot) >= 36, "the sheet holds every piece");
    try {
        const Options options = ParseOptions(argc, argv);
        if (Pieces().size() > size_t(SlotsPerRow * (SheetHeight / Slot)))
            throw std::runtime_error("too many pieces for the sheet");
        WriteFile(options.sheet, Sheet(options.name, MaterialDefs(ReadFile(options.material), options.material)));
        WriteFile(options.scenes + "/" + options.name + ".scene", SceneText(options.name, options.name + ".png", float(options.tileSize)));
        WriteFile(options.scenes + "/_MapTiles/" + options.name + ".scene", SceneText(options.name, "../" + options.name + ".png", MapCellSize));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TilesetMaker: %s\n", error.what());
        return 1;
    }
}
