/*
 * Sets up a creature that gathers loose friends and carries them inside its own disc. While it is
 * no friend itself, each update first looks for one more friend to take in, then places the held
 * ones from their offsets, then runs the generic steering. The list of held friends is the shared
 * state: catching adds to it, and conversion through ResetSize empties it. The creature pointers
 * in it are not owned, so ForgetObject has to drop an entry when its object goes.
 */
#include "src/Game/Objects/Creatures/Bubble.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/BubbleKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kBubbleRadius = 0.37f;
constexpr float kBubbleReferenceRadius = 0.75f;
constexpr float kBubbleVisualExtent = 0.8f;
// Friends closer than this to each other are pushed apart at the crowding speed.
constexpr float kCrowdDistance = 0.2f;
constexpr float kCrowdSpeed = 0.3f;
constexpr float kMaxDrift = 0.1f;
// The released friends that still say so.
constexpr int kBecomeFriendSounds = 2;

} // namespace

void Bubble::Register()
{
    BubbleKeys::Declare<Bubble>();
}

Bubble::Bubble()
{
    SetRadius(kBubbleRadius);
    SetReferenceRadius(kBubbleReferenceRadius);
    SetVisualExtent(kBubbleVisualExtent);
    SetScene(CreateCharacter("Bubble"));
}

float Bubble::GetHoldingRadius() const
{
    return std::max(0.0f, GetRadius() * 0.8f - 0.1f);
}

void Bubble::Spawn()
{
    // A negative count from a level file means the same as none.
    if (m_maxFriends <= 0)
        m_maxFriends = g_vars.BubbleMaxFriends;
    GenericCreature::Spawn();
}

// False means nothing was played: there is no scene, or an animated change was asked for while the
// current animation still runs. The change without animation does not wait and cuts in at once.
bool Bubble::SetLightState(bool weaker, bool animate)
{
    if (!GetScene())
        return false;
    if (animate) {
        if (!IsSceneStopped())
            return false;
        PlayAnimation(weaker ? "StartFear" : "StartAngry");
    } else {
        PlayAnimation(weaker ? "Fear" : "Angry");
    }
    return true;
}

// The friends are let go first, while the list still names them. The radius is kept across the
// base call and put back, so the bursting animation plays at the size the bubble had.
void Bubble::ResetSize()
{
    int sounds = 0;
    for (Held& held : m_held) {
        held.creature->SetCaught(false);
        held.creature->PlayAnimation("BackToIdle");
        if (sounds++ < kBecomeFriendSounds)
            held.creature->PlayBecomeFriendSound();
    }
    m_held.clear();
    // While it bursts nothing may catch it.
    SetCaught(true);
    const float radius = GetRadius();
    GenericCreature::ResetSize();
    SetRadius(radius);
    SetReferenceRadius(kBubbleReferenceRadius);
    SetVisualExtent(kBubbleVisualExtent);
}

void Bubble::ForgetObject(GameObject* object)
{
    std::erase_if(m_held, [object](const Held& held) { return held.creature == object; });
    GenericCreature::ForgetObject(object);
}

// Takes in at most one friend per call, the first in the level's list that is active, free and
// bound for no house. Touching means closer than 1.1 times the bubble's radius plus the friend's
// own.
void Bubble::CatchFriend()
{
    const Vector2& own = GetPosition();
    const float reach = GetRadius() * 1.1f;
    for (const auto& entry : GetLevel()->GetFriends()) {
        Creature* candidate = entry.item;
        if (candidate == this || candidate->GetState() != Active || candidate->IsInTrain() || candidate->IsCaught() ||
            candidate->GetTargetHouse())
            continue;
        const Vector2 d = candidate->GetPosition() - own;
        const float r = reach + candidate->GetRadius();
        if (!(d.GetSquaredLength() < r * r))
            continue;
        // The sound switch is global, so it is off only while this animation starts. The former
        // value is put back, not true, or a muted game would become audible.
        const bool sounds = Qel::Audio::sSoundsEnabled;
        Qel::Audio::sSoundsEnabled = false;
        candidate->PlayAnimation("IdleToAttached");
        Qel::Audio::sSoundsEnabled = sounds;
        candidate->SetCaught(true);
        Held held;
        held.creature = candidate;
        // The resting place is cut to the holding disc while startOffset keeps the real distance,
        // so the friend does not jump when caught. One caught 0.5 away from a bubble with room
        // 0.196 glides in to 0.196.
        held.offset = ClampLength(d, GetHoldingRadius());
        held.startOffset = d;
        held.glideTimer = GlideTime;
        held.targetAngle = candidate->GetHeading();
        held.driftTimer = RandomRange(0.1f, 1.0f);
        m_held.push_back(held);
        return;
    }
}

