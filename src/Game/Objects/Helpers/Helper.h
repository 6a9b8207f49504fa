#pragma once
// A companion fish that a beaten boss puts at the player's disposal: it swims after the avatar
// with its own physics, idles with emotion animations, shows its upgrade level as stars trailing
// behind it and a reload indicator, and each kind adds its own job. This is their common base;
// the level makes the chosen kind at the avatar and hands it over (Level::SpawnHelper).
//
// It moves by forces in fixed steps of 0.01 s and is drawn between the last two steps.

#include "src/Game/FixedStepMotion.h"
#include "src/Game/GameObject.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/SerializableClass.h"

#include <array>
#include <memory>
#include <string>

namespace Qel {
class Actor;
class Graphic;
} // namespace Qel

class Avatar;
class HelperEmotions;

class Helper : public SerializableClass<Helper, GameObject>, public HelperHooks {
public:
    static constexpr std::string_view ClassName = "Helper";

    static constexpr int MaxUpgradeLevel = 3;
    static constexpr int StarCount = 3;
    static constexpr float Step = FixedStepMotion::Step;

    Helper();
    ~Helper() override;

    // Helper hooks: the kind (none for the bare base), the upgrade level 0..3.
    int GetHelperKind() const override { return -1; }
    int GetUpgradeLevel() const override { return m_upgradeLevel; }
    void SetUpgradeLevel(int level) override;

    // Set by the avatar while the helper is in its list.
    Avatar* GetOwner() const { return m_owner; }
    void SetOwner(Avatar* owner) { m_owner = owner; }

    // Plays an emotion marker for that many seconds; the next idle emotion waits again.
    void PlayEmotionMarker(const std::string& marker, float duration);
    // Plays the next emotion of the class's table (HelperEmotions.h).
    void PlayEmotionFrom(HelperEmotions& emotions, bool inTurn);
    bool IsPlayingEmotion() const { return m_emotionTimer > 0.0f; }
    // The reload indicator: shown with its progress 0..1 ("Max" once at 1 or more), or hidden.
    void ShowIndicator(bool show, float progress);
    // Plays the marker on the "Body" of each star.
    void PlayStarMarker(const std::string& marker);

    // State a kind and the tests read.
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Graphic* GetStar(int index) const { return m_stars[size_t(index)].get(); }
    Qel::Graphic* GetIndicator() const { return m_indicator.get(); }
    bool IsIndicatorFull() const { return m_indicatorFull; }
    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    const Qel::Vector2& GetSimulatedPosition() const { return m_motion.GetPosition(); }
    const Qel::Vector2& GetPreviousSimulatedPosition() const { return m_motion.GetPreviousPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }
    const Qel::Vector2& GetFollowTarget() const { return m_followTarget; }
    const Qel::Vector2& GetGoal() const { return m_goal; }
    float GetIdleCountdown() const { return m_idleCountdown; }
    float GetEmotionTimer() const { return m_emotionTimer; }

    // Game object ----------------------------------------------------------------------------------

    void Fields(StateIo& io);
    // The stars come back round the restored helper.
    void StateLoaded() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;

    // The kinds' operations ------------------------------------------------------------------------

    virtual bool IsIdle() const { return false; }
    // A kind plays one of its emotions: the next of its list when cycling, else a random one.
    virtual void PlayEmotion(bool /*cycle*/) {}
    // Where to follow: the owner's position and velocity; wander stays as it is.
    virtual void GetFollowTarget(Qel::Vector2& target, Qel::Vector2& targetVelocity, bool& wander);
    // The follow steering added to the acceleration of a step.
    virtual void AdjustFollowPoint(Qel::Vector2& acceleration);
    // Makes the stars of the upgrade level anew.
    void ShowUpgradeStars() override;
    // Seconds until the next idle emotion.
    virtual float RandomIdleDelay();

protected:
    // A kind with its character scene.
    explicit Helper(const std::string& character);

    // Steering patterns the kinds use in some states: drive towards a point at a strength,
    // cancelling sideways drift with the factor.
    Qel::Vector2 Approach(const Qel::Vector2& point, float strength, float sideFactor) const;
    // A kind's own change of speed outside the steering (a bounce, a lunge).
    void SetVelocity(const Qel::Vector2& velocity) { m_velocity = Finite(velocity); }
    // A kind's own correction of where the last step left it (pushed out of a creature).
    void SetSimulatedPosition(const Qel::Vector2& position) { m_motion.Correct(Finite(position)); }

    std::unique_ptr<Qel::Graphic> m_scene;
    float m_facing = 0.0f;
    float m_scale = 1.0f;
    float m_indicatorScale = 1.0f;
    float m_maxSpeed = 4.0f;
    float m_visibleHalfSize = 2.0f;
    std::array<float, StarCount> m_starSpacings{0.5f, 0.0f, 0.0f};

private:
    void UpdateWander(float dt);
    void Simulate(float dt, bool wander);
    void TrailStars();
    Qel::Vector2 Finite(const Qel::Vector2& value);

    std::array<std::unique_ptr<Qel::Graphic>, StarCount> m_stars;
    int32_t m_upgradeLevel = 0;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    Avatar* m_owner = nullptr;
    // Placed where the helper is at its first update.
    FixedStepMotion m_motion{FixedStepMotion::Unplaced};
    Qel::Vector2 m_followTarget{0.0f, 0.0f};
    Qel::Vector2 m_targetVelocity{0.0f, 0.0f};
    Qel::Vector2 m_goal{0.0f, 0.0f};
    std::array<Qel::Vector2, 4> m_wanderPoints{};
    float m_wanderParameter = 0.0f;
    float m_emotionTimer = -1.0f;
    float m_idleCountdown = 15.0f;
    std::unique_ptr<Qel::Graphic> m_indicator;
    Qel::Actor* m_indicatorProgress = nullptr;
    bool m_indicatorFull = false;
    bool m_nanTraced = false;
};

// The coins the next upgrade of a helper kind costs at that level; fatal for an unknown kind.
int GetHelperUpgradeCost(int kind, int level);
