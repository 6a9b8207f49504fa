/*
 * Turns a path into a texture key and region, and holds the texture reference between Acquire and
 * Release. SetPath, Resolve and TakeResolved only change the key and may start a prefetch; the
 * held texture changes at the next Acquire. Size and stub queries go by the key through a
 * short-lived Lookup, so they need no held texture.
 */
#include "QelEngine/Common/TextureSource.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <cmath>

namespace Qel {

TextureSource::~TextureSource()
{
    Release();
}

bool TextureSource::SetPath(const Actor& owner, const std::string& path)
{
    if (path == m_path)
        return false;
    m_path = path;
    // Forces Resolve to rebuild region and key even though the base path is the same.
    m_resolved = false;
    Resolve(owner);
    return true;
}

void TextureSource::TakeResolved(const TextureSource& source, const Actor& sourceOwner)
{
    const std::string& base = sourceOwner.GetBasePath();
    // A key made against another base path could name a different file. The held texture is not
    // taken over.
    if (base.empty() || !source.m_resolved || source.m_resolvedBase != base || &source == this)
        return;
    m_path = source.m_path;
    m_region = source.m_region;
    m_key = source.m_key;
    m_resolvedBase = base;
    m_resolved = true;
    Prefetch();
}

void TextureSource::Prefetch() const
{
    // InstanceIfExists is used so that a hint alone does not create the manager.
    if (TextureManager* manager = TextureManager::InstanceIfExists(); manager && manager->IsPrefetchingResolved())
        manager->Prefetch(m_key);
}

void TextureSource::Resolve(const Actor& owner)
{
    const std::string& base = owner.GetBasePath();
    if (!m_resolved || base != m_resolvedBase) {
        std::string path = m_path;
        ParseTextureRegionSuffix(path, m_region);
        m_key = TextureManager::GetTextureKey(owner.ResolvePath(path));
        m_resolvedBase = base;
        m_resolved = true;
    }
    Prefetch();
}

void TextureSource::Acquire()
{
    // The new reference is taken before the old one is given up, so a texture that stays the same
    // is not left without this reference in between.
    ManagedTexture* texture = TextureManager::Instance().GetTexture(m_key);
    ReleaseTexture(m_texture);
    m_texture = texture;
}

void TextureSource::Release()
{
    ReleaseTexture(m_texture);
}

bool TextureSource::IsMissing() const
{
    const Lookup texture(m_key);
    return texture->GetKey() == TextureManager::StubKey;
}

Vector2 TextureSource::GetContentBounds() const
{
    const Lookup texture(m_key);
    return Vector2(float(texture->GetWidth()) / texture->horizontalScale,
                   float(texture->GetHeight()) / texture->verticalScale);
}

Vector2 TextureSource::MapToRegion(const Vector2& uv) const
{
    // With a region from 0.25 to 0.75, u = 0.2 gives 0.25 + 0.5 x 0.2 = 0.35.
    return Vector2(m_region.min.x + (m_region.max.x - m_region.min.x) * uv.x,
                   m_region.min.y + (m_region.max.y - m_region.min.y) * uv.y);
}

TextureSource::Lookup::Lookup(const std::string& key) : m_texture(TextureManager::Instance().GetTexture(key))
{
}

TextureSource::Lookup::~Lookup()
{
    m_texture->Release();
}

int TexelIndex(float coordinate, int size)
{
    if (size <= 0)
        return 0;
    // A coordinate on the far edge (or a region reaching past the texture) still reads a texel.
    const float texel = std::trunc(coordinate * float(size));
    // Written as a negation so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the integer conversion.
    if (!(texel >= 0.0f))
        return 0;
    // For size 256, 0.5 gives texel 128 and 1.0 gives 256, cut to 255. Comparing as float first
    // keeps huge values out of the conversion.
    return texel >= float(size - 1) ? size - 1 : int(texel);
}

} // namespace Qel
