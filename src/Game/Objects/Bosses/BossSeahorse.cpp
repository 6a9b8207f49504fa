/*
 * Runs a countdown that ends a level, with one timer shared by Waiting, Jingle and Closing; DoAI
 * refills it at each change of state. The helper joins on leaving Waiting, the message is cleared
 * on leaving Jingle, and Closing hands the timer to LevelEndCountdown. Fields stores state and
 * timer together, because the timer means nothing without the state it belongs to.
 */
#include "src/Game/Objects/Bosses/BossSeahorse.h"

#include "src/Common/GameUtils.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"
#include "src/Game/StateIo.h"

namespace {

// It looks up, turning at 40 + 0.5 x the difference degrees a second.
constexpr float kBossSeahorseUpright = -90.0f;
// The jingle plays this long before the goal message is cleared, and the level ends a second
// after that.
constexpr float kJingleTime = 9.0f;
constexpr float kClosingTime = 1.0f;

} // namespace

BossSeahorse::BossSeahorse()
{
    SetRadius(0.15f);
    SetReferenceRadius(0.15f);
    SetVisualExtent(2.0f);
    SetFriend(true);
    SetScene(CreateCharacter("Seahorse"));
    PlayAnimation("Normal");
}

void BossSeahorse::DoAI(float dt)
{
    float heading = GetHeading();
    RotateTowardsAngle(heading, kBossSeahorseUpright, 40.0f, 0.5f, dt);
    SetHeading(heading);
    Level& level = *GetLevel();
    switch (m_state) {
    case Waiting:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            m_state = Jingle;
            m_timer = kJingleTime;
            BossJoining::Join(level, HelperState::Seahorse);
        }
        break;
    case Jingle:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            level.ShowMessage("");
            m_state = Closing;
            m_timer = kClosingTime;
        }
        break;
    case Closing:
        // The timer goes in by reference and is counted down there, so this case must not subtract
        // dt as well. No state follows: Complete is called on every update once the time is up.
        LevelEndCountdown::Update(level, m_timer, dt);
        break;
    default:
        break;
    }
}

void BossSeahorse::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Closing, "a seahorse boss in state %d", m_state);
    io.Field(m_timer);
}

QEL_REGISTER_CLASS(BossSeahorse);
PELAMIRA_PLACEABLE_CLASS(BossSeahorse, 230);
