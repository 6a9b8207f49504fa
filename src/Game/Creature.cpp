/*
 * Runs a creature that swims as an enemy until converted and as a friend from then on. Update runs
 * the timers and the thaw, then lets DoAI move the creature by push, summons, coasting or path,
 * and then handles touching the avatar and arriving at a house. Touch, bullets and other causes
 * all lead to BecomeFriend, which swaps the level's lists, resets the size and pays out score and
 * coins. A friend in the avatar's train skips all that and only sweeps for tail attacks. The
 * activated and friend flags decide which level list holds the creature, so they must change
 * together with it.
 */
#include "src/Game/Creature.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/CreatureKeys.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/Bullet.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/SpawnEffect.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using Qel::Vector2;

namespace {

// A house takes a friend this close.
constexpr float kHouseReach = 0.1f;
constexpr float kHouseSwimSpeed = 1.15f;
// Sweep round a target before the first bullet.
constexpr float kTailFireSweep = 320.0f;
// More enemies converted by touch than this earn the achievement.
constexpr int kThe100ClubConversions = 100;

const char* FreezeItemName(int kind)
{
    switch (kind) {
    case Creature::FrozenFull:
        return "FrozenFull";
    case Creature::FrozenHalf:
        return "FrozenHalf";
    case Creature::FrozenSticky:
        return "FrozenSticky";
    default:
        QEL_PANIC(Qel::Sprintf("bad _freezeGfx (%d)", kind));
    }
    return "";
}

// A missing graphic counts as stopped, so callers need no null test of their own.
bool HasStopped(const Qel::Graphic* graphic)
{
    return !graphic || !graphic->IsPlaying();
}

} // namespace

void Creature::Register()
{
    CreatureKeys::Declare<Creature>();
}

Creature::Creature() = default;

Creature::~Creature() = default;

// Scene --------------------------------------------------------------------------------------------

void Creature::SetScene(Qel::Graphic* scene)
{
    // The creature owns its scene, so setting a new one releases the old. The light state is
    // applied again without a transition because the new scene knows nothing of the current mood.
    m_scene.reset(scene);
    if (m_scene)
        SetLightState(m_lightState, false);
}

void Creature::PlayAnimation(const std::string& marker)
{
    // A creature without a scene plays nothing.
    if (m_scene)
        m_scene->PlayMarker(marker);
}

void Creature::SetAlpha(float alpha)
{
    if (m_scene)
        SetActorAlpha(*m_scene, alpha);
}

// Asking has a side effect: while the creature is off screen, each call moves the animation on.
// Code that waits for an animation to end therefore still gets there when nothing is drawn. A
// creature without a scene reports stopped, so such a wait never hangs.
bool Creature::IsSceneStopped()
{
    if (!m_scene || !m_scene->IsPlaying())
        return true;
    if (!m_offScreen)
        return false;
    // Nobody sees it: the animation is stepped on silently instead of drawn.
    const bool sounds = Qel::Audio::sSoundsEnabled;
    const bool particles = Qel::ParticleSpawningEnabled;
    Qel::Audio::sSoundsEnabled = false;
    Qel::ParticleSpawningEnabled = false;
    m_scene->Advance(49);
    // The saved values go back rather than plain true, because these switches are global and may
    // already have been off.
    Qel::Audio::sSoundsEnabled = sounds;
    Qel::ParticleSpawningEnabled = particles;
    return !m_scene->IsPlaying();
}

// An empty string means there is nothing to warn about, which is also the answer for objects that
// are not creatures.
std::string Creature::SceneWarning(const GameObject& object)
{
    const auto* creature = Qel::DynamicCast<Creature>(&object);
    if (!creature || creature->m_scene)
        return {};
    return "Warning: a " + object.GetClassInfo()->GetName() + " has no scene; it shows nothing";
}

// Small operations ---------------------------------------------------------------------------------

void Creature::StartPanic(float duration, float speed)
{
    // The full duration is kept beside the running timer because DoAI needs the fraction still
    // left to fade the panic speed out.
    m_panicTimer = duration;
    m_panicDuration = duration;
    m_panicSpeed = speed;
}

void Creature::SendToHouse(FriendsHouse* house)
{
    // Dropping the path makes DoAI build a new one that leads to the house. A null house clears
    // the target, and the next path is an ordinary wandering one.
    m_targetHouse = house;
    m_moveSpeed = kHouseSwimSpeed;
    m_pathValid = false;
    if (house)
        house->AddFriendSent();
}

// A cooldown can be lengthened but not cut short: asking for 0.3 while 0.5 is left keeps 0.5.
void Creature::SetAttackCooldown(float t)
{
    m_attackCooldown = std::max(m_attackCooldown, t);
}

// Pushes add up, and each one restarts the one-second timer during which DoAI moves the creature
// by the push instead of along its path.
void Creature::AddPush(float dx, float dy)
{
    m_pushTimer = 1.0f;
    m_push += Vector2(dx, dy);
}

// Makes the next path start from the present heading, which is kept in degrees while the path
// wants radians. The push vector needs no clearing here, since UpdateTimers zeroes it once its
// timer is not running.
void Creature::ResetMotion()
{
    m_headingRadians = m_heading * kDegreesToRadians;
    m_pushTimer = 0.0f;
    m_pathValid = false;
    m_restartFromHeading = true;
    m_speedFactor = 1.0f;
}

void Creature::PlaySoundGroup(int group, float delay)
{
    // There is one slot for a delayed sound, so a second request replaces one still waiting.
    // Volume and pan are worked out when the sound starts, not when it is requested.
    if (delay > 0.0f) {
        m_pendingSoundGroup = group;
        m_pendingSoundDelay = delay;
        return;
    }
    float volume = 0.0f;
    float pan = 0.0f;
    if (GetSoundVolumePan(volume, pan))
        g_soundManager.PlayGroup(group, volume, pan);
}

