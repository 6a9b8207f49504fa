#pragma once
// The rescued friends following a leader (the avatar, and the helpers that carry friends). In
// chain mode they swim one behind the other along the leader's path; in orbit mode they circle
// it on a ring, whose radius is what lets the avatar take on bigger creatures. A second ring
// carries the defender turtles. The train moves and draws its creatures itself; their in-train
// flag keeps their own behaviour and drawing off meanwhile.
//
// Friends change between chain and ring one at a time, each after the step value has run from
// 0.26 down to 0 (or from 0.01 up past 0.26) at twice the train's pace per second. Every member
// flies in from where its creature was before it takes its place.

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Qel {
class Graphic;
struct Aabb2;
} // namespace Qel

class Creature;
class GameObject;
class LightQueue;
class RenderQueue;
class StateIo;

class Train {
public:
    // The distance between chain members; the nearest one keeps the follow distance at most.
    static constexpr float MemberSpacing = 0.26f;
    static constexpr int FriendSlotCount = 8;
    static constexpr int DefenderSlotCount = 6;

    // One creature of the chain or of a ring.
    struct Member {
        Creature* creature = nullptr;
        Qel::Vector2 position{0.0f, 0.0f};
        // Where the fly-in starts, and its drift.
        Qel::Vector2 startOffset{0.0f, 0.0f};
        Qel::Vector2 startVelocity{0.0f, 0.0f};
        // Degrees.
        float facing = 0.0f;
        float flyTimeLeft = 0.0f;
        float flyTimeTotal = 0.0f;
        float light = 1.0f;
        // The start offset is relative to the leader.
        bool startRelative = false;
        // Chain: the time left of following the member after it instead of the leader.
        float blendTimer = 0.0f;
        // Ring: degrees round the leader, and how much of it shows.
        float angle = 0.0f;
        float visibility = 1.0f;
    };

    // A place on a ring with its visual.
    struct Slot {
        std::unique_ptr<Qel::Graphic> visual;
        Qel::Vector2 offset{0.0f, 0.0f};
        float angle = 0.0f;
        float alpha = 0.0f;
        float speedFactor = 1.0f;
        float fadeTimer = -1.0f;
    };

    struct Ring {
        int32_t activeSlots = 0;
        std::vector<Member> members;
        std::vector<Slot> slots;
    };

    explicit Train(float followDistance);
    ~Train();
    Train(const Train&) = delete;
    Train& operator=(const Train&) = delete;

    // Written by the owner every frame before Update. A value that is no number is traced (once a
    // train) and taken as zero.
    void SetLeader(const Qel::Vector2& position, float angle);
    const Qel::Vector2& GetLeaderPosition() const { return m_leaderPosition; }
    float GetLeaderAngle() const { return m_leaderAngle; }
    void SetGlowAlpha(float alpha) { m_glowAlpha = alpha; }
    float GetGlowAlpha() const { return m_glowAlpha; }

    // Friends in the chain and the ring; friends on the ring; defenders.
    int GetFriendCount() const { return int(m_chain.size() + m_friendRing.members.size()); }
    int GetOrbitingFriendCount() const { return int(m_friendRing.members.size()); }
    int GetDefenderCount() const { return int(m_defenderRing.members.size()); }

    bool IsOrbitMode() const { return m_orbitMode; }
    void SetOrbitMode(bool orbit) { m_orbitMode = orbit; }
    float GetOrbitRadius() const { return m_orbitRadius; }
    float GetStepValue() const { return m_stepValue; }
    float GetFollowDistance() const { return m_followDistance; }
    float GetSpinSpeed() const { return m_spinSpeed; }
    float GetWhirlTimer() const { return m_whirlTimer; }
    float GetWhirlAlpha() const { return m_whirlAlpha; }
    float GetOutlineAlpha() const { return m_outlineAlpha; }
    float GetGlowVolume() const { return m_glowVolume; }
    uint32_t GetGlowChannel() const { return m_glowChannel; }
    // The back of the chain is nearest to the leader.
    const std::vector<Member>& GetChain() const { return m_chain; }
    const Ring& GetFriendRing() const { return m_friendRing; }
    const Ring& GetDefenderRing() const { return m_defenderRing; }

    // A friend joins: on the ring in orbit mode, else as the nearest chain member. Always true.
    // The creature must not be dead.
    bool AttachFriend(Creature* creature);
    // A defender joins the defender ring, flying in with the velocity. It must not be dead.
    void AddDefender(Creature* defender, const Qel::Vector2& velocity);
    // The friend ring's last member when ring first is set or the chain is empty, else the
    // chain's far end; with look only nothing changes. A released friend plays "BackToIdle" and
    // shows fully again; orbit mode ends with the last friend.
    Creature* ReleaseFriend(bool ringFirst, bool lookOnly = false);
    // Releases the chain members strictly within the radius of the point (only the ring's last
    // member when the chain is empty); the last one released, or null.
    Creature* ReleaseFriendsNear(float x, float y, float radius);
    // The defender ring's last member, or null; with a speed asked for, its speed along the ring.
    Creature* ReleaseDefender(float* tangentialSpeed = nullptr);
    // The object leaves the level: it leaves the train without being touched.
    void ForgetObject(GameObject* object);

    void Update(float dt);
    // Pass 3: the chain's creatures, the outline, each ring's slots with their creatures, the whirl.
    void Draw(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view);
    // The ring visuals, outline and whirl blend by default instead of adding (dark levels).
    void ResetAddBlend();

    // The checkpoint fields, in both directions (StateIo.h). Flights and chain blends end in the
    // live train too, so that it matches what was written.
    void Fields(StateIo& io);
    // The after-load step: the rings' slots open afresh for the members read.
    void StateLoaded();

private:
    void InitRing(Ring& ring, int slotCount, const char* firstEffect, const char* secondEffect);
    // Puts the ring's member at the back of the chain, flying in from where its creature is.
    void MoveRingMemberToChain();
    void MoveChainMemberToRing();
    void Release(Creature* creature);
    void ActivateSlots(Ring& ring);
    void SpreadSlots();
    void UpdateRing(Ring& ring, float dt, float visibleAlpha);
    void FlyMember(Member& member, float dt) const;
    void UpdateGlowSound(float dt, int ringMembers);
    void DrawRing(Ring& ring, RenderQueue& renderQueue, const Qel::Aabb2& view);
    // True when the member's creature is there (it did not come back from a damaged state).
    static bool MemberFields(StateIo& io, Member& member);

    Qel::Vector2 m_leaderPosition{0.0f, 0.0f};
    float m_leaderAngle = 0.0f;
    float m_stepValue;
    float m_followDistance;
    float m_orbitRadius = 0.0f;
    float m_whirlTimer = -1.0f;
    float m_glowAlpha = 1.0f;
    float m_spinSpeed = 0.0f;
    bool m_orbitMode = false;
    std::vector<Member> m_chain;
    Ring m_friendRing;
    Ring m_defenderRing;
    std::unique_ptr<Qel::Graphic> m_whirl;
    std::unique_ptr<Qel::Graphic> m_outline;
    float m_whirlAlpha = 0.0f;
    float m_outlineAlpha = 0.0f;
    uint32_t m_glowChannel = 0;
    float m_glowVolume = 0.0f;
    bool m_glowFailed = false;
    bool m_nanTraced = false;
};
