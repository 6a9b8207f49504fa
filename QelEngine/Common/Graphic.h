#pragma once
// The actor with a place on screen: a rectangle of a given Size, positioned, rotated and scaled
// about a pivot, tinted, blended, laid out against its parent by anchors, optionally deformed by
// the parent's bones, hit-testable and able to show a cursor per pointer. It draws nothing itself;
// its subclasses draw inside its rectangle and its children draw relative to it.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/SkinningWeights.h"

#include <array>
#include <cstdint>
#include <string>

namespace Qel {

class Texture;

enum class HitTestMethod : int32_t {
    BoundingRect = 0,
    Contents = 1,
    Skip = 2,
};

class Graphic : public AnimableClass<Graphic, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::Graphic";
    static void Register();

    // Anchors bits: layout against the parent's Size.
    enum AnchorBits : uint32_t {
        AnchorLeft = 1,
        AnchorRight = 2,
        AnchorTop = 4,
        AnchorBottom = 8,
        AnchorCenterH = 16,
        AnchorCenterV = 32,
    };

    static constexpr int PointerCount = 4;

    Graphic();
    // Unregisters its cursors.
    ~Graphic() override;

    bool GetVisible() const { return m_visible; }
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees);
    const Vector2& GetPosition() const { return m_position; }
    void SetPosition(const Vector2& position);
    const Vector2& GetSize() const { return m_size; }
    void SetSize(const Vector2& size);
    // A fraction of Size: the point placed at Position, about which the graphic rotates and scales.
    const Vector2& GetPivot() const { return m_pivot; }
    void SetPivot(const Vector2& pivot);
    const Vector2& GetScale() const { return m_scale; }
    void SetScale(const Vector2& scale);
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    BlendMode GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(BlendMode mode) { m_blendMode = mode; }
    uint32_t GetAnchors() const { return m_anchors; }
    void SetAnchors(uint32_t anchors) { m_anchors = anchors; }
    HitTestMethod GetHitTestMethod() const { return m_hitTestMethod; }
    void SetHitTestMethod(HitTestMethod method) { m_hitTestMethod = method; }
    const SkinningWeights& GetSkinningWeights() const { return m_skinningWeights; }
    void SetSkinningWeights(const SkinningWeights& weights) { m_skinningWeights = weights; }
    bool IsSkinned() const { return m_skinningWeights.IsSkinned(); }

    // Marks the cached local transform stale.
    void InvalidateTransform();
    // Lays the graphic out against the parent's Size (runs on SetParent and after every Update).
    void ApplyAnchors();
    // Forgets the parent size of the last layout: the next layout only records it.
    void ResetLayout();

    // Set by a masked effect on the graphics it masks; cleared by the next Update.
    bool IsMasked() const { return m_masked; }
    void SetMasked(bool masked) { m_masked = masked; }
    // True from construction or a change of parent until the next Update; invisible meanwhile.
    bool IsUnsettled() const { return m_unsettled; }

    // The cursor of the pointer becomes the graphic child of the application's skin scene with
    // that name, or none when there is no such child. A cursor of the skin without its "Loop" or
    // "FadeOut" marker is the skin's damage: a panic naming the marker, the cursor and the skin.
    void SetCursor(int pointer, const std::string& name);
    int GetCursorId(int pointer) const;

    void Assign(const Actor& source) override;
    void SetParent(Actor* parent) override;
    void Update(int32_t timeMs) override;
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    int GetCursorAt(const RenderState& state, int pointer, const Vector2& point) override;
    RenderState ComputeRenderState(const RenderState& parent) const override;
    Matrix32 GetLocalTransform() const override;
    bool IsVisible() const override;
    void ApplySizeTo(Actor* other) override;

    // The natural size of the content, which tools give new graphics: the Size of the scene named
    // by Source, else (100, 100).
    virtual Vector2 GetContentBounds();
    virtual void SetVisible(bool visible);
    // Replaces the pointer's cursor by the one registered for the scene (none for null).
    virtual void SetCursorScene(int pointer, Graphic* scene);
    // The texture the graphic shows (an image's, a render-target scene's), or null.
    virtual Texture* GetTexture() { return nullptr; }
    // Maps texture coordinates 0..1 into the texture's own coordinates.
    virtual Vector2 MapTexCoord(const Vector2& uv) const { return uv; }

    // Whether the point lies in the rectangle (0, 0)-Size of the matrix's space; a negative extent
    // mirrors the rectangle and sizes below 0.001 are never hit. q receives the point in that
    // space, mirrored like the rectangle, and size the extent made positive.
    bool HitTestRectangle(const Matrix32& matrix, const Vector2& point, Vector2& q, Vector2& size) const;

    // The parent size of the last layout; "not recorded" is both components at NotRecorded.
    static constexpr float NotRecorded = 3.4e38f;
    const Vector2& GetParentSizeSeen() const { return m_parentSizeSeen; }

private:
    static constexpr float StaleMark = 3.4e38f;

    mutable Matrix32 m_localTransform{StaleMark, 0, 0, 0, 0, 0};
    bool m_masked = false;
    bool m_unsettled = true;
    BlendMode m_blendMode = BlendMode::Default;
    HitTestMethod m_hitTestMethod = HitTestMethod::BoundingRect;
    bool m_visible = true;
    float m_rotation = 0.0f;
    Vector2 m_position{0.0f, 0.0f};
    Vector2 m_size{100.0f, 100.0f};
    Vector2 m_pivot{0.0f, 0.0f};
    Vector2 m_scale{1.0f, 1.0f};
    Color m_color{0xFFFFFFFFu};
    uint32_t m_anchors = 0;
    Vector2 m_parentSizeSeen{NotRecorded, NotRecorded};
    SkinningWeights m_skinningWeights;
    std::array<int32_t, PointerCount> m_cursorIds{};
};

} // namespace Qel
