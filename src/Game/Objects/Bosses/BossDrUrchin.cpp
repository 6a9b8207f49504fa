/*
 * Runs an urchin boss as a state machine that starts in Waiting and is woken by its first trigger.
 * Each later frame chooses speed and heading for the current state, moves the body, runs the
 * checks that need the new position, and resolves contact with the avatar last. One timer,
 * m_stateTimer, serves several states with a different meaning in each, so a transition must leave
 * it set for the state that follows. Swallowed friends are deactivated creatures held by plain
 * pointer until they are spat out or the boss dies. Loading a checkpoint rebuilds the scene's look
 * from the saved state and hit count.
 */
#include "src/Game/Objects/Bosses/BossDrUrchin.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/BossDrUrchinKeys.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/Scene.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr const char* kSceneFile = "Data\\Boss.scene";
constexpr const char* kSceneName = "BossDrUrchin";
// Drawn while waiting only when the view meets this box round it.
constexpr float kBossDrUrchinDrawnHalfSide = 2.0f;

// Whirlpool geometry, in multiples of the size factor.
constexpr Vector2 kMouthOffset{0.1f, 0.2f};
constexpr Vector2 kWhirlOffset{0.0f, 1.65f};
constexpr float kWhirlRadius = 3.8f;
// Wider than kWhirlRadius, so the avatar feels the whirlpool from farther out than free friends
// do. At size 1 that is 4.56 units against 3.8.
constexpr float kPullRadius = 4.56f;
constexpr float kWhirlStrength = 14.0f;
// A free friend this close to the whirl centre (squared) is swallowed; the avatar dies this close.
constexpr float kSwallowDistanceSq = 0.16f;
// This is 0.6 units and the swallow limit above is 0.4. Neither is multiplied by the size factor,
// unlike the whirl and pull radii.
constexpr float kAvatarDeathDistanceSq = 0.36f;

// Speed changes, units per second each second.
constexpr float kRoamAcceleration = 0.5f;
constexpr float kSuckDeceleration = 0.7f;
constexpr float kHideDeceleration = 1.5f;
constexpr float kFuryAcceleration = 3.0f;
// Beyond this heading error the target speed falls off.
constexpr float kSlowTurnAngle = 45.0f;
// Share of speed lost per degree beyond kSlowTurnAngle. An error of 95 degrees leaves 1 - 50 *
// 0.005 = 0.75 of the speed, and a full 180 leaves 0.325, so the boss never stops just to turn.
constexpr float kSlowTurnFalloff = 0.005f;

// Timers, seconds.
constexpr float kSuckDelay = 1.5f;
constexpr float kWhirlTime = 5.2f;
constexpr float kAfterAttackTime = 1.7f;
constexpr float kSpitStart = 0.75f;
constexpr float kSpitInterval = 0.4f;
constexpr float kDeathDelay = 3.0f;
// Upper limit on carrying friends towards the release point. After this long the boss stops to
// spit wherever it is, so an unreachable point cannot hold it in Roam for good.
constexpr float kMaxHoldingRoam = 20.0f;
// Squared distance, so the release point counts as reached within 1.5 units.
constexpr float kReleaseReachedSq = 2.25f;
constexpr float kHitCooldown = 0.3f;
constexpr float kTakenCooldown = 2.0f;
constexpr float kFreedCooldown = 1.0f;
constexpr float kPanicTime = 2.2f;
constexpr float kPanicSpeed = 3.5f;
constexpr float kSpitHeading = 70.0f;

// The ram and the avatar's hit.
constexpr float kRamImpulse = 5.0f;
constexpr float kBossDrUrchinAvatarHitForce = 1.4f;

// The area the boss hides in and charges through: its active area less a fifth on every side.
constexpr float kShrink = 0.2f;
constexpr int kRandomPoints = 10;

} // namespace

void BossDrUrchin::Register()
{
    BossDrUrchinKeys::Declare<BossDrUrchin>();
}

