/*
 * A coin waits or drifts until the avatar or a Swimmer comes within reach; TryCollect then pays it
 * out, and Update removes it when its "Take" animation has ended. m_taken divides the two phases:
 * once it is set, the coin no longer moves, is not collected again and shows no marker.
 * OnHelpersChanged switches the off-screen marker on and off, and QueueMarker places it where the
 * line from the view's centre to the coin crosses the edge. SpawnCoin makes the dropped coins and
 * may give them a launch velocity.
 */
#include "src/Game/Objects/Props/Coin.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Below this squared speed a drifting coin no longer looks ahead for walls.
constexpr float kProbeSpeedSquared = 0.010000001f;
// The share of its speed a coin loses per second. With no wall in the way, a launch at 0.5 drifts
// about 0.5 / 0.5 = 1 unit in all.
constexpr float kDriftDamping = 0.5f;
constexpr float kRadiusPerScale = 0.2f;
// The fly effect's scale per pixel of the coin's width on the screen.
constexpr float kFlyScalePerPixel = 0.025f;
constexpr float kLaunchSpread = 20.0f;
constexpr float kAimedLaunchSpeed = 0.5f;
constexpr float kRandomLaunchSpeed = 0.3f;
// The off-screen marker: faded in over the first stretch beyond the view, shrinking with the
// distance down to its smallest size.
constexpr float kMarkerFadeDistance = 1.2f;
constexpr float kMarkerFadeRate = 0.6666666f;
constexpr float kMarkerAlpha = 0.8f;
constexpr float kMarkerGrowDistance = 5.0f;
constexpr float kMarkerMinSize = 1.5f;

// Sizes run from 0, small, to 2, large. A negative level counts as 0, as the threshold would
// otherwise rise above the largest size.
bool SwimmerTakes(int upgradeLevel, int size)
{
    // Large coins for every Swimmer, medium ones from level 1, small ones from level 2.
    return size >= 2 - std::max(upgradeLevel, 0);
}

} // namespace

void Coin::Register()
{
    CoinKeys::Declare<Coin>();
}

Coin::Coin(bool dropped) : m_scene(CreateItem("Coin"))
{
    m_scene->PlayMarker(dropped ? "Jump" : "Stand");
}

Coin::~Coin() = default;

void Coin::SetSize(CoinSize size)
{
    const int value = static_cast<int>(size);
    const int clamped = std::clamp(value, 0, SizeCount - 1);
    // The warning appears only when the clamp changed something; the coin stays usable either way,
    // because the size indexes the tuning lists.
    if (clamped != value)
        Qel::Warning(Qel::Sprintf("Coin \"%s\": size %d is out of range 0..%d, using %d\n", Qel::ShownInMessage(GetName()).c_str(), value,
                                  SizeCount - 1, clamped));
    m_size = CoinSize{clamped};
}

float Coin::GetScale() const
{
    // A tuned scale of 1.5 gives a radius of 0.3.
    return GetListValue(g_vars.CoinScale, GetCoinSize()) * kRadiusPerScale;
}

bool Coin::AcceptsSwimmer(int upgradeLevel) const
{
    if (GetState() != Active || m_taken || m_ignoredBySwimmer)
        return false;
    return SwimmerTakes(upgradeLevel, GetCoinSize());
}

void Coin::TryCollect(const Vector2& collector, float reach)
{
    if (m_taken)
        return;
    const Vector2 position = GetPosition();
    const float r = GetScale();
    // Squared lengths are compared, which spares a root. A coin of radius 0.2 and a Swimmer's
    // reach of 0.25 meet below a distance of 0.45; at exactly that distance the coin is not taken.
    if ((collector - position).GetSquaredLength() >= (r + reach) * (r + reach))
        return;
    Level* level = GetLevel();
    // The coin's width is measured on the screen, so the flying coin follows the current zoom: 40
    // pixels across give a scale of 1.
    const Vector2 right = level->WorldToScreen(position + Vector2(r, 0.0f));
    const Vector2 left = level->WorldToScreen(position - Vector2(r, 0.0f));
    const float flyScale = (right - left).GetLength() * kFlyScalePerPixel;
    // Set before the payout and the trigger actions, so that nothing they set off can collect the
    // coin a second time.
    m_taken = true;
    m_scene->PlayMarker("Take");
    // Without a running game screen no coins are paid, but the score popup and the trigger actions
    // still follow.
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning()) {
        screen->AddCoins(GetListValue(g_vars.CoinCost, GetCoinSize()), false);
        screen->SpawnCoinFlyEffect(position, flyScale);
    }
    level->SpawnScorePopup(GetListValue(g_vars.PickCoinScore, GetCoinSize()), position.x, position.y, 0xFFFFFFFFu,
                           1.0f);
    ExecuteTriggerActions();
}

