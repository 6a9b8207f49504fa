/*
 * Moves and draws the friends and defenders that swim with a leader: friends in a trailing chain
 * or a ring, defenders in a ring of their own. SetLeader gives the point to follow, Update works
 * out a place for every member, and FlyMember then carries the creature from where it joined to
 * that place. The orbit flag picks the friends' shape, and Update moves them one at a time between
 * chain and ring until it is met. The chain's last element is nearest the leader; in a ring,
 * member i uses slot i. Creatures are borrowed, while effects and the glow's channel belong to the
 * train.
 */
#include "src/Game/Train.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Creature.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr const char* kGlowSound = "Data\\Sound\\glow.ogg";
// Fly-in times: a friend attached to the chain, one joining a ring from outside, and one
// changing between chain and ring.
constexpr float kChainFlyTime = 0.77f;
// Defenders fly in with this time too, as they go straight to their ring.
constexpr float kRingFlyTime = 0.5f;
constexpr float kSwapFlyTime = 0.3f;
// The most ring slots spread at once (both rings together).
constexpr size_t kMaxSpreadSlots = 20;

void SetScale(Qel::Graphic& graphic, float scale)
{
    graphic.SetScale(Qel::Vector2(scale, scale));
}

// The rings' slots: their angle and where the angle is kept.
using SpreadPair = std::pair<float, Train::Slot*>;

// Nudges the speed factors so that the slots drift towards even spacing: a slot too close behind
// its neighbour turns faster, one that lags turns slower.
void SpreadRing(SpreadPair* pairs, size_t count, float gain)
{
    // Sorting by angle puts neighbours on the ring next to each other, so a gap is the difference
    // of two entries. The caller's array stays in the new order.
    std::stable_sort(pairs, pairs + count, [](const SpreadPair& a, const SpreadPair& b) { return a.first < b.first; });
    const float ideal = 360.0f / float(count);
    for (size_t i = 0; i + 1 < count; ++i) {
        // Both ends of a gap share the correction. With slots at 0 and 90 degrees and gain 0.001
        // the ideal is 180, so e = 0.09: the slot at 0 speeds up and the one at 90 slows down.
        // Angles fall as the ring turns, so the gap opens.
        const float e = (ideal - (pairs[i + 1].first - pairs[i].first)) * gain;
        pairs[i].second->speedFactor += e;
        pairs[i + 1].second->speedFactor -= e;
    }
    SpreadPair& last = pairs[count - 1];
    SpreadPair& first = pairs[0];
    // The gap from the last slot round to the first passes 360 degrees. In the same example it is
    // 0 + 360 - 90 = 270, so e is -0.09 and factors that began at 1 end at 1.18 and 0.82.
    const float e = (ideal - (first.first + 360.0f - last.first)) * gain;
    last.second->speedFactor += e;
    first.second->speedFactor -= e;
}

} // namespace

// The nearest place starts at the full follow distance. Slots and their effects are made once here
// and reused for the train's whole life; ActivateSlots only changes how many are in use.
Train::Train(float followDistance) : m_stepValue(followDistance), m_followDistance(followDistance)
{
    InitRing(m_friendRing, FriendSlotCount, "RingWeak", "RingStrong");
    InitRing(m_defenderRing, DefenderSlotCount, "RingDefender", "RingDefender");
    m_whirl.reset(GetEffect("Whirl"));
    m_whirl->Update(0);
    m_outline.reset(GetEffect("Outline"));
    m_outline->Update(0);
}

Train::~Train()
{
    // The glow loops for ever: it must not outlive its train.
    if (m_glowChannel)
        Qel::SoundSystem::Instance().StopChannel(m_glowChannel, 0.0f);
}

// The first half of the slots gets the first effect and the rest the second, so 5 slots would
// split into 2 and 3.
void Train::InitRing(Ring& ring, int slotCount, const char* firstEffect, const char* secondEffect)
{
    ring.slots.resize(size_t(slotCount));
    for (int i = 0; i < slotCount; ++i)
        ring.slots[size_t(i)].visual.reset(GetEffect(i < slotCount / 2 ? firstEffect : secondEffect));
}