// Returns 0, 1 or 2 for small, medium or large, which DropCoins uses as an index. It goes by the
// radius at spawn, so shrinking a creature does not change its class.
int Creature::GetSizeClass() const
{
    if (m_initialRadius > g_vars.LargeCreatureRadius)
        return 2;
    return m_initialRadius > g_vars.MediumCreatureRadius ? 1 : 0;
}

// Scales the score by the last threshold in the list that the spawn radius reaches, stopping at
// the first one it misses, so the thresholds must ascend. With thresholds 0.5 and 1.0, percentages
// 150 and 200, a radius of 0.7 and a score of 10, the result is 15.
int Creature::GetKillScore() const
{
    int percent = 100;
    const std::vector<float>& radiuses = g_vars.ScoringMultiplierRadiuses;
    for (size_t i = 0; i < radiuses.size() && m_initialRadius >= radiuses[i]; ++i)
        percent = GetListValue(g_vars.ScoringMultiplierPercents, int(i));
    // The product is formed in 64 bits so that it cannot overflow before it is clamped to the int
    // range.
    return int(std::clamp<int64_t>(int64_t{m_scoreValue} * percent / 100, INT32_MIN, INT32_MAX));
}

void Creature::FlashFriend()
{
    if (m_friend && m_distanceGlow)
        m_distanceGlow->PlayMarker("FriendFlash");
}

// Virtual defaults ---------------------------------------------------------------------------------

bool Creature::CanShrink()
{
    // The margin of 0.02 treats a creature that is almost at the minimum as fully shrunk, although
    // Shrink itself would still take off the remainder.
    return IsVulnerable(0) && GetRadius() > g_vars.SeahorseMinHitRadius + 0.02f;
}

void Creature::Shrink(int level)
{
    const float radius = GetRadius();
    if (radius <= g_vars.SeahorseMinHitRadius)
        return;
    // The damage is a percentage of the present radius, so repeated hits take off less and less.
    // At radius 0.5 and 20 percent the loss is 0.1, leaving 0.4 unless the minimum is higher.
    const float damage = radius * GetListValue(g_vars.SeahorseHitDamagePercent, level) * 0.01f;
    SetRadius(std::max(g_vars.SeahorseMinHitRadius, radius - damage));
}

// An avatar without friends outranks nobody, however large its orbit radius is.
bool Creature::IsWeakerThanAvatar(const Avatar& avatar) const
{
    return avatar.HasFriends() && avatar.GetOrbitRadius() > GetRadius();
}

bool Creature::IsVulnerable(int /*effectKind*/)
{
    return !IsCoolingDown() && CanBecomeFriend();
}

void Creature::PlayBecomeFriendSound()
{
    PlaySoundGroup(SoundManager::FriendGet, 0.2f);
    m_joinSoundBlock = 2.0f;
}

void Creature::OnAvatarContact(Avatar& avatar)
{
    m_attached = true;
    m_moveSpeed = g_vars.FriendRoamSpeed;
    avatar.AttachFriend(this);
}

// Radius and reference radius become equal, so the scene is drawn at its natural scale. The spawn
// radius is left alone on purpose: BecomeFriend still needs it afterwards for the score, the coins
// and the achievement.
void Creature::ResetSize()
{
    SetRadius(0.16f);
    m_referenceRadius = 0.16f;
    m_visualExtent = 2.0f;
}

void Creature::OnAvatarProximity(Avatar& avatar, bool weaker)
{
    if (!m_activated || avatar.IsHiddenFromEnemies())
        return;
    if (weaker)
        PlayGetAwaySound();
    else
        PlayAttackSound();
}

// The argument is ignored; the creature adds itself to the list of its own side. Callers set the
// activated flag first, since RemovedFromLevel uses that flag to decide whether there is an entry
// to take out.
void Creature::AddToHelperTargets(GameObject* /*object*/)
{
    Level* level = GetLevel();
    (m_friend ? level->GetFriends() : level->GetEnemies()).Add(this);
}

void Creature::HurtAvatar(Avatar& avatar)
{
    avatar.HitByEnemy(this, 1.0f);
}

// Returns whether the light took the new state. While an earlier transition is still playing, an
// animated change is refused, and Update keeps its old state and asks again next frame.
bool Creature::SetLightState(bool weaker, bool animate)
{
    if (!m_scene)
        return false;
    Qel::Actor* light = m_scene->FindChild("EnemyLight", true);
    if (!light)
        return false;
    if (animate) {
        if (light->IsPlaying())
            return false;
        light->PlayMarker(weaker ? "StartFear" : "StartAngry");
    } else {
        light->PlayMarker(weaker ? "Fear" : "Angry");
    }
    if (Qel::Actor* streak = light->FindChild("EnemyLightStreak", true))
        streak->PlayMarker(weaker ? "Normal" : "Bad");
    return true;
}

// Freezing and hurts -------------------------------------------------------------------------------

void Creature::Freeze(float timeFactor, float duration, int kind)
{
    // A creature that is already frozen keeps its first freeze; further hits neither extend it nor
    // change its kind.
    if (IsFrozen() || !IsVulnerable(kind))
        return;
    // The name is looked up before any state changes, so a bad kind is reported even when an
    // existing graphic makes the name unnecessary.
    const char* item = FreezeItemName(kind);
    if (m_freezeGraphic && kind != m_freezeKind)
        m_freezeGraphic.reset();
    m_timeFactor = timeFactor;
    m_freezeKind = kind;
    m_freezeTimer = duration;
    if (!m_freezeGraphic) {
        m_freezeGraphic.reset(CreateItem(item));
        m_freezeGraphic->PlayMarker("Start");
    }
}

