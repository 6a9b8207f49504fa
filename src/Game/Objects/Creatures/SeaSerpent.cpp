/*
 * Steers the head of a long creature and drags a chain of pieces behind it. In DoAI the state
 * moves the head, then Grow may add a piece, UpdateBody pulls the chain along and TouchBody tests
 * the avatar against the result, so contact uses the body of the same step. The number of pieces
 * links the parts: BiteOff lowers it, Grow restores it up to m_partsCount plus the tail, and
 * UpdateWeakness fits the contact radius to it. QueueRender notes whether the body is in view,
 * which Update needs to wake the serpent.
 */
#include "src/Game/Objects/Creatures/SeaSerpent.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kSeaSerpentConvertRadius = 0.23f;
constexpr float kSeaSerpentTailHitShrink = 0.01f;
// A long serpent touches with this share of its radius.
constexpr float kLongContact = 0.7f;
// Spacing along the rope, in units of the scale: head to first piece, and piece to piece.
constexpr float kFirstSpacing = 0.25f;
// With the constructor's radii the scale is 0.5 / 0.77, about 0.65, so the first piece rests about
// 0.16 behind the head and the others about 0.25 apart.
constexpr float kSpacing = 0.38f;
constexpr float kMaxWanderSpeed = 1.5f;
constexpr float kRushTime = 1.5f;
constexpr float kTurnBackTime = 3.0f;
// After a hit on an avatar without friends the body rests at least this long.
constexpr float kHitPause = 0.3f;

} // namespace

void SeaSerpent::Register()
{
    SeaSerpentKeys::Declare<SeaSerpent>();
}

SeaSerpent::SeaSerpent()
{
    SetRadius(0.5f);
    SetReferenceRadius(0.77f);
    SetVisualExtent(2.0f);
    // The head is drawn turned half round, like its body pieces.
    m_rotationOffset = 180.0f;
    SetScene(CreateCharacter("SeaSerpent"));
    PlayAnimation("Normal");
}

SeaSerpent::~SeaSerpent() = default;

float SeaSerpent::Scale() const
{
    return GetRadius() / GetReferenceRadius();
}

std::unique_ptr<Qel::Graphic> SeaSerpent::NewSegment()
{
    std::unique_ptr<Qel::Graphic> segment(CreateCharacter("SeaSerpentPart"));
    segment->PlayMarker("Show");
    return segment;
}

std::unique_ptr<Qel::Graphic> SeaSerpent::NewTail()
{
    std::unique_ptr<Qel::Graphic> tail(CreateCharacter("SeaSerpentTail"));
    tail->PlayFromFrame(0);
    return tail;
}

Vector2 SeaSerpent::GetMouthPoint() const
{
    // The point lies ahead of the head by 0.3 times the rush factor, so 0.6 units for a factor of
    // 2. It does not grow with the serpent's size.
    return GetPosition() + VectorFromAngle(GetHeading()) * (g_vars.SeaSerpentRushSpeedIncreaseFactor * 0.3f);
}

// Call this after every change in the number of pieces. m_shrunk remembers which radius is in
// force, so repeated calls do not shrink or enlarge it twice.
void SeaSerpent::UpdateWeakness()
{
    const bool weak = IsWeak();
    if (Qel::Graphic* scene = GetScene())
        if (auto* light = Qel::DynamicCast<Qel::Graphic>(scene->FindChild("EnemyLight", true)))
            light->SetVisible(weak);
    if (!weak && !m_shrunk) {
        // Both radii take the same factor, so Scale and the drawn size stay the same while contact
        // gets smaller: 0.5 / 0.77 and 0.35 / 0.539 are both about 0.65.
        SetRadius(GetRadius() * kLongContact);
        SetReferenceRadius(GetReferenceRadius() * kLongContact);
        m_shrunk = true;
    } else if (weak && m_shrunk) {
        SetRadius(GetRadius() / kLongContact);
        SetReferenceRadius(GetReferenceRadius() / kLongContact);
        m_shrunk = false;
    }
}

// Spawning ------------------------------------------------------------------------------------------

