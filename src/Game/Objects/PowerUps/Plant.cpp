/*
 * Runs a plant through an endless cycle: Growing until "Grow" has ended, Mature until the avatar
 * touches the fruit, Eaten until "Eat" has ended, then Growing again. The animation is the clock,
 * as Update moves on from Growing and Eaten when Stem() stops playing. QueueRender therefore
 * queues the scene out of view as well in those two states, while a mature plant can be left out.
 */
#include "src/Game/Objects/PowerUps/Plant.h"

#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

using Qel::Vector2;

namespace {

// Half the side of the square round the plant that must touch the view for it to be drawn.
constexpr float kPlantDrawExtent = 2.0f;
// The avatar eats the fruit from this much beyond its orbit radius.
constexpr float kPlantEatMargin = 0.1f;

} // namespace

Plant::Plant(PowerUpKind kind) : SerializableClass(kind), m_scene(CreateItem(GetPowerUpSceneName(kind)))
{
    const char* name = GetPowerUpSceneName(kind);
    m_plant = Qel::DynamicCast<Qel::Graphic>(m_scene->FindChild("Plant", false));
    if (!m_plant)
        Qel::Warning(Qel::Sprintf("Item \"%s\" has no graphic \"Plant\": its markers play on the item\n", name));
    // The marker is looked for beneath the plant graphic only, so a scene without "Plant" gives
    // both warnings.
    m_fruitMarker = m_plant ? Qel::DynamicCast<Qel::Graphic>(m_plant->FindChild("FruitMarker", false)) : nullptr;
    if (!m_fruitMarker)
        Qel::Warning(Qel::Sprintf("Item \"%s\" has no graphic \"FruitMarker\": the fruit hangs at the plant\n", name));
    m_scene->PlayMarker("Normal");
}

Plant::~Plant() = default;

Qel::Graphic& Plant::Stem() const
{
    return m_plant ? *m_plant : *m_scene;
}

Vector2 Plant::GetFruitPosition() const
{
    if (!m_fruitMarker)
        return GetPosition();
    // QueueRender moves the scene only when it is drawn, so the scene is put in place here before
    // the marker's world position is read.
    m_scene->SetPosition(GetPosition());
    return GetWorldPosition(*m_fruitMarker);
}

bool Plant::GetIconPosition(Vector2& position) const
{
    position = GetPosition();
    return m_state == Mature;
}

void Plant::ApplyEffect(Avatar& avatar)
{
    ApplyPowerUp(GetKind(), avatar, GetFruitPosition());
}

void Plant::Spawn()
{
    m_state = Growing;
    Stem().PlayMarker("Grow");
    PowerUpIconObject::Spawn();
}

void Plant::Update(float /*dt*/)
{
    switch (m_state) {
    case Growing:
        // The fruit can be eaten from the next Update at the earliest, since the switch has
        // already chosen this case.
        if (!Stem().IsPlaying())
            m_state = Mature;
        break;
    case Mature: {
        Avatar* avatar = GetLevel()->GetAvatar();
        // The plant's own distance is checked first, so far from the plant the marker's position
        // need not be worked out.
        if (!avatar || !IsWithinDistance(*avatar, EatDistance))
            break;
        // With an orbit radius of 0.5 the reach is 0.6: a fruit 0.5 away is eaten, as 0.25 is less
        // than 0.36.
        const float reach = avatar->GetOrbitRadius() + kPlantEatMargin;
        if ((GetFruitPosition() - avatar->GetPosition()).GetSquaredLength() < reach * reach) {
            Stem().PlayMarker("Eat");
            m_state = Eaten;
            ApplyEffect(*avatar);
        }
        break;
    }
    case Eaten:
        if (!Stem().IsPlaying()) {
            Stem().PlayMarker("Grow");
            m_state = Growing;
        }
        break;
    }
}

void Plant::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    Qel::Aabb2 box;
    const Vector2 extent(kPlantDrawExtent, kPlantDrawExtent);
    box.Set(GetPosition() - extent, GetPosition() + extent);
    if (m_state == Eaten || box.Intersects(view)) {
        m_scene->SetPosition(GetPosition());
        renderQueue.Add(m_scene.get(), 1, 1.0f);
    } else if (m_state == Growing) {
        // Updated, not drawn: it goes on growing out of view.
        renderQueue.Add(m_scene.get(), 0, 1.0f);
    }
    PowerUpIconObject::QueueRender(renderQueue, lightQueue, view);
}

void Plant::DebugDraw()
{
    if (m_state == Mature)
        DrawDebugCircle(GetFruitPosition(), 0.1f, 0xFFFFFFFFu);
}

void Plant::Fields(StateIo& io)
{
    int32_t state = m_state;
    // The state passes through a plain integer so that its range is checked before it becomes a
    // State: 0 to 2 pass, 3 does not.
    io.Field(state);
    io.Require(state >= Growing && state <= Eaten, "plant state %d", state);
    m_state = State(state);
}

void Plant::StateLoaded()
{
    PowerUpIconObject::StateLoaded();
    if (m_state == Mature) {
        m_scene->PlayMarker("Mature");
    } else {
        // A plant saved as Eaten comes here too, and its effect is not applied again. How far
        // "Grow" had played is not among the fields, so it starts over.
        m_state = Growing;
        Stem().PlayMarker("Grow");
    }
}

QEL_REGISTER_CLASS(Plant);
