// The avatar's companions and rewards: its helpers and the flags they give, the defender turtles,
// the summoning of free friends, the kill combos and the power-up timers.

#include "src/Game/Avatar.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/HelperState.h"
#include "src/Game/HudBanner.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int kSwimmerKind = HelperState::Swimmer;
constexpr int kScoutKind = HelperState::Scout;
constexpr int kStealthKind = HelperState::Stealth;
// A Scout above this level is a strong one.
constexpr int kStrongScoutLevel = 2;
// Hiding pulses the glow during its last seconds.
constexpr float kStealthPulseTime = 2.0f;
// Floor for both the fade and the pulse in SetStealth, so a hidden avatar keeps a faint glow.
constexpr float kMinGlowAlpha = 0.2f;
// SuperGlow summons from at least this far, at least this strongly.
constexpr float kSuperGlowSummonRadius = 5.0f;
constexpr float kSuperGlowSummonForce = 13.0f;
// The orbit radius times this is 1 at the radius of one orbiting friend.
constexpr float kSummonForceScale = 3.3333333f;
// The burst counts as boosting until its last half second.
constexpr float kBurstTail = 0.5f;
// The invincibility effect goes off this long before the invincibility ends.
constexpr float kInvincibilityEffectLead = 2.0f;
// A kill counts towards the combos this long.
constexpr float kComboWindow = 2.0f;
constexpr uint32_t kPopupColour = 0xFFFFFFFFu;
constexpr int kTurtleKinds = 5;

// The game's turtles: Defender1 to Defender5 by index.
Creature* CreateDefender(int index)
{
    // The index wraps round the five classes: 0 gives Defender1, 4 gives Defender5 and 5 gives
    // Defender1 again.
    const std::string name = Qel::Sprintf("Defender%d", index % kTurtleKinds + 1);
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
    if (!info) {
        Qel::Warning(Qel::Sprintf("No defender: the class %s is not part of the game\n", name.c_str()));
        return nullptr;
    }
    // The smart pointer holds the new object until the cast has shown it to be a Creature. An
    // object of another class is destroyed on return and the caller gets null; a Creature is
    // released to the caller as a raw pointer.
    std::unique_ptr<Qel::Object> object(info->CreateInstance());
    auto* defender = dynamic_cast<Creature*>(object.get());
    if (defender)
        object.release();
    return defender;
}

// Null when the object does not implement the hooks, so callers test the result before use.
const HelperHooks* HooksOf(const GameObject* helper)
{
    return dynamic_cast<const HelperHooks*>(helper);
}

// The HUD banner of a combo tier 0..3.
void PlayComboBanner(int tier)
{
    // The tier is added to the first combo banner, which needs the four banner values to follow
    // each other in tier order. Without a running game screen nothing is shown.
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->PlayBanner(HudBanner(int(HudBanner::Combo) + tier));
}

} // namespace

// Helpers ------------------------------------------------------------------------------------------

void Avatar::AddHelper(GameObject* helper)
{
    auto* hooks = Qel::DynamicCast<Helper>(helper);
    QEL_ASSERT(hooks && !hooks->GetOwner());
    hooks->SetOwner(this);
    m_helpers.push_back(helper);
    // The list has to be changed before this call, because the flags are worked out from the list
    // alone.
    RefreshHelperFlags();
}

void Avatar::RemoveHelper(GameObject* helper)
{
    // A helper that is not in the list keeps its owner, but the flags are still recomputed and
    // announced.
    const auto found = std::find(m_helpers.begin(), m_helpers.end(), helper);
    if (found != m_helpers.end()) {
        auto* hooks = Qel::DynamicCast<Helper>(helper);
        QEL_ASSERT(hooks && hooks->GetOwner() == this);
        hooks->SetOwner(nullptr);
        m_helpers.erase(found);
    }
    RefreshHelperFlags();
}

void Avatar::RefreshHelperFlags()
{
    // The flags come first so that objects asking the avatar from OnHelpersChanged see the new
    // values. Outside a level only the flags change.
    ComputeHelperFlags();
    if (!IsInLevel())
        return;
    Level* level = GetLevel();
    // Inactive objects are told as well, so they do not hold on to an outdated view of the
    // helpers.
    for (GameObjectCollection* objects : {&level->GetObjects(), &level->GetInactiveObjects()})
        for (const auto& entry : *objects)
            entry.item->OnHelpersChanged(this);
}