// Only a full freeze touches the light; with the other kinds it stays as it was.
void Creature::ShowEnemyLight(bool visible)
{
    if (m_scene && m_freezeKind == FrozenFull)
        if (auto* light = Qel::DynamicCast<Qel::Graphic>(m_scene->FindChild("EnemyLight", true)))
            light->SetVisible(visible);
}

// Shrinks the creature down to a floor and shows the effect on its rim. The normal points from the
// obstacle towards the creature, so subtracting it times the radius gives the point of contact.
void Creature::Hurt(const Vector2& normal)
{
    if (GetRadius() > g_vars.SonarMinWallHitDamageRadius) {
        SetRadius(std::max(g_vars.SonarMinWallHitDamageRadius, GetRadius() - g_vars.SonarWallHitDamage));
        m_hurtCooldown = 1.0f;
    }
    m_wallHurtEffect.reset(CreateEffect("WallHurt"));
    m_wallHurtEffect->SetPosition(GetPosition() - normal * GetRadius());
    m_wallHurtEffect->SetScale(Pixels::SceneScale(1.0f));
}

bool Creature::CheckWallHurt(Vector2& velocity, float normalX, float normalY)
{
    const Vector2 normal(normalX, normalY);
    // The velocity is handed over for correction before the checks below, so the wall acts on the
    // motion even when no hurt follows. The negated comparison also turns away a NaN.
    const float into = RemoveNormalComponent(velocity, normal, 1.15f);
    if (!(into < -0.01f) || m_hurtCooldown > 0.0f || !CanBecomeFriend())
        return false;
    Hurt(normal);
    return true;
}

bool Creature::CheckBumpHurt(Vector2& impulse, Avatar& avatar)
{
    // The limit is a squared length, so impulses up to 0.2 long are too weak to count as a bump.
    if (impulse.GetSquaredLength() <= 0.04f)
        return false;
    Vector2 n = GetPosition() - avatar.GetPosition();
    n.Normalize();
    // As with walls, the impulse is corrected first and the cooldown only decides about the hurt.
    PushOutOfPlane(impulse, n, avatar.GetVelocity(), 1.5f);
    if (m_hurtCooldown > 0.0f || !CanBecomeFriend())
        return false;
    Hurt(n);
    return true;
}

// Conversion ---------------------------------------------------------------------------------------

void Creature::ShrinkFromBullet(float shrink, float friendRadius)
{
    // The shrink is applied first and the new radius tested after it. BecomeFriend does its own
    // check on whether conversion is allowed, so a creature that cannot convert simply stays
    // smaller.
    SetRadius(GetRadius() - shrink);
    if (GetRadius() < friendRadius)
        BecomeFriend(0, nullptr, -1.0f);
}

// Keeps the rule that an activated creature in a level stands in exactly one of the level's two
// lists. The early return prevents a second entry.
void Creature::ActivateNow()
{
    if (m_activated || !IsInLevel())
        return;
    m_activated = true;
    AddToHelperTargets(nullptr);
}

void Creature::BecomeFriend(int bonusScore, GameObject* cause, float coinAngle)
{
    if (!CanBecomeFriend())
        return;
    Level* level = GetLevel();
    m_moveSpeed = g_vars.FriendRoamSpeed;
    // A creature not yet activated is in neither list, so there is nothing to move. Because the
    // friend flag is set below, it joins the friends when it is activated later.
    if (!m_friend && m_activated) {
        level->GetEnemies().Remove(this);
        level->GetFriends().Add(this);
    }
    m_friend = true;
    // Conversion ends a freeze at once and restores full speed. The ice graphic stays to play its
    // crash, and UpdateFreeze releases it when that has finished.
    if (IsFrozen()) {
        m_freezeTimer = 0.0f;
        m_timeFactor = 1.0f;
        if (m_freezeGraphic)
            m_freezeGraphic->PlayMarker("Crash");
    }
    PlayAnimation("BecomeFriend");
    PlayBecomeFriendSound();
    SetAttackCooldown(0.5f);
    ResetSize();
    m_distanceGlow.reset();
    ExecuteTriggerActions();
    // The coins and the score come after ResetSize but still reflect the enemy's size, because
    // both go by the spawn radius.
    DropCoins(cause, coinAngle);
    level->SpawnScorePopup(bonusScore + GetKillScore(), GetPosition().x, GetPosition().y, 0xFFFFFFFFu, 1.0f);
    level->SetCreatureConverted();
    if (!m_caught && m_initialRadius >= 1.0f)
        GameScreenHooks::UnlockAchievementAnywhere(AchievementLariatRoundup);
}

// The angle is in radians, while the coin angle passed on is in degrees.
void Creature::BecomeFriendAtAngle(float angle, int bonusScore)
{
    // BecomeFriend makes the same test, but it returns nothing. Without this one, a creature that
    // refused to convert would still panic and lose its path.
    if (!CanBecomeFriend())
        return;
    BecomeFriend(bonusScore, nullptr, angle * kRadiansToDegrees);
    StartPanic(g_vars.FriendConvertedFromEnemyPanicTime, g_vars.FriendConvertedFromEnemyPanicSpeed);
    m_pathValid = false;
    // DoAI starts the next path from the angle stored below, so the new friend flees that way.
    m_restartFromHeading = true;
    m_headingRadians = angle;
}