BossDrUrchin::BossDrUrchin()
{
    std::unique_ptr<Qel::Actor> file(Qel::LoadActor(kSceneFile));
    // Done on the loaded file before cloning, so that the copy already carries the replaced audio
    // when it is attached below.
    ReplaceAudioWithPositionalAudio(*file);
    // A file without the urchin is fatal here, before any fight.
    Qel::Actor* urchin = file->GetChild(kSceneName, false);
    // The file actor owns the child and is destroyed at the end of the constructor, so the boss
    // keeps a clone of its own.
    std::unique_ptr<Qel::Actor> copy(urchin->Clone());
    auto* scene = Qel::DynamicCast<Qel::Scene>(copy.get());
    QEL_ASSERT_MSG(scene, "\"BossDrUrchin\" of Data\\Boss.scene is not a scene");
    // Ownership passes from the actor pointer to m_scene. Releasing only after the cast has been
    // checked keeps the clone owned by one pointer at a time.
    copy.release();
    m_scene.reset(scene);
    m_scene->SetScale(Pixels::ToGameUnits(m_scene->GetScale()));
    AttachPositionalAudio(*m_scene);
    m_scene->PlayMarker("normal");
    SetRadius(BossDrUrchinKeys::Radius);
    m_activeArea = Qel::Aabb2(g_vars.BossUrchinActiveAreaMinX, g_vars.BossUrchinActiveAreaMinY,
                              g_vars.BossUrchinActiveAreaMaxX, g_vars.BossUrchinActiveAreaMaxY);
}

BossDrUrchin::~BossDrUrchin() = default;

// Geometry ------------------------------------------------------------------------------------------

float BossDrUrchin::GetSizeFactor() const
{
    const float body = g_vars.BossUrchinBodyRadius;
    // Rejects zero, negative, infinite and NaN tuning values, since the result scales the drawing
    // and every whirlpool measure. The warning is given once per boss because this getter runs
    // many times a frame.
    if (body > 0.0f && std::isfinite(body))
        return GetRadius() / body;
    if (!m_warnedBodyRadius) {
        m_warnedBodyRadius = true;
        Qel::Warning(Qel::Sprintf("BossDrUrchin \"%s\": BossUrchinBodyRadius %g is not above 0, using size 1\n",
                                  Qel::ShownInMessage(GetName()).c_str(), double(body)));
    }
    return 1.0f;
}

Vector2 BossDrUrchin::GetMouthPoint() const
{
    return GetPosition() + kMouthOffset * GetSizeFactor();
}

Vector2 BossDrUrchin::GetWhirlCentre() const
{
    return GetPosition() + kWhirlOffset * GetSizeFactor();
}

float BossDrUrchin::GetWhirlRadius() const
{
    return kWhirlRadius * GetSizeFactor();
}

float BossDrUrchin::GetPullRadius() const
{
    return kPullRadius * GetSizeFactor();
}

Vector2 BossDrUrchin::GetWhirlForce(const Vector2& point) const
{
    const float s = GetSizeFactor();
    // Points from the given point to the centre, so a positive factor on its unit vector pulls
    // inwards.
    const Vector2 v = (GetWhirlCentre() - point) * s;
    const float d = v.GetLength();
    // Written as a negated comparison so that NaN also ends here, ahead of the division by d.
    if (!(d > 0.0f))
        return Vector2(0.0f, 0.0f);
    const Vector2 u = v * (1.0f / d);
    const float k = 1.0f / (d + 1.0f);
    const float f = d / (kWhirlRadius * s);
    // The first term pulls inwards, the second pushes at right angles to it, and both weaken with
    // distance through k. The swirl is zero until f passes about 0.23. At size 1 and 1.9 units
    // from the centre, f is 0.5 and k is 1 / 2.9, which gives a pull of 0.85 * 14 / 2.9 = 4.1 and
    // a swirl of 0.35 * 14 / 2.9 = 1.7.
    return u * (std::clamp(1.0f - 0.3f * f, 0.0f, 1.0f) * k * kWhirlStrength) +
           Vector2(u.y, -u.x) * (std::clamp(1.3f * f - 0.3f, 0.0f, 1.0f) * k * kWhirlStrength);
}

Qel::Aabb2 BossDrUrchin::GetShrunkArea() const
{
    // The margin is a fifth of each side and comes off both ends, so a side from 0 to 10 becomes 2
    // to 8.
    const Vector2 margin = (m_activeArea.max - m_activeArea.min) * kShrink;
    return Qel::Aabb2(m_activeArea.min + margin, m_activeArea.max - margin);
}