// Every member's place is derived from the leader, so one NaN would spread through the whole train
// and stay in the stored positions. One bad coordinate replaces the whole position with the
// origin. The trace is written once per train.
void Train::SetLeader(const Qel::Vector2& position, float angle)
{
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(angle);
    if (!finite && !m_nanTraced) {
        m_nanTraced = true;
        Qel::Trace("Got NaN leader in Train\n");
    }
    m_leaderPosition = std::isfinite(position.x) && std::isfinite(position.y) ? position : Qel::Vector2(0.0f, 0.0f);
    m_leaderAngle = std::isfinite(angle) ? angle : 0.0f;
}

// Joining and leaving ---------------------------------------------------------------------------

bool Train::AttachFriend(Creature* creature)
{
    QEL_ASSERT_MSG(creature->GetState() != GameObject::Dead, "A dead creature cannot join a train");
    creature->SetInTrain(true);
    creature->PlayAnimation(creature->IsOffScreen() ? "Attached" : "IdleToAttached");
    if (creature->GetJoinSoundBlock() <= 0.0f)
        creature->PlaySoundGroup(SoundManager::FriendAdd, 0.2f);

    // The start is kept as a world position here, so the flight begins where the creature was even
    // if the leader moves away.
    Member member;
    member.creature = creature;
    member.startOffset = creature->GetPosition();
    member.light = 1.0f;
    if (m_orbitMode) {
        member.position = creature->GetPosition();
        member.flyTimeLeft = member.flyTimeTotal = kRingFlyTime;
        member.visibility = 1.0f;
        // The newcomer enters the ring on the side it comes from: ActivateSlots copies this angle
        // to its slot.
        member.angle = AngleFromVectorInDouble(creature->GetPosition() - m_leaderPosition);
        m_friendRing.members.push_back(member);
        return true;
    }
    // A newcomer becomes the nearest member and so goes to the back of the chain. Its place starts
    // on the leader and trails behind once the leader moves.
    member.position = m_leaderPosition;
    member.flyTimeLeft = member.flyTimeTotal = kChainFlyTime;
    // The old nearest member turns from following the leader to following the newcomer.
    if (!m_chain.empty())
        m_chain.back().blendTimer = kChainFlyTime;
    m_chain.push_back(member);
    return true;
}

// The velocity lets the defender drift on along its old course during the fly-in, while FlyMember
// draws it towards the ring. Defenders join their ring whatever the orbit flag says.
void Train::AddDefender(Creature* defender, const Qel::Vector2& velocity)
{
    QEL_ASSERT_MSG(defender->GetState() != GameObject::Dead, "A dead defender cannot join a train");
    defender->SetInTrain(true);
    Member member;
    member.creature = defender;
    member.position = defender->GetPosition();
    member.startOffset = defender->GetPosition();
    member.startVelocity = velocity;
    member.flyTimeLeft = member.flyTimeTotal = kRingFlyTime;
    member.angle = AngleFromVectorInDouble(defender->GetPosition() - m_leaderPosition);
    m_defenderRing.members.push_back(member);
}

void Train::Release(Creature* creature)
{
    creature->PlayAnimation("BackToIdle");
    creature->SetInTrain(false);
    creature->SetAlpha(1.0f);
}

// With ringFirst set only the ring is looked at, so the answer is null when the ring is empty even
// if the chain has members. With lookOnly the candidate is returned and nothing changes.
Creature* Train::ReleaseFriend(bool ringFirst, bool lookOnly)
{
    std::vector<Member>& members = ringFirst || m_chain.empty() ? m_friendRing.members : m_chain;
    if (members.empty())
        return nullptr;
    // The ring gives its last member, the chain its far end.
    const auto candidate = &members == &m_chain ? members.begin() : members.end() - 1;
    // Read before the erase, which invalidates the iterator.
    Creature* creature = candidate->creature;
    if (lookOnly)
        return creature;
    members.erase(candidate);
    Release(creature);
    // Orbit mode ends with the last friend, so the next one to join starts a chain.
    if (GetFriendCount() == 0)
        m_orbitMode = false;
    return creature;
}

