/*
 * Runs a fruit that can be eaten once. Spawn starts the marker "Normal"; Update then compares the
 * avatar's distance with its reach, and on contact sets m_eaten, applies the power-up and fires
 * the trigger actions. After that m_eaten decides the rest: no icon position, drawing even out of
 * view, and removal once "Eat" has ended.
 */
#include "src/Game/Objects/PowerUps/Fruit.h"

#include "src/Common/GameUtils.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

namespace {

constexpr float kFruitDrawExtent = 2.0f;
constexpr float kFruitEatMargin = 0.1f;

} // namespace

Fruit::Fruit(PowerUpKind kind)
    : SerializableClass(kind), m_scene(CreateItem(std::string(GetPowerUpSceneName(kind)) + "Fruit"))
{
}

Fruit::~Fruit() = default;

bool Fruit::GetIconPosition(Vector2& position) const
{
    position = GetPosition();
    return !m_eaten;
}

void Fruit::ApplyEffect(Avatar& avatar)
{
    ApplyPowerUp(GetKind(), avatar, GetPosition());
}

void Fruit::Spawn()
{
    m_scene->PlayMarker("Normal");
    PowerUpIconObject::Spawn();
}

void Fruit::Update(float /*dt*/)
{
    if (m_eaten) {
        if (!m_scene->IsPlaying())
            Remove();
        return;
    }
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    // Squares are compared, which saves a root: an orbit radius of 0.5 gives a reach of 0.6, so
    // the fruit is eaten below a squared distance of 0.36.
    const float reach = avatar->GetOrbitRadius() + kFruitEatMargin;
    if ((GetPosition() - avatar->GetPosition()).GetSquaredLength() < reach * reach) {
        m_scene->PlayMarker("Eat");
        // From the next Update on, the branch above returns early, so the effect is applied only
        // once.
        m_eaten = true;
        ApplyEffect(*avatar);
        ExecuteTriggerActions();
    }
}

void Fruit::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    Qel::Aabb2 box;
    const Vector2 extent(kFruitDrawExtent, kFruitDrawExtent);
    box.Set(GetPosition() - extent, GetPosition() + extent);
    if (m_eaten || box.Intersects(view)) {
        m_scene->SetPosition(GetPosition());
        renderQueue.Add(m_scene.get(), 2, 1.0f);
    }
    PowerUpIconObject::QueueRender(renderQueue, lightQueue, view);
}

void Fruit::DebugDraw()
{
    DrawDebugCircle(GetPosition(), 0.1f, 0xFFFFFFFFu);
}

void Fruit::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    Deactivate();
}

void Fruit::Trigger(GameObject* trigger)
{
    // A waiting fruit is in no level; the one that triggers it is.
    if (trigger && trigger->IsInLevel())
        Activate(trigger->GetLevel());
}

void Fruit::Fields(StateIo& io)
{
    io.Field(m_eaten);
}

void Fruit::StateLoaded()
{
    PowerUpIconObject::StateLoaded();
    if (m_eaten) {
        // The mute lasts to the end of this block and so covers the marker; the effect itself is
        // not applied again.
        ScopedAudioMute mute;
        m_scene->PlayMarker("Eat");
    } else {
        m_scene->PlayMarker("Normal");
    }
}

QEL_REGISTER_CLASS(Fruit);
