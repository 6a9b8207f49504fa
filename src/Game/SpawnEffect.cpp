/*
 * Plays one effect scene and removes its object once the scene has stopped.
 */
#include "src/Game/SpawnEffect.h"

#include "src/Common/RenderQueue.h"

#include "QelEngine/Common/Graphic.h"

SpawnEffect::SpawnEffect() : m_scene(CreateEffect("Spawn"))
{
    m_scene->PlayFromFrame(0);
}

SpawnEffect::~SpawnEffect() = default;

void SpawnEffect::Update(float /*dt*/)
{
    if (!m_scene->IsPlaying())
        Remove();
}

void SpawnEffect::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& /*view*/)
{
    // The scene has its own position, so it is brought to the object's before drawing.
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 4, 1.0f);
}