// Tests the members' places, not the creatures' positions, which differ during a fly-in. A chain
// loses every member inside the radius; a ring is tested only when the chain is empty, and gives
// up at most its last member. Only the last creature released is returned, null if there was none.
Creature* Train::ReleaseFriendsNear(float x, float y, float radius)
{
    const Qel::Vector2 point(x, y);
    const float radiusSquared = radius * radius;
    Creature* released = nullptr;
    if (!m_chain.empty()) {
        // A member moving into a freed place is tested in its turn.
        for (size_t i = 0; i < m_chain.size();) {
            if ((m_chain[i].position - point).GetSquaredLength() < radiusSquared) {
                released = m_chain[i].creature;
                m_chain.erase(m_chain.begin() + ptrdiff_t(i));
                Release(released);
            } else {
                ++i;
            }
        }
    } else if (!m_friendRing.members.empty() &&
               (m_friendRing.members.back().position - point).GetSquaredLength() < radiusSquared) {
        released = m_friendRing.members.back().creature;
        m_friendRing.members.pop_back();
        Release(released);
    }
    if (GetFriendCount() == 0)
        m_orbitMode = false;
    return released;
}

// The spin speed and radius are those of the last Update. When the ring is empty the result is
// null and tangentialSpeed is left untouched. Unlike Release, this plays no animation.
Creature* Train::ReleaseDefender(float* tangentialSpeed)
{
    std::vector<Member>& members = m_defenderRing.members;
    if (members.empty())
        return nullptr;
    if (tangentialSpeed) {
        // Degrees per second become radians per second, and times the radius a speed along the
        // circle: 290 degrees per second at radius 0.5 gives about 2.5 units per second.
        float speed = m_spinSpeed;
        if (members.size() < m_defenderRing.slots.size())
            speed *= m_defenderRing.slots[members.size()].speedFactor;
        *tangentialSpeed = speed * std::numbers::pi_v<float> / 180.0f * m_orbitRadius;
    }
    Creature* defender = members.back().creature;
    members.pop_back();
    defender->SetInTrain(false);
    defender->SetAlpha(1.0f);
    return defender;
}

// Compares pointers only and calls nothing on the object. Its alpha and in-train flag are
// therefore left as they are.
void Train::ForgetObject(GameObject* object)
{
    auto gone = [object](const Member& member) { return member.creature == object; };
    std::erase_if(m_chain, gone);
    std::erase_if(m_friendRing.members, gone);
    std::erase_if(m_defenderRing.members, gone);
    if (GetFriendCount() == 0)
        m_orbitMode = false;
}

// The chain must not be empty. The place in the ring is not set here: UpdateRing works it out
// later in the same Update, before FlyMember uses it.
void Train::MoveChainMemberToRing()
{
    Member member = m_chain.back();
    m_chain.pop_back();
    const Qel::Vector2 creaturePosition = member.creature->GetPosition();
    // The start is kept relative to the leader, so the short flight moves along with it. The
    // velocity is cleared because a defender-style drift would add to that offset.
    member.startOffset = creaturePosition - m_leaderPosition;
    member.startRelative = true;
    member.startVelocity = Qel::Vector2(0.0f, 0.0f);
    member.flyTimeLeft = member.flyTimeTotal = kSwapFlyTime;
    member.visibility = 1.0f;
    // It enters the ring on the side opposite to where it was.
    member.angle = AngleFromVectorInDouble(m_leaderPosition - creaturePosition);
    m_friendRing.members.push_back(member);
}

// The friend ring must not be empty. Its last member becomes the nearest one in the chain.
void Train::MoveRingMemberToChain()
{
    Member member = m_friendRing.members.back();
    m_friendRing.members.pop_back();
    // A place exactly on the leader would give the chain step no direction to trail in, so the
    // member starts a hair behind the leader's heading.
    member.position = m_leaderPosition - VectorFromAngle(m_leaderAngle) * 0.01f;
    member.startOffset = member.creature->GetPosition() - m_leaderPosition;
    member.startRelative = true;
    member.startVelocity = Qel::Vector2(0.0f, 0.0f);
    member.flyTimeLeft = member.flyTimeTotal = kSwapFlyTime;
    member.blendTimer = 0.0f;
    m_chain.push_back(member);
}

// The frame ---------------------------------------------------------------------------------------

