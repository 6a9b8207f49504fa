#pragma once
// A long eel whose body segments follow its head like a rope. It sleeps until the avatar comes
// near or sees it, then swims a wander path; an avatar within its alert radius is chased with a
// sinuous swim. From time to time it flashes, and while it flashes an avatar touching any segment
// is shocked. It is a swarm only so that the sticky power-up reaches it: nothing else hurts,
// converts or aims at it.

#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/WanderPath.h"

#include <memory>
#include <vector>

namespace Qel {
class Graphic;
}

class ElectricEel : public SerializableClass<ElectricEel, BasicSwarm> {
public:
    static constexpr std::string_view ClassName = "ElectricEel";
    static void Register();

    enum Mode : int32_t { Asleep = 0, Wandering = 1, Chasing = 2 };

    // Seconds a sticky eel stays slowed.
    static constexpr float StickyTime = 6.0f;
    // The contact radius of a segment at scale 1, in scene units.
    static constexpr float SegmentRadius = 90.0f;

    struct Segment {
        // The child of the scene the segment moves; owned by the scene.
        Qel::Graphic* graphic = nullptr;
        Qel::Vector2 position;
        // Degrees.
        float angle = 0.0f;
        // Distance to the previous segment in scene units.
        float restLength = 0.0f;
    };

    // The character scene "Eel": its "Head", every "Part" in order and its "Tail". A segment
    // child that is not a graphic is fatal, naming the scene.
    ElectricEel();
    ~ElectricEel() override;

    // Level-file properties.
    // The starting heading in degrees.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    // The top chase speed.
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    Mode GetMode() const { return Mode(m_mode); }
    const std::vector<Segment>& GetSegments() const { return m_segments; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    const WanderPath& GetPath() const { return m_path; }
    float GetCurrentSpeed() const { return m_currentSpeed; }
    float GetTotalLength() const { return m_totalLength; }
    float GetFlashTimer() const { return m_flashTimer; }
    float GetShockCooldown() const { return m_shockCooldown; }
    float GetAttackCooldown() const { return m_attackCooldown; }
    float GetStickyTimer() const { return m_stickyTimer; }
    float GetWigglePhase() const { return m_wigglePhase; }
    bool IsFlashing() const { return m_flashing; }
    bool IsVisible() const { return m_visible; }
    const Qel::Aabb2& GetBounds() const { return m_bounds; }
    // Scale times the scene's own scale: scene units to world units.
    float GetWorldScale() const { return m_scale * m_baseScale; }
    float GetContactRadius() const { return SegmentRadius * GetWorldScale(); }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void BecomeTriggerTarget(GameObject* trigger) override;
    void Trigger(GameObject* trigger) override;

    // Helpers never find the eel; only the sticky call reaches it.
    int FindNearestPart(float x, float y, float radius) override;
    bool HasPart(int id) const override;
    Qel::Vector2 GetPartPosition(int id) override;
    void KillPartsNear(float x, float y, float radius) override;
    void PushPartsFrom(float x, float y, float radius, int level) override;
    void FreezePartsNear(float x, float y, float radius, float time) override;
    void StickPartsInRect(const Qel::Aabb2& box) override;

private:
    void AddSegment(Qel::Actor* child);
    // Sets off on a wander path along the heading (degrees).
    void StartWandering(float headingDegrees);
    void Wander(float t, float slow);
    void Chase(float t);
    // Whether the avatar may be chased within the distance beyond its orbit radius.
    bool CanChase(const Avatar* avatar, float distance) const;
    // The segments follow the head; the bounds take them in.
    void LayOut();
    void UpdateBounds();
    // The index of the segment nearest to the point and its squared distance.
    size_t NearestSegment(const Qel::Vector2& point, float& squaredDistance) const;
    void ShockAndFlash(Avatar* avatar);

    std::unique_ptr<Qel::Graphic> m_scene;
    std::vector<Segment> m_segments;
    WanderPath m_path;
    int32_t m_mode = Asleep;
    float m_rotation = 0.0f;
    // Radians, for the swim wave.
    float m_wigglePhase = 0.0f;
    float m_scale = 1.0f;
    float m_baseScale = 1.0f;
    float m_speed = 1.0f;
    float m_currentSpeed = 1.0f;
    float m_totalLength = 0.0f;
    // Seconds of the current flash, or to the next one.
    float m_flashTimer = 0.0f;
    float m_shockCooldown = 0.0f;
    // Seconds before the eel may chase or shock again.
    float m_attackCooldown = 0.0f;
    float m_stickyTimer = 0.0f;
    Qel::Aabb2 m_bounds;
    bool m_visible = false;
    bool m_flashing = false;
};
