#pragma once
// What the benchmarks share: the engine's default heap, a window of a fixed size for the headless
// device, the renderer started on a host, the median of timings, scratch folders with pictures, and
// generated caves.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/SurfaceHost.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace Bench {

// As the engine's entry point does: the default heap for everything that follows.
inline void CreateDefaultHeap()
{
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
}

using Window = Qel::Testing::SizedRenderWindow;

// Makes window the game's window and renderer, drawing into host, the process's renderer.
inline Qel::RenderContext* StartRenderer(Window& window, Qel::DX8Renderer& renderer, Host::Gpu::SurfaceHost& host)
{
    Qel::GameRenderWindowSubsystem::Set(&window);
    renderer.Initialize();
    Qel::RenderContext* context = renderer.CreateRenderContext(&host, false);
    renderer.SetRenderContext(context);
    Qel::RendererSubsystem::Set(&renderer);
    return context;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A new folder under the system's temporary folder, named after prefix.
inline std::string MakeScratchFolder(const std::string& prefix)
{
    std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    return folder;
}

// An RGBA PNG of width x height pixels given as 0xAARRGGBB, row by row.
inline void WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y * width + x)];
            row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The corners of a side x side tile grid for caves: solid on the rim, and where isRock(value, row,
// column) says so of a smooth random field (coarse x coarse random points, bilinear between them).
template <class IsRock>
std::vector<uint8_t> CaveCorners(std::mt19937& random, int side, int coarse, IsRock isRock)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> field(size_t(coarse * coarse));
    for (float& value : field)
        value = unit(random);
    auto at = [&](int x, int y) { return field[size_t(y * coarse + x)]; };
    std::vector<uint8_t> corners(size_t(side * side), 0);
    for (int i = 0; i < side - 1; ++i) {
        for (int j = 0; j < side - 1; ++j) {
            const float fx = float(j) / float(side) * float(coarse - 1);
            const float fy = float(i) / float(side) * float(coarse - 1);
            const int x0 = int(fx), y0 = int(fy);
            const float tx = fx - float(x0), ty = fy - float(y0);
            const float value = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                                (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
            const bool rim = i == 0 || j == 0 || i == side - 2 || j == side - 2;
            if (rim || isRock(value, i, j))
                corners[size_t(i * side + j)] = 1;
        }
    }
    return corners;
}

// The tile-grid block of the corners, one unit a cell: each cell shows the piece of tileset 1 of its
// corners' shape (a blank line for open water), and visit(x, y, shape) sees every cell as written.
template <class Visit>
std::string TileGridBlock(const std::vector<uint8_t>& corners, int side, Visit visit)
{
    auto solid = [&](int j, int i) {
        return j >= 0 && i >= 0 && j < side - 1 && i < side - 1 && corners[size_t(i * side + j)] != 0;
    };
    std::string text = Qel::Sprintf("%d x %d x 1.000000 (ofs 0 x 0)\n", side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int shape = (solid(x - 1, y - 1) ? 1 : 0) | (solid(x, y - 1) ? 2 : 0) | (solid(x - 1, y) ? 4 : 0) |
                              (solid(x, y) ? 8 : 0);
            text += shape ? Qel::Sprintf("%X\n", 0x100 | shape) : std::string("\n");
            visit(x, y, shape);
        }
    }
    for (int i = 0; i < side * side; ++i)
        text += corners[size_t(i)] ? "1\n" : "0\n";
    return text;
}

} // namespace Bench