void Train::Update(float dt)
{
    // A crowded train changes shape faster.
    const size_t total = m_chain.size() + m_friendRing.members.size();
    // With 16 friends the change runs at twice the plain speed, with 8 at exactly the plain speed.
    const float pace = total >= 8 ? float(total) * 0.125f : 1.0f;

    if (!m_chain.empty() && m_orbitMode) {
        // The nearest member is drawn in until it reaches the leader, then joins the ring. The
        // next one followed it at MemberSpacing, so restarting from that value leaves it where it
        // is.
        m_stepValue -= 2.0f * pace * dt;
        if (m_stepValue <= 0.0f) {
            m_stepValue = MemberSpacing;
            MoveChainMemberToRing();
        }
    }
    if (!m_friendRing.members.empty() && !m_orbitMode) {
        // The reverse: the gap behind the leader grows until a ring member fits in. The former
        // nearest then follows the newcomer at MemberSpacing, about the distance it already had,
        // so it needs no blend.
        m_stepValue += 2.0f * pace * dt;
        if (m_stepValue > MemberSpacing) {
            m_stepValue = 0.01f;
            MoveRingMemberToChain();
        }
    }
    // Once the ring is empty the nearest member settles at the follow distance. A larger value
    // left over from the change is cut to it at once.
    if (m_friendRing.members.empty() && !m_orbitMode)
        m_stepValue = std::min(m_followDistance, m_stepValue + 2.0f * pace * dt);

    // Chain following, nearest first: each member keeps its spacing behind the one before it. A
    // member still blending follows partly what the member before it followed.
    Qel::Vector2 nearerTarget = m_leaderPosition;
    // These two carry what the member before followed, after its own blending, to the next member
    // in the loop.
    float nearerSpacing = m_stepValue;
    for (size_t i = m_chain.size(); i-- > 0;) {
        Member& member = m_chain[i];
        const bool nearest = i + 1 == m_chain.size();
        Qel::Vector2 target = nearest ? m_leaderPosition : m_chain[i + 1].position;
        float spacing = nearest ? m_stepValue : MemberSpacing;
        member.blendTimer = std::max(0.0f, member.blendTimer - dt);
        if (!nearest && member.blendTimer > 0.0f) {
            // k falls from 1 to 0. At 1 the member still follows what its new neighbour follows,
            // at that neighbour's spacing, which is what it did before the newcomer came; at 0 it
            // follows the neighbour alone. This avoids a jump.
            const float k = member.blendTimer / kChainFlyTime;
            target += (nearerTarget - target) * k;
            spacing += (nearerSpacing - spacing) * k;
        }
        // The member is pulled like a rope: it keeps its direction from the target and only the
        // distance is set. With the target at (0, 0), a member at (3, 4) and spacing 1 it goes to
        // (0.6, 0.8).
        member.position = target + UnitOrZero(member.position - target) * spacing;
        member.facing = AngleFromVectorInDouble(target - member.position);
        member.light = ApproachValue(member.light, m_glowAlpha, 2.0f, 0.0f, dt);
        member.creature->SetAlpha(member.light);
        nearerTarget = target;
        nearerSpacing = spacing;
    }

    // The rings grow with their members; past eight they crowd and the whirl takes over.
    const int ringMembers = int(m_friendRing.members.size() + m_defenderRing.members.size());
    // Clamped at zero because a negative base with a fractional exponent would give NaN.
    const float weight = std::max(0.0f, g_vars.DefendersOrbitScale * float(m_defenderRing.members.size()) +
                                            float(m_friendRing.members.size()));
    // The radius grows more slowly than the member count: weight 1 gives 0.35 and weight 8 about
    // 0.62. An empty ring rests at the minimum of 0.3.
    const float targetRadius = std::max(0.3f, 0.1f * std::pow(weight, 0.63f) + 0.25f);
    m_orbitRadius = ApproachValue(m_orbitRadius, targetRadius, 0.3f, 0.5f, dt);
    m_spinSpeed = 240.0f + 10.0f * float(ringMembers);
    // 10 members give 0.5, and from 12 on the slots' effects have fully given way to the whirl.
    // The count is a signed int so that fewer than 8 goes below zero and is clamped.
    const float crowding = std::clamp(float(ringMembers - 8) * 0.25f, 0.0f, 1.0f);

    // Slots must be activated before they are spread, and SpreadSlots must set the speed factors
    // before UpdateRing turns the slots with them.
    ActivateSlots(m_friendRing);
    ActivateSlots(m_defenderRing);
    SpreadSlots();
    UpdateRing(m_friendRing, dt, 1.0f - crowding);
    UpdateRing(m_defenderRing, dt, 1.0f - crowding);

    if (crowding > 0.0f) {
        // The whirl stays for two seconds after the crowding ends, fading meanwhile; its particles
        // are then cleared so that none reappear the next time.
        m_whirlTimer = 2.0f;
    } else if (m_whirlTimer > 0.0f) {
        m_whirlTimer -= dt;
        if (m_whirlTimer <= 0.0f)
            ClearParticlesRecursive(*m_whirl);
    }
    m_whirlAlpha = ApproachValue(m_whirlAlpha, std::max(crowding, 0.01f), 2.0f, 0.2f, dt);
    // One member gives 0, so the outline shows only from two on; ten members give about 0.21.
    const float outlineTarget = ringMembers >= 1 ? 1.0f - 1.0f / std::pow(float(ringMembers), 0.1f) : 0.0f;
    m_outlineAlpha = ApproachValue(m_outlineAlpha, outlineTarget, 0.3f, 0.0f, dt);

    for (Member& member : m_chain)
        FlyMember(member, dt);
    for (Member& member : m_friendRing.members)
        FlyMember(member, dt);
    for (Member& member : m_defenderRing.members)
        FlyMember(member, dt);

    UpdateGlowSound(dt, ringMembers);
}