void SeaSerpent::Spawn()
{
    int parts = m_partsCount;
    if (parts < 0 || parts > MaxPartsCount) {
        parts = std::clamp(parts, 0, MaxPartsCount);
        Qel::Warning(Qel::Sprintf("SeaSerpent \"%s\": PartsCount %d is out of range 0..%d, using %d\n",
                                  Qel::ShownInMessage(GetName()).c_str(), m_partsCount, MaxPartsCount, parts));
        // The clamped count is stored back because Grow uses it as the target length and Fields
        // rejects a count out of range.
        m_partsCount = parts;
    }
    SetHeading(m_rotation);
    m_pieces.clear();
    // One more piece than parts: 4 parts make 4 segments and a tail. The tail is the last piece,
    // which Grow, TouchBody and Fields rely on.
    for (int i = 0; i <= parts; ++i) {
        Piece piece;
        piece.graphic = i < parts ? NewSegment() : NewTail();
        m_pieces.push_back(std::move(piece));
    }
    m_course = GetHeading();
    const float scale = Scale();
    // The body is laid out in a straight line behind the head, each piece already at its resting
    // distance, so nothing slides on the first step.
    const Vector2 back = VectorFromAngle(GetHeading()) * -1.0f;
    Vector2 at = GetPosition();
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        piece.spacing = (i == 0 ? kFirstSpacing : kSpacing) * scale;
        at += back * piece.spacing;
        piece.position = at;
        piece.angle = GetHeading();
    }
    m_state = Wander;
    // Its wander path is laid out from here on its first step: laying it out looks at the walls.
    m_wanderStarted = false;
    m_moveSpeedNow = std::min(GetSpeed(), kMaxWanderSpeed);
    // No time passes here; the call is needed for the body box, which QueueRender tests before the
    // serpent has taken its first step.
    UpdateBody(0.0f);
    UpdateWeakness();
    Creature::Spawn();
}

void SeaSerpent::StartWander()
{
    // Start takes radians while the heading is kept in degrees, hence the division.
    m_wander.Start(GetPosition(), GetHeading() / kRadiansToDegrees, *GetLevel(), false);
    m_wanderStarted = true;
}

// The pieces and the enemy state go together: Fields accepts an empty body only for a friend, and
// a friend only with an empty body.
void SeaSerpent::ResetSize()
{
    m_pieces.clear();
    m_state = FriendState;
    InvalidatePath();
    Creature::ResetSize();
    m_rotationOffset = 90.0f;
}

// Hits ----------------------------------------------------------------------------------------------

bool SeaSerpent::OnTailHit()
{
    // The hit counts as handled in each case, but only a weak enemy shrinks from it.
    if (IsFriend() || !IsWeak())
        return true;
    ShrinkFromBullet(kSeaSerpentTailHitShrink, kSeaSerpentConvertRadius);
    return true;
}

bool SeaSerpent::IsWeakerThanAvatar(const Avatar& avatar) const
{
    return IsWeak() && Creature::IsWeakerThanAvatar(avatar);
}

bool SeaSerpent::IsVulnerable(int effectKind)
{
    return effectKind == FrozenSticky && !IsCoolingDown() && CanBecomeFriend();
}

void SeaSerpent::HurtAvatar(Avatar& avatar)
{
    Creature::HurtAvatar(avatar);
    // While this timer runs DoAI does not count the avatar as noticed, so a chase falls back to
    // wandering.
    m_ignoreTimer = g_vars.SeaSerpentIgnorePlayerAfterDamagingTime;
}

// Overridden to do nothing, so the base class's response does not run; the serpent notices the
// avatar in the Wander state instead.
void SeaSerpent::OnAvatarProximity(Avatar& /*avatar*/, bool /*weaker*/) {}

void SeaSerpent::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void SeaSerpent::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void SeaSerpent::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

// Behaviour -----------------------------------------------------------------------------------------

void SeaSerpent::Update(float dt)
{
    // It wakes when its body is first seen.
    if (!IsActivated() && m_inView)
        ActivateNow();
    Creature::Update(dt);
}

