/*
 * Keeps a tile grid as two arrays: up to four layered tile codes a cell, and one tileset index a
 * corner. Read parses the text block, checks it and replaces the members only at its end, so an
 * error leaves the grid as it was; Write puts out the same form. Painting sets corners, from which
 * RebuildCodes works out the codes of the cells around them through ComputeCellCodes and
 * MakeTileCode. The last members turn world positions into cells and corners, by way of the cached
 * inverse of the cell size and the grid's offset in cells.
 */
#include "src/Common/TileGrid.h"

#include "src/Common/LineScanner.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// Converting a double that is NaN or beyond int's range is undefined, so NaN becomes 0 and larger
// values stop at the nearest int.
int HoldToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// The lines of a block, read from the stream in chunks. Lines end at LF, CR or CR LF; the last
// line may have no end. Finish leaves the stream just behind the last line taken.
class BlockLines {
public:
    explicit BlockLines(Qel::Stream& stream) : m_stream(stream), m_start(stream.GetPosition()) {}

    // The view points into the buffer and holds until the next call, which may move or drop the
    // text. Each refill puts the unfinished line at the front, and the search starts again from
    // there.
    bool Next(std::string_view& line)
    {
        for (;;) {
            for (size_t i = m_cursor; i < m_buffer.size(); ++i) {
                const char c = m_buffer[i];
                if (c != '\n' && c != '\r')
                    continue;
                // A CR at the end of what is buffered may be the first half of CR LF.
                if (c == '\r' && i + 1 == m_buffer.size() && !m_ended) {
                    Refill();
                    return Next(line);
                }
                line = std::string_view(m_buffer).substr(m_cursor, i - m_cursor);
                // Steps over both halves of CR LF: in "AB", CR, LF, "C" the CR is at 2 and the
                // cursor goes to 4, the C.
                m_cursor = i + 1 + (c == '\r' && i + 1 < m_buffer.size() && m_buffer[i + 1] == '\n');
                return true;
            }
            if (m_ended) {
                if (m_cursor == m_buffer.size())
                    return false;
                line = std::string_view(m_buffer).substr(m_cursor);
                m_cursor = m_buffer.size();
                return true;
            }
            Refill();
        }
    }

    // The stream position behind the last line taken.
    int64_t GetPosition() const { return m_bufferStart + int64_t(m_cursor); }
    int64_t GetStart() const { return m_start; }
    // The buffer reads ahead of the lines taken, so the stream is set back for whatever reads it
    // next.
    void Finish() { m_stream.Seek(static_cast<int32_t>(GetPosition()), Qel::Stream::FromStart); }

private:
    static constexpr size_t Chunk = 64 * 1024;

    // Drops the lines taken and appends the next chunk of the stream.
    void Refill()
    {
        m_buffer.erase(0, m_cursor);
        // Moves on by what was dropped, so GetPosition gives the same answer before and after.
        m_bufferStart += int64_t(m_cursor);
        m_cursor = 0;
        const size_t kept = m_buffer.size();
        m_buffer.resize(kept + Chunk);
        const int32_t n = m_stream.Read(m_buffer.data() + kept, static_cast<int32_t>(Chunk), true);
        m_buffer.resize(kept + size_t(std::max(n, 0)));
        if (n <= 0)
            m_ended = true;
    }

    Qel::Stream& m_stream;
    int64_t m_start;
    int64_t m_bufferStart = m_start;
    std::string m_buffer;
    size_t m_cursor = 0;
    bool m_ended = false;
};

// What an error message quotes of a line: no more than a screen line of it.
std::string Quoted(std::string_view line)
{
    constexpr size_t Shown = 80;
    if (line.size() <= Shown)
        return std::string(line);
    return std::string(line.substr(0, Shown)) + "...";
}

// The number of line feeds before a position of the stream.
int LineFeedsBefore(Qel::Stream& stream, int64_t position)
{
    stream.Seek(0, Qel::Stream::FromStart);
    int lines = 0;
    char chunk[4096];
    for (int64_t done = 0; done < position;) {
        const int32_t n = stream.Read(chunk, static_cast<int32_t>(std::min<int64_t>(sizeof chunk, position - done)), true);
        if (n <= 0)
            break;
        lines += static_cast<int>(std::count(chunk, chunk + n, '\n'));
        done += n;
    }
    return lines;
}

