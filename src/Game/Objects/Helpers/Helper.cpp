/*
 * Moves, draws and saves a companion that swims after its owner. Each Update runs the emotion and
 * idle timers, asks GetFollowTarget where to go and lets Simulate turn steering forces into
 * velocity and position in fixed steps. The drawn position then becomes the object's position, and
 * the stars are pulled along behind it. Kinds change the behaviour by overriding the virtual calls
 * in this chain, so the order within Update matters to them too.
 */
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Qel::Vector2;

constexpr int kHelperPass = 2;
constexpr float kHelperWallPush = 0.12f;
// The wander spline: its speed along the points and the length range of a new point.
constexpr float kWanderRate = 0.25f;
constexpr float kWanderMinLength = 0.4f;
constexpr float kWanderMaxLength = 0.9f;
// Follow steering.
constexpr float kKeepOffDistance = 0.05f;
constexpr float kKeepOffForce = 1.5f;
constexpr float kKeepOffSoftening = 0.2f;
constexpr float kHelperGoalSpring = 1.1f;
constexpr float kVelocityMatch = 0.14f;
constexpr float kSwerveRange = 4.0f;
constexpr float kHelperBrake = 0.7f;
constexpr float kSwerve = 1.6f;
constexpr float kHelperDrag = 0.5f;
constexpr float kMinIdleDelay = 7.0f;
constexpr float kMaxIdleDelay = 15.0f;
constexpr uint32_t kHelperLightColour = 0xFFC0C0C0u;
constexpr float kHelperLightRadius = 2.0f;
constexpr uint32_t kHelperDebugColour = 0xFF00FF00u;

Vector2 Perpendicular(const Vector2& v)
{
    return {-v.y, v.x};
}

} // namespace

Helper::Helper() = default;

Helper::Helper(const std::string& character) : m_scene(CreateCharacter(character)) {}

Helper::~Helper() = default;

void Helper::SetUpgradeLevel(int level)
{
    // The stars keep showing the old level until ShowUpgradeStars runs.
    m_upgradeLevel = std::clamp(level, 0, MaxUpgradeLevel);
}

// Emotions, stars and the indicator ----------------------------------------------------------------

void Helper::PlayEmotionMarker(const std::string& marker, float duration)
{
    if (m_scene)
        m_scene->PlayMarker(marker);
    m_emotionTimer = duration;
    m_idleCountdown = RandomIdleDelay();
}

void Helper::PlayEmotionFrom(HelperEmotions& emotions, bool inTurn)
{
    const HelperEmotion& emotion = emotions.Next(inTurn);
    PlayEmotionMarker(emotion.marker, emotion.duration);
}

float Helper::RandomIdleDelay()
{
    return RandomRange(kMinIdleDelay, kMaxIdleDelay);
}

void Helper::ShowUpgradeStars()
{
    // All slots are emptied first, since a lower level fills fewer of them.
    for (auto& star : m_stars)
        star.reset();
    // The row is the level and the column the place in the trail: at level 2 "Star2" comes first
    // and "Star1" behind it.
    static constexpr const char* kStarNames[MaxUpgradeLevel + 1][StarCount] = {
        {nullptr, nullptr, nullptr},
        {"Star1", nullptr, nullptr},
        {"Star2", "Star1", nullptr},
        {"Star3", "Star2", "Star1"},
    };
    // Slot 0 keeps the spacing the kind has set; only the gaps to the second and third star are
    // chosen here.
    if (m_upgradeLevel == 2) {
        m_starSpacings[1] = g_vars.HelperSmallStarDistance;
    } else if (m_upgradeLevel == 3) {
        m_starSpacings[1] = g_vars.HelperMediumStarDistance;
        m_starSpacings[2] = g_vars.HelperSmallStarDistance;
    }
    const auto& names = kStarNames[size_t(std::clamp(m_upgradeLevel, 0, MaxUpgradeLevel))];
    for (int i = 0; i < StarCount; ++i)
        if (names[i])
            m_stars[size_t(i)].reset(CreateEffect(names[i]));

    // The first star in a random direction from the helper, each further one on along the line
    // from the helper through the star before it.
    const Vector2 at = GetPosition();
    Vector2 direction = VectorFromAngle(RandomRange(0.0f, 360.0f));
    Vector2 previous = at;
    for (int i = 0; i < StarCount; ++i) {
        Qel::Graphic* star = m_stars[size_t(i)].get();
        if (!star)
            continue;
        // If the star before sits exactly on the helper there is no line to continue, so the last
        // direction is kept.
        if (i > 0) {
            const Vector2 away = FiniteUnitOrZero(previous - at);
            if (away.GetSquaredLength() > 0.0f)
                direction = away;
        }
        const Vector2 position = previous + direction * m_starSpacings[size_t(i)];
        star->SetPosition(position);
        previous = position;
    }
    PlayStarMarker("normal");
}

