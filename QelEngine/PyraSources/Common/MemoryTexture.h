#pragma once
// An image in memory: up to twelve levels of pixels in one of the texture formats, decoded from a
// DDS, PVR or PNG file. Used as the decoding buffer of device textures and as their pixel copy.

#include "QelEngine/PyraSources/Common/HitMaskTexture.h"
#include "QelEngine/PyraSources/Common/Texture.h"

#include "Host/Gpu/Device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qel {

class Stream;

// An allocator that leaves the elements a vector grows by uninitialised, for buffers that are
// written whole right away.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Image file types, from the file's extension.
enum ImageType : int { ImageUnknown = 0, ImagePNG = 1, ImageDDS = 2, ImagePVR = 3 };

ImageType GetImageType(const std::string& path);

class MemoryTexture : public Texture {
public:
    static constexpr int MaxSide = 4095;
    // A full chain of a side up to 4095 has twelve levels.
    static constexpr int MaxLevels = Host::Gpu::FullMipChain(MaxSide, MaxSide);
    static constexpr int LevelSlots = MaxLevels;

    MemoryTexture() = default;
    MemoryTexture(int width, int height, TextureFormat format, float horizontalScale, float verticalScale,
                  int levelCount);
    ~MemoryTexture() override;

    // Replaces everything with zero-filled levels. The scales are not kept: the image has scales 1.
    void Create(int width, int height, TextureFormat format, float horizontalScale, float verticalScale,
                int levelCount);
    // Copies format, scales, sizes and levels (not the hit mask).
    MemoryTexture& operator=(const MemoryTexture& other);
    // Takes the same without copying the levels, leaving other an empty image (with its hit mask).
    MemoryTexture& operator=(MemoryTexture&& other) noexcept;

    uint8_t* GetLevelData(int level);
    const uint8_t* GetLevelData(int level) const;
    int GetLevelSize(int level) const;
    int GetPitch() const { return GetBitsPerPixel(format) * allocatedWidth / 8; }
    int GetLevelCount() const { return m_levelCount; }
    const HitMaskTexture* GetHitMask() const { return m_hitMask.get(); }

    // Bytes of level i of an image of that format and allocated size.
    static int LevelSize(int format, int allocatedWidth, int allocatedHeight, int level);
    // Columns and rows that level i stores (block formats pad them).
    static void LevelExtent(int format, int allocatedWidth, int allocatedHeight, int level, int& columns, int& rows);
    // A pixel of stored level data of that extent; 0 for bytes that the data does not hold.
    static Color ReadPixel(int format, const uint8_t* data, size_t size, int columns, int rows, int x, int y);

    // Loading. Every malformed or unsupported file is fatal with a message naming it.
    void LoadFromFile(const std::string& path);
    void LoadFromStream(Stream& stream, ImageType type, const std::string& name = {});
    void Load(const uint8_t* bytes, size_t size, ImageType type, const std::string& name = {});
    // The same without ending the process: empty on success, else what is wrong with the file.
    // A failed load leaves the image as it was.
    std::string TryLoad(const uint8_t* bytes, size_t size, ImageType type);

    Host::Gpu::Texture* GetDeviceTexture() override;
    // A pixel of level 0; 0 outside the image.
    Color GetPixel(int x, int y) const override;

private:
    // The format, scales, sizes and level count of the other image; its pixels are left.
    void TakeShapeOf(const MemoryTexture& other);

    using LevelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

    // Everything Create does but making the levels: they are left empty.
    void SetUp(int width, int height, TextureFormat format, int levelCount);
    std::string LoadDDS(const uint8_t* bytes, size_t size);
    std::string LoadPVR(const uint8_t* bytes, size_t size);
    std::string LoadPNG(const uint8_t* bytes, size_t size);

    LevelBytes m_levels[LevelSlots];
    int m_levelCount = 1;
    std::unique_ptr<HitMaskTexture> m_hitMask;
};

} // namespace Qel