class BlockReader {
public:
    BlockReader(Qel::Stream& stream, const std::string& sourceName)
        : m_stream(stream), m_sourceName(sourceName), m_lines(stream)
    {
    }

    // The next line; at the end of the data, an error saying what the missing line was.
    template <class Missing>
    std::string_view NextLine(Missing missing)
    {
        std::string_view line;
        if (!m_lines.Next(line))
            Fatal(missing(), -1);
        ++m_lineNumber;
        return line;
    }

    // An error at the line read last.
    [[noreturn]] void Error(const std::string& message) { Fatal(message, m_lineNumber); }

    BlockLines& GetLines() { return m_lines; }

private:
    // The message says where once: the line of the file (the end of the data when blockLine is
    // -1), or, without a file, the line of the block.
    [[noreturn]] void Fatal(const std::string& message, int blockLine)
    {
        if (m_sourceName.empty()) {
            if (blockLine < 0)
                QEL_FAIL_ARCHIVE_READ(message);
            QEL_FAIL_ARCHIVE_READ(Qel::Sprintf("%s, on line %d of the tile grid", message.c_str(), blockLine));
        }
        if (blockLine < 0)
            QEL_FAIL_ARCHIVE_READ(Qel::Sprintf("%s\n File: %s, at the end", message.c_str(), m_sourceName.c_str()));
        const int fileLine = LineFeedsBefore(m_stream, m_lines.GetStart()) + blockLine;
        QEL_FAIL_ARCHIVE_READ(Qel::Sprintf("%s\n File: %s, line %d", message.c_str(), m_sourceName.c_str(), fileLine));
    }

    Qel::Stream& m_stream;
    const std::string& m_sourceName;
    BlockLines m_lines;
    int m_lineNumber = 0;
};

// What the header must say, for the messages about it.
constexpr const char* kHeaderForm = "WIDTH x HEIGHT x CELL SIZE (ofs X x Y)";

// Upper case without leading zeros, and 0 as "0". The digits come lowest first and are put out
// backwards: 271 gives F, 0, 1 and is written "10F".
void AppendHex(std::string& out, uint32_t value)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value);
    while (n)
        out.push_back(digits[--n]);
}

// Takes 64 bits so that an offset plus a size cannot overflow before the check.
bool IsCornerInRange(int64_t cell)
{
    return cell >= -int64_t(TileGrid::MaxOffset) && cell <= int64_t(TileGrid::MaxOffset);
}

} // namespace

int FloorToCell(float value)
{
    // Rounds down, not towards 0, so -0.25 is in cell -1 and not in cell 0.
    return HoldToInt(std::floor(double(value)));
}

int CeilToCell(float value)
{
    return HoldToInt(std::ceil(double(value)));
}

TileGrid::TileGrid(int width, int height, uint8_t tilesetIndex)
{
    QEL_ASSERT_MSG(width >= 2 && height >= 2, "Invalid tileset size (must be at least 2 in each dimension)");
    QEL_ASSERT(int64_t(width) * height <= MaxCells);
    m_width = width;
    m_height = height;
    const size_t cells = size_t(width) * size_t(height);
    m_codes.assign(cells * LayerCount, 0);
    m_corners.assign(cells, tilesetIndex);
    // One code a cell: shape 15, all four corners, as variant 0. Tileset 3 gives 3 * 256 + 15 =
    // 0x30F.
    for (size_t i = 0; i < cells; ++i)
        m_codes[i * LayerCount] = static_cast<uint16_t>(tilesetIndex * 256 + 15);
}

