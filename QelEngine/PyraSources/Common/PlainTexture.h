#pragma once
// A texture made from an image file, and the search for a texture's image file.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "QelEngine/PyraSources/Common/Texture.h"

#include <string>

namespace Qel {

class Stream;

// Creation flags of PlainTexture::Create.
enum TextureFlags : int { TextureMipMaps = 1, TexturePixelAccess = 2 };

class PlainTexture : public Texture {
public:
    // Whether GetPixel answers from a copy of the image.
    virtual bool HasPixelAccess() const = 0;
    // Replaces everything with the image (which the texture does not keep) and the flags.
    virtual void Create(const MemoryTexture& image, int flags) = 0;
    // The same from an image given up: a texture with pixel access keeps it rather than a copy.
    virtual void Create(MemoryTexture&& image, int flags) = 0;

    // Flags from the folder attributes "PixelAccess" and "MipMaps" of the path.
    static int GetFlagsFromAttributes(const std::string& path);
    // Decodes the file (fatal when it is broken) and creates the texture with its attributes.
    void LoadFromFile(const std::string& path);
    void LoadFromStream(Stream& stream, ImageType type, int flags, const std::string& name = {});
};

// The first of path + ".dds", ".pvr", ".png" that the bundle system holds as a file.
bool FindImageFile(const std::string& pathWithoutExtension, std::string& found);

} // namespace Qel
