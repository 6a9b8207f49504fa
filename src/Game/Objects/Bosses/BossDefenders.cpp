/*
 * A boss made of several turtles that moves as one circle, with a single position, velocity and
 * radius. Trigger starts the hunt; from then on Update runs the fixed physics steps (Step), then
 * the rules of the current state (StepState), then places the turtles round the centre (Layout).
 * KnockDown and GetUp carry the squad from one phase's formation to the next, until a knock-down
 * in the last phase ends in surrender and joining. A turtle's formation point is only its goal:
 * QueueRender works out where it is drawn, from its entry point, blend and knock wobble, and
 * stores none of that.
 */
#include "src/Game/Objects/Bosses/BossDefenders.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Qel::Vector2;

namespace {

// A turtle's body, round each formation point.
constexpr float kTurtleRadius = 0.22f;
constexpr float kTurtleScale = 1.375f;
constexpr float kBossDefendersLightScale = 3.2f;
constexpr float kBossDefendersDrawnHalfSide = 2.0f;
constexpr float kTurtleLightScale = 20.0f;

// Spin is counted in turns, so this is a fifth of a turn a second: Layout multiplies the spin by
// 360 to get degrees.
constexpr float kHuntingSpin = 0.2f;
constexpr float kSpinChange = 0.1f;
constexpr float kWallPushNear = 0.05f;
constexpr float kWallPushFar = 0.2f;
constexpr float kNearAvatar = 3.0f;
constexpr float kDampingHunting = 0.7f;
constexpr float kDampingOther = 1.5f;

constexpr float kBossDefendersAvatarHitForce = 1.4f;
constexpr float kKnockImpulse = 5.0f;
constexpr float kGetUpTime = 4.0f;
// Compared with a squared length: the squad counts as still below 0.2 units a second.
constexpr float kStillSpeedSq = 0.04f;
constexpr float kRegroupTime = 2.0f;
constexpr float kRegroupRate = 0.2f;
constexpr float kRegroupMinimum = 0.1f;
constexpr float kSurrenderTime = 4.0f;
constexpr float kBossDefendersJoinedTime = 6.0f;
constexpr float kPushWaveStrength = 5.0f;
constexpr float kPushWaveFalloff = 0.1f;
// Blend lost per second. Blends above 1 are clamped when drawn, so the excess is a delay: a blend
// of 1.7 waits 0.7 / 1.4 = 0.5 s at the entry point, then takes 1 / 1.4, about 0.7 s, to move in.
constexpr float kEntryFade = 1.4f;
constexpr float kKnockWobbleTime = 5.0f;

} // namespace

BossDefenders::BossDefenders()
    : m_light(CreateCharacter("BadTurtlesLight")), m_pushWaves(CreateEffect("BadDefendersPushWaves"))
{
    m_pushWaves->PlayMarker("Off");
    SetRadius(FormationRadii[0]);
    // Every look the later phases bring in is found now, not in the middle of the fight.
    for (int index = 1; index <= 4; ++index)
        CreateTurtleScene(index, "Normal");
}

BossDefenders::~BossDefenders() = default;

// Turtle 0 has a look of its own and the others repeat four: indices 1 to 4 give scenes 2 to 5,
// and index 5 starts again at 2.
int BossDefenders::TurtleSceneNumber(int index)
{
    return index == 0 ? 1 : ((index - 1) % 4) + 2;
}

std::unique_ptr<Qel::Graphic> BossDefenders::CreateTurtleScene(int index, const char* marker)
{
    std::unique_ptr<Qel::Graphic> scene(CreateCharacter(Qel::Sprintf("BadTurtle%d", TurtleSceneNumber(index))));
    scene->SetScale(scene->GetScale() * kTurtleScale);
    scene->PlayMarker(marker);
    return scene;
}

float BossDefenders::ListValue(const std::vector<float>& list) const
{
    // A tuning list may be shorter than the number of phases: the last entry then serves the later
    // ones, so with two entries phase 3 reads the second. An empty list gives 0, which as a
    // maximum speed keeps the squad in place.
    if (list.empty())
        return 0.0f;
    return list[std::min<size_t>(size_t(m_phase), list.size() - 1)];
}

