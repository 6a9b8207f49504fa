/*
 * Runs a timed race along a path of vertices. Trigger starts it and later records the player's
 * finish, while Update moves the swimmer through Race, then Coast, and in Over waits to complete a
 * won level. The swimmer's position follows from m_raceClock alone, whereas m_playerTime runs on
 * separately until the player finishes, even after the swimmer has arrived. The two finishes can
 * come in either order, so m_playerFinished and m_playerWon are kept apart from the state.
 */
#include "src/Game/Objects/Bosses/BossSwimmer.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// The swimmer looks this far ahead along its path to choose its heading.
constexpr float kLookAhead = 2.0f;
// Its coasting speed is that of the last quarter second of the race.
constexpr float kCoastSample = 0.25f;
constexpr float kBossSwimmerUpright = 90.0f;
constexpr uint32_t kBossSwimmerLightColour = 0xFFC0C0C0u;
constexpr float kBossSwimmerLightScale = 2.0f;
constexpr float kDebugTextSize = 0.2734375f;

} // namespace

void BossSwimmer::Register()
{
    BossSwimmerKeys::Declare<BossSwimmer>();
}

BossSwimmer::BossSwimmer() : m_scene(CreateCharacter("BadSwimer")) {}

BossSwimmer::~BossSwimmer() = default;

int BossSwimmer::GetRating() const
{
    if (!m_playerFinished)
        return 0;
    if (m_playerWon)
        return m_playerTime < g_vars.BossSwimmerFourStarTime ? 4 : 3;
    return m_playerTime < g_vars.BossSwimmerTwoStarTime ? 2 : 1;
}

void BossSwimmer::Spawn()
{
    m_scene->PlayMarker("Hey");
    m_state = Waiting;
    m_heading = kBossSwimmerUpright;
    m_path.Build(PathVertex::ResolveChain(*GetLevel(), m_pathVertex));
    // The path must be built first, as the starting position is its point at distance 0.
    SetPosition(m_path.PointAt(0.0f));
    GameObject::Spawn();
}

float BossSwimmer::DistanceAt(float seconds) const
{
    const float raceTime = g_vars.BossSwimmerThreeStarTime;
    // Written as a negation so that a time that is not a number is caught along with zero and
    // negative ones. The full length then counts as covered at once, which ends the race in its
    // first update.
    if (!(raceTime > 0.0f))
        return m_path.GetTotalLength();
    // The speed is constant: on a path 60 long with a race time of 30, ten seconds give 10 * 60 /
    // 30 = 20.
    return seconds * m_path.GetTotalLength() / raceTime;
}

void BossSwimmer::Trigger(GameObject* /*trigger*/)
{
    if (m_state == Waiting) {
        m_scene->PlayMarker("Speed");
        m_state = Racing;
        m_raceClock = 0.0f;
        m_playerTime = 0.0f;
        GetLevel()->SetMusicMode(Level::BossMusic);
        if (!(g_vars.BossSwimmerThreeStarTime > 0.0f) && !m_timeWarned) {
            m_timeWarned = true;
            Qel::Trace(Qel::Sprintf("Warning! BossSwimmerThreeStarTime is %g: the swimmer arrives at once\n",
                                    double(g_vars.BossSwimmerThreeStarTime)));
        }
        return;
    }
    // Only the first finish counts; a later trigger must not change the result or the time.
    if (m_playerFinished)
        return;
    m_playerFinished = true;
    // If the swimmer has already arrived, the state is Coasting by now and the player has lost.
    m_playerWon = m_state == Racing;
}

void BossSwimmer::Update(float dt)
{
    if (m_rebuildPath) {
        m_rebuildPath = false;
        m_path.Build(PathVertex::ResolveChain(*GetLevel(), m_pathVertex));
    }
    // The clock also runs while the swimmer coasts, so a losing player still gets a real time for
    // the rating.
    if (m_state != Waiting && !m_playerFinished)
        m_playerTime += dt;
    switch (m_state) {
    case Racing:
        Race(dt);
        break;
    case Coasting:
        Coast(dt);
        break;
    case Over:
        // The level is completed only once the animation started in Coast has stopped. After a
        // lost race nothing happens here.
        if (m_playerWon && !m_scene->IsPlaying())
            GetLevel()->Complete();
        break;
    default:
        break;
    }
    if (m_state == Coasting || m_state == Over)
        RotateTowardsAngle(m_heading, kBossSwimmerUpright, 40.0f, 0.5f, dt);
}