void Creature::DropCoins(GameObject* cause, float coinAngle)
{
    const std::vector<int32_t>* lists[3] = {&g_vars.CoinSmallCreatureDropChance, &g_vars.CoinMediumCreatureDropChance,
                                            &g_vars.CoinLargeCreatureDropChance};
    const std::vector<int32_t>& chances = *lists[std::clamp(GetSizeClass(), 0, 2)];
    // The three chances in percent stack up: a roll below the first drops a small coin, below
    // the first two a medium one, below all three a large one. Where nothing can drop, there is
    // nothing to roll for, and the random stream is left as it was.
    if (std::all_of(chances.begin(), chances.end(), [](int32_t chance) { return chance <= 0; }))
        return;
    // With chances of 10, 5 and 1, a roll of 9 drops a small coin, 12 a medium one, 15 a large
    // one, and 16 or more nothing.
    const int roll = Qel::RandomInt(100);
    // The running sum is 64 bits wide so that large configured chances cannot overflow it.
    int64_t bound = 0;
    int size = -1;
    for (int i = 0; i < Coin::SizeCount && size < 0; ++i) {
        bound += GetListValue(chances, i);
        if (roll < bound)
            size = i;
    }
    if (size < 0)
        return;
    Level* level = GetLevel();
    Vector2 point = GetPosition();
    const auto* blocker = Qel::DynamicCast<Blocker>(cause);
    if (!blocker) {
        SpawnCoin(point.x, point.y, size, *level, true, coinAngle);
        return;
    }
    // Crushed: the coin lies where the creature was, stepped back along the crusher's motion out
    // of the wall it was pressed into, and none drops when that is not enough.
    Vector2 motion;
    blocker->GetMotion(motion);
    constexpr int kMaxSteps = 10;
    for (int step = 0; IsPointBlocked(point.x, point.y, *level); ++step) {
        // Ten steps of a tenth each go back by the crusher's whole motion at most.
        if (step == kMaxSteps)
            return;
        point -= motion * 0.1f;
    }
    Vector2 direction = motion;
    direction.Normalize();
    // The point may be free while the coin's front edge is not. When the spot one coin radius
    // ahead is blocked, the coin moves back by half that radius.
    const float radius = GetListValue(g_vars.CoinScale, size) * 0.2f;
    const Vector2 ahead = point + direction * radius;
    if (IsPointBlocked(ahead.x, ahead.y, *level))
        point -= direction * (radius * 0.5f);
    SpawnCoin(point.x, point.y, size, *level, false, 0.0f);
}

// Level membership ---------------------------------------------------------------------------------

void Creature::Spawn()
{
    QEL_ASSERT_MSG(IsInLevel(), "Creature spawned out of a level");
    // Remembered before anything can shrink the creature; the size class, the score and an
    // achievement depend on it.
    m_initialRadius = GetRadius();
    m_inSecretArea = IsInsideEnabledAreaTrigger(*GetLevel(), GetPosition());
    TailAttackedObject::Spawn();
}

// Only an activated creature enters a list here; others wait until Update, ActivateNow or a
// trigger activates them. RemovedFromLevel is the mirror image and relies on the friend flag still
// naming the list the creature is in.
void Creature::AddedToLevel(Level* level)
{
    TailAttackedObject::AddedToLevel(level);
    if (m_activated)
        (m_friend ? level->GetFriends() : level->GetEnemies()).Add(this);
}

void Creature::RemovedFromLevel(Level* level)
{
    if (m_activated)
        (m_friend ? level->GetFriends() : level->GetEnemies()).Remove(this);
    TailAttackedObject::RemovedFromLevel(level);
}

void Creature::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    // Counted at once; a target already out of the level joins its list when it comes back.
    if (!m_activated) {
        m_activated = true;
        if (IsInLevel())
            AddToHelperTargets(nullptr);
    }
    Deactivate();
}

void Creature::Trigger(GameObject* trigger)
{
    // An inactive creature is in no level; the one that triggers it is.
    Level* level = trigger && trigger->IsInLevel() ? trigger->GetLevel() : nullptr;
    if (!level)
        return;
    Activate(level);
    PlayIdleSound();
    auto* effect = new SpawnEffect;
    effect->SetPosition(GetPosition());
    // Twice the factor used for drawing the creature's own scene, so the effect grows with the
    // creature.
    const float scale = Pixels::ToGameUnits(GetRadius() / m_referenceRadius * 2.0f);
    effect->GetScene()->SetScale(Vector2(scale, scale));
    level->AddObject(effect);
}

// Clears the plain pointers this class holds to the object, which would otherwise be left dangling
// once it is gone.
void Creature::ForgetObject(GameObject* object)
{
    for (TailAttackRecord* record : {&m_negativeSide, &m_positiveSide})
        if (record->target == object)
            record->Clear();
    if (m_targetHouse == object)
        m_targetHouse = nullptr;
    TailAttackedObject::ForgetObject(object);
}

// An enemy's edge glow is dropped here, and UpdateDistanceGlow makes a new one when it is still
// wanted. A null avatar turns enemy glows off.
void Creature::OnHelpersChanged(Avatar* avatar)
{
    m_showsEnemyGlow = avatar && avatar->HasScout();
    if (!m_friend)
        m_distanceGlow.reset();
}

// The frame ----------------------------------------------------------------------------------------

void Creature::UpdateTimers(float dt)
{
    // A timer may end slightly below zero and then rests there, so users must test for greater
    // than zero and not for equality.
    for (float* timer : {&m_panicTimer, &m_attackCooldown, &m_hurtCooldown, &m_joinSoundBlock})
        if (*timer > 0.0f)
            *timer -= dt;
    if (m_pushTimer > 0.0f) {
        m_pushTimer -= dt;
        // The push loses a share of itself each frame: with a dt of 0.05 that is 6 percent.
        m_push -= m_push * (dt * 1.2f);
    } else {
        m_push = Vector2(0.0f, 0.0f);
    }
    if (m_pendingSoundDelay > 0.0f) {
        m_pendingSoundDelay -= dt;
        // Passing a delay of zero plays the sound now instead of scheduling it again.
        if (m_pendingSoundDelay <= 0.0f)
            PlaySoundGroup(m_pendingSoundGroup, 0.0f);
    }
}