// Formation -----------------------------------------------------------------------------------------

void BossDefenders::Layout()
{
    const int count = TurtleCounts[m_phase];
    // Turtles are only added here, never removed, and those already there keep their scenes and
    // timers.
    while (int(m_turtles.size()) < count) {
        Turtle turtle;
        turtle.scene = CreateTurtleScene(int(m_turtles.size()), "Normal");
        m_turtles.push_back(std::move(turtle));
    }
    const Vector2& position = GetPosition();
    // The outer turtles' centres lie one turtle radius inside the squad's circle, so that their
    // bodies touch it from within and the one collision circle covers them.
    const float r = GetRadius() - kTurtleRadius;
    const float a = m_spin * 360.0f;
    if (m_phase == 0) {
        const int step = 360 / count;
        for (int i = 0; i < count; ++i)
            m_turtles[size_t(i)].formationPoint = position + VectorFromAngle(a + float(i * step)) * r;
    } else if (m_phase < 3) {
        // One turtle holds the centre, so the ring is shared by the others: with five turtles,
        // four stand 90 degrees apart.
        const int step = 360 / (count - 1);
        m_turtles[0].formationPoint = position;
        for (int i = 1; i < count; ++i)
            m_turtles[size_t(i)].formationPoint = position + VectorFromAngle(a + float(i * step)) * r;
    } else {
        // The inner three turn against the outer six.
        for (int k = 0; k < 3; ++k)
            m_turtles[size_t(k)].formationPoint = position + VectorFromAngle(float(k * 120) - a) * kTurtleRadius;
        for (int m = 0; m < 6; ++m)
            m_turtles[size_t(3 + m)].formationPoint = position + VectorFromAngle(a + float(m * 60)) * r;
    }
}

// Level and triggers --------------------------------------------------------------------------------

void BossDefenders::Spawn()
{
    // The physics position must start from the placed one, as Update overwrites the object's
    // position with what the motion gives.
    m_motion.Reset(GetPosition());
    SetRadius(FormationRadii[m_phase]);
    Layout();
    GameObject::Spawn();
}

void BossDefenders::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    m_tailTargets.AddedToLevel(*level, *this, m_state != Waiting);
}

void BossDefenders::RemovedFromLevel(Level* level)
{
    m_tailTargets.RemovedFromLevel(*level, *this);
    GameObject::RemovedFromLevel(level);
}

void BossDefenders::Trigger(GameObject* /*trigger*/)
{
    // Only the first trigger counts: no state leads back to Waiting.
    if (m_state != Waiting || !IsInLevel())
        return;
    Level& level = *GetLevel();
    m_state = Hunting;
    level.SetMusicMode(Level::BossMusic);
    m_light->PlayMarker("Start");
    m_afraid = false;
    for (Turtle& turtle : m_turtles)
        turtle.scene->PlayMarker("Attack");
    m_tailTargets.Enter(level, *this);
}

// Update --------------------------------------------------------------------------------------------

