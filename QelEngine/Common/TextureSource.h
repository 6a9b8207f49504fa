#pragma once
// The texture a drawing leaf shows: the path as set (with any region suffix), the region cut out
// of it, the texture manager's key of the resolved path, and the reference held from the frame's
// resource acquisition to its release. Images, nine-grids and distortion meshes each own one.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <string>

namespace Qel {

class Actor;
class ManagedTexture;

class TextureSource {
public:
    TextureSource() = default;
    // Releases the held texture.
    ~TextureSource();
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;

    const std::string& GetPath() const { return m_path; }
    const std::string& GetKey() const { return m_key; }
    // Min u, min v, max u, max v as fractions of the texture; (0, 0)-(1, 1) without a suffix.
    const Aabb2& GetRegion() const { return m_region; }

    // Stores a changed path and makes region and key from it against the owner's base path; the
    // held texture is kept, the new key takes effect at the next acquisition. False when the path
    // is the current one.
    bool SetPath(const Actor& owner, const std::string& path);
    // For an owner about to become a copy of sourceOwner (a copy of a tree takes its source's base
    // path): takes the source's path with the region and key it made, when the source's owner has
    // a base path and they were made against it, so that the path's copy finds them set; otherwise
    // changes nothing.
    void TakeResolved(const TextureSource& source, const Actor& sourceOwner);
    // Region and key again from the stored path (the base path may have changed). Kept as they
    // are when the owner's base path is the one they were made against: a clone resolves each of
    // its textures several times over as its tree is copied and attached.
    void Resolve(const Actor& owner);

    // Takes a reference on the texture of the key (giving up one still held).
    void Acquire();
    void Release();
    ManagedTexture* Get() const { return m_texture; }

    // Whether the texture of the key is the stub (no file, or an empty path).
    bool IsMissing() const;
    // The texture's size in pixels divided by its scales.
    Vector2 GetContentBounds() const;
    // region min + (region max - region min) x uv.
    Vector2 MapToRegion(const Vector2& uv) const;

    // A reference on the texture of a key for the length of a scope.
    class Lookup {
    public:
        explicit Lookup(const std::string& key);
        ~Lookup();
        Lookup(const Lookup&) = delete;
        Lookup& operator=(const Lookup&) = delete;
        ManagedTexture* operator->() const { return m_texture; }
        ManagedTexture* Get() const { return m_texture; }

    private:
        ManagedTexture* m_texture;
    };

private:
    // Asks the texture manager to decode the key's texture ahead, while it prefetches.
    void Prefetch() const;

    std::string m_path;
    std::string m_key;
    // The base path region and key were made against, while m_resolved.
    std::string m_resolvedBase;
    bool m_resolved = false;
    Aabb2 m_region{0.0f, 0.0f, 1.0f, 1.0f};
    ManagedTexture* m_texture = nullptr;
};

// The texel of the texture under the texture coordinate, clamped into the texture.
int TexelIndex(float coordinate, int size);

} // namespace Qel
