// The layer pool on a driver that leaves new storage as it finds it (OpenGL says nothing of what
// new storage holds; the software driver here happens to zero it): every layer handed out reads
// zeros, in every level, from a new array, from one made before and from one given back.

#include "Host/Gpu/Device.h"
#include "Host/Gpu/GlLayerPool.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Host::Gpu {
namespace GlLayerPoolTests {

// Fills every level of every layer of the storage it makes with a pattern.
class PatternPool final : public GlLayerPool {
protected:
    bool MakeStorage(const TexelShape& shape, int layers) override
    {
        if (!GlLayerPool::MakeStorage(shape, layers))
            return false;
        for (int level = 0; level < shape.levels; ++level) {
            const int width = LevelSize(shape.width, level), height = LevelSize(shape.height, level);
            const std::vector<std::byte> pattern(size_t(width * height * shape.bytes * layers), std::byte{0xA5});
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, 0, width, height, layers, shape.format, shape.type,
                            pattern.data());
        }
        return true;
    }
};

// Whether every texel of the layer's levels reads zero.
::testing::AssertionResult Zeros(const GlLayerPool::Layer& layer, const TexelShape& shape, int layers)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, layer.name);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0; level < shape.levels; ++level) {
        const size_t bytes = size_t(LevelSize(shape.width, level) * LevelSize(shape.height, level) * shape.bytes);
        std::vector<std::byte> texels(bytes * size_t(layers), std::byte{0xEE});
        glGetTexImage(GL_TEXTURE_2D_ARRAY, level, shape.format, shape.type, texels.data());
        const auto first = texels.begin() + std::ptrdiff_t(bytes * size_t(layer.layer));
        if (std::any_of(first, first + std::ptrdiff_t(bytes), [](std::byte b) { return b != std::byte{0}; }))
            return ::testing::AssertionFailure() << "layer " << layer.layer << " level " << level << " is not clear";
    }
    return ::testing::AssertionSuccess();
}

TEST(GlLayerPoolGlTest, EveryLayerHandedOutReadsZerosWhateverNewStorageHeld)
{
    std::string error;
    const std::unique_ptr<Driver> driver = CreateDriver();
    const std::unique_ptr<Device> device = driver->CreateDevice(nullptr, error); // for its context
    ASSERT_TRUE(device) << error;
    const TexelShape small{2, 2, 1, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
    const TexelShape chain{8, 4, 4, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    for (const bool driverClears : {false, true}) {
        SCOPED_TRACE(driverClears ? "cleared by the driver" : "cleared with uploaded zeros");
        PatternPool pool;
        pool.ClearThroughDriver(driverClears);
        const GlLayerPool::Layer first = pool.Take(small, true), second = pool.Take(small, true);
        ASSERT_NE(first.name, 0u);
        ASSERT_EQ(second.name, first.name) << "small layers of one shape share an array";
        GLint layers = 0;
        glBindTexture(GL_TEXTURE_2D_ARRAY, first.name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
        EXPECT_TRUE(Zeros(first, small, layers));
        EXPECT_TRUE(Zeros(second, small, layers));

        // A layer written, given back and taken again.
        const std::vector<uint32_t> texels(4, 0xFF123456u);
        pool.Write(second, small, 0, {0, 0, 2, 2}, texels.data(), 0);
        pool.Give(second);
        const GlLayerPool::Layer again = pool.Take(small, true);
        ASSERT_EQ(again.name, second.name);
        ASSERT_EQ(again.layer, second.layer);
        EXPECT_TRUE(Zeros(again, small, layers));

        // A texture of its own, every level.
        const GlLayerPool::Layer own = pool.Take(chain, false);
        ASSERT_NE(own.name, 0u);
        EXPECT_TRUE(Zeros(own, chain, 1));
        pool.DeleteAll();
    }
}

} // namespace GlLayerPoolTests
} // namespace Host::Gpu