void BossDefenders::Update(float dt)
{
    m_ring.Update(dt);
    if (m_attackPause > 0.0f)
        m_attackPause -= dt;
    if (m_state == Waiting)
        return;
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();

    // Worked out once a frame and used for all its steps. It stays zero outside the hunt, and is
    // weaker near the avatar so that walls hinder an attack less.
    Vector2 wallPush(0.0f, 0.0f);
    if (m_state == Hunting) {
        const bool near = avatar && IsWithinDistance(*avatar, kNearAvatar);
        const Vector2& centre = m_motion.GetPosition();
        wallPush = GetSmoothWallNormal(centre.x, centre.y, level) * (near ? kWallPushNear : kWallPushFar);
    }
    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps)
        Step(wallPush);
    SetPosition(m_motion.GetDrawnPosition());

    // Runs after the move, so that the ring check and the mood see this frame's position and
    // radius.
    StepState(dt);

    if (avatar && (m_state == KnockedDown || m_state == Regrouping)) {
        // While the squad is down or regrouping, waves keep the avatar off. The strength falls
        // with the squared distance: 5 at the centre, about 2.0 at 3 units and 0.4 at 5.
        const Vector2 offset = avatar->GetPosition() - GetPosition();
        const Vector2 push =
            offset.GetNormalized() * (kPushWaveStrength * std::exp(-kPushWaveFalloff * offset.GetSquaredLength()));
        avatar->AddImpulse(push.x, push.y, false);
    }

    // After the surrender the formation points are those GetUp set by hand. Layout would overwrite
    // them, and would bring back the turtles that have left.
    if (m_state != Surrendered && m_state != Joined) {
        m_spin += m_spinSpeed * dt;
        if (m_spin >= 1.0f)
            m_spin -= 1.0f;
        Layout();
    }

    for (Turtle& turtle : m_turtles) {
        if (turtle.entryBlend > 0.0f)
            turtle.entryBlend -= kEntryFade * dt;
        // A negative timer means no wobble. By the end of the 5 s the swing has faded to e^-10 of
        // its offset, so stopping it shows no jump.
        if (turtle.knockTimer >= 0.0f) {
            turtle.knockTimer += dt;
            if (turtle.knockTimer > kKnockWobbleTime)
                turtle.knockTimer = -1.0f;
        }
    }
}

void BossDefenders::Step(const Vector2& wallPush)
{
    Level& level = *GetLevel();
    const Avatar* avatar = level.GetAvatar();
    const Vector2 centre = m_motion.GetPosition();
    const Vector2 target = avatar ? avatar->GetPosition() : centre;
    const float maxSpeed = ListValue(g_vars.BossDefendersMaxSpeed);
    const Vector2 toAvatar = target - centre;
    // Without an avatar the target is the centre itself, so this is false and the pull below is
    // zero.
    const bool away = m_velocity.Dot(centre - target) > 0.0f;

    Vector2 acceleration = wallPush;
    // The pull grows with the distance, like a spring. Having swept past the avatar, the squad
    // coasts on without it until it is beyond the repeat radius, then turns back for the next
    // pass; without this it would cling to the avatar.
    if (m_attackPause <= 0.0f && m_state == Hunting &&
        (toAvatar.GetLength() > g_vars.BossDefendersRepeatAttackRadius || !away))
        acceleration += toAvatar * ListValue(g_vars.BossDefendersAttackAcceleration);

    float damping = kDampingOther;
    if (m_state == Hunting) {
        damping = kDampingHunting;
        if (away) {
            // Swinging out, it loses its sideways drift.
            const Vector2 outward = (centre - target).GetNormalized();
            const Vector2 side(-outward.y, outward.x);
            // Adds 1 to the damping of the sideways part alone: it fades at 1.7 a second, the
            // outward part at 0.7.
            acceleration -= side * m_velocity.Dot(side);
        }
    }
    m_velocity += (acceleration - m_velocity * damping) * FixedStepMotion::Step;
    m_velocity = ClampLength(m_velocity, maxSpeed);

    Vector2 next = centre + m_velocity * FixedStepMotion::Step;
    Vector2 normal;
    // Only the speed along the wall is kept, or the squad would go on pressing into it at every
    // step.
    if (ResolveCircleCollision(this, centre.x, centre.y, next, GetRadius(), normal, level))
        RemoveNormalComponent(m_velocity, normal, 1.0f);
    m_motion.MoveTo(next);
}

void BossDefenders::ShowMood(bool vulnerable)
{
    // A change waits until the light's current marker has ended. The flag changes only together
    // with the marker, so a change held back is tried again at the next call.
    if (!m_light->IsPlaying() && vulnerable != m_afraid) {
        m_light->PlayMarker(vulnerable ? "StartFear" : "StartAngry");
        m_afraid = vulnerable;
    }
}