Vector2 BossDrUrchin::RandomPointIn(const Qel::Aabb2& box) const
{
    // Separate statements fix the order of the two random draws, which constructor arguments would
    // leave to the compiler.
    const float x = RandomRange(box.min.x, box.max.x);
    const float y = RandomRange(box.min.y, box.max.y);
    return Vector2(x, y);
}

bool BossDrUrchin::IsHoldingEnough() const
{
    // The empty test matters when the limit is 0 or less: without it a boss with nothing swallowed
    // would head for the release point to spit.
    return !m_swallowed.empty() && int64_t(m_swallowed.size()) >= int64_t(g_vars.BossUrchinReleaseFriendsLimit);
}

bool BossDrUrchin::IsVulnerable() const
{
    if (m_state != Roam || !IsInLevel())
        return false;
    // Outside test mode, every trigger registered through BecomeTriggerTarget must have fired
    // before a ram can hurt the boss.
    if (!g_vars.BossUrchinTestMode && m_pendingTriggers > 0)
        return false;
    const Avatar* avatar = GetLevel()->GetAvatar();
    // The comparison is strict: a ring exactly as wide as the boss does no harm to it.
    return avatar && avatar->HasFriends() && avatar->GetOrbitRadius() > GetRadius();
}

Vector2 BossDrUrchin::GetVelocity() const
{
    return VectorFromAngle(m_heading) * m_speed;
}

// Level and triggers --------------------------------------------------------------------------------

void BossDrUrchin::Spawn()
{
    Level& level = *GetLevel();
    for (int hit = 1; hit < HitsToKill; ++hit) {
        // Announces this boss as a trigger source to the objects that TriggerHitSpawns will later
        // trigger by the same names. Matches are collected first, so the calls are made outside
        // the loop over the level's own list.
        const std::string name = Qel::Sprintf(HitSpawnFormat, hit);
        std::vector<GameObject*> named;
        for (const auto& entry : level.GetObjects())
            if (entry.item->GetState() == GameObject::Active && entry.item->GetName() == name)
                named.push_back(entry.item);
        for (GameObject* object : named)
            object->BecomeTriggerTarget(this);
    }
    GameObject::Spawn();
}

void BossDrUrchin::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    // A boss still in Waiting is added as not yet fighting; Trigger enters it into the tail
    // targets when the fight begins.
    m_tailTargets.AddedToLevel(*level, *this, m_state != Waiting);
}

void BossDrUrchin::RemovedFromLevel(Level* level)
{
    // Undoes AddedToLevel in reverse order, leaving the tail targets before the base class takes
    // the boss out of the level.
    m_tailTargets.RemovedFromLevel(*level, *this);
    GameObject::RemovedFromLevel(level);
}

void BossDrUrchin::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    m_pendingTriggers = Qel::SaturatingAdd(m_pendingTriggers, 1);
}

void BossDrUrchin::Trigger(GameObject* /*trigger*/)
{
    if (!IsInLevel())
        return;
    Level& level = *GetLevel();
    // The trigger that starts the fight counts as well. With three registered, the first wakes the
    // boss and leaves 2, the second leaves 1 and shows the weaken message, and the third leaves 0,
    // shows the vulnerable message and opens the boss to rams.
    m_pendingTriggers = Qel::SaturatingAdd(m_pendingTriggers, -1);
    if (m_state == Waiting) {
        level.SetMusicMode(Level::BossMusic);
        m_tailTargets.Enter(level, *this);
        m_state = Roam;
        m_stateTimer = 0.0f;
        m_roamTime = 0.0f;
        return;
    }
    const std::string& message = m_pendingTriggers <= 0 ? m_vulnerableMessage : m_weakenMessage;
    if (!message.empty())
        level.ShowMessage(message);
}

void BossDrUrchin::ForgetObject(GameObject* object)
{
    // The list holds plain pointers, so a forgotten creature has to leave it before SpitNext or
    // TakeHit would use it.
    std::erase(m_swallowed, object);
}

// Update --------------------------------------------------------------------------------------------

