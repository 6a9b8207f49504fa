#include "Host/Gpu/GlLayerPool.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <bit>

namespace Host::Gpu {

int GlLayerPool::MostLayers(const TexelShape& shape, bool shared)
{
    const size_t layerBytes = size_t(shape.width) * size_t(shape.height) * size_t(shape.bytes);
    if (!shared || shape.levels != 1 || layerBytes == 0 || layerBytes > SharedArrayBytes / 4)
        return 1;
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
    if (largest)
        return std::min(most, 2 * largest);
    const size_t layerBytes = size_t(shape.width) * size_t(shape.height) * size_t(shape.bytes);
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
            const int layer = std::countr_one(array.taken);
            const uint64_t bit = uint64_t(1) << layer;
            glBindTexture(GL_TEXTURE_2D_ARRAY, array.name);
            if (array.held & bit)
                ZeroLayer(array, layer);
            array.taken |= bit;
            array.held |= bit;
            return {array.name, layer};
        }
    }
    const int layers = NextLayers(shape, shared);
    Array array{0, shape, layers > 1, 1, 1, layers};
    glGenTextures(1, &array.name);
    if (!array.name)
        return {};
    glBindTexture(GL_TEXTURE_2D_ARRAY, array.name);
    for (int level = 0; level < shape.levels; ++level)
        glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GLint(shape.internal), LevelSize(shape.width, level),
                     LevelSize(shape.height, level), layers, 0, shape.format, shape.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, shape.levels - 1);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                    shape.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_arrays.push_back(array);
    return {array.name, 0};
}

void GlLayerPool::ZeroLayer(const Array& array, int layer)
{
    const TexelShape& shape = array.shape;
    m_zeros.assign(size_t(shape.width) * size_t(shape.height) * size_t(shape.bytes), std::byte{0});
    Write({array.name, layer}, shape, 0, {0, 0, shape.width, shape.height}, m_zeros.data(), 0);
}

void GlLayerPool::Write(const Layer& layer, const TexelShape& shape, int level, const Rect& rect, const void* texels,
                        int rowTexels)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, layer.name);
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
    array->taken &= ~(uint64_t(1) << layer.layer);
    if (array->taken)
        return;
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