void BossDefenders::StepState(float dt)
{
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();
    switch (m_state) {
    case Hunting: {
        MoveTowards(m_spinSpeed, kHuntingSpin, kSpinChange, 0.0f, dt);
        if (!avatar)
            break;
        // The squad shows fear when the avatar's ring of friends is wider than the squad itself.
        ShowMood(avatar->HasFriends() && avatar->GetOrbitRadius() > GetRadius());
        const BossRing::Rule rule{GetRadius(), GetRadius(), kBossDefendersAvatarHitForce};
        switch (m_ring.Check(*avatar, *this, rule)) {
        case BossRing::HurtsBoss:
            KnockDown(*avatar);
            break;
        case BossRing::HurtsAvatar:
            // Step leaves out the pull towards the avatar until this has run down.
            m_attackPause = g_vars.BossDefendersDontAttackAfterDamageTime;
            break;
        case BossRing::None:
            break;
        }
        break;
    }
    case KnockedDown:
        m_phaseTimer += dt;
        // MoveTowards must stay first in the condition: it is what slows the spin, and behind a
        // failed test it would be skipped. Rising needs the spin stopped, the squad nearly still
        // and more than 4 s gone.
        if (MoveTowards(m_spinSpeed, 0.0f, kSpinChange, 0.0f, dt) && m_velocity.GetSquaredLength() < kStillSpeedSq &&
            m_phaseTimer > kGetUpTime)
            GetUp();
        break;
    case Regrouping: {
        // Measured against the radius the squad is growing to, not the present one, so that the
        // mood already fits the coming fight.
        if (avatar)
            ShowMood(avatar->HasFriends() && avatar->GetOrbitRadius() > FormationRadii[m_phase]);
        m_phaseTimer += dt;
        float radius = GetRadius();
        const bool reached = MoveTowards(radius, FormationRadii[m_phase], kRegroupMinimum, kRegroupRate, dt);
        SetRadius(radius);
        if (reached && m_phaseTimer > kRegroupTime) {
            m_state = Hunting;
            // The pair that KnockDown will fell in this phase: turtles 3 and 4 in phase 1, 5 and 6
            // in phase 2.
            m_turtles[size_t(2 * m_phase + 1)].scene->PlayMarker("Attack");
            m_turtles[size_t(2 * m_phase + 2)].scene->PlayMarker("Attack");
        }
        break;
    }
    case Surrendered:
        m_phaseTimer += dt;
        if (m_phaseTimer > kSurrenderTime) {
            // By now the leaving turtles are far out. The last of nine (index 8) starts with a
            // blend of 5.4 and arrives after 5.4 / 1.4, about 3.9 s, just inside the 4 s.
            m_turtles.resize(SurrenderedTurtles);
            for (Turtle& turtle : m_turtles)
                turtle.scene->PlayMarker("Dead");
            m_state = Joined;
            // The timer changes its meaning here: until now it counted up the time in a state,
            // from here on it is the level-end countdown's.
            m_phaseTimer = kBossDefendersJoinedTime;
            BossJoining::Join(level, HelperState::Defenders);
        }
        break;
    case Joined:
        LevelEndCountdown::Update(level, m_phaseTimer, dt);
        break;
    default:
        break;
    }
}

void BossDefenders::KnockDown(Avatar& avatar)
{
    QEL_ASSERT_MSG(m_phase >= 0 && m_phase < PhaseCount, Qel::Sprintf("Turtle squad knocked down in phase %d", m_phase));
    const Vector2 n = (avatar.GetPosition() - GetPosition()).GetNormalized();
    avatar.ClipVelocity(n.x, n.y, 1.0f);
    avatar.AddImpulse(kKnockImpulse * n.x, kKnockImpulse * n.y, true);
    m_light->PlayMarker("Damage");
    // Set without ShowMood, which would wait for the light. Once the damage marker has ended,
    // ShowMood can thus lead back to anger.
    m_afraid = true;
    m_state = KnockedDown;
    m_phaseTimer = 0.0f;
    m_pushWaves->PlayMarker("On");
    // Each phase fells its own pair, 1 and 2 in phase 0 up to 7 and 8 in phase 3, so TurtleCounts
    // must give a phase at least 2 x phase + 3 turtles. Turtle 0 falls only in the last.
    m_turtles[size_t(2 * m_phase + 1)].scene->PlayMarker("Knockdown");
    m_turtles[size_t(2 * m_phase + 2)].scene->PlayMarker("Knockdown");
    if (m_phase == PhaseCount - 1)
        m_turtles[0].scene->PlayMarker("Knockdown");
    for (Turtle& turtle : m_turtles) {
        // Each turtle is thrown away from the avatar, by a random length so that they don't swing
        // alike.
        turtle.knockOffset = (turtle.formationPoint - avatar.GetPosition()).GetNormalized() * RandomRange(0.2f, 0.4f);
        turtle.knockTimer = 0.0f;
    }
}

