/*
 * Cycles a boss through Hidden, Showing and Hiding until it has been shown at every place, then
 * ends in Transformed and removes it. OnTailHit starts each showing, and DoAI makes the later
 * changes when the scene's animation stops. m_timesShown ties it together: it picks the place, the
 * hit points for that place and the moment to transform. m_stateTime does not drive the states; it
 * shapes the light that GetRevealLight computes for QueueRender.
 */
#include "src/Game/Objects/Bosses/BossStealth.h"

#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kBossStealthUpright = 90.0f;

} // namespace

BossStealth::BossStealth() : m_hitPoints(GetListValue(g_vars.BossStealthHitPoints, 0))
{
    SetRadius(0.2f);
    SetReferenceRadius(0.23f);
    SetVisualExtent(2.0f);
    SetScene(CreateCharacter("BadStealthHelper"));
    PlayAnimation("Normal");
}

void BossStealth::FindPlaces()
{
    const Level& level = *GetLevel();
    for (int i = 0; i < kPlaces; ++i) {
        const std::string name = Qel::Sprintf("StealthPosition%d", i + 1);
        const GameObject* place = level.GetObjects().FindByName(name);
        // The level file lacks what the boss needs: say which file and which boss.
        if (!place)
            QEL_PANIC("Object not found: " + name + " (a place of BossStealth \"" + Qel::ShownInMessage(GetName()) +
                      "\")\n File: " + Qel::ShownInMessage(level.GetLevelFile()));
        m_places[size_t(i)] = place->GetPosition();
    }
    // Set only after the whole loop, so the flag means that every entry of m_places holds a
    // position.
    m_placesFound = true;
}

void BossStealth::MoveToPlace()
{
    if (!m_placesFound)
        FindPlaces();
    // The count serves as a zero-based index: after the first showing it is 1, which is
    // "StealthPosition2". It reaches 6 at the last showing, one past the end of the array, so the
    // clamp holds it at the last place.
    SetPosition(m_places[size_t(std::clamp(m_timesShown, 0, kPlaces - 1))]);
}

void BossStealth::Spawn()
{
    Creature::Spawn();
    SetHeading(kBossStealthUpright);
    SetAttackCooldown(NoAttackCooldown);
    FindPlaces();
    MoveToPlace();
}

bool BossStealth::CanBeTailAttacked() const
{
    return m_state == Hidden && m_hitPoints > 0;
}

bool BossStealth::OnTailHit()
{
    // Hits during a showing or a move do not count, so a burst of bullets cannot raise
    // m_timesShown twice for one place.
    if (m_state != Hidden)
        return true;
    if (--m_hitPoints <= 0) {
        PlayAnimation("Show");
        // Raised here, before the animation has played, so DoAI already sees the new count when it
        // chooses between Hide and Transform.
        ++m_timesShown;
        m_stateTime = 0.0f;
        m_state = Showing;
    }
    return true;
}

void BossStealth::DoAI(float dt)
{
    // It never hurts the avatar, and its touch never converts it.
    SetAttackCooldown(NoAttackCooldown);
    // A restored stealth finds its places before it can move.
    if (!m_placesFound)
        FindPlaces();
    switch (m_state) {
    case Showing:
        m_stateTime += dt;
        if (IsSceneStopped()) {
            m_stateTime = 0.0f;
            // After the first five showings the count is 1 to 5 and the boss hides; after the
            // sixth it is 6 and the boss transforms. The join happens on this change of state, so
            // it runs once.
            if (m_timesShown < kPlaces) {
                PlayAnimation("Hide");
                m_state = Hiding;
            } else {
                PlayAnimation("Transform");
                m_state = Transformed;
                BossJoining::Join(*GetLevel(), HelperState::Stealth, BossJoining::KeepMusic);
            }
        }
        break;
    case Hiding:
        m_stateTime += dt;
        if (IsSceneStopped()) {
            // The move waits for the end of the Hide animation, so the boss does not jump while it
            // is still fading.
            MoveToPlace();
            PlayAnimation("Normal");
            m_stateTime = 0.0f;
            m_state = Hidden;
            m_hitPoints = GetListValue(g_vars.BossStealthHitPoints, m_timesShown);
        }
        break;
    case Transformed:
        m_stateTime += dt;
        if (IsSceneStopped())
            Remove();
        break;
    default:
        break;
    }
}

void BossStealth::GetRevealLight(float& alpha, float& scale) const
{
    alpha = 0.0f;
    scale = 0.0f;
    switch (m_state) {
    case Showing:
        // Fades in over 2.35 seconds, with the size growing quickly at first: at a quarter of that
        // time the alpha is 0.25 and the scale (1.2 * 0.5 + 0.4) * 2 = 2. It ends at alpha 1 and
        // scale 3.2.
        alpha = std::clamp(m_stateTime / 2.35f, 0.0f, 1.0f);
        scale = (1.2f * std::sqrt(alpha) + 0.4f) * 2.0f;
        break;
    case Hiding:
        // Starts at alpha 1 and scale (1 + 1) * 0.8 * 2 = 3.2, the same values at which Showing
        // ends, so the light does not jump. After one second the alpha is 0 and the scale 1.6.
        alpha = std::clamp(1.0f - m_stateTime, 0.0f, 1.0f);
        scale = (alpha + 1.0f) * 0.8f * 2.0f;
        break;
    case Transformed:
        // The clamp holds full light until 3.2 seconds; the last half second fades it, with alpha
        // 0.5 at 3.45 seconds and 0 from 3.7 on.
        alpha = std::clamp((3.7f - m_stateTime) * 2.0f, 0.0f, 1.0f);
        scale = (alpha + 1.0f) * 0.8f * 2.0f;
        break;
    default:
        break;
    }
}

void BossStealth::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    Creature::QueueRender(renderQueue, lightQueue, view);
    if (m_state == Hidden)
        return;
    float alpha = 0.0f;
    float scale = 0.0f;
    GetRevealLight(alpha, scale);
    const Vector2& position = GetPosition();
    lightQueue.Add(position.x, position.y, Qel::Color(uint8_t(std::lround(alpha * 255.0f)), 255, 255, 255), scale);
}

void BossStealth::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Hidden && m_state <= Transformed, "a stealth boss in state %d", m_state);
    io.Field(m_hitPoints);
    io.Require(m_hitPoints >= 0, "a stealth boss with %d hit points", m_hitPoints);
    io.Field(m_timesShown);
    io.Require(m_timesShown >= 0 && m_timesShown <= kPlaces, "a stealth boss shown %d times", m_timesShown);
}

// The animation is not among the fields, yet DoAI waits for it to stop before leaving these
// states, so the one that belongs to the restored state is started again.
void BossStealth::StateLoaded()
{
    Creature::StateLoaded();
    if (m_state == Showing)
        PlayAnimation("Show");
    else if (m_state == Hiding)
        PlayAnimation("Hide");
    else if (m_state == Transformed)
        PlayAnimation("Transform");
}

QEL_REGISTER_CLASS(BossStealth);
PELAMIRA_PLACEABLE_CLASS(BossStealth, 250);
