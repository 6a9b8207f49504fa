/*
 * The wall's thickness is a position between two markers of a stopped animation, which ShowFilling
 * moves as the filling changes. Unlock takes the wall out of the level's blockers and starts the
 * burst, while StateLoaded picks the look of a wall that was saved open. The blocking flag
 * inherited from the box blocker tells the two conditions apart.
 */
#include "src/Game/Objects/Props/BubbleWall.h"

#include "src/Common/GameUtils.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Level.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

namespace {

// How far beyond its box the wall is still drawn, so that a bursting wall never pops at the edge
// of the view.
constexpr float kBubbleWallDrawMargin = 1.0f;
// Scene pixels to world units, halved: the box is centred on the position.
constexpr float kHalfPixel = 1.0f / 512.0f;

} // namespace

BubbleWall::BubbleWall() : m_scene(CreateItem("BubbleWall"))
{
    SetAnimationBetweenMarkers(*m_scene, "LockedMin", "LockedMax", 1.0f);
    // Stopped, so that the wall holds this thickness until ShowFilling or Unlock changes it.
    m_scene->Stop();
    // A picture 512 pixels wide gives corners at -1 and 1, a box two units wide.
    const Vector2 half = m_scene->GetSize() * kHalfPixel;
    SetCorners(-half, half);
}

BubbleWall::~BubbleWall() = default;

void BubbleWall::ShowFilling(float fraction)
{
    // The fraction is turned round, since the thickest look lies at 1: a house a quarter full
    // shows the wall at 0.75.
    SetAnimationBetweenMarkers(*m_scene, "LockedMin", "LockedMax", 1.0f - fraction);
    m_scene->Update(0);
}

void BubbleWall::Unlock()
{
    // Only the first call finds the wall blocking, so a repeated call does not remove it from the
    // blockers again.
    if (IsBlocking()) {
        QEL_ASSERT_MSG(IsInLevel(), "Bubble wall unlocked out of a level");
        GetLevel()->GetBlockers().Remove(this);
        SetBlocking(false);
    }
    m_scene->PlayMarker("Unlocked");
}

void BubbleWall::StateLoaded()
{
    DefaultBoxBlocker::StateLoaded();
    // A wall still blocking keeps the full thickness set by the constructor, as the filling is not
    // among the fields saved here.
    if (!IsBlocking())
        m_scene->PlayMarker("Inactive");
}

void BubbleWall::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    Qel::Aabb2 box;
    GetBox(box);
    // With the margin of 1, a wall whose box ends 0.8 outside the view is still queued.
    box.Inflate(Vector2(kBubbleWallDrawMargin, kBubbleWallDrawMargin));
    if (!box.Intersects(view))
        return;
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 4, 1.0f);
}

void BubbleWall::DebugDraw()
{
    Qel::Aabb2 box;
    GetBox(box);
    const Vector2 corners[4] = {box.min, Vector2(box.max.x, box.min.y), box.max, Vector2(box.min.x, box.max.y)};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFF00FF00u);
}

QEL_REGISTER_CLASS(BubbleWall);
PELAMIRA_PLACEABLE_CLASS(BubbleWall, 380);