void Avatar::ComputeHelperFlags()
{
    // Everything is rebuilt from zero, so a helper that left needs no undoing and repeated calls
    // give the same result.
    m_hasScout = false;
    m_hasSwimmer = false;
    m_hasStrongScout = false;
    m_speedLevel = 0;
    bool stealth = false;
    for (const GameObject* helper : m_helpers) {
        const HelperHooks* hooks = HooksOf(helper);
        if (!hooks)
            continue;
        const int level = hooks->GetUpgradeLevel();
        switch (hooks->GetHelperKind()) {
        case kScoutKind:
            m_hasScout = true;
            if (level > kStrongScoutLevel)
                m_hasStrongScout = true;
            break;
        case kSwimmerKind:
            m_hasSwimmer = true;
            // The best Swimmer counts, not the sum: upgrade levels 0 and 2 give speed level 3. The
            // added one sets a level 0 Swimmer apart from having none.
            m_speedLevel = std::max(m_speedLevel, level + 1);
            break;
        case kStealthKind:
            stealth = true;
            break;
        default:
            break;
        }
    }
    // Hiding is only ended here; SetStealth is what starts it.
    if (!stealth)
        m_hidden = false;
}

void Avatar::SetStealth(float dt, bool hidden, float timeLeft)
{
    m_hidden = hidden;
    if (!hidden)
        return;
    if (timeLeft > kStealthPulseTime) {
        // Fades by 2 per second: from full glow the floor is reached after 0.4 s.
        m_glowAlpha = std::max(kMinGlowAlpha, m_glowAlpha - 2.0f * dt);
    } else {
        const float pi = std::numbers::pi_v<float>;
        // The sine is mapped to an alpha between 0.2 and 0.8, with a period of two thirds of a
        // second, so three pulses fit into the last two seconds. At 2 s left the sine is -1 and
        // the alpha 0.2, which joins the end of the fade without a jump; at 1/3 s left it peaks at
        // 0.8, and at 0 it is back at 0.2.
        m_glowAlpha = kMinGlowAlpha + 0.6f * (std::sin(3.0f * pi * timeLeft - pi / 2.0f) + 1.0f) / 2.0f;
    }
}

bool Avatar::AlarmScouts(Creature* thief, Creature* friendCreature)
{
    for (GameObject* helper : m_helpers) {
        const HelperHooks* hooks = HooksOf(helper);
        auto* scout = dynamic_cast<ScoutAlarmHooks*>(helper);
        // RaiseAlarm stands last because it acts: it is reached only for a Scout, and once one
        // succeeds the Scouts after it are not asked.
        if (hooks && scout && hooks->GetHelperKind() == kScoutKind && scout->RaiseAlarm(thief, friendCreature))
            return true;
    }
    return false;
}

// Defenders ----------------------------------------------------------------------------------------

void Avatar::SetDefendersCount(int count)
{
    // A negative count means none.
    count = std::max(count, 0);
    while (int(m_defenders.size()) < count) {
        const int index = int(m_defenders.size());
        Creature* defender = m_defenderMaker ? m_defenderMaker(index) : CreateDefender(index);
        // Without a new defender the list would not grow and the loop would not end, so the count
        // stays short instead.
        if (!defender)
            break;
        defender->SetPosition(GetPosition());
        GetLevel()->AddObject(defender);
        m_train.AddDefender(defender, Qel::Vector2(0.0f, 0.0f));
        m_defenders.push_back(defender);
    }
    while (int(m_defenders.size()) > count) {
        GameObject* released = m_train.ReleaseDefender();
        // The ring's last need not be the list's last; one the ring no longer holds goes last.
        const auto found = std::find(m_defenders.begin(), m_defenders.end(), released);
        // Either branch takes exactly one entry off the list, so the loop ends even when the train
        // has no defender to release.
        if (!released || found == m_defenders.end()) {
            released = m_defenders.back();
            m_defenders.pop_back();
        } else {
            m_defenders.erase(found);
        }
        released->Remove();
    }
}

// Summoning ----------------------------------------------------------------------------------------

float Avatar::GetSummonRadius() const
{
    float radius = g_vars.SummonBasicRadius + m_train.GetOrbitRadius() * g_vars.SummonGrowRadiusFactor;
    if (m_superGlowTimer > 0.0f)
        radius = std::max(radius, kSuperGlowSummonRadius);
    return radius;
}

float Avatar::GetSummonForce() const
{
    // An orbit radius of 0.3 scales to 1 and gives a force of 1 whatever the factor; 0.6 gives 1
    // plus the factor. Below 0.3 a positive factor takes the force under 1.
    float force = (m_train.GetOrbitRadius() * kSummonForceScale - 1.0f) * g_vars.SummonForceFactor + 1.0f;
    if (m_superGlowTimer > 0.0f)
        force = std::max(force, kSuperGlowSummonForce);
    return force;
}

