#pragma once
// Every creature of a level, enemy or lost friend. A friend the avatar touches rides in its
// train (Train), which then moves and draws it: while the in-train flag is set the creature's own
// behaviour does not run and its own drawing leaves it out.
//
// So far this holds what the avatar and its train use of a creature: its scene and how it is
// drawn, its heading, the flags the train sets, the panic a lost friend runs off in, the attack
// pause and the sounds it plays from the sound manager's groups.

#include "src/Game/TailAttackedObject.h"

#include <memory>

namespace Qel {
class Graphic;
}

class Creature : public SerializableClass<Creature, TailAttackedObject> {
public:
    static constexpr std::string_view ClassName = "Creature";
    static void Register();

    Creature();
    ~Creature() override;

    // Level-file properties.
    // A multiplier subclasses apply to their speeds.
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    // A hit by this creature kills the avatar outright.
    bool GetInstantKill() const { return m_instantKill; }
    void SetInstantKill(bool instantKill) { m_instantKill = instantKill; }

    // The scene the creature shows; the creature owns it. Null leaves it without one.
    void SetScene(Qel::Graphic* scene);
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    // Plays the named marker of the scene; the creature must have one.
    void PlayAnimation(const std::string& marker);
    // The alpha of the scene's colour, 0..1; the creature must have a scene.
    void SetAlpha(float alpha);

    // The direction of travel in degrees.
    float GetHeading() const { return m_heading; }
    void SetHeading(float degrees) { m_heading = degrees; }
    // The travel speed of its wandering, in units per second.
    float GetMoveSpeed() const { return m_moveSpeed; }
    void SetMoveSpeed(float speed) { m_moveSpeed = speed; }
    bool IsFriend() const { return m_friend; }
    void SetFriend(bool isFriend) { m_friend = isFriend; }
    // The avatar has taken this friend into its train once.
    bool IsAttached() const { return m_attached; }
    // It rides with the avatar: in its train, as a defender, or latched onto it.
    bool IsInTrain() const { return m_inTrain; }
    void SetInTrain(bool inTrain) { m_inTrain = inTrain; }
    // Its scene lay outside the view at the last draw.
    bool IsOffScreen() const { return m_offScreen; }
    // While above 0 the train does not play its join sound for this creature.
    float GetJoinSoundBlock() const { return m_joinSoundBlock; }
    void SetJoinSoundBlock(float seconds) { m_joinSoundBlock = seconds; }

    // Runs off for the duration, starting at the speed and slowing to its normal one.
    void StartPanic(float duration, float speed);
    float GetPanicTimer() const { return m_panicTimer; }
    float GetPanicSpeed() const { return m_panicSpeed; }
    // The attack pause becomes at least t seconds: meanwhile the creature neither hurts the avatar
    // nor is taken by its touch.
    void SetAttackCooldown(float t);
    float GetAttackCooldown() const { return m_attackCooldown; }
    bool IsCoolingDown() const { return m_attackCooldown > 0.0f; }
    // A sample of the sound manager's group at the creature's volume and pan, now or after the
    // delay (a later request replaces a pending one). Nothing when the creature is not heard.
    void PlaySoundGroup(int group, float delay);
    // The group waiting to play, and its delay; a delay of 0 or less means none waits.
    int GetPendingSoundGroup() const { return m_pendingSoundGroup; }
    float GetPendingSoundDelay() const { return m_pendingSoundDelay; }

    // Queues the scene, culled against the view, at the position, turned to the heading and
    // scaled to the radius. The creature's own drawing uses pass 2; the avatar and its train
    // draw the creatures riding with them in pass 3.
    void QueueSceneRender(RenderQueue& renderQueue, const Qel::Aabb2& view, int pass);

    void SaveFields(StateWriter& writer);
    void LoadFields(StateReader& reader);

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    // The radius at which the scene is drawn at scale 1.
    float m_referenceRadius = 0.15f;
    // Half the scene's bounding square at the reference radius.
    float m_visualExtent = 0.15f;
    float m_moveSpeed = 0.5f;
    float m_speed = 1.0f;
    // Added to the heading when the scene is drawn.
    float m_rotationOffset = 90.0f;
    bool m_instantKill = false;
    bool m_friend = false;
    bool m_attached = false;
    float m_heading = 0.0f;
    float m_panicTimer = 0.0f;
    float m_panicDuration = 1.0f;
    float m_panicSpeed = 0.0f;
    float m_attackCooldown = -1.0f;
    // Scales the scene's animation time; a freeze lowers it.
    float m_timeFactor = 1.0f;
    bool m_inTrain = false;
    bool m_offScreen = false;
    int32_t m_pendingSoundGroup = 0;
    float m_pendingSoundDelay = 0.0f;
    float m_joinSoundBlock = 0.0f;
};
