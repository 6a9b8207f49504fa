/*
 * Moves a helper that roams round its owner and goes after coins it suits. Movement hangs on
 * m_goalPoint: Update sets it before Helper::Update, from the owner plus a random offset or from
 * the coin, and AdjustFollowPoint pulls towards it like a damped spring. ScanForCoin switches
 * Roaming to Fetching; once the coin is gone, NearestCoin looks for another near the same spot,
 * and without one the Swimmer roams again.
 */
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

QEL_REGISTER_CLASS(Swimmer);

namespace {

using Qel::Vector2;

constexpr float kRoamRange = 1.4f;
// The squares of 0.4 and 1.4, the ring that roam offsets must fall in: (1, 0.5) gives 1.25 and
// passes, while (0.2, 0.2) gives 0.08 and (1, 1) gives 2, and both are refused.
constexpr float kRoamMinSquared = 0.16f;
constexpr float kRoamMaxSquared = 1.96f;
constexpr int kRoamAttempts = 10;
constexpr float kGoalRadius = 0.4f;
constexpr float kFallbackRadius = 1.8f;
constexpr float kSwimmerEmotionBrake = -1.5f;
constexpr float kSwimmerGoalSpring = 15.0f;
constexpr float kMaxPull = 13.0f;
constexpr float kSwimmerDrag = 2.4f;
constexpr uint32_t kSwimmerDebugColour = 0xFFFFFF00u;

} // namespace

Swimmer::Swimmer() : SerializableClass("Pilot")
{
    if (m_scene)
        m_scene->PlayMarker("Idle1");
    m_maxSpeed = 4.0f;
    m_scale = 0.8f;
    m_starSpacings[0] = 0.3f;
    m_facing = -90.0f;
}

// Asked again during a fetch, so a coin that stops being Active or no longer accepts this upgrade
// level is given up.
bool Swimmer::Suits(const Coin& coin) const
{
    return coin.GetState() == GameObject::Active && coin.AcceptsSwimmer(GetUpgradeLevel());
}

void Swimmer::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Idle2", 3.4f}, {"Idle3", 1.2f}};
    // The turn is shared by every Swimmer.
    static HelperEmotions emotions(kEmotions, 2);
    PlayEmotionFrom(emotions, cycle);
}

void Swimmer::GetFollowTarget(Vector2& /*target*/, Vector2& /*targetVelocity*/, bool& wander)
{
    // The target and its velocity are left as passed in; the steering uses m_goalPoint instead.
    wander = false;
}

void Swimmer::AdjustFollowPoint(Vector2& acceleration)
{
    if (IsPlayingEmotion()) {
        acceleration = GetVelocity() * kSwimmerEmotionBrake;
        return;
    }
    // Replaces the incoming acceleration. The pull grows with distance up to a cap: 0.5 away it is
    // 7.5, and beyond about 0.87 it stays at 13.
    acceleration = ClampLength((m_goalPoint - GetSimulatedPosition()) * kSwimmerGoalSpring, kMaxPull) -
                   GetVelocity() * kSwimmerDrag;
}

void Swimmer::NewRoamOffset()
{
    const Avatar* owner = GetOwner();
    const Level* level = GetLevel();
    Vector2 offset{0.0f, 0.0f};
    // If all ten tries are refused the last offset is used anyway, so the loop is bounded but the
    // ring and the free tile are not guaranteed.
    for (int attempt = 0; attempt < kRoamAttempts; ++attempt) {
        offset = RandomInSquare(kRoamRange);
        const float squared = offset.GetSquaredLength();
        if (squared < kRoamMinSquared || squared > kRoamMaxSquared)
            continue;
        if (owner && level) {
            const Vector2 at = owner->GetPosition() + offset;
            if (IsPointBlocked(at.x, at.y, *level))
                continue;
        }
        break;
    }
    m_roamOffset = offset;
    m_roamTimer = RandomRange(3.0f, 5.0f);
    m_goalReached = false;
}

void Swimmer::ScanForCoin()
{
    Level* level = GetLevel();
    const Avatar* owner = GetOwner();
    if (!level || !owner)
        return;
    auto& objects = level->GetObjects();
    const Qel::Aabb2& view = level->GetViewRect();
    const Vector2 from = owner->GetPosition();
    // Looks at a few objects per step and goes on from there in the next, so a large level costs
    // no more per step, but a coin may be noticed some steps late.
    for (int i = 0; i < ScanPerFrame; ++i) {
        // The collection shrinks between frames: the index wraps on its current size.
        const uint32_t count = objects.GetCount();
        if (count == 0)
            return;
        m_scanIndex %= count;
        GameObject* object = objects.Get(m_scanIndex);
        // Moved on before the tests, so an object that is passed over isn't looked at again until
        // the scan has gone round.
        m_scanIndex = (m_scanIndex + 1) % count;
        auto* coin = Qel::DynamicCast<Coin>(object);
        if (!coin || !Suits(*coin))
            continue;
        const Vector2 at = coin->GetPosition();
        // View and free path are judged from the owner's position, not the Swimmer's: it goes for
        // coins the avatar could reach in a straight line.
        if (!view.Contains(at) || MovementBlockedByGrid(from.x, from.y, at.x, at.y, *level))
            continue;
        m_coin = coin;
        m_state = Fetching;
        m_goalPoint = at;
        return;
    }
}

