#include "src/Game/Objects/Creatures/CrystalSharkBase.h"

#include "src/Common/SoundManager.h"

namespace {

constexpr float kCrystalSharkVisualExtent = 0.8f;
// The reference radius of a converted shark, which keeps its size while it vanishes.
constexpr float kFriendReferenceRadius = 0.37f;

} // namespace

CrystalSharkBase::CrystalSharkBase()
{
    SetRadius(0.5f);
    SetReferenceRadius(0.69f);
    SetVisualExtent(kCrystalSharkVisualExtent);
    // Drawn along its heading.
    m_rotationOffset = 0.0f;
}

CrystalSharkBase::CrystalSharkBase(const char* scene) : CrystalSharkBase()
{
    SetScene(CreateCharacter(scene));
    PlayAnimation("EnemyIdle");
}

void CrystalSharkBase::Update(float dt)
{
    if (!IsFriend()) {
        GenericCreature::Update(dt);
        return;
    }
    // Converted: it does not swim on, and goes once its conversion has played.
    if (IsSceneStopped())
        Remove();
}

void CrystalSharkBase::ResetSize()
{
    // While it vanishes nothing may catch it.
    SetCaught(true);
    const float radius = GetRadius();
    GenericCreature::ResetSize();
    SetRadius(radius);
    SetReferenceRadius(kFriendReferenceRadius);
    SetVisualExtent(kCrystalSharkVisualExtent);
}

void CrystalSharkBase::HurtAvatar(Avatar& avatar)
{
    GenericCreature::HurtAvatar(avatar);
    if (!IsFriend())
        PlayAnimation("Attack");
}

void CrystalSharkBase::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void CrystalSharkBase::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void CrystalSharkBase::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

QEL_REGISTER_CLASS(CrystalSharkBase);
