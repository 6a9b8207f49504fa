/*
 * Hands out single layers of GL array textures and takes them back. Take looks for a free layer in
 * a shared array of the same shape, and otherwise makes a new array through MakeStorage; either
 * way ZeroLayer clears the layer before it leaves. Each array tracks its layers in a 64-bit mask,
 * where Take sets a bit and Give clears it, and an array whose mask empties is deleted. These
 * steps call GL directly, so a context must be current.
 */
#include "Host/Gpu/GlLayerPool.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <bit>

namespace Host::Gpu {

int GlLayerPool::MostLayers(const TexelShape& shape, bool shared)
{
    const size_t layerBytes = size_t(shape.width) * size_t(shape.height) * size_t(shape.bytes);
    // With layers over 256 KiB refused, a shared array has room for at least four.
    if (!shared || shape.levels != 1 || layerBytes == 0 || layerBytes > SharedArrayBytes / 4)
        return 1;
    // A 128x128 shape of 4-byte texels takes 64 KiB a layer, so 16 fit; 32x32 would give 256 and
    // is cut to 64, one per bit of the mask.
    return int(std::min<size_t>(SharedArrayBytes / layerBytes, MaxSharedLayers));
}

int GlLayerPool::NextLayers(const TexelShape& shape, bool shared) const
{
    const int most = MostLayers(shape, shared);
    if (most == 1)
        return 1;
    int largest = 0;
    for (const Array& array : m_arrays)
        if (array.shared && SameShape(array.shape, shape))
            largest = std::max(largest, array.layers);
    // At 64x64 with 4-byte texels successive arrays hold 4, 8, 16, 32, then 64 layers.
    if (largest)
        return std::min(most, 2 * largest);
    const size_t layerBytes = size_t(shape.width) * size_t(shape.height) * size_t(shape.bytes);
    // The early return above has ruled out zero layerBytes, and most is at least 4 here, so the
    // clamp's bounds are in order. A 64 KiB layer fits once and is raised to 2.
    return std::clamp(int(FirstArrayBytes / layerBytes), 2, most);
}

bool GlLayerPool::SameShape(const TexelShape& a, const TexelShape& b)
{
    return a.width == b.width && a.height == b.height && a.levels == b.levels && a.internal == b.internal;
}

GlLayerPool::Layer GlLayerPool::Take(const TexelShape& shape, bool shared)
{
    glActiveTexture(GL_TEXTURE0);
    if (shared) {
        for (Array& array : m_arrays) {
            if (!array.shared || !SameShape(array.shape, shape) || std::popcount(array.taken) == array.layers)
                continue;
            // The lowest clear bit is the free layer. Full arrays were skipped above, so it lies
            // below array.layers and the shift stays under 64.
            const int layer = std::countr_one(array.taken);
            array.taken |= uint64_t(1) << layer;
            ZeroLayer({array.name, layer}, array.shape);
            return {array.name, layer};
        }
    }
    const int layers = NextLayers(shape, shared);
    // The mask starts at 1: layer 0 goes to this caller.
    Array array{0, shape, layers > 1, 1, layers};
    glGenTextures(1, &array.name);
    if (!array.name)
        return {};
    glBindTexture(GL_TEXTURE_2D_ARRAY, array.name);
    if (!MakeStorage(shape, layers)) {
        glDeleteTextures(1, &array.name);
        return {};
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, shape.levels - 1);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                    shape.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Recorded only once storage exists, so a failed attempt leaves nothing in the pool to undo.
    m_arrays.push_back(array);
    ZeroLayer({array.name, 0}, shape);
    return {array.name, 0};
}

// The count bounds the draining of old errors, should glGetError never come back clean.
bool GlLayerPool::MakeStorage(const TexelShape& shape, int layers)
{
    // What the driver says is its answer for this store alone.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    for (int level = 0; level < shape.levels; ++level)
        glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GLint(shape.internal), LevelSize(shape.width, level),
                     LevelSize(shape.height, level), layers, 0, shape.format, shape.type, nullptr);
    return glGetError() == GL_NO_ERROR;
}

void GlLayerPool::ZeroLayer(const Layer& layer, const TexelShape& shape)
{
    for (int level = 0; level < shape.levels; ++level) {
        const int width = LevelSize(shape.width, level), height = LevelSize(shape.height, level);
        if (m_driverClears) {
            glClearTexSubImage(layer.name, level, 0, 0, layer.layer, width, height, 1, shape.format, shape.type,
                               nullptr);
        } else {
            // In bands of rows, from zeros of at most a quarter of a shared array (or a row).
            const size_t row = size_t(width) * size_t(shape.bytes);
            // For 1024 4-byte texels a row is 4096 bytes, so a band is 64 rows.
            const int band = int(std::clamp<size_t>(SharedArrayBytes / 4 / row, 1, size_t(height)));
            if (m_zeros.size() < row * size_t(band))
                m_zeros.assign(row * size_t(band), std::byte{0});
            for (int y = 0; y < height; y += band)
                Write(layer, shape, level, {0, y, width, std::min(band, height - y)}, m_zeros.data(), 0);
        }
    }
    // Clearing by name binds nothing, so this is what leaves the array bound for Take's caller.
    glBindTexture(GL_TEXTURE_2D_ARRAY, layer.name);
}

void GlLayerPool::Write(const Layer& layer, const TexelShape& shape, int level, const Rect& rect, const void* texels,
                        int rowTexels)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, layer.name);
    // With a buffer bound here, GL would read texels as an offset into it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowTexels);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, rect.x, rect.y, layer.layer, rect.width, rect.height, 1,
                    shape.format, shape.type, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlLayerPool::Give(const Layer& layer)
{
    if (!layer.name)
        return;
    const auto array = std::find_if(m_arrays.begin(), m_arrays.end(), [&](const Array& a) { return a.name == layer.name; });
    if (array == m_arrays.end())
        return;
    // The texels stay as they are; Take zeros the layer when it is next handed out.
    array->taken &= ~(uint64_t(1) << layer.layer);
    if (array->taken)
        return;
    // Deleted before the last entry overwrites this one, as the name would be lost. Order in
    // m_arrays carries no meaning.
    glDeleteTextures(1, &array->name);
    *array = m_arrays.back();
    m_arrays.pop_back();
}

void GlLayerPool::DeleteAll()
{
    for (const Array& array : m_arrays)
        glDeleteTextures(1, &array.name);
    m_arrays.clear();
}

} // namespace Host::Gpu
