/*
 * Moves a small flock around and draws it. Spawn sizes m_members and scatters them near the
 * object's position; Update then steers and moves them and refits m_bounds around them.
 * QueueRender and DebugDraw rely on those bounds, and empty ones mean there is nothing to draw.
 * Graphics are made by CreateVisuals after the members exist, on spawning and on loading alike.
 */
#include "src/Game/Objects/Props/FishSchool.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>

using Qel::Vector2;

namespace {

// Settings that differ by kind; the alignment, wall and avatar weights below are shared.
struct Kind {
    const char* scene;
    float cohesion;
    float separation;
};
// Indexed by the visual kind, which SetVisualKind and Fields keep in range. The first kind is
// drawn to its centre twice as strongly, and the second pushes apart three times as hard.
constexpr Kind kFishSchoolKinds[FishSchool::VisualCount] = {
    {"FireFly", 0.6f, 1.0f},
    {"SchoolOfFish", 0.3f, 3.0f},
};

constexpr float kAlignment = 0.4f;
constexpr float kFishSchoolWallPush = 0.1f;
// Members closer than 0.36 push apart, but not closer than 0.01, where the direction is lost.
constexpr float kSeparationRange = 0.4f;
// The square of 0.36, slightly inside kSeparationRange, so the push is still 0.04 times the kind's
// weight at the cut-off and does not fade to nothing there.
constexpr float kSeparationRangeSquared = 0.1296f;
constexpr float kSeparationMinimum = 0.01f;
// Within 0.5 of the avatar the members scatter.
constexpr float kAvatarRangeSquared = 0.25f;
constexpr float kAvatarPush = 7.0f;
constexpr float kFishSchoolBoundsMargin = 0.5f;

} // namespace

void FishSchool::Register()
{
    FishSchoolKeys::Declare<FishSchool>();
}

FishSchool::FishSchool() = default;
FishSchool::~FishSchool() = default;

// Changes the number for the next Spawn; members already present stay as they are.
void FishSchool::SetCount(int count)
{
    const int clamped = std::clamp(count, 0, MaxCount);
    if (clamped != count)
        Qel::Warning(Qel::Sprintf("FishSchool \"%s\": count %d is out of range 0..%d, using %d\n", Qel::ShownInMessage(GetName()).c_str(),
                                  count, MaxCount, clamped));
    m_count = clamped;
}

// A bad value is never stored, because m_visual indexes the kinds table in CreateVisuals and
// Update. Graphics already made are not replaced.
void FishSchool::SetVisualKind(FishSchoolVisual visual)
{
    const int value = static_cast<int>(visual);
    if (value < 0 || value >= VisualCount) {
        Qel::Warning(Qel::Sprintf("FishSchool \"%s\": visual %d is out of range 0..%d, keeping %d\n",
                                  Qel::ShownInMessage(GetName()).c_str(), value, VisualCount - 1, static_cast<int>(m_visual)));
        return;
    }
    m_visual = visual;
}

void FishSchool::CreateVisuals(size_t from)
{
    const Kind& kind = kFishSchoolKinds[static_cast<int>(m_visual)];
    for (size_t i = from; i < m_members.size(); ++i) {
        Member& member = m_members[i];
        member.visual.reset(CreateCharacter(kind.scene));
        // Starting at random frames keeps the members from animating in step.
        member.visual->PlayFromFrame(Qel::RandomInt(40));
        if (m_visual == FishSchoolVisual{1}) {
            const float scale = Pixels::ToGameUnits(RandomRange(0.7f, 1.0f));
            member.visual->SetScale(Vector2(scale, scale));
        }
    }
}

void FishSchool::RebuildBounds()
{
    // Starts from an empty box so that old positions do not linger. A school without members
    // returns before the margin is added and so keeps empty bounds.
    m_bounds = Qel::Aabb2();
    if (m_members.empty())
        return;
    for (const Member& member : m_members)
        m_bounds.AddPoint(member.position);
    m_bounds.Inflate(Vector2(kFishSchoolBoundsMargin, kFishSchoolBoundsMargin));
}

void FishSchool::Spawn()
{
    m_members.clear();
    m_members.resize(size_t(m_count));
    for (Member& member : m_members) {
        // Maps the random number to an offset of up to 1 either way on each axis: 0.75 becomes
        // 0.5. The shared starting velocity means that alignment has no effect at first.
        const float x = Qel::RandomFloat() * 2.0f - 1.0f;
        const float y = Qel::RandomFloat() * 2.0f - 1.0f;
        member.position = GetPosition() + Vector2(x, y);
        member.velocity = Vector2(1.5f, 0.0f);
    }
    CreateVisuals(0);
    RebuildBounds();
    GameObject::Spawn();
}