void SeaSerpent::DoAI(float dt)
{
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    // Timers stop at the first value that is not positive, so they may rest slightly below zero.
    for (float* timer : {&m_ignoreTimer, &m_rushTimer, &m_turnBackTimer, &m_growTimer})
        if (*timer > 0.0f)
            *timer -= dt;
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();
    // True only with an avatar present, which is why the Wander case and ChaseStep may use the
    // pointer after testing this flag alone.
    const bool noticed = m_ignoreTimer <= 0.0f && int(m_pieces.size()) >= LongFrom && avatar &&
                         !avatar->IsHiddenFromEnemies();

    switch (m_state) {
    case Wander: {
        // Speed left over from a chase drains by 0.5 a second: from 3 it takes 3 seconds to get
        // back to 1.5.
        if (m_moveSpeedNow > kMaxWanderSpeed)
            m_moveSpeedNow = std::max(kMaxWanderSpeed, m_moveSpeedNow - 0.5f * dt);
        if (!m_wanderStarted)
            StartWander();
        m_wander.Advance(m_moveSpeedNow * dt, level);
        SetPosition(m_wander.position);
        m_course = m_wander.heading;
        SetHeading(m_course);
        const float alert = noticed ? avatar->GetOrbitRadius() + g_vars.SeaSerpentAlertRadius : 0.0f;
        if (noticed && (avatar->GetPosition() - GetPosition()).GetSquaredLength() < alert * alert) {
            m_state = Chase;
            PlayAttackSound();
        }
        break;
    }
    case Chase:
        ChaseStep(dt, avatar, noticed);
        break;
    case Rush: {
        // The boost fades along a square root, slowly at first and fast at the end. With a factor
        // of 3 it starts at 3, is 2 when 0.375 seconds remain (the root of 0.25 is 0.5) and ends
        // at 1. The heading is not steered during a rush.
        const float k = std::sqrt(std::max(m_rushTimer, 0.0f) / kRushTime);
        const float boost = (g_vars.SeaSerpentRushSpeedIncreaseFactor - 1.0f) * k + 1.0f;
        SetPosition(GetPosition() + VectorFromAngle(GetHeading()) * (m_moveSpeedNow * boost * dt));
        if (m_rushTimer < 0.0f) {
            m_state = Chase;
            // The same timer now counts the pause before the next rush, which ChaseStep waits for.
            m_rushTimer = g_vars.SeaSerpentMinTimeBetweenRushes;
        }
        break;
    }
    case TurnBack:
        TurnBackStep(dt, avatar);
        break;
    default:
        break;
    }

    Grow();
    // The body follows the head in steps of time: a frame of no time leaves it as it is.
    if (dt > 0.0f)
        UpdateBody(dt);
    if (avatar)
        TouchBody(*avatar);
}

void SeaSerpent::ChaseStep(float dt, const Avatar* avatar, bool noticed)
{
    m_moveSpeedNow = std::min(m_moveSpeedNow + 1.5f * dt, GetSpeed());
    // The phase advances by at most 3 radians a second, so a full swing takes about 2.1 seconds or
    // longer. The remainder keeps it small over a long chase.
    m_wigglePhase = std::fmod(m_wigglePhase + std::min(m_moveSpeedNow, 1.0f) * dt * 3.0f, Qel::TwoPi);
    const float calm = noticed ? avatar->GetOrbitRadius() + g_vars.SeaSerpentCalmRadius : 0.0f;
    if (!noticed || !((avatar->GetPosition() - GetPosition()).GetSquaredLength() < calm * calm)) {
        // Lost: it wanders on from here.
        StartWander();
        m_state = Wander;
        m_wigglePhase = 0.0f;
        return;
    }
    // A longer body turns slower; a serpent without size has no cap.
    const float n = float(std::max(int(m_pieces.size()), 10));
    // The cap lets the head turn a full circle no faster than it swims 1.7 body lengths, counting
    // at least 10 pieces. With 10 pieces at scale 0.65 that length is about 4.5, so at speed 2 it
    // turns at most about 160 degrees a second.
    const float body = (n * kSpacing + kFirstSpacing) / GetReferenceRadius() * GetRadius() * 1.7f;
    const float cap = body > 0.0f && std::isfinite(body) ? m_moveSpeedNow * 360.0f / body : -1.0f;
    const float towards = AngleFromVector(avatar->GetPosition() - GetPosition());
    RotateTowardsAngle(m_course, towards, 35.0f, 1.5f, dt, cap);
    const float d = std::fabs(AngleDifference(m_course, towards));
    // The wiggle is full when facing the avatar and gone from 90 degrees off. At 45 degrees off k
    // is 0.5, so the path swings by up to 20 degrees and the drawn heading by 0.7 of that, 14.
    const float k = d < 90.0f ? 1.0f - d / 90.0f : 0.0f;
    const float wiggle = k * std::sin(m_wigglePhase) * 40.0f;
    SetHeading(m_course + 0.7f * wiggle);
    SetPosition(GetPosition() + VectorFromAngle(m_course + wiggle) * (m_moveSpeedNow * dt));
    const float reach = avatar->GetOrbitRadius() + 1.2f * GetRadius() + 0.4f;
    if (m_rushTimer <= 0.0f && (avatar->GetPosition() - GetMouthPoint()).GetSquaredLength() < reach * reach) {
        // The rush follows the drawn heading, so the course takes it over; otherwise the head
        // would snap back to the old course when the chase resumes.
        m_course = GetHeading();
        StartRush();
    }
}

