#pragma once
// One bone of a two-dimensional skeleton. Each update the bone writes its numbered record of the
// parent's bone table: where it starts and ends, its angle and length, and the skinning matrix
// that carries its reference (bind) pose to its current pose. Graphics beside it that carry
// skinning weights are deformed through that table. A bone may sit on the end of a base bone, in
// that bone's frame. In tool mode bones draw and hit-test themselves as editing handles.

#include "QelEngine/Common/Actor.h"

#include <cstdint>

namespace Qel {

class Bone : public AnimableClass<Bone, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::Bone";
    static void Register();

    Bone() = default;

    // The bone number written; 0 writes nothing. A number outside the table's range is kept (so
    // files read back unchanged) but logged, and the bone then writes nothing.
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index);
    // The bone this one sits on; 0 = none. Out-of-range numbers are kept, logged and skipped alike.
    int32_t GetBaseIndex() const { return m_baseIndex; }
    void SetBaseIndex(int32_t index);
    bool GetIKStopper() const { return m_ikStopper; }
    void SetIKStopper(bool stopper) { m_ikStopper = stopper; }
    // Degrees; with a base bone, relative to it.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetLength() const { return m_length; }
    void SetLength(float length) { m_length = length; }
    // Shown in tool mode only.
    float GetEffectiveRadius() const { return m_effectiveRadius; }
    void SetEffectiveRadius(float radius) { m_effectiveRadius = radius; }
    float GetFadeoutZone() const { return m_fadeoutZone; }
    void SetFadeoutZone(float zone) { m_fadeoutZone = zone; }
    float GetRefRotation() const { return m_refRotation; }
    void SetRefRotation(float degrees) { m_refRotation = degrees; }
    // 0: the bone leaves its skinning matrix alone.
    float GetRefLength() const { return m_refLength; }
    void SetRefLength(float length) { m_refLength = length; }
    const Vector2& GetRefPosition() const { return m_refPosition; }
    void SetRefPosition(const Vector2& position) { m_refPosition = position; }
    // In the parent's space; with a base bone, x in units of the base's length along it and y in
    // plain units across it, from the base's end.
    const Vector2& GetPosition() const { return m_position; }
    void SetPosition(const Vector2& position) { m_position = position; }

    // The pose written by the last update, in the parent's space.
    const Vector2& GetCurrentPosition() const { return m_currentPosition; }
    const Vector2& GetCurrentEnd() const { return m_currentEnd; }
    float GetCurrentAngle() const { return m_currentAngle; }

    // Writes the bone's record of the parent's bone table.
    void Update(int32_t timeMs) override;
    // Tool mode only: the point lies along the bone, inside its outline's width.
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    // The parent's state in the bone's frame.
    RenderState ComputeRenderState(const RenderState& parent) const override;
    // Tool mode only, when the parent shows handles: the bone's outline, its stopper dot and,
    // when selected, its effect radii.
    void Render(const RenderState& state) override;
    // Tool mode only: the bone itself as one item.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

    // Rotation by the current angle and translation to the current position.
    virtual Matrix32 GetBoneTransform() const;

private:
    // The half width of the outline, also the reach of the hit test across the bone.
    float GetHalfWidth() const;

    int32_t m_index = 0;
    int32_t m_baseIndex = 0;
    bool m_ikStopper = true;
    float m_rotation = 0.0f;
    float m_length = 100.0f;
    float m_effectiveRadius = 100.0f;
    float m_fadeoutZone = 50.0f;
    float m_refRotation = 0.0f;
    float m_refLength = 0.0f;
    Vector2 m_refPosition{0.0f, 0.0f};
    Vector2 m_position{0.0f, 0.0f};
    Vector2 m_currentPosition{0.0f, 0.0f};
    Vector2 m_currentEnd{0.0f, 0.0f};
    float m_currentAngle = 0.0f;
};

} // namespace Qel
