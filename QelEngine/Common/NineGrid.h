#pragma once
// A texture drawn as nine slices over the graphic's rectangle: the corners keep their size in
// texture pixels while the edges and the centre stretch. The four offsets say how much of the
// texture's width or height each border takes. A graphic narrower (or lower) than its texture is
// not sliced along that axis: the picture is stretched whole.

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TextureSource.h"

#include <array>
#include <string>

namespace Qel {

class NineGrid : public AnimableClass<NineGrid, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::NineGrid";
    static void Register();

    // One slice: its rectangle in the graphic's space and its texture coordinates (0..1 of the
    // texture region).
    struct Cell {
        Vector2 min;
        Vector2 max;
        Vector2 uvMin;
        Vector2 uvMax;
    };
    using Cells = std::array<Cell, 9>;

    // HitTestMethod is Contents.
    NineGrid();

    const std::string& GetTexturePath() const { return m_texture.GetPath(); }
    void SetTexturePath(const std::string& path);
    float GetLeftOffset() const { return m_leftOffset; }
    void SetLeftOffset(float offset) { m_leftOffset = offset; }
    float GetTopOffset() const { return m_topOffset; }
    void SetTopOffset(float offset) { m_topOffset = offset; }
    float GetRightOffset() const { return m_rightOffset; }
    void SetRightOffset(float offset) { m_rightOffset = offset; }
    float GetBottomOffset() const { return m_bottomOffset; }
    void SetBottomOffset(float offset) { m_bottomOffset = offset; }
    const std::string& GetTextureKey() const { return m_texture.GetKey(); }
    const Aabb2& GetTextureRegion() const { return m_texture.GetRegion(); }

    // The slices for a texture of that size in pixels, in drawing order: the four corners, the
    // centre, then the top, bottom, left and right edges. A negative Size mirrors them.
    Cells ComputeCells(int textureWidth, int textureHeight) const;

    void AcquireResources() override;
    void ReleaseResources() override;
    // Hit where the first slice under the point shows a texel of non-zero alpha.
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    void Assign(const Actor& source) override;
    void UpdatePaths() override;
    bool IsResourceMissing() const override { return m_texture.IsMissing(); }
    Vector2 GetContentBounds() override { return m_texture.GetContentBounds(); }

private:
    float m_leftOffset = 0.0f;
    float m_topOffset = 0.0f;
    float m_rightOffset = 0.0f;
    float m_bottomOffset = 0.0f;
    TextureSource m_texture;
};

} // namespace Qel