void SeaSerpent::StartRush()
{
    m_state = Rush;
    m_rushTimer = kRushTime;
    m_wigglePhase = 0.0f;
    PlayAnimation("Attack");
}

// Swings round to the avatar at raised speed and ends in a rush. Without an avatar it swims
// straight on until the timer runs out.
void SeaSerpent::TurnBackStep(float dt, const Avatar* avatar)
{
    float difference = 0.0f;
    if (avatar) {
        const float towards = AngleFromVector(avatar->GetPosition() - GetPosition());
        RotateTowardsAngle(m_course, towards, 110.0f, 1.5f, dt);
        difference = std::fabs(AngleDifference(m_course, towards));
    }
    SetHeading(m_course);
    // Rises from 0 to 1 over the first 0.3 seconds: with 2.85 left it is 0.5, which for a rush
    // factor of 3 means twice the speed.
    const float e = std::clamp((kTurnBackTime - m_turnBackTimer) * 3.3333333f, 0.0f, 1.0f);
    const float boost = (g_vars.SeaSerpentRushSpeedIncreaseFactor - 1.0f) * e + 1.0f;
    SetPosition(GetPosition() + VectorFromAngle(m_course) * (m_moveSpeedNow * boost * dt));
    // Facing within 20 degrees is enough once 0.6 seconds have passed, as the timer starts at 3;
    // otherwise the turn lasts the full 3 seconds.
    if (m_turnBackTimer <= 0.0f || (avatar && difference < 20.0f && m_turnBackTimer < 2.4f)) {
        StartRush();
        // From here the timer counts the pause before TouchBody may start another turn.
        m_turnBackTimer = g_vars.SeaSerpentMinTimeBetweenBackRushes;
    }
}

void SeaSerpent::Grow()
{
    // The tail is not counted: a serpent of 4 parts with 5 pieces is complete, and with 3 pieces
    // it grows.
    if (!(int(m_pieces.size()) - 1 < m_partsCount) || m_growTimer > 0.0f)
        return;
    if (!m_pieces.empty()) {
        // A new segment appears where the tail was, and the tail slides out behind it: the tail
        // graphic goes with the new last piece.
        Piece& tail = m_pieces.back();
        Piece grown;
        grown.graphic = std::move(tail.graphic);
        grown.position = tail.position;
        grown.angle = tail.angle;
        // Starts on top of the new segment; UpdateBody widens the gap step by step and keeps the
        // stored angle while growing is set.
        grown.spacing = 0.0f;
        grown.growing = true;
        tail.graphic = NewSegment();
        // This can move the vector's storage and leave the tail reference dangling, so the old
        // tail must be finished with before it.
        m_pieces.push_back(std::move(grown));
        UpdateWeakness();
    }
    m_growTimer = g_vars.SeaSerpentTimeBetweenGrowTailSegments;
}

// Works from the head backwards, since each piece is placed against the new position of the one
// before it. Spacings ease towards their resting value, which closes the gap after a bite and
// slides out a new tail.
void SeaSerpent::UpdateBody(float dt)
{
    const float scale = Scale();
    Vector2 previous = GetPosition();
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        if (MoveTowards(piece.spacing, (i == 0 ? kFirstSpacing : kSpacing) * scale, 0.3f, 2.0f, dt))
            piece.growing = false;
        const Vector2 d = piece.position - previous;
        // A growing piece may lie exactly on the one before it, where no direction can be taken
        // from the two positions, so its stored angle is used.
        if (piece.growing || d.GetSquaredLength() == 0.0f) {
            piece.position = previous - VectorFromAngle(piece.angle) * piece.spacing;
        } else {
            piece.angle = AngleFromVector(d * -1.0f);
            // The piece keeps its direction from the one before and only its distance is set: with
            // that one at (0, 0), a piece at (3, 4) and spacing 2.5, it lands on (1.5, 2). This
            // makes the body trail like a rope.
            piece.position = previous + d.GetNormalized() * piece.spacing;
        }
        previous = piece.position;
    }
    MeasureBody();
}