void Helper::PlayStarMarker(const std::string& marker)
{
    for (auto& star : m_stars)
        if (star)
            if (Qel::Actor* body = star->FindChild("Body", false))
                body->PlayMarker(marker);
}

void Helper::ShowIndicator(bool show, float progress)
{
    // Hiding an indicator that was never shown must not create one.
    if (!m_indicator && !show)
        return;
    // Made on the first show. The progress part is a plain pointer into the indicator, looked up
    // once, and may be null.
    if (!m_indicator) {
        m_indicator.reset(CreateItem("Indicator"));
        m_indicatorProgress = m_indicator->FindChild("Progress", false);
    }
    m_indicator->SetVisible(show);
    if (!show) {
        m_indicatorFull = false;
        return;
    }
    if (progress >= 1.0f) {
        // The flag lets "Max" start once; further full frames leave the animation running.
        if (!m_indicatorFull) {
            m_indicator->PlayMarker("Max");
            if (m_indicatorProgress)
                m_indicatorProgress->PlayMarker("Max");
            m_indicatorFull = true;
        }
        return;
    }
    // A progress that is not a number counts as empty. In a reload of 10 seconds with 7.5 left,
    // PulseHelper passes 1 - 0.75 = 0.25, a quarter of the way from "Min" to "Max".
    const float fraction = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    SetAnimationBetweenMarkers(*m_indicator, "Min", "Max", fraction);
    if (m_indicatorProgress)
        SetAnimationBetweenMarkers(*m_indicatorProgress, "Min", "Max", fraction);
    m_indicator->Update(0);
    m_indicatorFull = false;
}

// The frame ----------------------------------------------------------------------------------------

void Helper::Update(float dt)
{
    if (m_emotionTimer > 0.0f)
        m_emotionTimer -= dt;
    if (IsIdle()) {
        m_idleCountdown -= dt;
        if (m_idleCountdown < 0.0f) {
            PlayEmotion(false);
            // PlayEmotionMarker has already restarted the wait. An override that plays nothing,
            // like the base one, leaves it negative and would be called again every frame.
            if (m_idleCountdown < 0.0f)
                m_idleCountdown = RandomIdleDelay();
        }
    } else {
        // The wait is drawn afresh while the helper is busy, so the first emotion comes a full
        // delay after idling begins.
        m_idleCountdown = RandomIdleDelay();
    }

    // Has to come before the steps, which would otherwise not start from where the helper was put.
    m_motion.PlaceIfUnplaced(GetPosition());

    // The velocity starts from zero each frame but m_followTarget does not: an override that
    // leaves both alone holds the last target as a point at rest.
    m_targetVelocity = Vector2(0.0f, 0.0f);
    bool wander = true;
    GetFollowTarget(m_followTarget, m_targetVelocity, wander);
    Simulate(dt, wander);
    SetPosition(Finite(m_motion.GetDrawnPosition()));
    TrailStars();
}

void Helper::GetFollowTarget(Vector2& target, Vector2& targetVelocity, bool& /*wander*/)
{
    if (!m_owner)
        return;
    target = m_owner->GetPosition();
    targetVelocity = m_owner->GetVelocity();
}

void Helper::UpdateWander(float dt)
{
    m_wanderParameter += kWanderRate * dt;
    // Passing 1 moves the four points along by one and adds a new last one. The segment runs from
    // point 1 to point 2, so the old end becomes the new start and the path has no jump.
    // Subtracting 1 instead of setting 0 keeps the time left over. At a rate of 0.25 a segment
    // lasts four seconds.
    while (m_wanderParameter > 1.0f) {
        m_wanderPoints[0] = m_wanderPoints[1];
        m_wanderPoints[1] = m_wanderPoints[2];
        m_wanderPoints[2] = m_wanderPoints[3];
        const float length = RandomRange(kWanderMinLength, kWanderMaxLength);
        const float angle = RandomRange(0.0f, 2.0f * std::numbers::pi_v<float>);
        m_wanderPoints[3] = VectorFromAngleRadians(angle) * length;
        m_wanderParameter -= 1.0f;
    }
    const auto& p = m_wanderPoints;
    const float t = m_wanderParameter;
    // The uniform Catmull-Rom point between p1 and p2.
    const Vector2 offset =
        (p[1] * 2.0f + (p[2] - p[0]) * t + (p[0] * 2.0f - p[1] * 5.0f + p[2] * 4.0f - p[3]) * (t * t) +
         (p[3] - p[0] + p[1] * 3.0f - p[2] * 3.0f) * (t * t * t)) *
        0.5f;
    // The points are offsets, so the wandering moves along with the target. All four begin at
    // zero, which keeps the goal on the target until the first new point comes in.
    m_goal = m_followTarget + offset;
}

