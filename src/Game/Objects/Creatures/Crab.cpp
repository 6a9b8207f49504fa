/*
 * Walks a crab along one straight stretch of wall, floor or ceiling and lets it strike at the
 * avatar with its claws. Place measures the stretch from the tile grid, and from then on the walk
 * is an offset between 0 and the length of that stretch. Each DoAI step tries the attack first,
 * then waits or walks. The busy flag ties these together: starting an animation sets it, Attack
 * clears it once the scene has stopped, and no change between waiting and walking happens before
 * that.
 */
#include "src/Game/Objects/Creatures/Crab.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using Qel::Vector2;

namespace {

constexpr float kCrabRadius = 0.36f;
constexpr float kCrabVisualExtent = 2.0f;
constexpr float kCrabTailHitShrink = 0.01f;
// A default crab starts at 0.36, so thirteen hits of 0.01 bring it to the edge of turning.
constexpr float kCrabConvertRadius = 0.23f;
// The claws' reach at scale 1.
constexpr float kLeftClawRadius = 0.2f;
constexpr float kRightClawRadius = 0.25f;
// A walk needs at least this much room before the segment's end.
constexpr float kTurnMargin = 0.5f;
// At this "Speed" or below the crab stays where it is.
constexpr float kStillSpeed = 0.1f;
// The avatar within this much past both rims draws the crab's walk.
constexpr float kNoticeDistance = 2.0f;

// A time from a tuning list: one value is that value, two or more a random value between the first
// two; an empty list gives 0.
float TimeFromList(const std::vector<float>& list)
{
    if (list.empty())
        return 0.0f;
    if (list.size() == 1)
        return list[0];
    return RandomRange(list[0], list[1]);
}

// The OR of the shapes of a cell's codes that name a tileset; 0 outside the grid.
int32_t CornerMask(const TileGrid& grid, int x, int y)
{
    if (x < 0 || y < 0 || x >= grid.GetWidth() || y >= grid.GetHeight())
        return 0;
    int32_t mask = 0;
    // Layers add up: shapes 1 and 2 in two layers of a cell give mask 3. Codes without a tileset
    // add nothing.
    for (int layer = 0; layer < TileGrid::LayerCount; ++layer) {
        const uint16_t code = grid.GetCode(x, y, layer);
        if (TileGrid::GetTilesetIndex(code) != 0)
            mask |= TileGrid::GetShape(code);
    }
    return mask;
}

bool IsStraightWall(int32_t mask)
{
    return mask == Crab::CeilingMask || mask == Crab::LeftWallMask || mask == Crab::RightWallMask ||
           mask == Crab::FloorMask;
}

// Gives null when there is no scene or no such child, so each user of the claws checks for null.
Qel::Graphic* FindClaw(Qel::Graphic* scene, const char* name)
{
    return scene ? Qel::DynamicCast<Qel::Graphic>(scene->FindChild(name, true)) : nullptr;
}

} // namespace

Crab::Crab()
{
    SetRadius(kCrabRadius);
    SetReferenceRadius(kCrabRadius);
    SetVisualExtent(kCrabVisualExtent);
    SetScene(CreateCharacter("Crab"));
    // The claws are pointers into this scene, so setting another scene means looking them up
    // again.
    m_leftClaw = FindClaw(GetScene(), "ClawLeft");
    m_rightClaw = FindClaw(GetScene(), "ClawRight");
}

// The unit vector from the wall into the open, with y growing downwards: a ceiling gives (0, 1). A
// mask that is no straight wall gives (0, 0), which Place takes as nowhere to walk.
Qel::IntVector2 Crab::WallNormal(int32_t mask)
{
    switch (mask) {
    case CeilingMask:
        return {0, 1};
    case LeftWallMask:
        return {1, 0};
    case RightWallMask:
        return {-1, 0};
    case FloorMask:
        return {0, -1};
    default:
        return {0, 0};
    }
}

