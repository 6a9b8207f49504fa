/*
 * Plays a boss that never fights: it waits for one trigger and then either leaves or joins. Spawn
 * picks the waiting state from m_final, Trigger moves it on and starts the matching animation, and
 * Update finishes the job by removing the object or counting down to the level's end.
 */
#include "src/Game/Objects/Bosses/BossScout.h"

#include "src/Common/ObjectKeys/BossScoutKeys.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

namespace {

// The level ends this long after the scout joins.
constexpr float kBossScoutJoinedTime = 10.0f;
// Drawn while the view meets this box round it.
constexpr float kBossScoutDrawnHalfSide = 2.0f;

} // namespace

void BossScout::Register()
{
    BossScoutKeys::Declare<BossScout>();
}

BossScout::BossScout() : m_scene(CreateCharacter("BadScout"))
{
    m_scene->PlayMarker("Normal");
}

BossScout::~BossScout() = default;

void BossScout::Spawn()
{
    // Read only here, so m_final has to be set before Spawn; a later change does not alter the
    // state.
    m_state = m_final ? WaitingToJoin : Waiting;
    GameObject::Spawn();
}

void BossScout::Update(float dt)
{
    if (m_state == Teasing) {
        // The end of the "Tease" animation is what removes it.
        if (!m_scene->IsPlaying())
            Remove();
    } else if (m_state == Joined) {
        LevelEndCountdown::Update(*GetLevel(), m_timer, dt);
    }
}

void BossScout::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2& position = GetPosition();
    // A teasing scout is queued even outside the view.
    if (m_state != Teasing) {
        const Qel::Aabb2 box(position - Vector2(kBossScoutDrawnHalfSide, kBossScoutDrawnHalfSide),
                             position + Vector2(kBossScoutDrawnHalfSide, kBossScoutDrawnHalfSide));
        if (!box.Intersects(view))
            return;
    }
    m_scene->SetPosition(position);
    m_scene->SetScale(Pixels::SceneScale(1.0f));
    renderQueue.Add(m_scene.get(), 2, 1.0f);
}

void BossScout::Trigger(GameObject* /*trigger*/)
{
    // Teasing and Joined ignore further triggers, so the scout joins once and its countdown is not
    // restarted.
    if (m_state == Waiting) {
        m_scene->PlayMarker("Tease");
        m_state = Teasing;
    } else if (m_state == WaitingToJoin && IsInLevel()) {
        m_scene->PlayMarker("Dead");
        m_state = Joined;
        m_timer = kBossScoutJoinedTime;
        BossJoining::Join(*GetLevel(), HelperState::Scout);
    }
}

void BossScout::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Joined, "a scout boss in state %d", m_state);
    io.Field(m_timer);
    io.Field(m_final);
}

void BossScout::StateLoaded()
{
    GameObject::StateLoaded();
    // Both waiting states keep the "Normal" marker from the constructor.
    if (m_state == Joined)
        m_scene->PlayMarker("Dead");
}

QEL_REGISTER_CLASS(BossScout);
PELAMIRA_PLACEABLE_CLASS(BossScout, 240);