void TileGrid::Read(Qel::Stream& stream, const std::string& sourceName)
{
    BlockReader reader(stream, sourceName);

    // Header: "%d x %d x %f (ofs %d x %d)"; width and height must be there.
    const std::string_view header = reader.NextLine(
        [] { return Qel::Sprintf("The data ends where a tile grid's header \"%s\" was expected", kHeaderForm); });
    int width = 0, height = 0, offsetX = 0, offsetY = 0;
    // The defaults stand for header parts that are absent: "40 x 30" alone means cell size 1 and
    // offset 0, 0.
    float cellSize = 1.0f;
    {
        // As scanf does, conversion stops at the first part that does not match.
        LineScanner scan(header);
        const bool sized = scan.Int(width) && scan.Literal("x") && scan.Int(height);
        if (!sized)
            reader.Error(Qel::Sprintf("A tile grid's header \"%s\" was expected, not \"%s\"", kHeaderForm,
                                      Quoted(header).c_str()));
        if (scan.Literal("x") && scan.Float(cellSize) && scan.Literal("(ofs") && scan.Int(offsetX) &&
            scan.Literal("x"))
            scan.Int(offsetY);
    }
    // Sizes from the file decide the memory taken: negative sizes, one size 0 with the other
    // not, more cells than the limit or than the rest of the data has lines for (every cell
    // needs a code line and a corner line, at least a byte each) are refused, as are cell
    // sizes that leave no cells to draw or that the header cannot show, and offsets that take
    // a corner of the grid beyond MaxOffset.
    const int64_t cells = int64_t(width) * int64_t(height);
    // The reader has buffered ahead, so the position counts from the lines taken, not from the
    // stream itself.
    const int64_t remaining = int64_t(stream.GetSize()) - reader.GetLines().GetPosition();
    // Comes before the cell count is judged: two negative sizes have a positive product.
    if (width < 0 || height < 0 || (width == 0) != (height == 0))
        reader.Error(Qel::Sprintf("A tile grid of 0 x 0 cells or of at least 1 x 1 was expected, not %d x %d", width,
                                  height));
    if (cells > MaxCells)
        reader.Error(Qel::Sprintf("A tile grid of at most %lld cells was expected, not %d x %d",
                                  static_cast<long long>(MaxCells), width, height));
    if (cells > remaining / 2)
        reader.Error(Qel::Sprintf("The tile grid of %d x %d cells has a code line and a corner line for each cell, "
                                  "but the data ends before them",
                                  width, height));
    if (!std::isfinite(cellSize) || cellSize < MinCellSize)
        reader.Error(Qel::Sprintf("A tile grid's cell size of at least %g was expected, not %g", double(MinCellSize),
                                  double(cellSize)));
    if (cellSize > MaxCellSize)
        reader.Error(Qel::Sprintf("A tile grid's cell size of at most %g was expected, not %g", double(MaxCellSize),
                                  double(cellSize)));
    if (!IsCornerInRange(offsetX) || !IsCornerInRange(int64_t(offsetX) + width) || !IsCornerInRange(offsetY) ||
        !IsCornerInRange(int64_t(offsetY) + height))
        reader.Error(Qel::Sprintf("A tile grid within %d cells of 0 was expected, not %d x %d cells at (%d, %d)",
                                  MaxOffset, width, height, offsetX, offsetY));

    std::vector<uint16_t> codes(size_t(cells) * LayerCount, 0);
    std::vector<uint8_t> corners(size_t(cells), 0);
    const auto missing = [&](const char* kind, int64_t cell) {
        return [=] {
            return Qel::Sprintf("The data ends where the tile grid's %s line %lld of %lld was expected", kind,
                                static_cast<long long>(cell + 1), static_cast<long long>(cells));
        };
    };

    // One line per cell: up to four codes filling the layers from 0; a line without a number
    // leaves the cell empty.
    for (int64_t cell = 0; cell < cells; ++cell) {
        LineScanner scan(reader.NextLine(missing("code", cell)));
        uint16_t* code = &codes[size_t(cell) * LayerCount];
        uint64_t value = 0;
        for (int layer = 0; layer < LayerCount && scan.Hex(value); ++layer)
            code[layer] = static_cast<uint16_t>(value);
    }
    // One line per corner: exactly one number, a tileset index.
    for (int64_t cell = 0; cell < cells; ++cell) {
        const std::string_view line = reader.NextLine(missing("corner", cell));
        LineScanner scan(line);
        uint64_t value = 0;
        if (!scan.Hex(value) || value > 0xFF)
            reader.Error(Qel::Sprintf("A tile grid's corner line with a tileset number from 0 to FF was expected, "
                                      "not \"%s\"",
                                      Quoted(line).c_str()));
        corners[size_t(cell)] = static_cast<uint8_t>(value);
    }
    reader.GetLines().Finish();

    m_width = width;
    m_height = height;
    m_cellSize = cellSize;
    // Kept in step with m_cellSize here and in SetCellSize; the world conversions multiply by it.
    m_invCellSize = 1.0f / cellSize;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_codes = std::move(codes);
    m_corners = std::move(corners);
}