Coin* Swimmer::NearestCoin() const
{
    const Level* level = GetLevel();
    if (!level)
        return nullptr;
    Coin* best = nullptr;
    // Range and best so far in one value, starting at 3.24. Distances are taken from m_goalPoint,
    // where the last coin was, so a cluster gets collected piece by piece.
    float bestSquared = kFallbackRadius * kFallbackRadius;
    for (const auto& entry : level->GetObjects()) {
        auto* coin = Qel::DynamicCast<Coin>(entry.item);
        if (!coin || !Suits(*coin))
            continue;
        const Vector2 at = coin->GetPosition();
        const float squared = (at - m_goalPoint).GetSquaredLength();
        // The cheap distance test goes first, so the grid is walked just for coins that would win.
        if (squared < bestSquared && !MovementBlockedByGrid(m_goalPoint.x, m_goalPoint.y, at.x, at.y, *level)) {
            best = coin;
            bestSquared = squared;
        }
    }
    return best;
}

void Swimmer::Update(float dt)
{
    if (m_state == Roaming) {
        if (m_roamTimer > 0.0f)
            m_roamTimer -= dt;
        if (m_roamTimer <= 0.0f)
            NewRoamOffset();
        if (const Avatar* owner = GetOwner())
            m_goalPoint = owner->GetPosition() + m_roamOffset;
        // Comes after the roam goal is set, because a coin found here replaces that goal for this
        // step.
        ScanForCoin();
    } else if (m_coin) {
        m_goalPoint = m_coin->GetPosition();
    }

    Helper::Update(dt);

    if (m_state == Roaming) {
        if (!m_goalReached && (GetSimulatedPosition() - m_goalPoint).GetSquaredLength() < kGoalRadius * kGoalRadius) {
            m_goalReached = true;
            // Arriving cuts the wait short: draws below 1 are raised to 1, so 0.6 gives 1.0 and
            // 1.4 stays 1.4. A timer with less left keeps its value.
            m_roamTimer = std::min(m_roamTimer, std::max(1.0f, RandomRange(0.3f, 1.7f)));
        }
    } else if (!m_coin || !Suits(*m_coin)) {
        // Taken, gone, or never restored with a checkpoint: a coin close by, else roaming.
        m_coin = NearestCoin();
        // Back in Roaming the old offset and timer still hold, so the Swimmer returns to its
        // former place by the owner until the timer runs out.
        if (m_coin)
            m_goalPoint = m_coin->GetPosition();
        else
            m_state = Roaming;
    }
}

void Swimmer::DebugDraw()
{
    if (!m_goalReached)
        DrawDebugCircle(m_goalPoint, 0.4f, kSwimmerDebugColour);
    DrawDebugLine(GetSimulatedPosition(), m_goalPoint, kSwimmerDebugColour);
    DrawDebugCircle(GetPosition(), 0.25f, kSwimmerDebugColour);
}

void Swimmer::AddedToLevel(Level* level)
{
    Helper::AddedToLevel(level);
    level->GetSwimmers().Add(this);
}

void Swimmer::RemovedFromLevel(Level* level)
{
    // Undoes AddedToLevel in reverse order: out of the swimmers' list first, then the base.
    level->GetSwimmers().Remove(this);
    Helper::RemovedFromLevel(level);
}

void Swimmer::ForgetObject(GameObject* object)
{
    Helper::ForgetObject(object);
    // The state stays Fetching, and the goal keeps the coin's last place for the search that the
    // next Update makes.
    if (object && object == m_coin)
        m_coin = nullptr;
}

void Swimmer::Fields(StateIo& io)
{
    // The goal point is not among the fields: roaming works it out again from the owner and the
    // offset, and StateLoaded sets it for a fetch.
    io.Field(m_state);
    io.Require(m_state == Roaming || m_state == Fetching, "Swimmer state %d is outside 0..1", int(m_state));
    io.Field(m_roamOffset);
    io.Field(m_roamTimer);
    io.Require(std::isfinite(m_roamTimer), "Swimmer roam timer %g is not a number", double(m_roamTimer));
    io.Field(m_goalReached);
}

void Swimmer::StateLoaded()
{
    Helper::StateLoaded();
    // The coin is not kept: a restored fetch looks round where the Swimmer is.
    m_goalPoint = GetPosition();
}