void BossDrUrchin::Update(float dt)
{
    // Counts down before the Waiting check, so the cooldown runs in every state.
    if (m_hitCooldown > 0.0f)
        m_hitCooldown -= dt;
    if (m_state == Waiting)
        return;
    // The order matters: StepState sets the speed and heading used by the move, StepAfterMove
    // measures distances from the new position, and Touch sees the state both have settled on. A
    // state entered in StepState is therefore already handled by StepAfterMove in the same frame,
    // so Whirl acts at once.
    StepState(dt);
    SetPosition(GetPosition() + VectorFromAngle(m_heading) * (m_speed * dt));
    StepAfterMove(dt);
    Touch();
}

void BossDrUrchin::Steer(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    Vector2 target = m_activeArea.GetCenter();
    float moveSpeed = g_vars.BossUrchinNormalMoveSpeed;
    float turnSpeed = g_vars.BossUrchinNormalTurnSpeed;
    // Carrying enough friends outranks the chase: the boss makes for the release point even with
    // the avatar beside it. With neither goal it drifts back to the middle of its area at normal
    // speed.
    if (IsHoldingEnough()) {
        target = m_releasePoint;
        moveSpeed = g_vars.BossUrchinChaseMoveSpeed;
        turnSpeed = g_vars.BossUrchinChaseTurnSpeed;
    } else if (avatar && m_activeArea.Contains(avatar->GetPosition())) {
        target = avatar->GetPosition();
        moveSpeed = g_vars.BossUrchinChaseMoveSpeed;
        turnSpeed = g_vars.BossUrchinChaseTurnSpeed;
    }
    const Vector2 offset = target - GetPosition();
    const float direction = AngleFromVector(offset);
    const float error = std::fabs(AngleDifference(m_heading, direction));
    // Slows the boss while it faces away from its target, which tightens the turn instead of
    // carrying it far past.
    if (error > kSlowTurnAngle)
        moveSpeed *= std::clamp(1.0f - (error - kSlowTurnAngle) * kSlowTurnFalloff, 0.0f, 1.0f);
    MoveTowards(m_speed, moveSpeed, kRoamAcceleration, 0.0f, dt);
    RotateTowardsAngle(m_heading, direction, turnSpeed, 0.0f, dt);
}

void BossDrUrchin::StepState(float dt)
{
    switch (m_state) {
    case Roam:
        Steer(dt);
        break;
    case Suck:
        if (MoveTowards(m_speed, 0.0f, kSuckDeceleration, 0.0f, dt)) {
            // Decided at standstill, not on entering Suck, so the same braking phase leads to
            // spitting with a full mouth and to a whirlpool otherwise.
            if (IsHoldingEnough()) {
                m_state = Spit;
                m_stateTimer = kSpitStart;
                m_scene->PlayMarker("spitOut");
            } else {
                m_state = Whirl;
                m_stateTimer = kWhirlTime;
                // Starting with a full interval means the first friend leaves the avatar's train
                // one interval into the whirlpool.
                m_takeTimer = g_vars.BossUrchinWhirlTakeFriendsFromPlayerInterval;
            }
        }
        break;
    case Hidden:
        // Both conditions must hold: the boss has braked to a stop and the hiding animation has
        // ended. Only then may it jump elsewhere unseen.
        if (MoveTowards(m_speed, 0.0f, kHideDeceleration, 0.0f, dt) && !m_scene->IsPlaying()) {
            const Qel::Aabb2 area = GetShrunkArea();
            Vector2 best = GetPosition();
            // Starts below any squared distance so that the first candidate is accepted. The loop
            // then keeps the farthest of the ten points, which tends to bring the boss up well
            // away from where it was hit.
            float bestDistance = -1.0f;
            for (int i = 0; i < kRandomPoints; ++i) {
                const Vector2 point = RandomPointIn(area);
                const float distance = (point - GetPosition()).GetSquaredLength();
                if (distance > bestDistance) {
                    bestDistance = distance;
                    best = point;
                }
            }
            SetPosition(best);
            m_scene->PlayMarker("Show");
            m_state = Showing;
        }
        break;
    case Showing:
        if (!m_scene->IsPlaying()) {
            m_state = Furious;
            m_stateTimer = 0.0f;
            m_furyTime = 0.0f;
            m_furyTarget = RandomPointIn(GetShrunkArea());
            m_scene->PlayMarker("Furious");
        }
        break;
    case Furious: {
        m_stateTimer += dt;
        if (m_stateTimer > g_vars.BossUrchinFuriousTimeBetweenChangingDirections) {
            m_stateTimer = 0.0f;
            m_furyTarget = RandomPointIn(GetShrunkArea());
        }
        MoveTowards(m_speed, g_vars.BossUrchinFuriousMoveSpeed, kFuryAcceleration, 0.0f, dt);
        const Vector2 offset = m_furyTarget - GetPosition();
        const float direction = AngleFromVector(offset);
        RotateTowardsAngle(m_heading, direction, g_vars.BossUrchinFuriousTurnSpeed, 0.0f, dt);
        m_furyTime += dt;
        if (m_furyTime > g_vars.BossUrchinFuriousTime) {
            // The boss may still carry friends from before the hit. With the release point set
            // where it stands, a boss holding enough of them goes on to spit almost at once
            // instead of crossing the area.
            m_releasePoint = GetPosition();
            m_stateTimer = 0.0f;
            m_state = Roam;
            m_scene->PlayMarker("normal_loop");
        }
        break;
    }
    case Dead:
        // The trigger actions run once, on the frame the timer runs out.
        if (m_stateTimer > 0.0f) {
            // The timer is part of the checkpoint, so a boss saved after it ran out skips this
            // block and does not fire its actions again.
            m_stateTimer -= dt;
            if (m_stateTimer <= 0.0f)
                ExecuteTriggerActions();
        }
        break;
    default:
        break;
    }
}