void TileGrid::Write(Qel::Stream& stream) const
{
    const size_t cells = m_corners.size();
    std::string out = Qel::Sprintf("%d x %d x %f (ofs %d x %d)\n", m_width, m_height, double(m_cellSize), m_offsetX,
                                   m_offsetY);
    out.reserve(out.size() + cells * 8);
    for (size_t cell = 0; cell < cells; ++cell) {
        bool first = true;
        for (int layer = 0; layer < LayerCount; ++layer) {
            const uint16_t code = m_codes[cell * LayerCount + size_t(layer)];
            // Empty layers are left out, so later codes move down when read again: 30F, 0, 501, 0
            // is written "30F 501" and comes back in layers 0 and 1.
            if (GetTilesetIndex(code) == 0)
                continue;
            if (!first)
                out.push_back(' ');
            AppendHex(out, code);
            first = false;
        }
        // An empty cell still gets its line, as Read counts one line to a cell.
        out.push_back('\n');
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        AppendHex(out, m_corners[cell]);
        out.push_back('\n');
    }
    stream.Write(out.data(), static_cast<int32_t>(out.size()));
}

// Stricter than Read, which takes grids from 1 x 1 and an empty 0 x 0. Each side is held to
// MaxCells first, so the product is only formed from bounded numbers.
bool TileGrid::IsSizeAllowed(int64_t width, int64_t height)
{
    return width >= 2 && height >= 2 && width <= MaxCells && height <= MaxCells && width * height <= MaxCells;
}

bool TileGrid::IsCellSizeAllowed(float cellSize)
{
    return std::isfinite(cellSize) && cellSize >= MinCellSize && cellSize <= MaxCellSize;
}

// Copies corners and codes as they are, variants included, and clips nothing: both rectangles must
// lie inside their grids. A cell's codes come from the corners around it, so the codes along the
// rectangle's edges still show the source's neighbours until RebuildCodes runs there.
void TileGrid::CopyRect(const TileGrid& source, int sourceX, int sourceY, int width, int height, int targetX,
                        int targetY)
{
    QEL_ASSERT(sourceX >= 0 && sourceY >= 0 && targetX >= 0 && targetY >= 0);
    QEL_ASSERT(width >= 0 && height >= 0);
    QEL_ASSERT(int64_t(sourceX) + width <= source.m_width && int64_t(sourceY) + height <= source.m_height);
    QEL_ASSERT(int64_t(targetX) + width <= m_width && int64_t(targetY) + height <= m_height);
    for (int row = 0; row < height; ++row) {
        const size_t from = size_t(sourceY + row) * size_t(source.m_width) + size_t(sourceX);
        const size_t to = size_t(targetY + row) * size_t(m_width) + size_t(targetX);
        std::copy_n(&source.m_corners[from], size_t(width), &m_corners[to]);
        std::copy_n(&source.m_codes[from * LayerCount], size_t(width) * LayerCount, &m_codes[to * LayerCount]);
    }
}

// Both ends are included. Without rebuild the codes stay as they were, and the caller must run
// RebuildCodes for them to match.
void TileGrid::FillRect(int x0, int y0, int x1, int y1, uint8_t tilesetIndex, bool rebuild)
{
    QEL_ASSERT(x0 <= x1 && y0 <= y1 && IsInCornerRange(x0, y0) && IsInCornerRange(x1, y1));
    for (int i = y0; i <= y1; ++i)
        std::fill(&m_corners[size_t(i) * size_t(m_width) + size_t(x0)],
                  &m_corners[size_t(i) * size_t(m_width) + size_t(x1)] + 1, tilesetIndex);
    // A corner touches the cells at its own index and the next, so corners 4 to 6 change cells 4
    // to 7.
    if (rebuild)
        RebuildCodes(x0, y0, x1 + 1, y1 + 1);
}