void BossSwimmer::Race(float dt)
{
    m_raceClock += dt;
    const float total = m_path.GetTotalLength();
    const float distance = DistanceAt(m_raceClock);
    const Vector2 at = m_path.PointAt(distance);
    SetPosition(at);
    const Vector2 ahead = m_path.PointAt(distance + kLookAhead) - at;
    // Near the end of the path the point ahead can nearly coincide with the swimmer. Below a
    // length of about 0.32 the direction is too weak to steer by, and the heading is kept.
    if (ahead.GetSquaredLength() > 0.1f)
        RotateTowardsAngle(m_heading, AngleFromVector(ahead), 100.0f, 1.5f, dt);
    if (distance < total)
        return;

    SetPosition(m_path.PointAt(total));
    const float raceTime = g_vars.BossSwimmerThreeStarTime;
    // The velocity is the way covered in the last quarter second, times 4: half a unit gives 2
    // units a second. Without a positive race time there is no such stretch, and the swimmer stops
    // dead.
    m_coastVelocity = raceTime > 0.0f
                          ? (GetPosition() - m_path.PointAt(DistanceAt(raceTime - kCoastSample))) * (1.0f / kCoastSample)
                          : Vector2(0.0f, 0.0f);
    m_state = Coasting;
    m_scene->PlayMarker("Normal");
    GetLevel()->SetMusicMode(Level::MusicStopped);
    // The menu is for a player who is still on the way; one who has finished is handled when
    // coasting ends.
    if (!m_playerFinished)
        if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
            screen->ShowInGameMenu(true);
}

void BossSwimmer::Coast(float dt)
{
    const float speed = m_coastVelocity.GetLength();
    // Above a speed of 0.1 the loss is proportional: at speed 2 and a step of 0.02 it is 2 * 1.5 *
    // 0.02 = 0.06. Proportional loss alone would never reach zero, so below 0.1 it stays at the
    // rate for 0.1, which brings the swimmer to rest in under a second.
    const float slowdown = std::max(speed, 0.1f) * 1.5f * dt;
    if (speed <= slowdown) {
        m_coastVelocity = Vector2(0.0f, 0.0f);
        // A swimmer at rest stays in Coasting until the player finishes; this branch is taken
        // again on each update, and the first one after the finish moves on to Over.
        if (m_playerFinished) {
            m_state = Over;
            m_raceClock = 0.0f;
            if (m_playerWon) {
                m_scene->PlayMarker("Dead");
                BossJoining::Join(*GetLevel(), HelperState::Swimmer);
            }
        }
    } else {
        // The speed is above the slowdown here and so above 0, which makes the division valid.
        // Scaling the vector keeps its direction.
        m_coastVelocity = m_coastVelocity * ((speed - slowdown) / speed);
    }
    SetPosition(GetPosition() + m_coastVelocity * dt);
}

void BossSwimmer::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& /*view*/)
{
    if (!m_scene)
        return;
    const Vector2& position = GetPosition();
    m_scene->SetPosition(position);
    // The upright heading of 90 degrees corresponds to an unrotated scene.
    m_scene->SetRotation(m_heading - 90.0f);
    m_scene->SetScale(Pixels::SceneScale(1.0f));
    renderQueue.Add(m_scene.get(), 2, 1.0f);
    lightQueue.Add(position.x, position.y, Qel::Color(kBossSwimmerLightColour), kBossSwimmerLightScale);
}

void BossSwimmer::DebugDraw()
{
    const std::vector<PathVertex*>& vertices = m_path.GetVertices();
    for (size_t i = 1; i < vertices.size(); ++i)
        if (vertices[i - 1] && vertices[i])
            DrawDebugLine(vertices[i - 1]->GetPosition(), vertices[i]->GetPosition(), 0xFF00FFFFu);
    DrawDebugCircle(GetPosition(), 0.3f, 0xFFFFFFFFu);
    const Vector2& position = GetPosition();
    DrawDebugText(Qel::Aabb2(position - Vector2(1.0f, 1.0f), position + Vector2(1.0f, 1.0f)),
                  Qel::Sprintf("Your time: %.2f", double(m_playerTime)), kDebugTextSize);
}

void BossSwimmer::ForgetObject(GameObject* object)
{
    // The path holds plain pointers to its vertices, so it has to be told of an object that is to
    // be forgotten.
    m_path.Forget(object);
}

void BossSwimmer::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Over, "a swimmer boss in state %d", m_state);
    io.Field(m_heading);
    io.Field(m_raceClock);
    io.Field(m_playerTime);
    // A race clock that is not a number would make the comparison with the path's length in Race
    // fail, and the swimmer would count as arrived.
    io.Require(std::isfinite(m_heading) && std::isfinite(m_raceClock) && std::isfinite(m_playerTime),
               "a swimmer boss with times that are no numbers");
    io.Field(m_pathVertex);
    io.Field(m_coastVelocity);
    io.Field(m_playerFinished);
    io.Field(m_playerWon);
    m_path.Fields(io);
}

void BossSwimmer::StateLoaded()
{
    GameObject::StateLoaded();
    // The path is only marked here; Update resolves it before the swimmer moves again.
    if (m_path.MissesVertices())
        m_rebuildPath = true;
    if (m_state == Racing)
        m_scene->PlayMarker("Speed");
    else if (m_state == Coasting)
        m_scene->PlayMarker("Normal");
    else if (m_state == Over && m_playerWon)
        m_scene->PlayMarker("Dead");
}

QEL_REGISTER_CLASS(BossSwimmer);
PELAMIRA_PLACEABLE_CLASS(BossSwimmer, 220);