void BossDefenders::GetUp()
{
    m_pushWaves->PlayMarker("Off");
    m_velocity = Vector2(0.0f, 0.0f);
    const Vector2 centre = m_motion.GetPosition();
    if (m_phase == PhaseCount - 1) {
        m_light->PlayMarker("Dead");
        m_turtles[0].scene->PlayMarker("Surrender");
        for (size_t i = 0; i < m_turtles.size(); ++i) {
            Turtle& turtle = m_turtles[i];
            const Vector2 out = turtle.formationPoint - centre;
            turtle.knockOffset = out * RandomRange(0.7f, 0.9f);
            turtle.knockTimer = 0.0f;
            // Kept before the formation point is replaced below, as the turtle is drawn moving
            // from the one to the other.
            turtle.entryPoint = turtle.formationPoint;
            if (i >= SurrenderedTurtles) {
                // They leave one after the other.
                turtle.formationPoint = centre + out.GetNormalized() * 10.0f;
                turtle.entryBlend = 3.0f + 0.3f * float(i);
            } else {
                turtle.formationPoint = centre + out.GetNormalized() * 0.3f;
                // Those that stay set off after 5 / 1.4, about 3.6 s, and close up round the
                // centre after 4.3 s, so they are still moving when the squad joins.
                turtle.entryBlend = 6.0f;
            }
        }
        m_state = Surrendered;
        m_phaseTimer = 0.0f;
        GetLevel()->SetMusicMode(Level::MusicStopped);
        return;
    }
    // Must come before Layout, which overwrites the formation points with the next phase's. The
    // turtles then glide from where they lay instead of jumping.
    for (Turtle& turtle : m_turtles) {
        turtle.entryPoint = turtle.formationPoint;
        turtle.entryBlend = RandomRange(1.4f, 1.7f);
    }
    const size_t before = m_turtles.size();
    ++m_phase;
    Layout();
    for (size_t i = before; i < m_turtles.size(); ++i) {
        // Newcomers fly in from 10 units away in a random direction, at once, while the others
        // still wait for their blend to fall below 1.
        m_turtles[i].entryPoint = centre + VectorFromAngle(RandomRange(0.0f, 360.0f)) * 10.0f;
        m_turtles[i].entryBlend = 1.0f;
    }
    m_state = Regrouping;
    m_phaseTimer = 0.0f;
}

// Drawing -------------------------------------------------------------------------------------------

