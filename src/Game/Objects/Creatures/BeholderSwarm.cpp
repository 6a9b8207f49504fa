/*
 * Moves, draws and kills a cloud of kids kept as records in m_kids, each with its own scene, state
 * and timers. Update runs a fixed chain: clear the accelerations, start a dash, set the mood,
 * resolve contact, gather forces, then let Move integrate them and rebuild m_bounds, which
 * QueueRender uses to cull. An avatar without friends is chased and bitten; one with friends kills
 * the kids it touches. KillKid erases from m_kids and hands the scene to m_dying until its last
 * animation ends, so loops that may kill run from the back. Once m_owned is false and both lists
 * are empty, the swarm removes itself.
 */
#include "src/Game/Objects/Creatures/BeholderSwarm.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using Qel::Vector2;

namespace {

constexpr float kBeholderSwarmBoundsMargin = 2.0f;
constexpr float kDashReach = 3.0f;
constexpr float kDashTime = 2.0f;
constexpr float kDashSpeed = 3.0f;
constexpr float kBiteForce = 0.7f;
constexpr float kRestAfterBite = 2.0f;
constexpr float kBeholderSwarmBiteCooldown = 0.3f;
constexpr float kAvatarForceReach = 3.0f;
constexpr float kTopSpeed = 3.0f;
constexpr float kPushedTopSpeed = 10.0f;
constexpr float kPushTime = 0.7f;
constexpr float kStickTime = 5.0f;
// Kids this close to a sonar blast are left where they are.
constexpr float kPushDeadZone = 0.05f;
constexpr float kIceScale = 0.3f;
constexpr int kWallNudges = 10;
constexpr float kWallNudge = 0.01f;

bool Finite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

BeholderSwarm::BeholderSwarm() = default;
BeholderSwarm::~BeholderSwarm() = default;

// Kids ----------------------------------------------------------------------------------------------

std::unique_ptr<Qel::Graphic> BeholderSwarm::MakeKidScene()
{
    std::unique_ptr<Qel::Graphic> scene(CreateCharacter("AquaticBeholderKid"));
    scene->SetScale(scene->GetScale() * m_scale);
    scene->PlayMarker("Normal");
    return scene;
}

void BeholderSwarm::PlayLight(Kid& kid, const char* marker)
{
    if (Qel::Actor* light = kid.scene->FindChild("EnemyLight", false))
        light->PlayMarker(marker);
}

void BeholderSwarm::AddKid(const Vector2& position, const Vector2& velocity)
{
    // Every id a kid can have has been given (a saved game may say so): no kid is made.
    if (m_nextId == std::numeric_limits<int32_t>::max())
        return;
    Kid kid;
    kid.scene = MakeKidScene();
    PlayLight(kid, m_angry ? "Angry" : "Fear");
    kid.position = position;
    kid.velocity = velocity;
    kid.swirl = RandomRange(-0.5f, 0.5f);
    kid.shyness = RandomRange(1.0f, 1.5f);
    kid.id = m_nextId++;
    kid.scene->SetPosition(position);
    m_kids.push_back(std::move(kid));
    // Move rebuilds the bounds only in the next Update; until then the new kid must already lie
    // inside them, or it could be culled.
    m_bounds.AddPoint(position - Vector2(kBeholderSwarmBoundsMargin, kBeholderSwarmBoundsMargin));
    m_bounds.AddPoint(position + Vector2(kBeholderSwarmBoundsMargin, kBeholderSwarmBoundsMargin));
}

// Erases the kid, so references to it are void afterwards and the indices above it shift down by
// one; the popup reads its position before that. The scene moves to m_dying to play its death. The
// ice goes along only from a Frozen kid, other effects vanish at once.
void BeholderSwarm::KillKid(size_t index, int extraScore)
{
    Kid& kid = m_kids[index];
    kid.scene->SetPosition(kid.position);
    kid.scene->PlayMarker("Dead");
    m_dying.push_back(std::move(kid.scene));
    if (kid.effect && kid.state == Frozen) {
        kid.effect->PlayMarker("Crash");
        m_dying.push_back(std::move(kid.effect));
    }
    GetLevel()->SpawnScorePopup(g_vars.BeholderScoreForKillingChild + extraScore, kid.position.x, kid.position.y,
                                0xFFFFFFFFu, 1.0f);
    m_kids.erase(m_kids.begin() + std::ptrdiff_t(index));
}

// Replaces any effect the kid still has and starts the state's timer. Move plays "Stop" when the
// timer runs out and drops the effect once that has finished; StateLoaded passes the time that was
// left.
void BeholderSwarm::PutOnIce(Kid& kid, const char* item, int32_t state, float time)
{
    kid.effect.reset(CreateItem(item));
    kid.effect->SetScale(kid.effect->GetScale() * (m_scale * kIceScale));
    kid.effect->SetPosition(kid.position);
    kid.effect->PlayMarker("Start");
    kid.state = state;
    kid.stateTimer = time;
}

void BeholderSwarm::SetMood(bool angry)
{
    for (Kid& kid : m_kids)
        PlayLight(kid, angry ? "StartAngry" : "StartFear");
    m_angry = angry;
}

// The parts ------------------------------------------------------------------------------------------

int BeholderSwarm::FindNearestPart(float x, float y, float radius)
{
    const Vector2 point(x, y);
    const Kid* nearest = nullptr;
    // Starting from the squared radius lets one comparison test both the radius and the nearest so
    // far; of two kids at equal distance the earlier wins.
    float best = radius * radius;
    for (const Kid& kid : m_kids) {
        const float q = (kid.position - point).GetSquaredLength();
        if (q < best) {
            best = q;
            nearest = &kid;
        }
    }
    if (!nearest)
        return -1;
    SetPosition(nearest->position);
    return nearest->id;
}

bool BeholderSwarm::HasPart(int id) const
{
    return std::any_of(m_kids.begin(), m_kids.end(), [id](const Kid& kid) { return kid.id == id; });
}

Vector2 BeholderSwarm::GetPartPosition(int id)
{
    for (const Kid& kid : m_kids)
        if (kid.id == id)
            SetPosition(kid.position);
    return GetPosition();
}

void BeholderSwarm::KillPartsNear(float x, float y, float radius)
{
    const Vector2 point(x, y);
    const float reach = radius + GetKidRadius();
    // From the back, since KillKid shifts down only the indices already visited.
    for (size_t i = m_kids.size(); i-- > 0;)
        if ((m_kids[i].position - point).GetSquaredLength() < reach * reach)
            KillKid(i, 0);
}

void BeholderSwarm::PushPartsFrom(float x, float y, float radius, int level)
{
    const Vector2 point(x, y);
    const float reach = radius + GetKidRadius();
    const float most = GetListValue(g_vars.SonarMaxPushForce, level);
    const float least = GetListValue(g_vars.SonarMinPushForce, level);
    for (Kid& kid : m_kids) {
        if (kid.state != Free)
            continue;
        const Vector2 away = kid.position - point;
        const float distance = away.GetLength();
        // Written with negations so that a distance that is not a number is skipped too.
        if (!(distance < reach) || !(distance > kPushDeadZone))
            continue;
        // Falls linearly from most at the point to least at the reach: at a quarter of the reach,
        // forces of 8 and 4 give 7.
        const float t = std::clamp(distance / reach, 0.0f, 1.0f);
        const float force = most + (least - most) * t;
        kid.velocity += away.GetNormalized() * (force * g_vars.BeholderChildSonarPunchFactor);
        // For this time Move allows the higher top speed and AddForces leaves out the pull to the
        // target, so the blast carries; hitting a wall now kills the kid.
        kid.state = Pushed;
        kid.stateTimer = kPushTime;
        kid.effect.reset();
    }
}

void BeholderSwarm::FreezePartsNear(float x, float y, float radius, float time)
{
    const Vector2 point(x, y);
    for (Kid& kid : m_kids) {
        if (kid.state != Free || !((kid.position - point).GetSquaredLength() <= radius * radius))
            continue;
        PutOnIce(kid, "FrozenFull", Frozen, time);
        // Move gives a frozen kid a step of 0, which would keep the old velocity until the thaw
        // and send it off again.
        kid.velocity = Vector2(0.0f, 0.0f);
    }
}

void BeholderSwarm::StickPartsInRect(const Qel::Aabb2& box)
{
    for (Kid& kid : m_kids)
        if (kid.state == Free && box.Contains(kid.position))
            PutOnIce(kid, "FrozenSticky", Stuck, kStickTime);
}

// The frame ------------------------------------------------------------------------------------------

void BeholderSwarm::Update(float dt)
{
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    // All are cleared before any force is added, because AddForces also writes to kids earlier in
    // the list. Without an avatar they stay 0 and the kids coast.
    for (Kid& kid : m_kids)
        kid.acceleration = Vector2(0.0f, 0.0f);
    if (avatar) {
        const bool hidden = avatar->IsHiddenFromEnemies();
        const bool weak = !avatar->HasFriends();
        const Vector2& P = avatar->GetPosition();

        if (weak && !hidden) {
            // The timer runs only while the avatar is visible and without friends: every 0.3 to
            // 0.7 seconds the nearest kid within 3 units that is not dashing, resting or just
            // launched gets a kick.
            m_dashTimer -= dt;
            if (m_dashTimer <= 0.0f) {
                m_dashTimer = RandomRange(0.3f, 0.7f);
                Kid* nearest = nullptr;
                float best = kDashReach * kDashReach;
                for (Kid& kid : m_kids) {
                    const float q = (kid.position - P).GetSquaredLength();
                    if (q < best && kid.dashTimer <= 0.0f && kid.restTimer <= 0.0f && kid.launchTimer <= 0.0f) {
                        best = q;
                        nearest = &kid;
                    }
                }
                if (nearest) {
                    // While it runs, AddForces spares the kid the push away from the avatar, which
                    // would otherwise brake the dash.
                    nearest->dashTimer = kDashTime;
                    nearest->velocity += (P - nearest->position).GetNormalized() * kDashSpeed;
                }
            }
        }

        if (m_angry && !weak)
            SetMood(false);
        else if (!m_angry && weak)
            SetMood(true);

        Contact(*avatar, weak);
        AddForces(*avatar, weak, hidden);
    }
    Move(dt);

    std::erase_if(m_dying, [](const std::unique_ptr<Qel::Graphic>& scene) { return !scene->IsPlaying(); });
    if (!m_owned && m_kids.empty() && m_dying.empty())
        Remove();
}

void BeholderSwarm::Contact(Avatar& avatar, bool weak)
{
    const Vector2& P = avatar.GetPosition();
    const float r = avatar.GetOrbitRadius();
    const float kidRadius = GetKidRadius();
    const float reach = r + kidRadius;
    for (size_t i = m_kids.size(); i-- > 0;) {
        Kid& kid = m_kids[i];
        if (!((kid.position - P).GetSquaredLength() < reach * reach))
            continue;
        if (weak) {
            if (kid.biteCooldown > 0.0f)
                continue;
            // The avatar is handed the swarm as the enemy, so the swarm first takes the place of
            // the kid that bites.
            SetPosition(kid.position);
            avatar.HitByEnemy(this, kBiteForce);
            // Ends the dash, which brings back the push away from the avatar, and bars a new one
            // for 2 seconds.
            kid.dashTimer = 0.0f;
            kid.restTimer = kRestAfterBite;
            kid.biteCooldown = kBeholderSwarmBiteCooldown;
            // It bounces off the avatar.
            RemoveNormalComponent(kid.velocity, (kid.position - P).GetNormalized(), 1.5f);
            continue;
        }
        const Vector2 d = (P - kid.position).GetNormalized();
        // The smaller the kid against the avatar, the lower the limit: radii of 0.1 and 0.5 give
        // 0.5, and from 0.4 of the avatar's radius up it stays 1.
        const float limit = std::min(kidRadius / r * 2.5f, 1.0f);
        const float s = avatar.ClipVelocity(d.x, d.y, limit);
        const Vector2 impulse = d * (g_vars.ConvertEnemyImpulse - s * g_vars.ConvertEnemyBounceFactor);
        avatar.AddImpulse(impulse.x, impulse.y, true);
        avatar.ResetTimeSinceEvent();
        const int kills = avatar.CheckCombo();
        const std::vector<int32_t>& bonuses = g_vars.SpeedBurstKillAdditionalScores;
        // The first kill takes entry 0 and kills past the end take the last: with three bonuses, 5
        // kills use entry 2.
        const int extra =
            kills > 0 && !bonuses.empty() ? bonuses[size_t(std::min(kills - 1, int(bonuses.size()) - 1))] : 0;
        KillKid(i, extra);
    }
}

void BeholderSwarm::AddForces(const Avatar& avatar, bool weak, bool hidden)
{
    const Vector2& P = avatar.GetPosition();
    const float r = avatar.GetOrbitRadius();
    // Kept negative so that the push below fades with distance. A radius of 0.4 gives -0.4, one of
    // 0.8 is held at -0.03, so a larger avatar is felt further out.
    const float k = std::min(1.5f * r - 1.0f, -0.03f);
    Vector2 target = P;
    Vector2 targetVelocity = avatar.GetVelocity();
    // With the avatar hidden the kids gather round their own mean position and velocity; the test
    // for kids keeps the division from 0.
    if (hidden && !m_kids.empty()) {
        target = Vector2(0.0f, 0.0f);
        targetVelocity = Vector2(0.0f, 0.0f);
        for (const Kid& kid : m_kids) {
            target += kid.position;
            targetVelocity += kid.velocity;
        }
        target /= float(m_kids.size());
        targetVelocity /= float(m_kids.size());
    }
    const Level& level = *GetLevel();
    for (size_t i = 0; i < m_kids.size(); ++i) {
        Kid& kid = m_kids[i];
        const Vector2 wall = GetSmoothWallNormal(kid.position.x, kid.position.y, level) * 0.1f;
        Vector2& a = kid.acceleration;
        if (kid.state != Pushed)
            a += (target - kid.position) * 0.6f + (targetVelocity - kid.velocity) * 0.4f + wall;
        // Each pair is met once, so the push is added to one kid and taken from the other. It
        // fades fast: about 0.22 at distance 1 and next to nothing at 2, where the cut-off lies.
        for (size_t j = 0; j < i; ++j) {
            const Vector2 e = kid.position - m_kids[j].position;
            const float s = e.GetSquaredLength();
            if (s < 4.0f) {
                // Two kids on one point have no direction apart: no force.
                const Vector2 f = e.GetNormalized() * (0.6f * std::exp(-s * s));
                a += f;
                m_kids[j].acceleration -= f;
            }
        }
        if (!weak || hidden)
            kid.dashTimer = 0.0f;
        const Vector2 fromAvatar = kid.position - P;
        const float s = fromAvatar.GetSquaredLength();
        if (s < kAvatarForceReach * kAvatarForceReach && kid.dashTimer <= 0.0f) {
            // A kid right on the avatar has no way out: no force.
            const Vector2 h = fromAvatar.GetNormalized();
            // s is already a square, so the exponent grows with the fourth power of the distance:
            // with k at -0.4 the factor is 0.67 at distance 1 and under 0.002 at 2.
            a += h * (kid.shyness * 6.0f * std::exp(k * s * s));
            const float closing = kid.velocity.Dot(-h);
            // Brakes only the approach: closing at 2 adds 2.4 outward, while moving away or
            // sideways is left alone.
            if (closing > 0.0f)
                a += h * (closing * 1.2f);
            if (!weak) {
                const float relative = (kid.velocity - avatar.GetVelocity()).Dot(-h);
                if (relative > 0.0f)
                    a += h * (relative * 1.2f);
            }
            // Sideways, at right angles to the push; AddKid draws swirl from -0.5 to 0.5, so kids
            // circle in either direction.
            if (!hidden)
                a += Vector2(h.y, -h.x) * kid.swirl;
        }
        // Replaces what this pass has gathered so far with the wall's push alone, so the avatar
        // neither draws nor repels a kid during its launch.
        if (kid.launchTimer > 0.0f)
            a = wall;
    }
}

void BeholderSwarm::Move(float dt)
{
    const Level& level = *GetLevel();
    // Rebuilt from the kids that survive this pass, so the box shrinks as well as grows.
    m_bounds = Qel::Aabb2();
    for (size_t i = m_kids.size(); i-- > 0;) {
        Kid& kid = m_kids[i];
        float step = dt;
        float topSpeed = kTopSpeed;
        if (kid.state == Frozen)
            step = 0.0f;
        else if (kid.state == Stuck)
            step = dt * 0.5f;
        else if (kid.state == Pushed)
            topSpeed = kPushedTopSpeed;
        if (kid.state != Free) {
            // Runs on dt, not on step, or a frozen kid would never thaw.
            kid.stateTimer -= dt;
            if (kid.stateTimer <= 0.0f) {
                kid.state = Free;
                if (kid.effect)
                    kid.effect->PlayMarker("Stop");
            }
        } else if (kid.effect && !kid.effect->IsPlaying()) {
            kid.effect.reset();
        }
        kid.velocity = ClampLength(kid.velocity + kid.acceleration * step, topSpeed);
        const Vector2 old = kid.position;
        Vector2 moved = old + kid.velocity * step;

        Vector2 normal(0.0f, 0.0f);
        if (IsPointBlocked(moved.x, moved.y, level, &normal)) {
            if (kid.state == Pushed) {
                KillKid(i, 0);
                continue;
            }
            RemoveNormalComponent(kid.velocity, normal, 2.0f);
            moved = old + kid.velocity * dt;
            bool free = !IsPointBlocked(moved.x, moved.y, level);
            // Up to 10 nudges of 0.01, thus 0.1 in all, along the wall's normal. If the point is
            // still blocked the kid stays at its old position without speed.
            for (int nudge = 0; nudge < kWallNudges && !free; ++nudge) {
                moved += normal * kWallNudge;
                free = !IsPointBlocked(moved.x, moved.y, level);
            }
            if (!free) {
                moved = old;
                kid.velocity = Vector2(0.0f, 0.0f);
            }
        }
        kid.position = moved;
        m_bounds.AddPoint(moved);

        if (kid.launchTimer > 0.0f) {
            kid.launchTimer -= dt;
            if (kid.launchTimer <= 0.0f)
                kid.scene->PlayMarker("Show");
        }
        for (float* timer : {&kid.dashTimer, &kid.restTimer, &kid.biteCooldown})
            if (*timer > 0.0f)
                *timer -= dt;
    }
    if (!m_bounds.IsEmpty())
        m_bounds.Inflate(Vector2(kBeholderSwarmBoundsMargin, kBeholderSwarmBoundsMargin));
}

// Drawing ---------------------------------------------------------------------------------------------

void BeholderSwarm::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (!m_bounds.IsEmpty() && m_bounds.Intersects(view)) {
        for (Kid& kid : m_kids) {
            kid.scene->SetPosition(kid.position);
            renderQueue.Add(kid.scene.get(), 2);
            if (kid.effect) {
                kid.effect->SetPosition(kid.position);
                renderQueue.Add(kid.effect.get(), 2);
            }
        }
        m_visible = true;
    } else if (m_visible) {
        for (Kid& kid : m_kids)
            ClearParticlesRecursive(*kid.scene);
        m_visible = false;
    }
    // Not culled: m_bounds covers only living kids.
    for (const auto& scene : m_dying)
        renderQueue.Add(scene.get(), 2);
}

