#pragma once
// The device's textures live in array textures of the driver, a layer each, and draws sample them
// by layer. Small textures of one shape (size and format, one level) share arrays: the software
// driver takes each change of the texture a draw samples as a new state of its rasteriser, which it
// copies whole (tens of kilobytes; with draws that take turns between a few textures, a seventh of
// the frame's submission), while draws that keep the array and name another layer change one vertex
// attribute. Larger textures, those with several levels and render targets get an array of their
// own, of one layer.

#include "Host/Gpu/Device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host::Gpu {

// How a shape's texels are stored and uploaded.
struct TexelShape {
    int width = 0;
    int height = 0;
    int levels = 1;
    uint32_t internal = 0; // the driver's internal format, and the format and type of uploads
    uint32_t format = 0;
    uint32_t type = 0;
    int bytes = 0; // a texel's
};

class GlLayerPool {
public:
    struct Layer {
        uint32_t name = 0; // the array texture; 0 when none could be made
        int layer = 0;
    };

    // Shared arrays hold at most this many bytes, and a layer at most a quarter of that. The first
    // array of a shape holds about FirstArrayBytes (two layers at least), each next one twice the
    // layers of the largest before it: the driver fills a new array with zeros, layers unused too.
    static constexpr size_t SharedArrayBytes = size_t(1) << 20;
    static constexpr size_t FirstArrayBytes = size_t(64) << 10;
    static constexpr int MaxSharedLayers = 64;

    GlLayerPool() = default;
    GlLayerPool(const GlLayerPool&) = delete;
    GlLayerPool& operator=(const GlLayerPool&) = delete;

    // A layer for a texture of that shape, bound on texture unit 0 of the current context. A
    // shared layer comes from an array of its shape with room, else from a new one; a layer given
    // back and taken again holds zeros, as a new texture's do. Sampled linearly, clamped to the
    // edge, through its levels.
    Layer Take(const TexelShape& shape, bool shared);
    // Writes texels of a layer's level, rows rowTexels apart (0: the rect's width), from client
    // memory whatever the context's unpacking was; binds the array on texture unit 0.
    void Write(const Layer& layer, const TexelShape& shape, int level, const Rect& rect, const void* texels,
               int rowTexels);
    // Gives the layer back; its array goes with its last layer.
    void Give(const Layer& layer);
    // Deletes every array (the device is going): the layers taken are no more.
    void DeleteAll();

private:
    struct Array {
        uint32_t name = 0;
        TexelShape shape;
        bool shared = false;
        uint64_t taken = 0; // a bit per layer
        uint64_t held = 0;  // a bit per layer taken since the array was made
        int layers = 0;
    };
    static bool SameShape(const TexelShape& a, const TexelShape& b);
    // The most layers an array of that shape holds (one for those not shared).
    static int MostLayers(const TexelShape& shape, bool shared);
    // The layers of the next array made for that shape.
    int NextLayers(const TexelShape& shape, bool shared) const;
    void ZeroLayer(const Array& array, int layer);

    std::vector<Array> m_arrays;
    std::vector<std::byte> m_zeros; // reused: what a layer taken again is cleared with
};

} // namespace Host::Gpu