// Placement ----------------------------------------------------------------------------------------

void Crab::Spawn()
{
    Creature::Spawn();
    Place();
}

// Without a grid or a straight wall it returns before StartWaiting and leaves the state as it was.
// A crab that is still NotPlaced then does nothing in DoAI but run down its attack timer.
void Crab::Place()
{
    const TileGrid* grid = GetLevel()->GetMainGrid();
    if (!grid)
        return;
    const Vector2 position = GetPosition();
    const Qel::IntVector2 cell = grid->WorldToCell(position.x, position.y);
    m_wallMask = CornerMask(*grid, cell.x, cell.y);
    const Qel::IntVector2 n = WallNormal(m_wallMask);
    if (n.x == 0 && n.y == 0)
        return;
    // The crab faces away from its wall: 90 degrees on a ceiling, -90 on a floor, 0 on a left wall
    // and 180 on a right one.
    SetHeading(std::atan2(float(n.y), float(n.x)) * (180.0f / std::numbers::pi_v<float>));

    // The straight wall both ways from the cell; the scans stop at the grid's edge, where the mask
    // is 0.
    int minX = cell.x, maxX = cell.x, minY = cell.y, maxY = cell.y;
    auto extend = [&](int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    // The step is the normal turned by a quarter, so it runs along the wall. On a ceiling, with
    // normal (0, 1), this loop goes left and the next goes right, starting one cell over because
    // this one has counted the crab's own cell. Any other mask ends the stretch.
    for (int x = cell.x, y = cell.y; CornerMask(*grid, x, y) == m_wallMask; x -= n.y, y += n.x)
        extend(x, y);
    for (int x = cell.x + n.y, y = cell.y - n.x; CornerMask(*grid, x, y) == m_wallMask; x += n.y, y -= n.x)
        extend(x, y);
    const float size = grid->GetCellSize();
    const Vector2 boxMin(float(minX + grid->GetOffsetX()) * size, float(minY + grid->GetOffsetY()) * size);
    // The far edge needs the extra 1: with cell size 1 and no grid offset, cells 3 to 6 span 3 to
    // 7, a length of 4.
    const Vector2 boxMax(float(maxX + 1 + grid->GetOffsetX()) * size, float(maxY + 1 + grid->GetOffsetY()) * size);
    // Only the coordinate along the wall is measured from the box. The other stays as placed, so
    // the crab keeps its distance from the wall.
    if (OnFloorOrCeiling()) {
        m_origin = Vector2(boxMin.x, position.y);
        m_offset = position.x - boxMin.x;
        m_length = boxMax.x - boxMin.x;
    } else {
        m_origin = Vector2(position.x, boxMin.y);
        m_offset = position.y - boxMin.y;
        m_length = boxMax.y - boxMin.y;
    }
    StartWaiting();
}

// Behaviour -----------------------------------------------------------------------------------------

void Crab::StartWaiting()
{
    m_state = Waiting;
    m_stateTimer = TimeFromList(g_vars.CrabWaitTimeRange);
    PlayAnimation("EnemyIdle");
    // Waiting lasts until both the timer and this animation have run out.
    m_busy = true;
}

void Crab::StartWalking(const Avatar* avatar)
{
    const float notice = avatar ? avatar->GetOrbitRadius() + GetRadius() + kNoticeDistance : 0.0f;
    if (!avatar || avatar->IsHiddenFromEnemies() || !IsWithinDistance(*avatar, notice)) {
        // With no avatar to react to, the direction is a coin toss, turned round if the end that
        // way is too close.
        m_state = Qel::RandomFloat() < 0.5f ? Forward : Back;
        if (m_state == Forward && m_length - m_offset < kTurnMargin)
            m_state = Back;
        else if (m_state == Back && m_offset < kTurnMargin)
            m_state = Forward;
    } else {
        // Only the part of the distance along the wall counts. A stronger crab goes towards the
        // avatar and a weaker one away from it; the margin to the ends is not checked here, as
        // Walk turns at them.
        const Vector2 d = avatar->GetPosition() - GetPosition();
        bool forward = (OnFloorOrCeiling() ? d.x : d.y) > 0.0f;
        if (IsWeakerThanAvatar(*avatar))
            forward = !forward;
        m_state = forward ? Forward : Back;
    }
    m_stateTimer = TimeFromList(g_vars.CrabMoveTimeRange);
    PlayAnimation("EnemyMove");
    m_busy = true;
}

bool Crab::ClawsReach(const Avatar& avatar)
{
    Qel::Graphic* scene = GetScene();
    if (!scene || (!m_leftClaw && !m_rightClaw))
        return false;
    const float scale = GetRadius() / GetReferenceRadius();
    // The claw centres are read from the scene, so it must first be given the crab's present
    // position, rotation and scale.
    scene->SetPosition(GetPosition());
    scene->SetRotation(GetHeading() + m_rotationOffset);
    scene->SetScale(Pixels::SceneScale(scale));
    const float orbit = avatar.GetOrbitRadius();
    // Reach grows with the crab and the avatar: at radius 0.3 the scale is 0.3 / 0.36, about 0.83,
    // so the right claw reaches about 0.21 beyond the avatar's orbit radius.
    const struct {
        Qel::Graphic* claw;
        float reach;
    } claws[] = {{m_leftClaw, orbit + scale * kLeftClawRadius}, {m_rightClaw, orbit + scale * kRightClawRadius}};
    for (const auto& c : claws)
        if (c.claw && (GetGraphicCenter(*c.claw) - avatar.GetPosition()).GetSquaredLength() < c.reach * c.reach)
            return true;
    return false;
}

void Crab::Attack(Avatar* avatar)
{
    // This comes before the check for an avatar, so that the busy flag is cleared even without
    // one. A swing that touched nothing ends here too.
    if (m_busy && IsSceneStopped()) {
        m_busy = false;
        m_attacking = false;
    }
    if (!avatar)
        return;
    if (!m_busy && m_attackTimer <= 0.0f && !avatar->IsHiddenFromEnemies() && !IsWeakerThanAvatar(*avatar) &&
        IsWithinDistance(*avatar, avatar->GetOrbitRadius() + g_vars.CrabAttackDistance + GetRadius())) {
        PlayAnimation("Attack");
        m_busy = true;
        m_attacking = true;
        // The pause counts from the start of the swing, not from its end.
        m_attackTimer = TimeFromList(g_vars.CrabTimeBetweenAttacksRange);
    }
    // Tested in each step of the swing, since the claws move with the animation. Clearing the flag
    // after a hit limits a swing to one punch, while the crab stays busy until the animation
    // stops.
    if (m_attacking && !IsWeakerThanAvatar(*avatar) && ClawsReach(*avatar)) {
        avatar->HitByEnemy(this, g_vars.CrabClawPunchFactor);
        m_attacking = false;
    }
}

void Crab::Walk(float dt)
{
    const float step = GetSpeed() * g_vars.CrabMoveSpeed * dt;
    if (m_state == Forward) {
        m_offset += step;
        // At an end the offset is held and the crab turns: on a length of 4, 3.95 plus a step of
        // 0.1 becomes 4, not 4.05, and the next step goes back.
        if (m_offset > m_length) {
            m_offset = m_length;
            m_state = Back;
        }
    } else {
        m_offset -= step;
        if (m_offset < 0.0f) {
            m_offset = 0.0f;
            m_state = Forward;
        }
    }
    // Built from the origin each time, so a push off the wall does not last through a walking
    // step.
    SetPosition(m_origin + (OnFloorOrCeiling() ? Vector2(m_offset, 0.0f) : Vector2(0.0f, m_offset)));
}

void Crab::DoAI(float dt)
{
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    if (m_attackTimer > 0.0f)
        m_attackTimer -= dt;
    if (m_state == NotPlaced)
        return;
    Avatar* avatar = GetLevel()->GetAvatar();
    // Must come before the checks below, which rely on the busy flag it clears. A swing does not
    // stop a walk.
    Attack(avatar);

    m_stateTimer -= dt;
    if (m_state == Waiting) {
        if (m_stateTimer < 0.0f && !m_busy && GetSpeed() > kStillSpeed)
            StartWalking(avatar);
        return;
    }
    // A timer that runs out in mid-animation stays below zero, and the crab walks on until the
    // animation ends.
    if (m_stateTimer < 0.0f && !m_busy)
        StartWaiting();
    else
        Walk(dt);
}

// Outside events ------------------------------------------------------------------------------------

bool Crab::OnTailHit()
{
    if (IsFriend())
        return true;
    ShrinkFromBullet(kCrabTailHitShrink, kCrabConvertRadius);
    return true;
}

void Crab::ResetSize()
{
    m_state = FriendState;
    // Attack no longer runs for a friend, so nothing else would clear these flags.
    m_busy = false;
    m_attacking = false;
    Creature::ResetSize();
}

void Crab::DebugDraw()
{
    Creature::DebugDraw();
    if (m_state < Waiting || m_state > Back)
        return;
    // The circles use the same claw radii as ClawsReach, without the avatar's orbit radius.
    const float scale = GetRadius() / GetReferenceRadius();
    if (m_leftClaw)
        DrawDebugCircle(GetGraphicCenter(*m_leftClaw), scale * kLeftClawRadius, 0xFFFF8040u);
    if (m_rightClaw)
        DrawDebugCircle(GetGraphicCenter(*m_rightClaw), scale * kRightClawRadius, 0xFFFF8040u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void Crab::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= NotPlaced && m_state <= FriendState, "a crab in state %d", m_state);
    io.Require((m_state == FriendState) == IsFriend(), "a crab in state %d for a %s", m_state,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_wallMask);
    io.Require(m_wallMask >= 0 && m_wallMask <= 15, "a crab on corner mask %d", m_wallMask);
    // Place starts a crab only on a straight wall, so another mask in a walking or waiting state
    // cannot be right.
    io.Require(m_state == NotPlaced || m_state == FriendState || IsStraightWall(m_wallMask),
               "a walking crab on corner mask %d", m_wallMask);
    io.Field(m_origin);
    io.Field(m_offset);
    io.Field(m_length);
    // The offset needs no finite check of its own: NaN fails both comparisons, and the finite
    // length bounds it.
    io.Require(std::isfinite(m_origin.x) && std::isfinite(m_origin.y) && std::isfinite(m_length) &&
                   m_length >= 0.0f && m_offset >= 0.0f && m_offset <= m_length,
               "a crab %g along a wall of %g", double(m_offset), double(m_length));
    io.Field(m_stateTimer);
    io.Field(m_attackTimer);
    io.Require(std::isfinite(m_stateTimer) && std::isfinite(m_attackTimer), "crab timers %g and %g",
               double(m_stateTimer), double(m_attackTimer));
    io.Field(m_busy);
    // The swing is not saved. StateLoaded restarts the idle or walking animation, not the attack,
    // so a loaded crab must not strike with it.
    if (io.IsReading())
        m_attacking = false;
}

void Crab::StateLoaded()
{
    Creature::StateLoaded();
    // A running animation starts again; one that had ended stays ended, so the crab goes on as
    // it was saved.
    if (!m_busy)
        return;
    if (m_state == Waiting)
        PlayAnimation("EnemyIdle");
    else if (m_state == Forward || m_state == Back)
        PlayAnimation("EnemyMove");
}

QEL_REGISTER_CLASS(Crab);
PELAMIRA_PLACEABLE_CLASS(Crab, 190);