void BossDrUrchin::StepAfterMove(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    switch (m_state) {
    case Roam:
        m_roamTime += dt;
        if (IsHoldingEnough()) {
            if ((m_releasePoint - GetPosition()).GetSquaredLength() < kReleaseReachedSq ||
                m_roamTime > kMaxHoldingRoam)
                m_state = Suck;
        } else if (m_roamTime > g_vars.BossUrchinMinChaseTime) {
            if (avatar && IsWithinDistance(*avatar, g_vars.BossUrchinStartWhirlpoolRadius)) {
                // Counts only while the avatar stays in range; stepping out resets it, so the
                // whirlpool needs 1.5 seconds of unbroken closeness.
                m_stateTimer += dt;
                if (m_stateTimer > kSuckDelay) {
                    m_scene->PlayMarker("suck");
                    m_state = Suck;
                }
            } else {
                m_stateTimer = 0.0f;
            }
        }
        break;
    case Whirl:
        UpdateWhirl(dt);
        break;
    case AfterAttack:
        m_stateTimer -= dt;
        if (m_stateTimer < 0.0f) {
            m_stateTimer = 0.0f;
            m_roamTime = 0.0f;
            m_state = Roam;
            const Qel::Aabb2 area = GetShrunkArea();
            const float minDistance = g_vars.BossUrchinMinDistanceBetweenSuckAndReleasePoints;
            // Takes the first point far enough from the whirlpool. If all ten fall too close, the
            // last one drawn is kept, so there is always a target.
            for (int i = 0; i < kRandomPoints; ++i) {
                m_releasePoint = RandomPointIn(area);
                if ((m_releasePoint - GetPosition()).GetSquaredLength() > minDistance * minDistance)
                    break;
            }
        }
        break;
    case Spit:
        m_stateTimer -= dt;
        if (m_stateTimer < 0.0f) {
            // Set before SpitNext, which clears the timer on returning to Roam. The other way
            // round, Roam would begin with 0.4 seconds already counted towards the next whirlpool.
            // Three friends come out at about 0.75, 1.15 and 1.55 seconds, and the boss roams
            // again at about 1.95.
            m_stateTimer = kSpitInterval;
            SpitNext();
        }
        break;
    default:
        break;
    }
}