void Coin::Spawn()
{
    // Decided from the position at spawn; a coin that later drifts into or out of an area keeps
    // its answer.
    m_inSecretArea = IsInsideEnabledAreaTrigger(*GetLevel(), GetPosition());
    // A coin dropped while the avatar has its Swimmer shows its marker as the others do.
    if (Avatar* avatar = GetLevel()->GetAvatar())
        OnHelpersChanged(avatar);
    GameObject::Spawn();
}

void Coin::Update(float dt)
{
    Level* level = GetLevel();
    if (!m_taken) {
        if (Avatar* avatar = level->GetAvatar()) {
            // The avatar is tried before the Swimmers, and its reach is the radius of its orbit.
            TryCollect(avatar->GetPosition(), avatar->GetOrbitRadius());
            if (!m_ignoredBySwimmer) {
                // AcceptsSwimmer is asked again for each Swimmer and refuses a taken coin, so the
                // first one within reach gets it.
                for (const auto& entry : level->GetSwimmers())
                    if (AcceptsSwimmer(entry.item->GetUpgradeLevel()))
                        TryCollect(entry.item->GetPosition(), SwimmerReach);
            }
        }
    }
    // Tested anew, because the collecting above may just have taken the coin.
    if (!m_taken) {
        // With dt 0.1 the coin loses 5 percent, so a speed of 0.5 falls to 0.475.
        m_velocity -= m_velocity * (kDriftDamping * dt);
        // The limit is a speed of about 0.1. It also keeps a coin at rest, whose velocity has no
        // direction, away from Normalize.
        if (m_velocity.GetSquaredLength() > kProbeSpeedSquared) {
            Vector2 direction = m_velocity;
            direction.Normalize();
            // The probe lies one radius ahead of the centre, so the coin stops when its rim meets
            // the wall. It does not bounce: the velocity is cleared and the coin stays there.
            const Vector2 probe = GetPosition() + direction * GetScale();
            if (IsPointBlocked(probe.x, probe.y, *level))
                m_velocity = Vector2();
        }
        SetPosition(GetPosition() + m_velocity * dt);
    } else if (!m_scene->IsPlaying()) {
        Remove();
    }
}

void Coin::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const float scale = GetListValue(g_vars.CoinScale, GetCoinSize());
    bool drawn = true;
    // A taken coin is queued even out of view, since Update waits for its animation to end before
    // removing it.
    if (!m_taken) {
        // Twice the radius from GetScale, so the box reaches beyond the circle used for
        // collecting.
        const float half = scale * 0.4f;
        Qel::Aabb2 box;
        box.Set(GetPosition() - Vector2(half, half), GetPosition() + Vector2(half, half));
        drawn = box.Intersects(view);
    }
    if (drawn) {
        m_scene->SetPosition(GetPosition());
        m_scene->SetScale(Pixels::SceneScale(scale));
        renderQueue.Add(m_scene.get(), 4, 1.0f);
    }
    QueueMarker(renderQueue, view);
}

