#pragma once
// The solid scenery of a layer: a rectangle of square cells in world space. The designer paints
// tilesets onto the corner points between cells; each cell keeps up to four tile codes, one per
// tile layer, that name the pieces drawn in it.
//
// A tile code is 16 bits: bits 0-3 the shape (which corners of the cell are solid: 1 left-top,
// 2 right-top, 4 left-bottom, 8 right-bottom), bits 4-7 the variant of that shape, bits 8-15 the
// tileset index (0 = no tile). A code is drawn only when both its shape and its tileset are not 0.
//
// Cell (x, y) covers world x from (OffsetX + x) x CellSize up to (OffsetX + x + 1) x CellSize,
// likewise in y. Corner entry (j, i) is the right-bottom corner of cell (j, i); only entries up to
// Width - 2 and Height - 2 are used, the last column and row are stored but ignored.

#include "QelEngine/Common/Vector2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Qel {
class Stream;
}

class TileGrid {
public:
    static constexpr int LayerCount = 4;
    // Grids above this many cells are refused (4096 x 4096).
    static constexpr int64_t MaxCells = int64_t{1} << 24;
    // The smallest cell size the header's six decimals show.
    static constexpr float MinCellSize = 0.000001f;
    // The largest: every corner of the largest grid stays a finite place.
    static constexpr float MaxCellSize = 10000.0f;
    // Grids whose corners lie beyond this many cells from the origin are refused, so that the
    // extent and every corner near it stay well inside the int range.
    static constexpr int MaxOffset = 1 << 28;
    // Cell coordinates of world points are held to the grid plus this many cells on each side:
    // every cell out there is empty, and arithmetic on nearby cells cannot overflow.
    static constexpr int CellMargin = 1 << 20;

    static constexpr int GetShape(uint16_t code) { return code & 15; }
    static constexpr int GetVariant(uint16_t code) { return (code >> 4) & 15; }
    static constexpr int GetTilesetIndex(uint16_t code) { return code >> 8; }
    // Shape and tileset both set: the code shows a piece.
    static constexpr bool IsDrawn(uint16_t code) { return (code & 15) != 0 && code > 255; }

    // An empty grid (0 x 0), to be read.
    TileGrid() = default;
    // width x height cells, every corner set to the tileset and every cell's first code to its
    // full piece (index x 256 + 15); cell size 1, offset (0, 0). Both sizes must be at least 2.
    TileGrid(int width, int height, uint8_t tilesetIndex);

    // Replaces the grid by the text block at the stream's position and leaves the stream just
    // behind it. A bad block is an archive error (ArchiveError.h), fatal outside a recoverable
    // scope, saying what was expected and what was found; sourceName, when given, is named with
    // the line of the file, else the line of the block is told.
    void Read(Qel::Stream& stream, const std::string& sourceName = {});
    // The block as the reader takes it: the header, one line per cell with the cell's codes that
    // name a tileset, one line per corner.
    void Write(Qel::Stream& stream) const;

    // Whether a grid of width x height cells is one the reader takes: both at least 2 and no more
    // than MaxCells cells. Edits ask before they make a grid.
    static bool IsSizeAllowed(int64_t width, int64_t height);
    // Whether a cell size is one the reader takes: from MinCellSize to MaxCellSize.
    static bool IsCellSizeAllowed(float cellSize);

    // Copies a width x height block of cells, codes and corner entries alike, from the source
    // grid at (sourceX, sourceY) into this one at (targetX, targetY). The block must lie inside
    // both grids.
    void CopyRect(const TileGrid& source, int sourceX, int sourceY, int width, int height, int targetX, int targetY);
    // Paints the corner entries x0..x1, y0..y1 (inside the corner range) with a tileset; with
    // rebuild, the codes of the cells that touch them (x0..x1 + 1, y0..y1 + 1) follow.
    void FillRect(int x0, int y0, int x1, int y1, uint8_t tilesetIndex, bool rebuild);
    // Recomputes the codes of the cells x0..x1, y0..y1 (held to the grid) from their corners.
    // The cells of the first and last column and row take the nearest corners of the range.
    void RebuildCodes(int x0, int y0, int x1, int y1);
    // The codes of a cell whose corners (left-top, right-top, left-bottom, right-bottom) hold
    // these tilesets: per tileset, in the order of the tileset list, the piece of the corners it
    // holds; a diagonal pair without a piece of its own becomes its two single corners, in a
    // random order. Unused codes are 0.
    static std::array<uint16_t, LayerCount> ComputeCellCodes(const std::array<uint8_t, 4>& corners);
    // The code of a piece of a tileset, of a random variant among those the tileset has.
    static uint16_t MakeTileCode(uint8_t tilesetIndex, int shape);
    // Gives every drawn code whose variant its tileset lacks a variant it has. A code whose
    // tileset has no piece of that shape at all cannot be mended: it is left as it is and its cell
    // is added to unmendable (when given). True when any code changed.
    bool RegenerateMissingTiles(std::vector<Qel::IntVector2>* unmendable = nullptr);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    float GetCellSize() const { return m_cellSize; }
    float GetInvCellSize() const { return m_invCellSize; }
    // Changes the cell size (at least MinCellSize and finite) and its inverse.
    void SetCellSize(float cellSize);
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    void SetOffset(int x, int y);

    // The four codes of each cell of row y (0 <= y < Height), layer 0 first.
    uint16_t* GetCodeRow(int y);
    const uint16_t* GetCodeRow(int y) const;
    // The corner entries of row i (0 <= i < Height - 1).
    uint8_t* GetCornerRow(int i);
    const uint8_t* GetCornerRow(int i) const;
    // Code of layer 0..3 of a cell inside the grid.
    uint16_t GetCode(int x, int y, int layer) const { return GetCodeRow(y)[x * LayerCount + layer]; }

    // The cell under a world point, in grid coordinates (may lie outside the grid, by at most
    // CellMargin cells).
    Qel::IntVector2 WorldToCell(float x, float y) const;
    // The corner entry at the left-top of that cell: the cell minus (1, 1).
    Qel::IntVector2 WorldToCorner(float x, float y) const;
    // The corner entry whose point lies nearest to a world point.
    Qel::IntVector2 NearestCorner(float x, float y) const;
    // Whether a corner entry is one that collision uses: column 0..Width - 2, row 0..Height - 2.
    bool IsInCornerRange(int j, int i) const { return j >= 0 && i >= 0 && j < m_width - 1 && i < m_height - 1; }
    // The tileset index of a corner entry in the corner range; 0 (empty) outside it.
    uint8_t GetCornerOrEmpty(int j, int i) const
    {
        return IsInCornerRange(j, i) ? m_corners[size_t(i) * size_t(m_width) + size_t(j)] : 0;
    }

private:
    Qel::IntVector2 HoldNearGrid(int64_t x, int64_t y) const;

    int m_width = 0;
    int m_height = 0;
    float m_cellSize = 1.0f;
    float m_invCellSize = 1.0f;
    int m_offsetX = 0;
    int m_offsetY = 0;
    std::vector<uint16_t> m_codes;
    std::vector<uint8_t> m_corners;
};

// floor(value) as an int, held to the int range; NaN gives 0. Cell coordinates from world
// positions go through it, so no position can overflow them.
int FloorToCell(float value);
int CeilToCell(float value);