// Works out the codes of the cells x0 to x1 and y0 to y1, both ends included, cut to the grid.
// Variants are drawn anew, so cells whose corners did not change may look different afterwards.
void TileGrid::RebuildCodes(int x0, int y0, int x1, int y1)
{
    if (m_width < 2 || m_height < 2)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width - 1);
    y1 = std::min(y1, m_height - 1);
    auto corner = [&](int j, int i) { return m_corners[size_t(i) * size_t(m_width) + size_t(j)]; };
    for (int y = y0; y <= y1; ++y) {
        const int top = std::max(y - 1, 0), bottom = std::min(y, m_height - 2);
        for (int x = x0; x <= x1; ++x) {
            // Cell x lies between corners x - 1 and x. At the borders the nearest corner counts
            // twice: with a width of 10, cell 4 uses corners 3 and 4, cell 0 uses 0 and 0, and
            // cell 9 uses 8 and 8.
            const int left = std::max(x - 1, 0), right = std::min(x, m_width - 2);
            const auto codes =
                ComputeCellCodes({corner(left, top), corner(right, top), corner(left, bottom), corner(right, bottom)});
            std::copy(codes.begin(), codes.end(), &m_codes[(size_t(y) * size_t(m_width) + size_t(x)) * LayerCount]);
        }
    }
}

// Corners come as upper left, upper right, lower left, lower right and weigh 1, 2, 4 and 8. Each
// tileset present adds a code whose shape is the sum of its corners: 3 above and 5 below gives
// shape 3 for tileset 3 and shape 12 for tileset 5. The layers follow the order of the tileset
// list, not of the indexes or corners.
std::array<uint16_t, TileGrid::LayerCount> TileGrid::ComputeCellCodes(const std::array<uint8_t, 4>& corners)
{
    std::array<uint16_t, LayerCount> codes{};
    size_t used = 0;
    auto add = [&](uint8_t index, int shape) {
        if (used < codes.size())
            codes[used++] = MakeTileCode(index, shape);
    };
    // A diagonal without a piece of its own: its two corners, in a random order.
    auto addPair = [&](uint8_t index, int first, int second) {
        if (std::rand() % 2 != 0)
            std::swap(first, second);
        add(index, first);
        add(index, second);
    };
    const int count = GetTilesetCount();
    for (int position = 0; position < count && used < codes.size(); ++position) {
        const Tileset& tileset = GetTileset(position);
        // Index 0 stands for no tileset; corners with it add nothing, and a cell of four such
        // corners stays empty.
        if (tileset.index == 0)
            continue;
        int mask = 0;
        for (int c = 0; c < 4; ++c)
            if (corners[size_t(c)] == tileset.index)
                mask |= 1 << c;
        if (mask == 0)
            continue;
        // 6 is upper right and lower left, 9 upper left and lower right. Both are split into
        // single corners only when the tileset has no piece for them.
        if (mask == 6 && tileset.pieceCounts[6] == 0)
            addPair(tileset.index, 4, 2);
        else if (mask == 9 && tileset.pieceCounts[9] == 0)
            addPair(tileset.index, 1, 8);
        else
            add(tileset.index, mask);
    }
    return codes;
}

// The tileset index takes the high byte, the variant bits 4 to 7 and the shape bits 0 to 3:
// tileset 3, variant 2, shape 12 is 768 + 32 + 12 = 0x32C. A tileset that is not known gets
// variant 0.
uint16_t TileGrid::MakeTileCode(uint8_t tilesetIndex, int shape)
{
    const Tileset* tileset = GetTilesetByIndex(tilesetIndex);
    const int variants = tileset ? tileset->pieceCounts[size_t(shape & 15)] : 0;
    int variant = 0;
    if (variants >= 2)
        variant = std::rand() % variants;
    return static_cast<uint16_t>(tilesetIndex * 256 + variant * 16 + (shape & 15));
}