void Coin::QueueMarker(RenderQueue& renderQueue, const Qel::Aabb2& view)
{
    const Vector2 position = GetPosition();
    if (m_taken || !m_showMarker)
        return;
    if (position.x >= view.min.x && position.x <= view.max.x && position.y >= view.min.y && position.y <= view.max.y)
        return;
    // Made on first need and kept for later frames; OnHelpersChanged drops it when the avatar has
    // no Swimmer.
    if (!m_marker)
        m_marker.reset(CreateEffect("CoinGlow"));
    const Vector2 centre = view.GetCenter();
    Vector2 direction = position - centre;
    direction.Normalize();
    const Vector2 edge = IntersectRayWithRect(centre, direction, view);
    const float distance = (position - edge).GetLength();
    // The fade meets the full value without a jump: 0.6 beyond the edge gives 0.4, and 1.2 gives
    // 0.8.
    const float alpha = distance < kMarkerFadeDistance ? distance * kMarkerFadeRate : kMarkerAlpha;
    // The size falls by one for each unit of distance: 6.5 at the edge, 3.5 at a distance of 3,
    // and 1.5 from 5 onwards.
    const float size =
        distance < kMarkerGrowDistance ? (kMarkerGrowDistance - distance) + kMarkerMinSize : kMarkerMinSize;
    if (!(alpha > 0.0f))
        return;
    m_marker->SetPosition(edge);
    m_marker->SetScale(Pixels::SceneScale(size));
    SetActorAlpha(*m_marker, alpha);
    renderQueue.Add(m_marker.get(), 5, 1.0f);
}

void Coin::DebugDraw()
{
    DrawDebugCircle(GetPosition(), GetScale(), 0xFF00FF00u);
}

void Coin::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    // An inactive coin is also refused by AcceptsSwimmer, so no Swimmer goes for it before Trigger
    // activates it.
    Deactivate();
}

void Coin::Trigger(GameObject* trigger)
{
    // An inactive coin is in no level; the one that triggers it is.
    if (trigger && trigger->IsInLevel())
        Activate(trigger->GetLevel());
}

void Coin::OnHelpersChanged(Avatar* avatar)
{
    // A null avatar counts as having no Swimmer, which hides the marker and frees its graphic.
    m_showMarker = avatar && avatar->HasSwimmer();
    if (!m_showMarker)
        m_marker.reset();
}

void Coin::Fields(StateIo& io)
{
    int32_t size = GetCoinSize();
    io.Field(size);
    // Taken over as read, without a range check; StateLoaded passes it through SetSize afterwards.
    m_size = CoinSize{size};
    io.Field(m_velocity);
    io.Field(m_taken);
    io.Field(m_inSecretArea);
    io.Field(m_showMarker);
    io.Field(m_ignoredBySwimmer);
}

void Coin::StateLoaded()
{
    GameObject::StateLoaded();
    // Setting the size to itself looks idle, but it clamps a value out of range that Fields has
    // read.
    SetSize(m_size);
    if (m_taken)
        m_scene->PlayMarker("Take");
}

Coin* SpawnCoin(float x, float y, int size, Level& level, bool launch, float angle)
{
    auto* coin = new Coin(true);
    coin->SetPosition(Vector2(x, y));
    // Clamped here already, so a size out of range passes without the warning from SetSize.
    coin->SetSize(CoinSize{std::clamp(size, 0, Coin::SizeCount - 1)});
    if (launch) {
        const Vector2 normal = GetGridNormal(x, y, level);
        float speed = kAimedLaunchSpeed;
        // A wall nearby overrides the angle passed in. A normal with both parts under 0.001 means
        // there is no wall to jump from.
        if (std::fabs(normal.x) >= 0.001f || std::fabs(normal.y) >= 0.001f) {
            angle = AngleFromVector(normal) + RandomRange(-kLaunchSpread, kLaunchSpread);
        } else if (angle >= 0.0f) {
            // An angle of 90 becomes one between 70 and 110. The sign has been tested by now, so a
            // result below 0 is still a plain direction.
            angle += RandomRange(-kLaunchSpread, kLaunchSpread);
        } else {
            angle = RandomRange(0.0f, 360.0f);
            speed = kRandomLaunchSpeed;
        }
        coin->SetVelocity(VectorFromAngle(angle) * speed);
    }
    // Added only once position, size and velocity are set, as Spawn needs the position for the
    // secret-area test.
    level.AddObject(coin);
    return coin;
}

QEL_REGISTER_CLASS(Coin);
PELAMIRA_PLACEABLE_CLASS(Coin, 360);
