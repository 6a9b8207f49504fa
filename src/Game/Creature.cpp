#include "src/Game/Creature.h"

#include "src/Common/GameUtils.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <algorithm>

void Creature::Register()
{
    Qel::AddProperty<Creature, float>("Speed", &Creature::GetSpeed, &Creature::SetSpeed);
    Qel::AddProperty<Creature, bool>("InstantKill", &Creature::GetInstantKill, &Creature::SetInstantKill);
}

Creature::Creature() = default;

Creature::~Creature() = default;

void Creature::SetScene(Qel::Graphic* scene)
{
    m_scene.reset(scene);
}

void Creature::PlayAnimation(const std::string& marker)
{
    QEL_ASSERT_MSG(m_scene, "Creature without a scene");
    m_scene->PlayMarker(marker);
}

void Creature::SetAlpha(float alpha)
{
    QEL_ASSERT_MSG(m_scene, "Creature without a scene");
    SetActorAlpha(*m_scene, alpha);
}

void Creature::StartPanic(float duration, float speed)
{
    m_panicTimer = duration;
    m_panicDuration = duration;
    m_panicSpeed = speed;
}

void Creature::SetAttackCooldown(float t)
{
    m_attackCooldown = std::max(m_attackCooldown, t);
}

void Creature::PlaySoundGroup(int group, float delay)
{
    if (delay > 0.0f) {
        m_pendingSoundGroup = group;
        m_pendingSoundDelay = delay;
        return;
    }
    float volume = 0.0f;
    float pan = 0.0f;
    if (GetSoundVolumePan(volume, pan))
        g_soundManager.PlayGroup(group, volume, pan);
}

void Creature::QueueSceneRender(RenderQueue& renderQueue, const Qel::Aabb2& view, int pass)
{
    if (!m_scene)
        return;
    const Qel::Vector2& position = GetPosition();
    const float extent = GetRadius() * m_visualExtent / m_referenceRadius;
    Qel::Aabb2 box;
    box.Set(position - Qel::Vector2(extent, extent), position + Qel::Vector2(extent, extent));
    if (!box.Intersects(view)) {
        // Off screen its emitters cost nothing: they are emptied as it leaves the view.
        if (!m_offScreen)
            ClearParticlesRecursive(*m_scene);
        m_offScreen = true;
        return;
    }
    const float scale = GetRadius() / m_referenceRadius / 256.0f;
    m_scene->SetPosition(position);
    m_scene->SetRotation(m_heading + m_rotationOffset);
    m_scene->SetScale(Qel::Vector2(scale, scale));
    renderQueue.Add(m_scene.get(), pass, m_timeFactor);
    m_offScreen = false;
}

void Creature::SaveFields(StateWriter& writer)
{
    writer.WriteFloat(m_referenceRadius);
    writer.WriteFloat(m_visualExtent);
    writer.WriteFloat(m_rotationOffset);
    writer.WriteFloat(m_moveSpeed);
    writer.WriteFloat(m_speed);
    writer.WriteBool(m_friend);
    writer.WriteFloat(m_heading);
    writer.WriteFloat(m_panicTimer);
    writer.WriteFloat(m_panicDuration);
    writer.WriteFloat(m_panicSpeed);
    writer.WriteFloat(m_attackCooldown);
    writer.WriteBool(m_instantKill);
    writer.WriteBool(m_inTrain);
    writer.WriteBool(m_offScreen);
    writer.WriteFloat(m_timeFactor);
    writer.WriteBool(m_attached);
}

void Creature::LoadFields(StateReader& reader)
{
    reader.ReadFloat(m_referenceRadius);
    reader.ReadFloat(m_visualExtent);
    reader.ReadFloat(m_rotationOffset);
    reader.ReadFloat(m_moveSpeed);
    reader.ReadFloat(m_speed);
    reader.ReadBool(m_friend);
    reader.ReadFloat(m_heading);
    reader.ReadFloat(m_panicTimer);
    reader.ReadFloat(m_panicDuration);
    reader.ReadFloat(m_panicSpeed);
    reader.ReadFloat(m_attackCooldown);
    reader.ReadBool(m_instantKill);
    reader.ReadBool(m_inTrain);
    reader.ReadBool(m_offScreen);
    reader.ReadFloat(m_timeFactor);
    reader.ReadBool(m_attached);
    if (m_scene && m_friend)
        m_scene->PlayMarker(m_inTrain ? "Attached" : "Idle");
}

void Creature::Update(float dt)
{
    for (float* timer : {&m_panicTimer, &m_attackCooldown, &m_joinSoundBlock})
        if (*timer > 0.0f)
            *timer -= dt;
    if (m_pendingSoundDelay > 0.0f) {
        m_pendingSoundDelay -= dt;
        if (m_pendingSoundDelay <= 0.0f)
            PlaySoundGroup(m_pendingSoundGroup, 0.0f);
    }
}

void Creature::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (!m_inTrain)
        QueueSceneRender(renderQueue, view, 2);
}

QEL_REGISTER_CLASS(Creature);
