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
    // layers of the largest before it.
    static constexpr size_t SharedArrayBytes = size_t(1) << 20;
    static constexpr size_t FirstArrayBytes = size_t(64) << 10;
    static constexpr int MaxSharedLayers = 64;

    GlLayerPool() = default;
    virtual ~GlLayerPool() = default;
    GlLayerPool(const GlLayerPool&) = delete;
    GlLayerPool& operator=(const GlLayerPool&) = delete;

    // A layer for a texture of that shape, bound on texture unit 0 of the current context; none
    // (name 0) when the driver could not store a new array. A shared layer comes from an array of
    // its shape with room, else from a new one. Every layer handed out holds zeros in all its
    // levels, whatever the driver left in new storage or a texture before left in the layer.
    // Sampled linearly, clamped to the edge, through its levels.
    Layer Take(const TexelShape& shape, bool shared);
    // Whether the driver clears layers itself (it has GL_ARB_clear_texture); else zeros are uploaded.
    void ClearThroughDriver(bool driver) { m_driverClears = driver; }
    // Writes texels of a layer's level, rows rowTexels apart (0: the rect's width), from client
    // memory whatever the context's unpacking was; binds the array on texture unit 0.
    void Write(const Layer& layer, const TexelShape& shape, int level, const Rect& rect, const void* texels,
               int rowTexels);
    // Gives the layer back; its array goes with its last layer.
    void Give(const Layer& layer);
    // Deletes every array (the device is going): the layers taken are no more.
    void DeleteAll();

protected:
    // Gives the array bound on texture unit 0 storage for `layers` layers of the shape, its texels
    // undefined; false, with what the driver said cleared, when the driver could not store it.
    virtual bool MakeStorage(const TexelShape& shape, int layers);

private:
    struct Array {
        uint32_t name = 0;
        TexelShape shape;
        bool shared = false;
        uint64_t taken = 0; // a bit per layer
        int layers = 0;
    };
    static bool SameShape(const TexelShape& a, const TexelShape& b);
    // The most layers an array of that shape holds (one for those not shared).
    static int MostLayers(const TexelShape& shape, bool shared);
    // The layers of the next array made for that shape.
    int NextLayers(const TexelShape& shape, bool shared) const;
    // Writes zeros over every level of the layer.
    void ZeroLayer(const Layer& layer, const TexelShape& shape);

    std::vector<Array> m_arrays;
    bool m_driverClears = false;
    std::vector<std::byte> m_zeros; // reused: what layers are cleared with where the driver does not
};

} // namespace Host::Gpu
