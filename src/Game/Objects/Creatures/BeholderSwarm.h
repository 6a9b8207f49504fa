#pragma once
// The cloud of kids a beholder spits out. Each kid drifts out of the mouth, then hovers round the
// avatar: it bites and dashes at an avatar without friends, and is rammed to death by one with
// them. Helpers and power-ups freeze, glue, push and kill the kids one by one. Once its beholder
// lets it go, the swarm removes itself when its last kid and the last dying scene are gone.

#include "src/Game/Objects/Creatures/BasicSwarm.h"

#include <memory>
#include <vector>

namespace Qel {
class Graphic;
}

class BeholderSwarm : public SerializableClass<BeholderSwarm, BasicSwarm> {
public:
    static constexpr std::string_view ClassName = "BeholderSwarm";

    enum KidState : int32_t { Free = 0, Frozen = 1, Stuck = 2, Pushed = 3 };

    // A beholder holds no more kids than this, so no swarm does.
    static constexpr int MaxKids = 15;
    static constexpr float LaunchTime = 1.1f;
    static constexpr float KidRadiusAtScale1 = 0.11f;

    struct Kid {
        Qel::Vector2 position;
        Qel::Vector2 velocity;
        Qel::Vector2 acceleration;
        // While above 0 the kid only drifts and avoids walls.
        float launchTimer = LaunchTime;
        // Sideways force round the avatar.
        float swirl = 0.0f;
        // Strength of the push away from the avatar.
        float shyness = 1.0f;
        // Seconds of a dash at the avatar.
        float dashTimer = 0.0f;
        // Seconds after a bite during which the kid is not picked for a dash.
        float restTimer = 0.0f;
        float biteCooldown = 0.0f;
        int32_t id = 0;
        int32_t state = Free;
        // Seconds left in the frozen, stuck and pushed states.
        float stateTimer = 0.0f;
        std::unique_ptr<Qel::Graphic> scene;
        // The ice of a frozen or stuck kid.
        std::unique_ptr<Qel::Graphic> effect;
    };

    BeholderSwarm();
    ~BeholderSwarm() override;

    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    float GetKidRadius() const { return m_scale * KidRadiusAtScale1; }
    const std::vector<Kid>& GetKids() const { return m_kids; }
    // Tests and the beholder's own checks reach the records.
    Kid& GetKid(size_t index) { return m_kids[index]; }
    size_t GetDyingSceneCount() const { return m_dying.size(); }
    const Qel::Aabb2& GetBounds() const { return m_bounds; }
    bool IsAngry() const { return m_angry; }
    bool IsVisible() const { return m_visible; }
    bool IsOwned() const { return m_owned; }
    // The beholder lets the swarm go.
    void Release() { m_owned = false; }
    float GetDashTimer() const { return m_dashTimer; }
    // How many kids the swarm was given.
    int GetKidsAdded() const { return m_nextId; }

    // A new kid leaving the beholder's mouth; none once every id a kid can have was given.
    void AddKid(const Qel::Vector2& position, const Qel::Vector2& velocity);
    // The kid dies: a score popup of the kid's score plus the extra, its scene plays out.
    void KillKid(size_t index, int extraScore);

    void Fields(StateIo& io);
    // Every kid gets its scene back.
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

    int FindNearestPart(float x, float y, float radius) override;
    bool HasPart(int id) const override;
    Qel::Vector2 GetPartPosition(int id) override;
    void KillPartsNear(float x, float y, float radius) override;
    void PushPartsFrom(float x, float y, float radius, int level) override;
    void FreezePartsNear(float x, float y, float radius, float time) override;
    void StickPartsInRect(const Qel::Aabb2& box) override;

private:
    // The kid's character scene, scaled, playing "Normal".
    std::unique_ptr<Qel::Graphic> MakeKidScene();
    // The ice (the item of that name) on a kid in state 0, which enters the state.
    void PutOnIce(Kid& kid, const char* item, int32_t state, float time);
    void PlayLight(Kid& kid, const char* marker);
    void SetMood(bool angry);
    void Contact(Avatar& avatar, bool weak);
    void AddForces(const Avatar& avatar, bool weak, bool hidden);
    void Move(float dt);

    std::vector<Kid> m_kids;
    // Scenes of dead kids and broken ice, until they stop playing.
    std::vector<std::unique_ptr<Qel::Graphic>> m_dying;
    // The beholder's radius over its reference radius when the swarm was made.
    float m_scale = 1.0f;
    float m_dashTimer = 0.0f;
    int32_t m_nextId = 0;
    Qel::Aabb2 m_bounds{0.1f, 0.1f, 0.0f, 0.0f};
    bool m_visible = false;
    bool m_angry = false;
    bool m_owned = true;
};