// Draws a new variant for codes whose variant the tileset does not have, keeping tileset and
// shape. Cells with a shape that has no piece at all are added to unmendable, which may be null,
// once each; true means that some code changed.
bool TileGrid::RegenerateMissingTiles(std::vector<Qel::IntVector2>* unmendable)
{
    bool changed = false;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            uint16_t* cell = &m_codes[(size_t(y) * size_t(m_width) + size_t(x)) * LayerCount];
            bool reported = false;
            for (int layer = 0; layer < LayerCount; ++layer) {
                const uint16_t code = cell[layer];
                const int shape = GetShape(code);
                const Tileset* tileset = GetTilesetByIndex(GetTilesetIndex(code));
                // Empty layers and codes of unknown tilesets are passed over, neither changed nor
                // reported.
                if (GetTilesetIndex(code) == 0 || shape == 0 || !tileset)
                    continue;
                const int variants = tileset->pieceCounts[size_t(shape)];
                if (GetVariant(code) < variants)
                    continue;
                if (variants == 0) {
                    // Nothing to choose from: the cell stays for the designer to repaint.
                    if (unmendable && !reported)
                        unmendable->push_back({x, y});
                    reported = true;
                    continue;
                }
                const int variant = variants >= 2 ? std::rand() % variants : 0;
                // 0xFF0F clears the variant alone: 0x35C with new variant 1 becomes 0x30C, then
                // 0x31C.
                cell[layer] = static_cast<uint16_t>((code & 0xFF0F) | (variant << 4));
                changed = true;
            }
        }
    }
    return changed;
}

void TileGrid::SetCellSize(float cellSize)
{
    QEL_ASSERT(std::isfinite(cellSize) && cellSize >= MinCellSize);
    m_cellSize = cellSize;
    m_invCellSize = 1.0f / cellSize;
}

void TileGrid::SetOffset(int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
}

uint16_t* TileGrid::GetCodeRow(int y)
{
    QEL_ASSERT(y >= 0 && y < m_height);
    return &m_codes[size_t(y) * size_t(m_width) * LayerCount];
}

const uint16_t* TileGrid::GetCodeRow(int y) const
{
    QEL_ASSERT(y >= 0 && y < m_height);
    return &m_codes[size_t(y) * size_t(m_width) * LayerCount];
}

// A grid has one row of corners fewer between its cells than rows of cells, so the last stored row
// is not handed out.
uint8_t* TileGrid::GetCornerRow(int i)
{
    QEL_ASSERT(i >= 0 && i < m_height - 1);
    return &m_corners[size_t(i) * size_t(m_width)];
}

const uint8_t* TileGrid::GetCornerRow(int i) const
{
    QEL_ASSERT(i >= 0 && i < m_height - 1);
    return &m_corners[size_t(i) * size_t(m_width)];
}

// Clamps in 64 bits before the cast to int, so a position far off the grid ends within CellMargin
// of it and does not wrap round.
Qel::IntVector2 TileGrid::HoldNearGrid(int64_t x, int64_t y) const
{
    return {static_cast<int>(std::clamp<int64_t>(x, -CellMargin, int64_t(m_width) + CellMargin)),
            static_cast<int>(std::clamp<int64_t>(y, -CellMargin, int64_t(m_height) + CellMargin))};
}

Qel::IntVector2 TileGrid::WorldToCell(float x, float y) const
{
    // With cell size 2 and offset -10, x = 5 falls in column 2 of the world and so in cell 2 + 10
    // = 12. The subtraction has 64 bits because FloorToCell may have stopped at int's limits.
    return HoldNearGrid(int64_t(FloorToCell(x * m_invCellSize)) - m_offsetX,
                        int64_t(FloorToCell(y * m_invCellSize)) - m_offsetY);
}

Qel::IntVector2 TileGrid::WorldToCorner(float x, float y) const
{
    const Qel::IntVector2 cell = WorldToCell(x, y);
    // The corner at the cell's upper left, since corner j lies between cells j and j + 1; cell 0
    // gives -1.
    return {cell.x - 1, cell.y - 1};
}

Qel::IntVector2 TileGrid::NearestCorner(float x, float y) const
{
    return HoldNearGrid(int64_t(FloorToCell(x * m_invCellSize + 0.5f)) - m_offsetX - 1,
                        int64_t(FloorToCell(y * m_invCellSize + 0.5f)) - m_offsetY - 1);
}