void Creature::UpdateFreeze(float dt)
{
    if (m_freezeTimer > 0.0f) {
        m_freezeTimer -= dt;
        if (m_freezeTimer <= 0.0f) {
            if (m_freezeGraphic)
                m_freezeGraphic->PlayMarker("Stop");
            ShowEnemyLight(true);
        } else if (HasStopped(m_freezeGraphic.get())) {
            // The light stays visible while the ice is forming and goes out once that animation
            // has stopped.
            ShowEnemyLight(false);
        }
    }
    if (!IsFrozen()) {
        // After thawing, time speeds up again by 2 per second, so a creature that stood quite
        // still needs half a second to reach full speed.
        m_timeFactor = std::min(1.0f, m_timeFactor + 2.0f * dt);
        if (m_freezeGraphic && !m_freezeGraphic->IsPlaying())
            m_freezeGraphic.reset();
    }
}

void Creature::Update(float dt)
{
    // Timers and thawing get the unscaled dt, and only DoAI gets the slowed one. With scaled time,
    // a creature whose time factor is 0 would never thaw.
    UpdateTimers(dt);
    UpdateFreeze(dt);

    // A caught creature or one in the train does not steer itself. Path and push are wiped each
    // frame so that it starts afresh when released.
    if (m_caught || m_inTrain) {
        m_speedFactor = 1.0f;
        m_pathValid = false;
        m_pushTimer = 0.0f;
        m_push = Vector2(0.0f, 0.0f);
        if (m_inTrain)
            UpdateTailAttack();
        return;
    }

    // Outside the train there is no tail attack, so leaving it throws away any sweep collected so
    // far.
    m_negativeSide.Clear();
    m_positiveSide.Clear();
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    if (m_activated) {
        DoAI(dt * m_timeFactor);
        // DoAI may have removed or deactivated the creature.
        if (GetState() != Active || !IsInLevel())
            return;
    } else if (avatar && IsWithinDistance(*avatar, g_vars.CreatureActivateDistance)) {
        // The creature only wakes in this frame; DoAI moves it from the next one on.
        m_activated = true;
        AddToHelperTargets(avatar);
        if (avatar->IsHiddenFromEnemies())
            PlayIdleSound();
        else if (IsWeakerThanAvatar(*avatar))
            PlayGetAwaySound();
        else
            PlayAttackSound();
    }

    if (avatar && !m_targetHouse)
        TouchAvatar(*avatar);

    if (avatar && !m_friend && m_scene && !m_offScreen) {
        const bool weaker = IsWeakerThanAvatar(*avatar);
        // The state is stored only when the light accepted it, so a refused change is tried again
        // and the proximity reaction comes once per change.
        if (weaker != m_lightState && SetLightState(weaker, true)) {
            m_lightState = weaker;
            OnAvatarProximity(*avatar, weaker);
        }
    }

    if (m_targetHouse && (m_targetHouse->GetPosition() - GetPosition()).GetSquaredLength() < kHouseReach * kHouseReach &&
        GetState() == Active) {
        m_targetHouse->TakeFriend(this);
        Remove();
    }
}

void Creature::TouchAvatar(Avatar& avatar)
{
    const bool weaker = !m_friend && IsWeakerThanAvatar(avatar);
    // Friends and weaker enemies are met at the orbit radius, while a stronger enemy has to reach
    // the friend ring.
    const float reach = (m_friend || weaker ? avatar.GetOrbitRadius() : avatar.GetFriendRingRadius()) + GetRadius();
    const Vector2 d = avatar.GetPosition() - GetPosition();
    if (!(d.GetSquaredLength() < reach * reach))
        return;
    if (m_friend) {
        if (!IsCoolingDown() && !avatar.IsHurtOrDead() && !avatar.IsShocked())
            OnAvatarContact(avatar);
        return;
    }
    if (IsHarmless())
        return;
    // Points from the creature to the avatar.
    Vector2 n = d;
    n.Normalize();
    if (!IsCoolingDown() && !avatar.IsHurtOrDead() && weaker) {
        // Converted by touch: the avatar bounces off and the new friend flees.
        const float f = std::min(1.0f, GetRadius() / avatar.GetOrbitRadius() * 1.5f);
        // The factor grows with the creature's relative size up to 1: radius 0.2 against an orbit
        // radius of 0.6 gives 0.5.
        const float s = avatar.ClipVelocity(n.x, n.y, f);
        const Vector2 impulse = n * (g_vars.ConvertEnemyImpulse - s * g_vars.ConvertEnemyBounceFactor);
        avatar.AddImpulse(impulse.x, impulse.y, true);
        const int kills = avatar.CheckCombo();
        // The first kill of a combo takes the first entry, and combos longer than the list keep
        // its last one. With bonuses 10, 20 and 30, a fifth kill earns 30. No kills or an empty
        // list give 0.
        const std::vector<int32_t>& bonuses = g_vars.SpeedBurstKillAdditionalScores;
        const int bonus =
            kills > 0 && !bonuses.empty() ? bonuses[size_t(std::min(kills - 1, int(bonuses.size()) - 1))] : 0;
        // The normal points at the avatar, so adding half a turn sends the new friend away from
        // it.
        BecomeFriendAtAngle(std::atan2(n.y, n.x) + std::numbers::pi_v<float>, bonus);
        if (GetLevel()->GetHelperState().Add(HelperState::ConvertedByTouch, 1) > kThe100ClubConversions)
            GameScreenHooks::UnlockAchievementAnywhere(AchievementThe100Club);
        return;
    }
    if (!IsCoolingDown()) {
        HurtAvatar(avatar);
        SetAttackCooldown(0.3f);
    } else {
        // During the cooldown the enemy does no harm, but the avatar's velocity is still clipped
        // against it.
        avatar.ClipVelocity(n.x, n.y, 1.0f);
    }
}