void BeholderSwarm::DebugDraw()
{
    if (!m_bounds.IsEmpty()) {
        const Qel::Aabb2& b = m_bounds;
        const Vector2 corners[4] = {b.min, Vector2(b.max.x, b.min.y), b.max, Vector2(b.min.x, b.max.y)};
        for (int i = 0; i < 4; ++i)
            DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFFFFFFFFu);
    }
    for (const Kid& kid : m_kids)
        DrawDebugCircle(kid.position, GetKidRadius(), 0xFFFF8080u);
}

// Checkpoint state ---------------------------------------------------------------------------------------

void BeholderSwarm::Fields(StateIo& io)
{
    io.Field(m_scale, StateIo::PositiveLimits);
    io.Field(m_dashTimer);
    // Has to be read before the kids, whose ids are checked against it.
    io.Field(m_nextId);
    io.Require(m_nextId >= 0, "beholder swarm next kid %d", m_nextId);
    io.Field(m_owned);
    const uint32_t count = io.Count(m_kids.size());
    io.Require(count <= uint32_t(MaxKids), "a beholder swarm of %u kids", count);
    io.Elements(m_kids, count, [this, &io](Kid& kid) {
        io.Field(kid.position);
        io.Field(kid.velocity);
        io.Field(kid.acceleration);
        io.Require(Finite(kid.position) && Finite(kid.velocity), "a beholder kid at %g, %g", double(kid.position.x),
                   double(kid.position.y));
        for (float* value :
             {&kid.launchTimer, &kid.swirl, &kid.shyness, &kid.dashTimer, &kid.restTimer, &kid.biteCooldown})
            io.Field(*value);
        io.Field(kid.id);
        io.Require(kid.id >= 0 && kid.id < m_nextId, "beholder kid id %d", kid.id);
        io.Field(kid.state);
        io.Require(kid.state >= Free && kid.state <= Pushed, "beholder kid state %d", kid.state);
        io.Field(kid.stateTimer);
        return true;
    });
}

void BeholderSwarm::StateLoaded()
{
    BasicSwarm::StateLoaded();
    // The mood is not stored. It starts as fear, matching the "Fear" light below, and the next
    // Update with a friendless avatar flips it through SetMood.
    m_angry = false;
    for (Kid& kid : m_kids) {
        kid.scene = MakeKidScene();
        kid.scene->SetPosition(kid.position);
        PlayLight(kid, "Fear");
        if (kid.launchTimer <= 0.0f) {
            kid.scene->PlayMarker("Show");
            // Up to 499 milliseconds ahead, so that kids loaded together do not move in step.
            kid.scene->SetTime(kid.scene->GetTime() + int32_t(RandomRange(0.0f, 499.0f)));
        }
        if (kid.state == Frozen)
            PutOnIce(kid, "FrozenFull", Frozen, kid.stateTimer);
        else if (kid.state == Stuck)
            PutOnIce(kid, "FrozenSticky", Stuck, kid.stateTimer);
    }
}

QEL_REGISTER_CLASS(BeholderSwarm);