void Helper::Simulate(float dt, bool wander)
{
    // The wander goal and the wall's push move on with each step, so that the path is the same at
    // any frame rate.
    const Level* level = IsInLevel() ? GetLevel() : nullptr;
    if (!wander)
        m_goal = m_followTarget;
    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps) {
        if (wander)
            UpdateWander(Step);
        const Vector2 from = m_motion.GetPosition();
        Vector2 acceleration =
            level ? GetSmoothWallNormal(from.x, from.y, *level) * kHelperWallPush : Vector2(0.0f, 0.0f);
        // The wall push is already in the acceleration, and an override may add to it or replace
        // it: PulseHelper overwrites it with pure braking while stopped.
        AdjustFollowPoint(acceleration);
        m_velocity = Finite(m_velocity + acceleration * Step);
        const float speed = m_velocity.GetLength();
        // The limit comes before the move, so no step covers more than m_maxSpeed * Step, 4 * 0.01
        // = 0.04 units by default.
        if (speed > m_maxSpeed && speed > 0.0f)
            m_velocity = m_velocity * (m_maxSpeed / speed);
        m_motion.MoveTo(Finite(m_motion.GetPosition() + m_velocity * Step));
    }
}

// Sums a push away from the target, a spring towards the goal, a pull towards the target's
// velocity, a brake with a sideways swerve when closing in, and drag. Every term reads the
// position and velocity from before the step, so their order does not affect the steering.
void Helper::AdjustFollowPoint(Vector2& acceleration)
{
    const Vector2 d = m_motion.GetPosition() - m_followTarget;
    const float r = d.GetLength();
    const Vector2 n = FiniteUnitOrZero(d);
    // The push fades with distance: 1.5 / (1 + 0.2) = 1.25 at 1 unit, and nearly 6 just outside
    // 0.05. Closer than that it is left out.
    if (r > kKeepOffDistance)
        acceleration += n * (kKeepOffForce / (r + kKeepOffSoftening));
    acceleration += (m_goal - m_motion.GetPosition()) * kHelperGoalSpring +
                    (m_targetVelocity - m_velocity) * kVelocityMatch;
    if (r < kSwerveRange) {
        const Vector2 u = n * -1.0f;
        const Vector2 relative = m_velocity - m_targetVelocity;
        const float closing = u.Dot(relative);
        // Speed is measured relative to the target, so a helper that keeps pace or falls behind is
        // not braked.
        if (closing > 0.0f) {
            // k falls from 1 at the target to 0 at the edge of the range, so the brake sets in
            // without a jump; at 2 units it is 0.5 * 0.5 = 0.25. The factor 0.25 is 1 /
            // kSwerveRange, and the two have to change together.
            const float k = (1.0f - r * 0.25f) * (1.0f - r * 0.25f);
            acceleration -= u * (k * closing * kHelperBrake);
            const Vector2 side = Perpendicular(u);
            // The swerve strengthens the side the helper already drifts to; without any drift it
            // takes the positive side.
            const float sign = side.Dot(relative) < 0.0f ? -1.0f : 1.0f;
            acceleration += side * (sign * k * closing * kSwerve);
        }
    }
    acceleration -= m_velocity * kHelperDrag;
}

Vector2 Helper::Approach(const Vector2& point, float strength, float sideFactor) const
{
    // On the point itself the direction is zero, and with it the whole result, the drift term
    // included.
    const Vector2 u = FiniteUnitOrZero(point - m_motion.GetPosition());
    const Vector2 side = Perpendicular(u);
    return u * strength - side * (side.Dot(m_velocity) * sideFactor);
}

void Helper::TrailStars()
{
    Vector2 leader = GetPosition();
    for (int i = 0; i < StarCount; ++i) {
        Qel::Graphic* star = m_stars[size_t(i)].get();
        if (!star)
            continue;
        const float spacing = m_starSpacings[size_t(i)];
        Vector2 at = star->GetPosition();
        const Vector2 d = at - leader;
        // Each star hangs as if on a string: a nearer one stays put, a farther one is pulled
        // straight in. With a spacing of 0.5 and a distance of 0.8 it moves 0.3.
        if (d.GetLength() > spacing) {
            at = leader + FiniteUnitOrZero(d) * spacing;
            star->SetPosition(at);
        }
        // The next star hangs on this one, whether or not it has moved.
        leader = at;
    }
}

Vector2 Helper::Finite(const Vector2& value)
{
    if (std::isfinite(value.x) && std::isfinite(value.y))
        return value;
    // Traced once for each helper, as a lasting fault would otherwise write a line at every step.
    if (!m_nanTraced) {
        m_nanTraced = true;
        Qel::Trace("Got NaN in Helper\n");
    }
    // Only the bad component is zeroed: (NaN, 2) becomes (0, 2).
    return {std::isfinite(value.x) ? value.x : 0.0f, std::isfinite(value.y) ? value.y : 0.0f};
}