// The tail attack ----------------------------------------------------------------------------------

void Creature::UpdateTailAttack()
{
    // Picks the nearest target on each side of the friend every frame and hands both to their
    // records, which measure how far the friend has swung round them.
    Level* level = GetLevel();
    const auto* avatar = level->GetAvatar();
    if (!m_friend || !avatar || avatar->GetTrain().IsOrbitMode()) {
        m_negativeSide.Clear();
        m_positiveSide.Clear();
        return;
    }
    const Vector2 side = VectorFromAngle(m_heading + 90.0f);
    const float reach = g_vars.MaxChainAttackDist;
    TailAttackedObject* winners[2] = {nullptr, nullptr};
    // Starting from the squared reach lets anything further away lose without a separate test.
    float best[2] = {reach * reach, reach * reach};
    auto consider = [&](TailAttackedObject* candidate) {
        const Vector2 d = candidate->GetPosition() - GetPosition();
        const float q = d.GetSquaredLength();
        const float radius = candidate->GetRadius();
        // A target whose circle covers the friend's centre is passed over.
        if (q <= radius * radius)
            return;
        const float across = d.Dot(side);
        // Targets within 0.1 of the line along the heading belong to neither side, so one lying
        // dead ahead does not flicker between the two records.
        const int which = across > 0.1f ? 1 : across < -0.1f ? 0 : -1;
        if (which >= 0 && q < best[which]) {
            best[which] = q;
            winners[which] = candidate;
        }
    };
    // Only enemies within reach can win.
    level->GetSpatialIndex().VisitCreaturesNear(false, GetPosition(), std::fabs(reach), [&](Creature& enemy) {
        if (!enemy.m_inTrain && enemy.CanBeTailAttacked())
            consider(&enemy);
        return true;
    });
    level->GetSpatialIndex().VisitTailAttackTargetsNear(GetPosition(), std::fabs(reach),
                                                        [&](TailAttackedObject& target) {
                                                            consider(&target);
                                                            return true;
                                                        });
    UpdateTailRecord(m_negativeSide, winners[0], false);
    UpdateTailRecord(m_positiveSide, winners[1], true);
}

// Adds up, in degrees, how the direction to the target turns while the train circles it, and fires
// a bullet when the total is large enough. The positive side needs a positive total and the
// negative side a negative one, so swinging back undoes progress.
void Creature::UpdateTailRecord(TailAttackRecord& record, TailAttackedObject* winner, bool positive)
{
    if (winner != record.target) {
        if (!winner) {
            record.Clear();
        } else if (!record.target || record.fired) {
            // No target before, or one already fired at: the sweep starts from zero at the present
            // direction.
            const Vector2 d = winner->GetPosition() - GetPosition();
            record = TailAttackRecord();
            record.target = winner;
            record.angle = AngleFromVector(d);
        } else {
            // Another target before firing keeps the sweep so far.
            record.target = winner;
        }
        return;
    }
    if (!winner)
        return;
    const Vector2 d = winner->GetPosition() - GetPosition();
    const float angle = AngleFromVector(d);
    record.sum += AngleDifference(record.angle, angle);
    record.angle = angle;
    const bool fire = positive ? record.sum > kTailFireSweep : record.sum < -kTailFireSweep;
    if (!fire)
        return;
    // Later bullets come sooner than the first: the total is set back by 20 to 40 degrees only.
    // From 325 with a step of 30 it falls to 295, so a little over 25 more degrees fire again.
    const float step = (RandomRange(0.0f, 1.0f) + 1.0f) * 20.0f;
    record.sum += positive ? -step : step;
    auto* bullet = new Bullet;
    bullet->SetPosition(GetPosition());
    bullet->SetTarget(record.target);
    GetLevel()->AddObject(bullet);
    record.fired = true;
}

// Default behaviour --------------------------------------------------------------------------------

void Creature::SwimAlongHeading(float dt)
{
    // The heading in radians follows the one in degrees, so the path that later takes over
    // continues in the direction the creature is swimming.
    m_headingRadians = m_heading * kDegreesToRadians;
    m_pathValid = false;
    m_restartFromHeading = true;
    SetPosition(GetPosition() + VectorFromAngle(m_heading) * (m_moveSpeed * m_speedFactor * dt));
}

// Returns true when it has moved the creature itself, in which case DoAI must do nothing more this
// frame.
bool Creature::Summon(float dt)
{
    Level* level = GetLevel();
    const Avatar* avatar = level->GetAvatar();
    if (!m_friend || !avatar || m_panicTimer > 0.0f || IsCoolingDown() || !m_summonable ||
        !IsWithinDistance(*avatar, avatar->GetSummonRadius()))
        return false;
    // A roam attractor around the friend has priority over the avatar's call.
    if (FindRoamAttractorAround(*level, GetPosition()))
        return false;
    const bool superGlow = avatar->IsSuperGlowActive();
    // The speed builds up by 2 per second, or 5 with the super glow, and is capped by the summon
    // force. Going from 1 to 2 thus takes half a second without the glow.
    m_speedFactor = std::min(avatar->GetSummonForce(), m_speedFactor + (superGlow ? 5.0f : 2.0f) * dt);
    const Vector2 d = avatar->GetPosition() - GetPosition();
    // Exactly on top of the avatar there is no direction to turn to, so the heading stays.
    if (d.GetSquaredLength() > 0.0f) {
        const float towards = AngleFromVector(d);
        if (superGlow) {
            m_moveSpeed = std::max(m_moveSpeed, g_vars.FriendRoamSpeed);
            RotateTowardsAngle(m_heading, towards, 4.0f, 400.0f, dt);
        } else {
            RotateTowardsAngle(m_heading, towards, 1.0f, 35.0f, dt);
        }
    }
    SwimAlongHeading(dt);
    return true;
}

