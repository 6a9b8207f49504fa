#pragma once
// The textured leaf: one texture, or a region of it, drawn over the graphic's rectangle. Which
// part of the region lands on the rectangle's corners is set by two texture coordinates. An image
// is hit by its opaque pixels: those whose alpha reaches the hit-test threshold.

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TextureSource.h"

#include <string>

namespace Qel {

class Image : public AnimableClass<Image, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Image";
    static void Register();

    // The alpha a texel needs for a hit; the game raises it to 128 at start-up.
    static int sHitTestAlphaThreshold;

    // HitTestMethod is Contents.
    Image();

    const std::string& GetTexturePath() const { return m_texture.GetPath(); }
    // Stores a changed path, its region and its key; the held texture stays until the next
    // acquisition.
    void SetTexturePath(const std::string& path);
    const Vector2& GetTexCoordForMins() const { return m_texCoordForMins; }
    void SetTexCoordForMins(const Vector2& uv) { m_texCoordForMins = uv; }
    const Vector2& GetTexCoordForMaxs() const { return m_texCoordForMaxs; }
    void SetTexCoordForMaxs(const Vector2& uv) { m_texCoordForMaxs = uv; }
    const std::string& GetTextureKey() const { return m_texture.GetKey(); }
    const Aabb2& GetTextureRegion() const { return m_texture.GetRegion(); }

    void AcquireResources() override;
    void ReleaseResources() override;
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    void Assign(const Actor& source) override;
    void UpdatePaths() override;
    bool IsResourceMissing() const override { return m_texture.IsMissing(); }
    Vector2 GetContentBounds() override { return m_texture.GetContentBounds(); }
    Texture* GetTexture() override;
    Vector2 MapTexCoord(const Vector2& uv) const override { return m_texture.MapToRegion(uv); }

private:
    // The texture coordinates drawn at the rectangle's (0, 0) and Size corners.
    Vector2 GetDrawnMin() const { return m_texture.MapToRegion(m_texCoordForMins); }
    Vector2 GetDrawnMax() const { return m_texture.MapToRegion(m_texCoordForMaxs); }

    TextureSource m_texture;
    Vector2 m_texCoordForMins{0.0f, 0.0f};
    Vector2 m_texCoordForMaxs{1.0f, 1.0f};
};

} // namespace Qel