void Avatar::UpdateSummonPhase(float dt)
{
    const float radius = GetSummonRadius();
    // Nothing to sweep round without a radius.
    if (!(radius > 0.0f))
        return;
    // The phase is a fraction of a round kept within one unit. Dividing by the radius makes a
    // wider circle take longer at the same roam speed.
    m_summonPhase += g_vars.FriendRoamSpeed / radius * GetSummonForce() * dt;
    // A phase that is no number would survive every later addition, so it starts again from zero.
    if (!std::isfinite(m_summonPhase))
        m_summonPhase = 0.0f;
    // fmod keeps the sign, so a phase of -0.25 stays negative here and becomes 0.75 below.
    m_summonPhase = std::fmod(m_summonPhase, 1.0f);
    if (m_summonPhase < 0.0f)
        m_summonPhase += 1.0f;
}

// Combos -------------------------------------------------------------------------------------------

int Avatar::CheckCombo()
{
    // Each tier keeps its own list of ages, and a kill enters all four, so a reward in a low tier
    // does not use up the progress towards a higher one.
    for (std::vector<float>& ages : m_killAges)
        ages.push_back(0.0f);
    const int32_t kills[] = {g_vars.ComboKills, g_vars.SuperComboKills, g_vars.MegaComboKills,
                             g_vars.FantasticComboKills};
    const int32_t scores[] = {g_vars.ComboScore, g_vars.SuperComboScore, g_vars.MegaComboScore,
                              g_vars.FantasticComboScore};
    // From the highest tier down, so one kill earns at most one reward, the best it reaches.
    for (int tier = int(m_killAges.size()) - 1; tier >= 0; --tier) {
        if (int64_t(m_killAges[size_t(tier)].size()) < int64_t(kills[tier]))
            continue;
        GetLevel()->SpawnScorePopup(scores[tier], GetPosition().x, GetPosition().y - 0.5f, kPopupColour, 1.0f);
        PlayComboBanner(tier);
        // Higher tiers keep their kills. With thresholds of 3 and 5, the third kill rewards the
        // first tier and clears its list alone; two more inside the window bring the second list
        // to 5 and reward that tier.
        for (int lower = 0; lower <= tier; ++lower)
            m_killAges[size_t(lower)].clear();
        break;
    }
    const int counted = m_boostKillCount;
    // Saturating, so a very long run of kills stays at the largest value instead of overflowing.
    m_boostKillCount = Qel::SaturatingAdd(m_boostKillCount, 1);
    return counted;
}

void Avatar::AgeKills(float dt)
{
    for (std::vector<float>& ages : m_killAges) {
        for (float& age : ages)
            age += dt;
        // Ages are raised first, then those at or past the window are dropped: a kill exactly two
        // seconds old no longer counts.
        std::erase_if(ages, [](float age) { return age >= kComboWindow; });
    }
}

// Power-ups ----------------------------------------------------------------------------------------

void Avatar::StartSpeedBurst()
{
    // The tail comes on top, so the boosting part lasts the full power-up time. A second start
    // replaces the remaining time and does not add to it.
    m_speedBurstTimer = g_vars.SpeedBurstPowerUpTime + kBurstTail;
}

void Avatar::StartSuperGlow()
{
    m_superGlowTimer = g_vars.SuperGlowPowerUpTime;
}

void Avatar::StartInvincibility()
{
    m_invincibilityTimer = g_vars.InvincibilityPowerUpTime;
}

void Avatar::UpdatePowerUpEffects()
{
    const bool superGlow = m_superGlowTimer > 0.0f;
    // The marker is played only when the state changes; playing it every frame would keep
    // restarting the animation.
    if (superGlow != m_superGlowShown) {
        m_superGlowShown = superGlow;
        m_superGlow->PlayMarker(superGlow ? "Active" : "Inactive");
    }
    // Picking up another one during the final two seconds lifts the timer over the lead again and
    // switches the effect back on.
    const bool invincible = m_invincibilityTimer > kInvincibilityEffectLead;
    if (invincible != m_invincibilityShown) {
        m_invincibilityShown = invincible;
        m_invincibility->PlayMarker(invincible ? "Enable" : "Disable");
    }
}

// Cheats -------------------------------------------------------------------------------------------

void Avatar::SpawnStem()
{
    auto* stem = new Stem;
    stem->SetPosition(GetPosition());
    GetLevel()->AddObject(stem);
    // The stem joins through its own contact handling, as if touched, and by then it has its
    // position and is in the level.
    stem->OnAvatarContact(*this);
}