// The first source of motion that applies wins: a push, then a summons, then coasting, then the
// path. A creature on its way to a house goes straight to the path, so nothing diverts it.
void Creature::DoAI(float dt)
{
    Level* level = GetLevel();
    if (!m_targetHouse) {
        if (m_pushTimer > 0.0f) {
            // The push acts in full until its timer falls below about 0.71, then fades linearly to
            // nothing, on top of the decay in UpdateTimers.
            const float k = std::clamp(m_pushTimer * 1.4f, 0.0f, 1.0f) * dt;
            SetPosition(GetPosition() + m_push * k);
            if (m_push.GetSquaredLength() > 0.0f)
                RotateTowardsAngle(m_heading, AngleFromVector(m_push), 3.0f, 20.0f, dt);
            m_pathValid = false;
            // After a push the old direction no longer matters, so the next path may start
            // anywhere instead of along the heading.
            m_restartFromHeading = false;
            m_speedFactor = 1.0f;
            return;
        }
        if (Summon(dt))
            return;
        // Not summoned: a friend that was sped up coasts straight on and slows down to its
        // wandering.
        m_speedFactor -= 2.5f * dt;
        // Coasting loses 2.5 per second, so a factor of 2 is back at 1 after 0.4 seconds, and then
        // the path takes over.
        if (m_speedFactor > 1.0f) {
            SwimAlongHeading(dt);
            return;
        }
        m_speedFactor = 1.0f;
    }

    if (!m_pathValid) {
        // A friend in panic is not attracted, so that it really flees.
        const bool attract = m_friend && !(m_panicTimer > 0.0f);
        if (m_targetHouse)
            m_path.StartTowards(GetPosition(), m_targetHouse->GetPosition(), *level);
        else if (m_restartFromHeading)
            m_path.Start(GetPosition(), m_headingRadians, *level, attract);
        else
            m_path.StartAnywhere(GetPosition(), *level, attract);
        // A new path may point elsewhere, so the drawn heading is given 0.8 seconds to turn to it.
        m_turnSmoothing = 0.8f;
        m_pathValid = true;
        m_restartFromHeading = false;
    }

    // The fraction of the panic left blends the speed back to normal: with 0.5 of 2 seconds
    // remaining, a quarter of the difference is still added.
    const float panic = m_panicTimer > 0.0f && m_panicDuration > 0.0f ? m_panicTimer / m_panicDuration : 0.0f;
    const float speed = m_moveSpeed + (m_panicSpeed - m_moveSpeed) * panic;
    m_path.Advance(speed * dt, *level);
    Vector2 position = m_path.position;
    // A broken position is not taken over: the creature stays put and gets a new path next time.
    // The trace is written once per creature to keep the log readable.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        if (!m_nanTraced) {
            m_nanTraced = true;
            Qel::Trace("Got NaN position in Creature\n");
        }
        position = GetPosition();
        m_pathValid = false;
    }
    SetPosition(position);
    // With no smoothing left the heading is the path's: a frame that takes no time after one
    // that used the smoothing up would otherwise divide nothing by nothing.
    if (dt > m_turnSmoothing || !(m_turnSmoothing > 0.0f)) {
        m_heading = m_path.heading;
    } else {
        // Each frame turns by dt over the time left, so the turn ends exactly on time. With 0.8
        // left and a dt of 0.2 it covers a quarter, next a third of the rest, then a half, then
        // all.
        m_heading += AngleDifference(m_heading, m_path.heading) * dt / m_turnSmoothing;
        m_turnSmoothing -= dt;
    }
}

// Drawing ------------------------------------------------------------------------------------------

void Creature::QueueSceneRender(RenderQueue& renderQueue, const Qel::Aabb2& view, int pass)
{
    if (!m_scene)
        return;
    const Vector2& position = GetPosition();
    // The visual extent is half the picture's size at the reference radius, so it is scaled to the
    // present radius before the view test.
    const float extent = GetRadius() * m_visualExtent / m_referenceRadius;
    Qel::Aabb2 box;
    box.Set(position - Vector2(extent, extent), position + Vector2(extent, extent));
    if (!box.Intersects(view)) {
        // Off screen its emitters cost nothing: they are emptied as it leaves the view.
        if (!m_alwaysDrawn) {
            // Only the frame in which the creature leaves the view empties the emitters. The flag
            // set here also makes IsSceneStopped step the animation itself.
            if (!m_offScreen)
                ClearParticlesRecursive(*m_scene);
            m_offScreen = true;
            return;
        }
        // A creature that must always be drawn is queued in pass 0 while outside the view and
        // still counts as on screen.
        pass = 0;
    }
    const float scale = Pixels::ToGameUnits(GetRadius() / m_referenceRadius);
    m_scene->SetPosition(position);
    m_scene->SetRotation(m_heading + m_rotationOffset);
    m_scene->SetScale(Vector2(scale, scale));
    renderQueue.Add(m_scene.get(), pass, m_timeFactor);
    m_offScreen = false;
    if (m_freezeGraphic) {
        m_freezeGraphic->SetPosition(position);
        // A converted creature has shrunk to friend size, so the ice keeps its last scale while it
        // shatters.
        if (!m_friend) {
            const float iceScale = Pixels::ToGameUnits(GetRadius() * 2.0f);
            m_freezeGraphic->SetScale(Vector2(iceScale, iceScale));
        }
        if (m_freezeKind == FrozenSticky)
            m_freezeGraphic->SetRotation(m_heading);
        renderQueue.Add(m_freezeGraphic.get(), pass, 1.0f);
    }
}

