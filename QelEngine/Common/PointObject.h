#pragma once
// A positioned point without a rectangle: the corner points of distortion meshes and the points
// of splines. Its position may follow a fraction of its parent graphic's Size (the anchor) and be
// deformed by the grandparent's bones. Only editing tools draw and hit-test points.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/SkinningWeights.h"

namespace Qel {

class PointObject : public AnimableClass<PointObject, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::PointObject";
    static void Register();

    // The scale of the editing handles' radii and reach.
    static float sToolHandleScale;

    PointObject() = default;

    const Vector2& GetPositionValue() const { return m_position; }
    void SetPosition(const Vector2& position) { m_position = position; }
    const Vector2& GetAnchor() const { return m_anchor; }
    void SetAnchor(const Vector2& anchor) { m_anchor = anchor; }
    const SkinningWeights& GetSkinningWeights() const { return m_skinningWeights; }
    void SetSkinningWeights(const SkinningWeights& weights) { m_skinningWeights = weights; }
    bool IsSkinned() const { return m_skinningWeights.IsSkinned(); }
    bool HasAnchor() const;

    // The point in the parent's space: Position, moved by the anchor's share of the parent
    // graphic's Size, deformed through the grandparent's bones when skinned.
    Vector2 GetPosition() const;
    // The point (with the anchor's share of size) carried by the matrix, then deformed through
    // the bone table when skinned and a table is given.
    Vector2 GetTransformedPosition(const Matrix32& matrix, const Vector2& size, const BoneTable* bones) const;

    // Tool mode only: within 5 handle units of the origin.
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    // Translated to the position, colour and blending of the parent.
    RenderState ComputeRenderState(const RenderState& parent) const override;
    Matrix32 GetLocalTransform() const override;
    // Tool mode only: the handle circles.
    void Render(const RenderState& state) override;
    // Tool mode only: one item without texture.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

protected:
    // The handle of tool mode: circles of radius 5 (white) and, when drawn, 3 (red), and the
    // highlight of a selected point.
    static void DrawHandle(bool outer, bool inner, bool highlight);

private:
    Vector2 m_position{0.0f, 0.0f};
    Vector2 m_anchor{0.0f, 0.0f};
    SkinningWeights m_skinningWeights;
};

// A corner point of a distortion mesh: its colour and its texture coordinate as a fraction of the
// mesh's texture region.
class MeshPoint : public AnimableClass<MeshPoint, PointObject> {
public:
    static constexpr std::string_view ClassName = "Qel::MeshPoint";
    static void Register();

    MeshPoint() = default;

    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    const Vector2& GetUV() const { return m_uv; }
    void SetUV(const Vector2& uv) { m_uv = uv; }

    // Tool mode only: the inner circle while the mesh shows selection or handles, the highlight
    // when the point itself is selected.
    void Render(const RenderState& state) override;

private:
    Color m_color{0xFFFFFFFFu};
    Vector2 m_uv{0.0f, 0.0f};
};

} // namespace Qel