void Bubble::MoveHeld(float dt)
{
    const Vector2& own = GetPosition();
    const float room = GetHoldingRadius();
    // Each pair is visited once, from its earlier member, and both are moved, so a gap opens at
    // twice the crowding speed. A friend is clamped on its own turn, after the earlier ones have
    // pushed it, and is not pushed again that frame, so all end inside the disc.
    for (size_t i = 0; i < m_held.size(); ++i) {
        Held& held = m_held[i];
        for (size_t j = i + 1; j < m_held.size(); ++j) {
            Held& other = m_held[j];
            if ((other.offset - held.offset).GetSquaredLength() < kCrowdDistance * kCrowdDistance) {
                const Vector2 n = (other.offset - held.offset).GetNormalized();
                held.offset -= n * (kCrowdSpeed * dt);
                other.offset += n * (kCrowdSpeed * dt);
            }
        }
        held.driftTimer -= dt;
        if (held.driftTimer < 0.0f) {
            held.driftTimer = RandomRange(0.2f, 3.0f);
            held.drift.x = RandomRange(-kMaxDrift, kMaxDrift);
            held.drift.y = RandomRange(-kMaxDrift, kMaxDrift);
            held.targetAngle = RandomRange(0.0f, 360.0f);
        }
        held.offset = ClampLength(held.offset + held.drift * dt, room);
        Vector2 place = held.offset;
        if (held.glideTimer > 0.0f) {
            held.glideTimer -= dt;
            // The factor 2 is one over GlideTime and must change with it. The share of the way
            // left is squared: with 0.25 s to go it is 0.5 * 0.5 = 0.25, so the friend slows down
            // as it arrives.
            const float glide = 2.0f * std::max(0.0f, held.glideTimer);
            place = held.offset + (held.startOffset - held.offset) * (glide * glide);
        }
        held.creature->SetPosition(own + place);
        float heading = held.creature->GetHeading();
        RotateTowardsAngle(heading, held.targetAngle, 30.0f, 0.5f, dt);
        held.creature->SetHeading(heading);
    }
}

void Bubble::Update(float dt)
{
    if (IsFriend()) {
        // Converted: it bursts, and goes when its animation is over.
        if (IsSceneStopped())
            Remove();
    } else {
        // The cast keeps the comparison signed, so a negative limit catches nobody instead of
        // turning into a huge number.
        if (int(m_held.size()) < m_maxFriends)
            CatchFriend();
        MoveHeld(dt);
        GenericCreature::Update(dt);
    }
    // It is never drawn turned.
    SetHeading(0.0f);
}

void Bubble::DebugDraw()
{
    Creature::DebugDraw();
    // This is the catch distance without the friend's own radius, which CatchFriend adds.
    DrawDebugCircle(GetPosition(), GetRadius() * 1.1f, 0x6480C0FFu);
}

void Bubble::Fields(StateIo& io)
{
    io.Field(m_maxFriends);
    // The glide and the drift are not written, only the resting place, the angle and the time to
    // the next drift.
    io.List(m_held, [&io](Held& held) {
        io.Ref(held.creature);
        io.Field(held.offset);
        io.Field(held.targetAngle);
        io.Field(held.driftTimer);
        io.Require(std::isfinite(held.offset.x) && std::isfinite(held.offset.y) && std::isfinite(held.targetAngle) &&
                       std::isfinite(held.driftTimer),
                   "a bubble holding a friend at a place that is no number");
        // A friend that did not come back is no longer held.
        return held.creature != nullptr;
    });
}

QEL_REGISTER_CLASS(Bubble);
PELAMIRA_PLACEABLE_CLASS(Bubble, 170);