// Compares the wanted number of slots with the last one. Slots no longer needed start a two-second
// fade, and new ones start invisible at their member's angle; with an unchanged count neither loop
// runs. Members beyond the last slot get none.
void Train::ActivateSlots(Ring& ring)
{
    const int active = int(std::min(ring.members.size(), ring.slots.size()));
    for (int i = active; i < ring.activeSlots; ++i)
        ring.slots[size_t(i)].fadeTimer = 2.0f;
    for (int i = ring.activeSlots; i < active; ++i) {
        Slot& slot = ring.slots[size_t(i)];
        slot.offset = Pixels::ToGameUnits(RandomInSquare(13.0f));
        slot.angle = ring.members[size_t(i)].angle;
        slot.alpha = 0.0f;
    }
    ring.activeSlots = active;
}

// Works out the speed factors afresh each frame. Friends' slots come first in the array, then the
// defenders', and both rings are spread as one circle because they share centre and radius.
void Train::SpreadSlots()
{
    SpreadPair pairs[kMaxSpreadSlots];
    size_t count = 0;
    for (Ring* ring : {&m_friendRing, &m_defenderRing}) {
        for (int i = 0; i < ring->activeSlots; ++i) {
            QEL_ASSERT_MSG(count < kMaxSpreadSlots, "Too many ring slots");
            Slot& slot = ring->slots[size_t(i)];
            slot.speedFactor = 1.0f;
            slot.angle = NormalizeAngle(slot.angle);
            pairs[count++] = SpreadPair(slot.angle, &slot);
        }
    }
    // The slots past the first four even out among themselves first, then all of them.
    if (count > 5)
        SpreadRing(pairs + 4, count - 4, 0.003f);
    // Corrections of both calls add up in the speed factors. A single slot has no neighbour to
    // keep away from.
    if (count > 1)
        SpreadRing(pairs, count, 0.001f);
}