void BossDrUrchin::UpdateWhirl(float dt)
{
    Level& level = *GetLevel();
    const Vector2 centre = GetWhirlCentre();
    const float whirlRadius = GetWhirlRadius();
    // Works on a copy of the list, so that deactivating a creature below cannot disturb the loop.
    std::vector<Creature*> free;
    for (const auto& entry : level.GetFriends())
        free.push_back(entry.item);
    for (Creature* creature : free) {
        // Friends in a train, caught, or on their way to a house are left alone. Those in the
        // avatar's train are drawn in only after TakeFriendFromTrain has released them.
        if (creature->GetState() != GameObject::Active || creature->IsInTrain() || creature->IsCaught() ||
            creature->GetTargetHouse())
            continue;
        const float d = (creature->GetPosition() - centre).GetLength();
        if (!(d < whirlRadius))
            continue;
        const Vector2 push = GetWhirlForce(creature->GetPosition()) * dt;
        creature->AddPush(push.x, push.y);
        if (d * d < kSwallowDistanceSq &&
            std::find(m_swallowed.begin(), m_swallowed.end(), creature) == m_swallowed.end()) {
            // Deactivating takes the friend out of play while the list remembers it for Free. The
            // search above keeps a creature from being listed, and later freed, twice.
            creature->Deactivate();
            m_swallowed.push_back(creature);
        }
    }

    if (m_takeTimer > 0.0f)
        m_takeTimer -= dt;
    // The timer restarts only when a friend is really taken, so once it has run out the attempt
    // repeats every frame until one is within reach.
    if (m_takeTimer <= 0.0f)
        TakeFriendFromTrain();

    if (Avatar* avatar = level.GetAvatar()) {
        const Vector2 offset = avatar->GetPosition() - centre;
        const float pull = GetPullRadius();
        if (offset.GetSquaredLength() < pull * pull) {
            const Vector2 force = GetWhirlForce(avatar->GetPosition());
            avatar->AddImpulse(force.x, force.y, false);
        }
        // Tested apart from the pull and on every frame of Whirl, including the last, but not in
        // Suck or AfterAttack.
        if (offset.GetSquaredLength() < kAvatarDeathDistanceSq && !avatar->IsDead())
            avatar->Die();
    }

    m_stateTimer -= dt;
    if (m_stateTimer < 0.0f) {
        m_stateTimer = kAfterAttackTime;
        m_state = AfterAttack;
        m_scene->PlayMarker("afterAttack");
    }
}

void BossDrUrchin::TakeFriendFromTrain()
{
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    Train& train = avatar->GetTrain();
    // This call only names the friend that would go next. The train keeps it if it is outside the
    // whirl radius, and the second call below does the release.
    const Creature* next = train.ReleaseFriend(false, true);
    if (!next)
        return;
    const float radius = GetWhirlRadius();
    if (!((next->GetPosition() - GetWhirlCentre()).GetSquaredLength() < radius * radius))
        return;
    Creature* taken = train.ReleaseFriend(false);
    QEL_ASSERT_MSG(taken == next, "The train released another friend than it named");
    taken->SetAttackCooldown(kTakenCooldown);
    taken->PlaySoundGroup(SoundManager::FriendLost, 0.0f);
    m_takeTimer = g_vars.BossUrchinWhirlTakeFriendsFromPlayerInterval;
}

void BossDrUrchin::SpitNext()
{
    // Reached one interval after the last friend has left, or at once if the list was emptied by
    // ForgetObject.
    if (m_swallowed.empty()) {
        m_scene->PlayMarker("normal_loop");
        m_roamTime = 0.0f;
        m_state = Roam;
        m_stateTimer = 0.0f;
        return;
    }
    // Friends come out in reverse order of swallowing. Each is removed from the list before Free
    // puts it back into play.
    Creature* creature = m_swallowed.back();
    m_swallowed.pop_back();
    Free(*creature, GetMouthPoint(), kSpitHeading);
}

void BossDrUrchin::Free(Creature& creature, const Vector2& at, float heading)
{
    // Position, heading and motion are set before Activate, so the creature re-enters the level
    // already at its new place rather than where it was swallowed.
    creature.SetPosition(at);
    creature.SetHeading(heading);
    creature.ResetMotion();
    creature.SetAttackCooldown(kFreedCooldown);
    creature.StartPanic(kPanicTime, kPanicSpeed);
    creature.Activate(GetLevel());
}

// Contact -------------------------------------------------------------------------------------------