void BossDefenders::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    const Vector2& position = GetPosition();
    // Only the waiting squad is left out when off screen; once the fight has begun everything is
    // queued, as turtles may be drawn far from the centre.
    if (m_state == Waiting) {
        const Qel::Aabb2 box(position - Vector2(kBossDefendersDrawnHalfSide, kBossDefendersDrawnHalfSide),
                             position + Vector2(kBossDefendersDrawnHalfSide, kBossDefendersDrawnHalfSide));
        if (!box.Intersects(view))
            return;
    }
    m_pushWaves->SetPosition(position);
    renderQueue.Add(m_pushWaves.get(), 1, 1.0f);
    if (m_state != Waiting) {
        const float scale = Pixels::ToGameUnits(GetRadius() * kBossDefendersLightScale);
        m_light->SetPosition(position);
        m_light->SetScale(Vector2(scale, scale));
        renderQueue.Add(m_light.get(), 2, 1.0f);
    }
    for (size_t i = m_turtles.size(); i-- > 0;) {
        const Turtle& turtle = m_turtles[i];
        const float b = std::clamp(turtle.entryBlend, 0.0f, 1.0f);
        // Eases the blend at both ends: 1 gives 1 (at the entry point), 0.25 about 0.15, and 0
        // gives 0 (in formation).
        const float e = (1.0f - std::cos(std::numbers::pi_v<float> * b)) * 0.5f;
        Vector2 drawn = turtle.formationPoint + (turtle.entryPoint - turtle.formationPoint) * e;
        const float h = turtle.knockTimer;
        // A damped swing that starts at zero, so the knock causes no jump. It peaks near 0.37 s at
        // about 0.94 of the offset, then swings back through the formation point.
        if (h > 0.0f)
            drawn += turtle.knockOffset * (std::exp(-0.4f * h * h) * std::sin(4.0f * h));
        turtle.scene->SetPosition(drawn);
        renderQueue.Add(turtle.scene.get(), 2, 1.0f);
        lightQueue.Add(position.x, position.y, Qel::Color(0xFFFFFFFFu), kTurtleLightScale);
    }
}

void BossDefenders::DebugDraw()
{
    DrawDebugCircle(GetPosition(), GetRadius(), 0xFFFF4040u);
    for (const Turtle& turtle : m_turtles)
        DrawDebugCircle(turtle.formationPoint, kTurtleRadius, 0xFF40FF40u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void BossDefenders::Fields(StateIo& io)
{
    io.Field(m_state);
    // State and phase are checked before use: the phase indexes TurtleCounts below, and
    // FormationRadii and the turtle pairs during the fight.
    io.Require(m_state >= Waiting && m_state <= Joined, "a turtle squad in state %d", m_state);
    io.Field(m_phase);
    io.Require(m_phase >= 0 && m_phase < PhaseCount, "a turtle squad in phase %d", m_phase);
    io.Field(m_spin);
    io.Field(m_spinSpeed);
    m_ring.Fields(io);
    io.Field(m_attackPause);
    io.Field(m_phaseTimer);
    io.Field(m_afraid);
    m_motion.PendingField(io, "a turtle squad with %g s of physics to step");
    m_motion.PositionFields(io);
    io.Field(m_velocity);
    const uint32_t count = io.Count(m_turtles.size());
    // Until it surrenders the squad fights with at least the turtles of its phase.
    const bool surrendered = m_state == Surrendered || m_state == Joined;
    const uint32_t fewest = uint32_t(surrendered ? SurrenderedTurtles : TurtleCounts[m_phase]);
    io.Require(count <= uint32_t(TurtleCounts[PhaseCount - 1]) && count >= fewest,
               "a turtle squad of %u turtles in state %d", count, m_state);
    io.Elements(m_turtles, count, [&io](Turtle& turtle) {
        // The points are saved because after the surrender nothing computes them again. The scene
        // is not: StateLoaded makes it anew from the turtle's index.
        io.Field(turtle.formationPoint);
        io.Field(turtle.entryPoint);
        io.Field(turtle.entryBlend);
        io.Field(turtle.knockOffset);
        io.Field(turtle.knockTimer);
        return true;
    });
}

void BossDefenders::StateLoaded()
{
    TailAttackedObject::StateLoaded();
    for (size_t i = 0; i < m_turtles.size(); ++i)
        m_turtles[i].scene = CreateTurtleScene(int(i), m_state == Joined ? "Dead" : "Normal");
    if (m_state == Surrendered || m_state == Joined)
        m_light->PlayMarker("Dead");
    else if (m_state != Waiting)
        m_light->PlayMarker(m_afraid ? "Fear" : "Angry");
    // The waves run only while the squad is down: the constructor left them off, and GetUp turns
    // them off before regrouping or surrender.
    if (m_state == KnockedDown)
        m_pushWaves->PlayMarker("On");
}

QEL_REGISTER_CLASS(BossDefenders);
PELAMIRA_PLACEABLE_CLASS(BossDefenders, 270);