void SeaSerpent::MeasureBody()
{
    const Vector2 r(GetRadius(), GetRadius());
    m_bodyBox.Set(GetPosition() - r, GetPosition() + r);
    for (const Piece& piece : m_pieces)
        m_bodyBox.AddPoint(piece.position);
    const float scale = Scale();
    // Only the centres of the pieces were added, so the margin makes room for their drawn size.
    m_bodyBox.Inflate(Vector2(scale, scale));
}

void SeaSerpent::TouchBody(Avatar& avatar)
{
    // A lone tail cannot be bitten, so at least one segment must be in front of it.
    if (m_pieces.size() < 2)
        return;
    const float r = avatar.GetOrbitRadius() + 0.25f * Scale();
    Qel::Aabb2 reach = m_bodyBox;
    reach.Inflate(Vector2(r, r));
    const Vector2 at = avatar.GetPosition();
    if (!reach.Contains(at))
        return;
    // The size stands for no piece touched. The search narrows the limit as it goes, so the
    // nearest segment within r wins, and it stops short of the tail.
    size_t touched = m_pieces.size();
    float best = r * r;
    for (size_t i = 0; i + 1 < m_pieces.size(); ++i) {
        const float q = (m_pieces[i].position - at).GetSquaredLength();
        if (q < best) {
            best = q;
            touched = i;
        }
    }
    if (touched == m_pieces.size())
        return;

    if (!avatar.HasFriends()) {
        if (IsCoolingDown())
            return;
        // The hit comes from the piece touched.
        const Vector2 head = GetPosition();
        SetPosition(m_pieces[touched].position);
        avatar.HitByEnemy(this, 1.0f);
        // The head must be put back before anything else uses it, as the whole chain hangs from
        // this position.
        SetPosition(head);
        SetAttackCooldown(kHitPause);
        m_ignoreTimer = g_vars.SeaSerpentIgnorePlayerAfterDamagingTime;
        return;
    }

    if (!(IsWeak() && IsWeakerThanAvatar(avatar))) {
        const Vector2 n = (at - m_pieces[touched].position).GetNormalized();
        const float c = avatar.ClipVelocity(n.x, n.y, 1.0f);
        // The push points from the piece to the avatar and weakens as c grows: 1.5 at c = 0 and
        // 1.2 at c = 1.
        const Vector2 impulse = n * (1.5f - 0.3f * c);
        avatar.AddImpulse(impulse.x, impulse.y, true);
    }
    BiteOff(touched);
    // A bite in the middle of a rush or a turn does not interrupt it, and both pauses must be
    // over, so quick bites do not restart the turn each time.
    if (m_turnBackTimer <= 0.0f && m_rushTimer <= 0.0f && (m_state == Wander || m_state == Chase)) {
        m_course = GetHeading();
        m_wigglePhase = 0.0f;
        m_state = TurnBack;
        m_turnBackTimer = kTurnBackTime;
    }
}

// Expects a valid index; TouchBody never passes the tail, so the last piece remains the tail.
void SeaSerpent::BiteOff(size_t index)
{
    // The body closes without a jump: the piece behind keeps its distance for now.
    if (index + 1 < m_pieces.size()) {
        const Vector2 before = index == 0 ? GetPosition() : m_pieces[index - 1].position;
        // With pieces 0.25, 0.63 and 1.01 behind the head, biting the middle one gives the last a
        // spacing of 0.76, which UpdateBody then eases down to 0.38.
        m_pieces[index + 1].spacing = (m_pieces[index + 1].position - before).GetLength();
    }
    Piece& bitten = m_pieces[index];
    if (bitten.graphic) {
        bitten.graphic->PlayMarker("Dead");
        // The graphic moves out before the piece is erased, so it can play its end where it was
        // last drawn.
        m_deadPieces.push_back(std::move(bitten.graphic));
    }
    m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(index));
    m_growTimer = g_vars.SeaSerpentTimeToBeginGrowTailAfterHit;
    UpdateWeakness();
}

// Drawing -------------------------------------------------------------------------------------------