void BossDrUrchin::Touch()
{
    if (m_hitCooldown > 0.0f || m_state == Hidden || m_state == Showing || m_state == Dead)
        return;
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar || avatar->IsDead())
        return;
    const bool vulnerable = IsVulnerable();
    // The distance reaches from the boss's edge to the avatar's ring: with an orbit radius of 1.5
    // and a boss radius of 1, contact starts at 2.5 units.
    if (!IsWithinDistance(*avatar, avatar->GetOrbitRadius() + GetRadius()))
        return;
    // Set for every kind of contact, so one touch lasting several frames counts once per 0.3
    // seconds.
    m_hitCooldown = kHitCooldown;
    if (m_state == Furious) {
        avatar->ShockFrom(GetPosition().x, GetPosition().y);
    } else if (vulnerable) {
        TakeHit(*avatar);
    } else {
        avatar->HitByEnemy(this, kBossDrUrchinAvatarHitForce);
    }
}

void BossDrUrchin::TakeHit(Avatar& avatar)
{
    // Points from the boss to the avatar, so the impulse below throws the avatar clear.
    Vector2 n = avatar.GetPosition() - GetPosition();
    n.Normalize();
    avatar.ClipVelocity(n.x, n.y, 1.0f);
    avatar.AddImpulse(kRamImpulse * n.x, kRamImpulse * n.y, true);
    ++m_hits;
    if (m_hits < HitsToKill) {
        TriggerHitSpawns(m_hits);
        ToggleDamageParts(m_hits);
        // The speed is left as it is, because Hidden brakes it down in StepState. Hits 1 to 4 end
        // here and the fifth goes on to the death below.
        m_state = Hidden;
        m_scene->PlayMarker("KickAss");
        return;
    }
    // Dead has no braking step and Update still moves the body by its speed, so the speed must be
    // cleared here.
    m_speed = 0.0f;
    m_state = Dead;
    m_stateTimer = kDeathDelay;
    m_scene->PlayMarker("Dead");
    GetLevel()->SetMusicMode(Level::MusicStopped);
    std::vector<Creature*> swallowed;
    // Empties the member list before any creature is activated, so none is ever both in play and
    // listed as swallowed.
    swallowed.swap(m_swallowed);
    for (Creature* creature : swallowed)
        Free(*creature, GetPosition(), RandomRange(0.0f, 360.0f));
}

void BossDrUrchin::TriggerHitSpawns(int hit)
{
    Level& level = *GetLevel();
    const std::string name = Qel::Sprintf(HitSpawnFormat, hit);
    std::vector<GameObject*> named;
    // Searches the inactive objects too, since a spawn may be waiting switched off. Matches are
    // gathered first because triggering one may change these lists.
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *objects)
            if (entry.item->GetState() != GameObject::Dead && entry.item->GetName() == name)
                named.push_back(entry.item);
    for (GameObject* object : named)
        object->Trigger(this);
}

void BossDrUrchin::ToggleDamageParts(int hit)
{
    QEL_ASSERT_MSG(hit >= 1 && hit < HitsToKill, Qel::Sprintf("Urchin damage parts asked for hit %d", hit));
    const std::string part = Qel::Sprintf("Damage%d", hit);
    // Flips every child scene whose name contains the part name, so one hit can show damaged
    // pieces and hide whole ones. A second call for the same hit would undo the first, so each hit
    // must be applied exactly once to a fresh scene.
    for (const auto& entry : m_scene->GetChildren()) {
        auto* child = Qel::DynamicCast<Qel::Scene>(entry.item);
        if (child && child->GetName().find(part) != std::string::npos)
            child->SetVisible(!child->GetVisible());
    }
}

// Drawing -------------------------------------------------------------------------------------------

void BossDrUrchin::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2& position = GetPosition();
    // Only a waiting boss is skipped when out of view; once the fight has begun it is queued every
    // frame.
    if (m_state == Waiting) {
        const Qel::Aabb2 box(position - Vector2(kBossDrUrchinDrawnHalfSide, kBossDrUrchinDrawnHalfSide),
                             position + Vector2(kBossDrUrchinDrawnHalfSide, kBossDrUrchinDrawnHalfSide));
        if (!box.Intersects(view))
            return;
    }
    // Derived from the current radius at each draw, so a radius changed after construction shows
    // up here and replaces the scale set by the constructor.
    const float scale = Pixels::ToGameUnits(GetSizeFactor());
    m_scene->SetPosition(position);
    m_scene->SetScale(Vector2(scale, scale));
    renderQueue.Add(m_scene.get(), 2, 1.0f);
}