// Marks a creature outside the view by a glow on the view's edge, and releases the glow as soon as
// the creature is visible or no longer wanted. Friends outside the train get one, enemies only
// while the avatar has a scout.
void Creature::UpdateDistanceGlow(RenderQueue& renderQueue, const Qel::Aabb2& view)
{
    const Vector2& position = GetPosition();
    const bool wanted = (m_friend && !m_inTrain) || (!m_friend && m_showsEnemyGlow);
    const bool outside = position.x < view.min.x || position.x > view.max.x || position.y < view.min.y ||
                         position.y > view.max.y;
    if (!wanted || !outside) {
        m_distanceGlow.reset();
        return;
    }
    if (!m_distanceGlow) {
        m_distanceGlow.reset(CreateEffect("DistanceGlow"));
        m_distanceGlow->PlayMarker(m_friend ? "Friend" : "Enemy");
    }
    const Vector2 centre = (view.min + view.max) * 0.5f;
    // The glow sits where the line from the view's centre to the creature crosses the edge.
    const Vector2 edge = IntersectRayWithRect(centre, position - centre, view);
    const float e = (position - edge).GetLength();
    // The glow fades in over the first 1.2 units beyond the edge: 0.6 gives 0.4, and 1.2 meets the
    // constant 0.8 without a jump. Its size shrinks from 6.5 at the edge to 1.5 at 5 units and
    // beyond.
    const float alpha = e < 1.2f ? e * 2.0f / 3.0f : 0.8f;
    const float scale = Pixels::ToGameUnits(e < 5.0f ? 5.0f - e + 1.5f : 1.5f);
    m_distanceGlow->SetPosition(edge);
    m_distanceGlow->SetScale(Vector2(scale, scale));
    if (alpha > 0.0f) {
        SetActorAlpha(*m_distanceGlow, alpha);
        renderQueue.Add(m_distanceGlow.get(), 6, 1.0f);
    }
}

void Creature::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (m_inTrain)
        return;
    QueueSceneRender(renderQueue, view, 2);
    UpdateDistanceGlow(renderQueue, view);
    // The hurt effect is released here once it has played out, so it lives on until the next
    // drawing outside the train.
    if (m_wallHurtEffect) {
        if (m_wallHurtEffect->IsPlaying())
            renderQueue.Add(m_wallHurtEffect.get(), 4, 1.0f);
        else
            m_wallHurtEffect.reset();
    }
}

void Creature::DebugDraw()
{
    if (m_inTrain || m_caught)
        return;
    if (m_friend) {
        if (m_pathValid)
            m_path.DebugDraw();
        DrawDebugCircle(GetPosition(), GetRadius(), 0xFFFFFFFFu);
        return;
    }
    const Avatar* avatar = IsInLevel() ? GetLevel()->GetAvatar() : nullptr;
    // Compares sizes only; unlike IsWeakerThanAvatar it does not ask whether the avatar has
    // friends.
    const bool stronger = avatar && avatar->GetOrbitRadius() < GetRadius();
    DrawDebugCircle(GetPosition(), GetRadius(), stronger ? 0xFFFF0000u : 0xFF807FFFu);
}

// Checkpoint state ---------------------------------------------------------------------------------

void Creature::RecordFields(StateIo& io, TailAttackRecord& record)
{
    io.Ref(record.target);
    io.Field(record.angle);
    io.Field(record.sum);
    io.Field(record.fired);
}

// The order of these calls is the layout of the state, so moving or inserting one changes it.
// Graphics are not included; StateLoaded restores light and ice from the flags and the freeze
// values.
void Creature::Fields(StateIo& io)
{
    m_path.Fields(io);
    for (float* value : {&m_initialRadius, &m_referenceRadius, &m_visualExtent, &m_rotationOffset, &m_moveSpeed, &m_speed})
        io.Field(*value);
    io.Field(m_friend);
    io.Field(m_pathValid);
    io.Field(m_restartFromHeading);
    for (float* value : {&m_headingRadians, &m_heading, &m_panicTimer, &m_panicDuration, &m_panicSpeed, &m_hurtCooldown,
                         &m_attackCooldown, &m_turnSmoothing})
        io.Field(*value);
    io.Field(m_instantKill);
    io.Field(m_speedFactor);
    for (bool* value : {&m_inTrain, &m_caught, &m_lightState, &m_offScreen, &m_activated})
        io.Field(*value);
    RecordFields(io, m_negativeSide);
    RecordFields(io, m_positiveSide);
    io.Ref(m_targetHouse);
    io.Field(m_timeFactor, StateIo::UnitLimits);
    io.Field(m_freezeTimer);
    io.Field(m_freezeKind);
    // Checked right here because FreezeItemName panics on any other kind, and StateLoaded may call
    // it with this value.
    io.Require(m_freezeKind >= FrozenFull && m_freezeKind <= FrozenSticky, "bad _freezeGfx (%d)", m_freezeKind);
    io.Field(m_scoreValue);
    for (bool* value : {&m_inSecretArea, &m_attached, &m_summonable, &m_alwaysDrawn})
        io.Field(*value);
    io.Field(m_pushTimer);
    io.Field(m_push);
    io.Field(m_showsEnemyGlow);
}

void Creature::StateLoaded()
{
    TailAttackedObject::StateLoaded();
    if (m_scene) {
        if (m_friend)
            m_scene->PlayMarker(m_inTrain || m_targetHouse || m_caught ? "Attached" : "Idle");
        else
            SetLightState(m_lightState, false);
    }
    if (IsFrozen()) {
        if (!m_freezeGraphic)
            m_freezeGraphic.reset(CreateItem(FreezeItemName(m_freezeKind)));
        // Uses the marker for finished ice instead of the one that forms it, and hides the light
        // at once to match.
        m_freezeGraphic->PlayMarker("Started");
        ShowEnemyLight(false);
    }
}

QEL_REGISTER_CLASS(Creature);
