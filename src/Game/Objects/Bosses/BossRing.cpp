/*
 * Sorts a touch by distance, ring and pause, in that order; only a touch that hurts the avatar
 * starts the pause.
 */
#include "src/Game/Objects/Bosses/BossRing.h"

#include "src/Game/Avatar.h"

namespace {

constexpr float kBossRingAvatarHitPause = 0.3f;

} // namespace

void BossRing::Update(float dt)
{
    if (m_pause > 0.0f)
        m_pause -= dt;
}

BossRing::Touch BossRing::Check(Avatar& avatar, GameObject& boss, const Rule& rule)
{
    const float orbit = avatar.GetOrbitRadius();
    const float reach = orbit + rule.reach;
    if (!((avatar.GetPosition() - boss.GetPosition()).GetSquaredLength() < reach * reach))
        return None;
    // Tested before the pause, which therefore never shields the boss. A ringWiderThan of 0
    // accepts any ring.
    if (avatar.HasFriends() && (rule.ringWiderThan <= 0.0f || orbit > rule.ringWiderThan))
        return HurtsBoss;
    if (m_pause > 0.0f)
        return None;
    m_pause = kBossRingAvatarHitPause;
    avatar.HitByEnemy(&boss, rule.avatarHitForce);
    return HurtsAvatar;
}
