/*
 * Draws a barrel in two halves with its owner, if it has one, queued between them. QueueRender
 * records in m_visible whether the barrel met the view, and PlayAttack reads that, so a shot is
 * played only on a cannon that was in view at its last draw. GetBox supplies the box for the view
 * test and the debug outline.
 */
#include "src/Game/Objects/Creatures/SeaHogCannon.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Objects/Creatures/SeaHog.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// The halves and the hog share this pass, so the order in which they are queued can place the hog
// between them.
constexpr int kSeaHogCannonPass = 2;

} // namespace

SeaHogCannon::SeaHogCannon()
{
    m_top.reset(CreateCharacter("SeaHogCannonTop"));
    m_bottom.reset(CreateCharacter("SeaHogCannonBottom"));
    m_top->PlayMarker("Normal");
    m_bottom->PlayMarker("Normal");
}

// Defined here, where Graphic is a complete type; the header only declares it, and the unique_ptr
// members need the full type to delete it.
SeaHogCannon::~SeaHogCannon() = default;

// Turns and scales four local corners and takes the upright box around them. The barrel runs from
// -4 to 1 along its own y axis, so the position is not its middle: at (10, 5), unturned and at
// scale 2, the box is (8, -3) to (12, 7).
Qel::Aabb2 SeaHogCannon::GetBox() const
{
    const Vector2 corners[] = {{-1.0f, -4.0f}, {1.0f, -4.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    const Vector2 x = VectorFromAngle(m_rotation) * m_scale;
    const Vector2 y = VectorFromAngle(m_rotation + 90.0f) * m_scale;
    const Vector2& at = GetPosition();
    Qel::Aabb2 box(at, at);
    bool first = true;
    for (const Vector2& c : corners) {
        const Vector2 p = at + x * c.x + y * c.y;
        if (first) {
            box = Qel::Aabb2(p, p);
            first = false;
        }
        box = Qel::Aabb2(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::max(box.max.x, p.x),
                         std::max(box.max.y, p.y));
    }
    return box;
}

void SeaHogCannon::PlayAttack()
{
    if (!m_visible)
        return;
    m_top->PlayMarker("Attack");
    m_bottom->PlayMarker("Attack");
}

void SeaHogCannon::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (!view.Intersects(GetBox())) {
        // The hog may be far out on its shot and in view while the barrel is not, so it is still
        // queued.
        if (m_owner)
            m_owner->QueueSceneRender(renderQueue, view, kSeaHogCannonPass);
        m_visible = false;
        return;
    }
    const float scale = Pixels::ToGameUnits(m_scale);
    for (Qel::Graphic* half : {m_bottom.get(), m_top.get()}) {
        half->SetPosition(GetPosition());
        half->SetRotation(m_rotation);
        half->SetScale(Vector2(scale, scale));
    }
    // The hog shows between the halves, inside the barrel.
    renderQueue.Add(m_bottom.get(), kSeaHogCannonPass, 1.0f);
    if (m_owner)
        m_owner->QueueSceneRender(renderQueue, view, kSeaHogCannonPass);
    renderQueue.Add(m_top.get(), kSeaHogCannonPass, 1.0f);
    m_visible = true;
}

void SeaHogCannon::DebugDraw()
{
    const Qel::Aabb2 box = GetBox();
    const Vector2 corners[] = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFF808080u);
}

// Drops the owner when it goes away, since QueueRender would otherwise call into a hog that no
// longer exists.
void SeaHogCannon::ForgetObject(GameObject* object)
{
    if (object && object == m_owner)
        m_owner = nullptr;
    GameObject::ForgetObject(object);
}

void SeaHogCannon::Fields(StateIo& io)
{
    io.Ref(m_owner);
    io.Field(m_scale);
    io.Field(m_rotation);
    // A scale or rotation that is not finite would spoil the corners of GetBox and with them the
    // view test.
    io.Require(std::isfinite(m_scale) && std::isfinite(m_rotation), "a sea hog cannon of scale %g turned by %g",
               double(m_scale), double(m_rotation));
}

QEL_REGISTER_CLASS(SeaHogCannon);