void SeaSerpent::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    // Dead pieces go once they have played out; unseen, at once.
    std::erase_if(m_deadPieces, [](const std::unique_ptr<Qel::Graphic>& dead) { return !dead->IsPlaying(); });
    if (IsFriend()) {
        m_deadPieces.clear();
        Creature::QueueRender(renderQueue, lightQueue, view);
        return;
    }
    m_inView = view.Intersects(m_bodyBox);
    if (!m_inView) {
        // Drops the dead pieces and skips the head as well, which lies inside the body box.
        m_deadPieces.clear();
        return;
    }
    const float scale = Pixels::ToGameUnits(Scale());
    for (Piece& piece : m_pieces) {
        piece.graphic->SetPosition(piece.position);
        piece.graphic->SetRotation(piece.angle + 180.0f);
        piece.graphic->SetScale(Vector2(scale, scale));
        renderQueue.Add(piece.graphic.get(), 2, 1.0f);
    }
    for (const auto& dead : m_deadPieces)
        renderQueue.Add(dead.get(), 2, 1.0f);
    // The head is queued after its pieces.
    Creature::QueueRender(renderQueue, lightQueue, view);
}

void SeaSerpent::DebugDraw()
{
    Creature::DebugDraw();
    if (IsFriend())
        return;
    DrawDebugLine(m_bodyBox.min, Vector2(m_bodyBox.max.x, m_bodyBox.min.y), 0xFFFFFF00u);
    DrawDebugLine(Vector2(m_bodyBox.max.x, m_bodyBox.min.y), m_bodyBox.max, 0xFFFFFF00u);
    DrawDebugLine(m_bodyBox.max, Vector2(m_bodyBox.min.x, m_bodyBox.max.y), 0xFFFFFF00u);
    DrawDebugLine(Vector2(m_bodyBox.min.x, m_bodyBox.max.y), m_bodyBox.min, 0xFFFFFF00u);
    // The circles show the bare radii; the tests in DoAI and ChaseStep add the avatar's orbit
    // radius to them.
    if (m_state == Wander)
        DrawDebugCircle(GetPosition(), g_vars.SeaSerpentAlertRadius, 0xFFFF8000u);
    else if (m_state == Chase)
        DrawDebugCircle(GetPosition(), g_vars.SeaSerpentCalmRadius, 0xFF00FF80u);
    for (const Piece& piece : m_pieces)
        DrawDebugCircle(piece.position, 0.25f * Scale(), 0xFFFFFFFFu);
    DrawDebugCircle(GetMouthPoint(), 1.2f * GetRadius() + 0.4f, 0xFFFF0000u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void SeaSerpent::Fields(StateIo& io)
{
    m_wander.Fields(io);
    io.Field(m_wanderStarted);
    io.Field(m_state);
    io.Require(m_state >= FriendState && m_state <= TurnBack, "a sea serpent in state %d", m_state);
    io.Field(m_course);
    io.Field(m_wigglePhase);
    io.Field(m_moveSpeedNow);
    io.Field(m_ignoreTimer);
    io.Field(m_rushTimer);
    io.Field(m_turnBackTimer);
    io.Field(m_growTimer);
    io.Field(m_partsCount);
    // Checked before the piece count, because a negative value would wrap to a huge limit when
    // converted to unsigned.
    io.Require(m_partsCount >= 0 && m_partsCount <= MaxPartsCount, "a sea serpent of %d parts", m_partsCount);
    io.Field(m_shrunk);
    const uint32_t count = io.Count(m_pieces.size());
    // At most the parts and a tail, so 5 pieces for 4 parts, and none exactly when it is a friend.
    io.Require(count <= uint32_t(m_partsCount) + 1 && (m_state == FriendState) == (count == 0),
               "a sea serpent of %u pieces", count);
    uint32_t index = 0;
    io.Elements(m_pieces, count, [this, &io, &index, count](Piece& piece) {
        io.Field(piece.position);
        io.Field(piece.angle);
        io.Field(piece.spacing);
        io.Field(piece.growing);
        // Graphics are not saved, so reading makes new ones, and the last piece gets the tail.
        if (io.IsReading())
            piece.graphic = index + 1 == count ? NewTail() : NewSegment();
        ++index;
        return true;
    });
    // The contact radius follows the length: a long serpent is shrunk, a weak one is not.
    io.Require(m_state == FriendState || m_shrunk == !IsWeak(), "a sea serpent %s with %u pieces",
               m_shrunk ? "shrunk" : "at full size", count);
    io.LateField(m_rotation);
}

void SeaSerpent::StateLoaded()
{
    Creature::StateLoaded();
    m_deadPieces.clear();
    if (m_state != FriendState) {
        // The radius already agrees with the length, as Fields checked, so this only sets the
        // light. The body box is not saved and is measured again for the first draw.
        UpdateWeakness();
        MeasureBody();
    }
}

QEL_REGISTER_CLASS(SeaSerpent);
PELAMIRA_PLACEABLE_CLASS(SeaSerpent, 310);
