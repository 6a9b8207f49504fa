/*
 * Turns an image file into a texture and finds which image file exists for a name. The path
 * supplies both the creation flags, through its folder attributes, and the image type, through its
 * extension. The stream is decoded into a temporary MemoryTexture, which is then handed to the
 * derived class's Create.
 */
#include "QelEngine/PyraSources/Common/PlainTexture.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"

namespace Qel {

int PlainTexture::GetFlagsFromAttributes(const std::string& path)
{
    const DirectoryAttributes& attributes = DirectoryAttributes::Instance();
    int flags = 0;
    if (attributes.GetBool(path, "PixelAccess", false))
        flags |= TexturePixelAccess;
    if (attributes.GetBool(path, "MipMaps", false))
        flags |= TextureMipMaps;
    return flags;
}

void PlainTexture::LoadFromFile(const std::string& path)
{
    const int flags = GetFlagsFromAttributes(path);
    FileStream stream(path, ModeRead | ModeShareRead);
    LoadFromStream(stream, GetImageType(path), flags, path);
}

void PlainTexture::LoadFromStream(Stream& stream, ImageType type, int flags, const std::string& name)
{
    MemoryTexture image;
    image.LoadFromStream(stream, type, name);
    // The move selects the Create overload that may keep the decoded pixels instead of copying
    // them.
    Create(std::move(image), flags);
}

bool FindImageFile(const std::string& pathWithoutExtension, std::string& found)
{
    // The order is the precedence: a .dds wins over a .png of the same name. When nothing matches,
    // found keeps its old value.
    for (const char* extension : {".dds", ".pvr", ".png"}) {
        std::string candidate = pathWithoutExtension + extension;
        if (BundleSystem::Instance().Exists(candidate, KindFile)) {
            found = std::move(candidate);
            return true;
        }
    }
    return false;
}

} // namespace Qel