void Train::UpdateRing(Ring& ring, float dt, float visibleAlpha)
{
    for (size_t i = 0; i < ring.slots.size(); ++i) {
        Slot& slot = ring.slots[i];
        const bool active = int(i) < ring.activeSlots;
        if (active) {
            // Alpha climbs from 0 to 1 in half a second, but the cap applies at once when crowding
            // lowers it.
            slot.alpha = std::min(slot.alpha + 2.0f * dt, std::max(visibleAlpha, 0.01f));
        } else if (slot.fadeTimer > 0.0f) {
            slot.alpha = std::max(slot.alpha - 2.0f * dt, 0.01f);
            slot.fadeTimer -= dt;
            if (slot.fadeTimer <= 0.0f)
                ClearParticlesRecursive(*slot.visual);
        }
        // The rings turn clockwise.
        if (active || slot.fadeTimer > 0.0f)
            slot.angle -= slot.speedFactor * m_spinSpeed * dt;
    }
    for (size_t j = 0; j < ring.members.size(); ++j) {
        Member& member = ring.members[j];
        const bool hasSlot = j < ring.slots.size();
        // The member's own angle turns at the plain speed even while a slot leads it, so a value
        // is at hand for members without a slot and for ActivateSlots.
        member.angle -= m_spinSpeed * dt;
        const float angle = hasSlot ? ring.slots[j].angle : member.angle;
        member.position = m_leaderPosition + VectorFromAngle(angle) * (m_orbitRadius * 0.8f);
        if (hasSlot)
            member.position += ring.slots[j].offset;
        // Angles fall as the ring turns, so 90 degrees less than the angle is the direction of
        // travel.
        member.facing = angle - 90.0f;
        // Members without a slot still circle but fade out, as do all of them when the ring is
        // crowded.
        member.visibility = ApproachValue(member.visibility, hasSlot ? visibleAlpha : 0.0f, 2.0f, 0.1f, dt);
        member.light = ApproachValue(member.light, m_glowAlpha, 2.0f, 0.0f, dt);
        member.creature->SetAlpha(member.light * member.visibility);
    }
}

// Blends from the start to the member's place, which may move during the flight.
void Train::FlyMember(Member& member, float dt) const
{
    Creature& creature = *member.creature;
    // A landed member has no time left and takes this way every frame, which keeps it on its
    // place. Past this point flyTimeLeft is greater than dt, so the divisions below have a
    // positive divisor.
    if (dt >= member.flyTimeLeft) {
        member.flyTimeLeft = 0.0f;
        creature.SetPosition(member.position);
        creature.SetHeading(member.facing);
        return;
    }
    member.startOffset += member.startVelocity * dt;
    const Qel::Vector2 start = member.startRelative ? member.startOffset + m_leaderPosition : member.startOffset;
    // Turns by the share of the remaining time that this frame takes: with 0.1 seconds left and dt
    // 0.02, a fifth of the remaining difference.
    creature.SetHeading(creature.GetHeading() +
                        AngleDifference(creature.GetHeading(), member.facing) * dt / member.flyTimeLeft);
    // The last part of the way is the slowest.
    const float h = (member.flyTimeLeft - dt) / member.flyTimeTotal;
    creature.SetPosition(member.position + (start - member.position) * (h * h));
    member.flyTimeLeft -= dt;
}

// The volume follows the number of ring members, full from four on. Channel 0 means that no sound
// is playing.
void Train::UpdateGlowSound(float dt, int ringMembers)
{
    const float target = std::clamp(float(ringMembers) * 0.25f, 0.0f, 1.0f);
    m_glowVolume = ApproachValue(m_glowVolume, target, 1.0f, 0.0f, dt);
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    if (m_glowVolume > 0.05f) {
        // A glow that would not start is not asked for again every frame (each try logs its
        // error); it is tried again the next time the ring fills.
        if (!m_glowChannel && !m_glowFailed) {
            m_glowChannel = sound.PlaySound(Qel::SoundGroupType::SFX, kGlowSound);
            m_glowFailed = m_glowChannel == 0;
            if (m_glowChannel) {
                // Loop count and volume are set before the channel is resumed.
                sound.SetChannelLoopCount(m_glowChannel, -1);
                sound.SetChannelVolume(m_glowChannel, m_glowVolume, 0.0f);
                sound.ResumeChannel(m_glowChannel, 0.0f);
            }
        } else if (m_glowChannel) {
            sound.SetChannelVolume(m_glowChannel, m_glowVolume, 0.0f);
        }
    } else {
        // The failure flag is cleared here too, which is what allows the next try.
        if (m_glowChannel)
            sound.StopChannel(m_glowChannel, 0.0f);
        m_glowChannel = 0;
        m_glowFailed = false;
    }
}