void BossDrUrchin::DebugDraw()
{
    const Vector2& position = GetPosition();
    DrawDebugCircle(position, GetRadius(), 0xFFFF4040u);
    if (m_state == Roam)
        DrawDebugCircle(position, g_vars.BossUrchinStartWhirlpoolRadius, 0x80FFFF40u);
    else if (m_state == Whirl)
        DrawDebugCircle(GetWhirlCentre(), GetWhirlRadius(), 0x8040C0FFu);
    else if (m_state == Spit)
        DrawDebugCircle(GetMouthPoint(), 0.1f, 0xFF40FF40u);
    DrawDebugLine(position, position + VectorFromAngle(m_heading), 0xFFFFFFFFu);
    const Qel::Aabb2& a = m_activeArea;
    DrawDebugLine(a.min, Vector2(a.max.x, a.min.y), 0xFF8080FFu);
    DrawDebugLine(Vector2(a.max.x, a.min.y), a.max, 0xFF8080FFu);
    DrawDebugLine(a.max, Vector2(a.min.x, a.max.y), 0xFF8080FFu);
    DrawDebugLine(Vector2(a.min.x, a.max.y), a.min, 0xFF8080FFu);
}

// Checkpoint state ----------------------------------------------------------------------------------

void BossDrUrchin::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Dead, "an urchin boss in state %d", m_state);
    io.Field(m_hitCooldown);
    io.Field(m_heading);
    io.Field(m_speed);
    io.Field(m_stateTimer);
    io.Field(m_roamTime);
    io.Field(m_takeTimer);
    io.Field(m_furyTime);
    io.Require(std::isfinite(m_heading) && std::isfinite(m_speed), "an urchin boss moving at %g degrees, %g units/s",
               double(m_heading), double(m_speed));
    io.Field(m_pendingTriggers);
    io.Field(m_hits);
    io.Require(m_hits >= 0 && m_hits <= HitsToKill, "an urchin boss with %d hits", m_hits);
    // TakeHit sets the fifth hit and the Dead state together, so a checkpoint with only one of
    // them is rejected.
    io.Require((m_hits == HitsToKill) == (m_state == Dead), "an urchin boss with %d hits in state %d", m_hits,
               m_state);
    io.Field(m_releasePoint);
    io.Field(m_weakenMessage);
    io.Field(m_vulnerableMessage);
    // The swallowed friends are stored as references, and an entry that resolves to no creature is
    // refused, as SpitNext and TakeHit dereference each one.
    io.List(m_swallowed, [&io](Creature*& creature) {
        io.Ref(creature);
        return creature != nullptr;
    });
}

void BossDrUrchin::StateLoaded()
{
    TailAttackedObject::StateLoaded();
    // The scene is new, so the damage of every past hit is replayed on it. A dead boss has 5 hits
    // but only four sets of parts, hence the cap at 4.
    for (int hit = 1; hit <= std::min(m_hits, HitsToKill - 1); ++hit)
        ToggleDamageParts(hit);
    // Hidden and Showing end when the scene stops playing, so the marker restarted here also sets
    // how long they still last. Roam, AfterAttack and Spit keep the marker started by the
    // constructor.
    switch (m_state) {
    case Suck:
    case Whirl:
        m_scene->PlayMarker("suck");
        break;
    case Hidden:
        m_scene->PlayMarker("Hide");
        break;
    case Showing:
        m_scene->PlayMarker("Show");
        break;
    case Furious:
        m_scene->PlayMarker("Furious");
        // The fury target is not part of the checkpoint, so a new one is drawn; otherwise the boss
        // would charge at a default point until the next change of direction.
        m_furyTarget = RandomPointIn(GetShrunkArea());
        break;
    case Dead:
        m_scene->PlayMarker("Dead");
        break;
    default:
        break;
    }
}

QEL_REGISTER_CLASS(BossDrUrchin);
PELAMIRA_PLACEABLE_CLASS(BossDrUrchin, 290);