// Works in two passes: steering for all members comes from the positions before the move, then
// everyone moves. Moving in the first loop would make later members react to a mix of old and new
// positions.
void FishSchool::Update(float dt)
{
    // A frame of no time (a paused screen) moves no fish and steers none.
    if (m_members.empty() || !IsInLevel() || !(dt > 0.0f))
        return;
    const Level& level = *GetLevel();
    const Kind& kind = kFishSchoolKinds[static_cast<int>(m_visual)];
    // The division is sound because an empty school has returned above.
    const float inverseCount = 1.0f / float(m_members.size());
    Vector2 centre(0.0f, 0.0f);
    Vector2 meanVelocity(0.0f, 0.0f);
    for (const Member& member : m_members) {
        centre += member.position;
        meanVelocity += member.velocity;
    }
    centre = centre * inverseCount;
    meanVelocity = meanVelocity * inverseCount;
    const Avatar* avatar = level.GetAvatar();

    for (size_t j = 0; j < m_members.size(); ++j) {
        Member& member = m_members[j];
        // Steering is an acceleration: a pull to the centre, a pull to the mean velocity and a
        // push along the wall normal. A firefly 1 unit from the centre gets 0.6 from the first
        // term.
        Vector2 steering = (centre - member.position) * kind.cohesion + (meanVelocity - member.velocity) * kAlignment +
                           GetSmoothWallNormal(member.position.x, member.position.y, level) * kFishSchoolWallPush;
        // Looks at the members before j, so in a close pair the later one takes the whole push.
        for (size_t k = 0; k < j; ++k) {
            const Vector2 d = member.position - m_members[k].position;
            const float squared = d.GetSquaredLength();
            // Comparing squares first spares the square root for pairs that are too far apart.
            if (squared >= kSeparationRangeSquared)
                continue;
            const float length = std::sqrt(squared);
            // Dividing by length makes d a unit vector, so the push is (0.4 - length) times the
            // weight. Two fish 0.2 apart give 0.2 * 3 = 0.6.
            if (length > kSeparationMinimum)
                steering += d * ((kSeparationRange - length) / length * kind.separation);
        }
        if (avatar) {
            const Vector2 d = member.position - avatar->GetPosition();
            const float squared = d.GetSquaredLength();
            if (squared < kAvatarRangeSquared) {
                const float length = std::sqrt(squared);
                // The push is stronger the closer the avatar is: 5.6 at 0.2 away. It is still
                // about 3.5 at the edge of the range, so members start away abruptly.
                steering += UnitOrZero(d) * ((1.0f - length) * kAvatarPush);
            }
        }
        member.steering = steering;
    }

    m_bounds = Qel::Aabb2();
    for (Member& member : m_members) {
        // The velocity is updated and capped before it is used, so no step is longer than MaxSpeed
        // * dt.
        member.velocity += member.steering * dt;
        if (member.velocity.GetSquaredLength() > MaxSpeed * MaxSpeed)
            member.velocity.SetLength(MaxSpeed);
        member.position += member.velocity * dt;
        m_bounds.AddPoint(member.position);
    }
    m_bounds.Inflate(Vector2(kFishSchoolBoundsMargin, kFishSchoolBoundsMargin));
}

// The school is accepted or skipped as a whole by its bounds; members are not tested one by one.
void FishSchool::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (m_bounds.IsEmpty() || !m_bounds.Intersects(view))
        return;
    for (Member& member : m_members) {
        if (!member.visual)
            continue;
        member.visual->SetPosition(member.position);
        // Members face the way they are moving.
        member.visual->SetRotation(AngleFromVector(member.velocity));
        renderQueue.Add(member.visual.get(), 2, 1.0f);
    }
}

void FishSchool::DebugDraw()
{
    if (m_bounds.IsEmpty())
        return;
    // The corners go round the box in order, so joining each to the next, with the last wrapping
    // to the first, draws its outline.
    const Vector2 corners[4] = {m_bounds.min, Vector2(m_bounds.max.x, m_bounds.min.y), m_bounds.max,
                                Vector2(m_bounds.min.x, m_bounds.max.y)};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFF00FF00u);
}

// The configured count and the actual number of members are stored separately, since SetCount can
// change the first without the second. Both are checked against MaxCount.
void FishSchool::Fields(StateIo& io)
{
    int32_t count = m_count;
    io.Field(count);
    io.Require(count >= 0 && count <= MaxCount, "fish school count %d out of 0..%d", int(count), MaxCount);
    m_count = count;
    int32_t visual = static_cast<int32_t>(m_visual);
    io.Field(visual);
    io.Require(visual >= 0 && visual < VisualCount, "fish school visual %d out of 0..%d", int(visual), VisualCount - 1);
    m_visual = FishSchoolVisual{visual};
    const uint32_t members = io.Count(m_members.size());
    io.Require(members <= uint32_t(MaxCount), "fish school of %u members, more than %d", unsigned(members), MaxCount);
    // When reading, every member needs a graphic, as graphics are not stored; hence the start from
    // 0.
    const size_t before = io.IsReading() ? 0 : m_members.size();
    io.Elements(m_members, members, [&io](Member& member) {
        io.Field(member.position);
        io.Field(member.velocity);
        io.Field(member.steering);
        return true;
    });
    if (io.IsReading()) {
        CreateVisuals(before);
        // Empty bounds keep a loaded school undrawn until the next Update that moves it fits them
        // again.
        m_bounds = Qel::Aabb2();
    }
}

QEL_REGISTER_CLASS(FishSchool);
PELAMIRA_PLACEABLE_CLASS(FishSchool, 90);