// Drawing -----------------------------------------------------------------------------------------

void Train::Draw(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    for (Member& member : m_chain)
        member.creature->QueueSceneRender(renderQueue, view, 3);
    if (m_outlineAlpha > 0.0f) {
        m_outline->SetPosition(m_leaderPosition);
        SetScale(*m_outline, Pixels::ToGameUnits(m_orbitRadius * 2.5f));
        SetActorAlpha(*m_outline, m_glowAlpha * m_outlineAlpha);
        renderQueue.Add(m_outline.get(), 3);
    }
    DrawRing(m_friendRing, renderQueue, view);
    DrawRing(m_defenderRing, renderQueue, view);
    if (m_whirlTimer > 0.0f) {
        m_whirl->SetPosition(m_leaderPosition);
        SetScale(*m_whirl, Pixels::ToGameUnits(m_orbitRadius * 2.5f));
        SetActorAlpha(*m_whirl, m_whirlAlpha * m_glowAlpha);
        renderQueue.Add(m_whirl.get(), 3);
    }
}

// Queues each slot's effect before the member that uses it. A fading slot is still queued though
// its member may be gone.
void Train::DrawRing(Ring& ring, RenderQueue& renderQueue, const Qel::Aabb2& view)
{
    for (size_t j = 0; j < ring.slots.size(); ++j) {
        Slot& slot = ring.slots[j];
        if (int(j) < ring.activeSlots || slot.fadeTimer > 0.0f) {
            slot.visual->SetPosition(m_leaderPosition + slot.offset);
            slot.visual->SetRotation(slot.angle);
            SetScale(*slot.visual, Pixels::ToGameUnits(m_orbitRadius * 3.2f));
            SetActorAlpha(*slot.visual, slot.alpha * m_glowAlpha);
            renderQueue.Add(slot.visual.get(), 3);
        }
        if (j < ring.members.size())
            ring.members[j].creature->QueueSceneRender(renderQueue, view, 3);
    }
    // Members beyond the last slot have no effect but are queued as well.
    for (size_t j = ring.slots.size(); j < ring.members.size(); ++j)
        ring.members[j].creature->QueueSceneRender(renderQueue, view, 3);
}

void Train::ResetAddBlend()
{
    ResetAddBlendRecursive(*m_outline);
    ResetAddBlendRecursive(*m_whirl);
    for (Ring* ring : {&m_friendRing, &m_defenderRing})
        for (Slot& slot : ring->slots)
            ResetAddBlendRecursive(*slot.visual);
}

// Checkpoint state --------------------------------------------------------------------------------

bool Train::MemberFields(StateIo& io, Member& member)
{
    member.flyTimeLeft = member.flyTimeTotal = 0.0f;
    io.Ref(member.creature);
    io.Field(member.position);
    io.Field(member.facing);
    io.Field(member.light);
    return member.creature != nullptr;
}

// Spin speed and slots are left out, since Update computes the first each frame and StateLoaded
// has the second started anew.
void Train::Fields(StateIo& io)
{
    io.Field(m_leaderPosition);
    io.Field(m_leaderAngle);
    io.Field(m_stepValue);
    io.Field(m_followDistance);
    io.Field(m_orbitRadius);
    io.Field(m_whirlTimer);
    io.Field(m_glowAlpha);
    io.Field(m_orbitMode);
    io.Field(m_whirlAlpha);
    io.Field(m_outlineAlpha);
    io.List(m_chain, [&io](Member& member) {
        member.blendTimer = 0.0f;
        return MemberFields(io, member);
    });
    for (Ring* ring : {&m_friendRing, &m_defenderRing}) {
        io.List(ring->members, [&io](Member& member) {
            // Angle and visibility are passed even for a member that is not kept, so every entry
            // has the same fields.
            const bool kept = MemberFields(io, member);
            io.Field(member.angle);
            io.Field(member.visibility);
            return kept;
        });
    }
}

// With no slot counted as active, the next Update treats them all as new and takes their angles
// from the restored members.
void Train::StateLoaded()
{
    for (Ring* ring : {&m_friendRing, &m_defenderRing})
        ring->activeSlots = 0;
}