// Drawing ------------------------------------------------------------------------------------------

void Helper::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    const Vector2 at = GetPosition();
    Qel::Aabb2 box;
    box.Set(at, at);
    box.Inflate(Vector2(m_visibleHalfSize, m_visibleHalfSize));
    // While an emotion plays the helper is queued even outside the view.
    if (m_emotionTimer > 0.0f || box.Intersects(view)) {
        const float scale = Pixels::ToGameUnits(m_scale);
        if (m_indicator) {
            const float indicatorScale = m_indicatorScale * scale;
            m_indicator->SetPosition(at);
            m_indicator->SetScale(Vector2(indicatorScale, indicatorScale));
            renderQueue.Add(m_indicator.get(), kHelperPass);
        }
        if (m_scene) {
            m_scene->SetPosition(at);
            // The scene is turned a quarter from the facing, so the -90 that PulseHelper sets
            // draws it unrotated.
            m_scene->SetRotation(m_facing + 90.0f);
            m_scene->SetScale(Vector2(scale, scale));
            renderQueue.Add(m_scene.get(), kHelperPass);
        }
        lightQueue.Add(at.x, at.y, Qel::Color(kHelperLightColour), kHelperLightRadius);
    }
    // The stars have positions of their own and are queued without the view test.
    for (auto& star : m_stars) {
        if (!star)
            continue;
        star->SetScale(Pixels::SceneScale(1.0f));
        renderQueue.Add(star.get(), kHelperPass);
    }
}

void Helper::DebugDraw()
{
    DrawDebugCircle(m_goal, 0.05f, kHelperDebugColour);
    DrawDebugLine(m_motion.GetPosition(), m_goal, kHelperDebugColour);
}

// Level membership and checkpoints -----------------------------------------------------------------

void Helper::ForgetObject(GameObject* object)
{
    // The owner is a plain pointer, so it has to be dropped when the avatar goes; GetFollowTarget
    // then leaves the last target standing.
    if (m_owner && object == m_owner)
        m_owner = nullptr;
}

// The emotion timer, the indicator and the stars are not among the fields; StateLoaded makes the
// stars again.
void Helper::Fields(StateIo& io)
{
    io.Ref(m_owner);
    for (float* value : {&m_facing, &m_scale, &m_maxSpeed, &m_visibleHalfSize})
        io.Field(*value);
    io.Field(m_velocity);
    m_motion.PendingField(io, "Helper step accumulator %g is above 0.01");
    m_motion.PositionFields(io);
    for (Vector2& point : m_wanderPoints)
        io.Field(point);
    io.Field(m_followTarget);
    io.Field(m_targetVelocity);
    io.Field(m_goal);
    io.Field(m_wanderParameter);
    // An infinite parameter would keep the loop in UpdateWander running for ever, since
    // subtracting 1 never brings it down.
    io.Require(std::isfinite(m_wanderParameter) && m_wanderParameter >= 0.0f && m_wanderParameter <= 1.0f,
               "Helper wander parameter %g is outside 0..1", double(m_wanderParameter));
    io.Field(m_upgradeLevel);
    io.Require(m_upgradeLevel >= 0 && m_upgradeLevel <= MaxUpgradeLevel, "Helper upgrade level %d is outside 0..3",
               int(m_upgradeLevel));
    io.Field(m_idleCountdown);
}

void Helper::StateLoaded()
{
    GameObject::StateLoaded();
    // Needs the upgrade level already restored. The call is virtual, so a pulse kind also sets its
    // size from that level here.
    ShowUpgradeStars();
}

// Upgrade prices -----------------------------------------------------------------------------------

int GetHelperUpgradeCost(int kind, int level)
{
    // The place in the list is the kind number, such as 6 for Freezer::Kind, so a changed order
    // would charge the wrong prices.
    const std::vector<int32_t>* lists[] = {
        &g_vars.SeahorseUpgradeCost, &g_vars.SwimmerUpgradeCost, &g_vars.SonarUpgradeCost,
        &g_vars.ScoutUpgradeCost,    &g_vars.StealthUpgradeCost, &g_vars.DefendersUpgradeCost,
        &g_vars.FreezerUpgradeCost,  &g_vars.FighterUpgradeCost,
    };
    // The bare Helper's kind of -1 ends here too.
    if (kind < 0 || kind >= int(std::size(lists)))
        QEL_PANIC(Qel::Sprintf("Unknown helper index (%d) in GetHelperUpgradeCost", kind));
    return GetListValue(*lists[kind], level);
}

QEL_REGISTER_CLASS(Helper);
