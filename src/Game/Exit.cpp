/*
 * Ends the level when the avatar comes close and, in a wider ring, drags it in with a whirlpool.
 * Update does both from the distance between the two, and m_reached makes the ending happen once.
 * That flag also goes through the saved state, decides which animation a loaded exit shows and
 * switches off view culling.
 */
#include "src/Game/Exit.h"

#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

namespace {

constexpr float kReachDistance = 1.0f;
constexpr float kWhirlDistance = 2.5f;
// Half the side of the square that must touch the view for the exit to be drawn.
constexpr float kExitDrawExtent = 2.5f;

} // namespace

Exit::Exit() : m_scene(CreateItem("Exit"))
{
    m_scene->PlayMarker("Idle");
    m_scene->Advance(10000);
}

Exit::~Exit() = default;

void Exit::Update(float /*dt*/)
{
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    if (!avatar)
        return;
    const Vector2 toExit = GetPosition() - avatar->GetPosition();
    const float q = toExit.GetSquaredLength();
    // Compares squares to spare the root. The flag is set at once, so later frames inside the
    // radius do not finish the level again.
    if (!m_reached && q < kReachDistance * kReachDistance) {
        m_reached = true;
        m_scene->PlayMarker("Touch");
        avatar->FinishLevel(0.0f);
        level->Complete();
    }
    // The whirlpool: a pull in, a clockwise swirl, and braking of the speed along the pull.
    if (q < kWhirlDistance * kWhirlDistance && q > 0.0f) {
        const float d = std::sqrt(q);
        const Vector2 n = toExit * (1.0f / d);
        const float g = 1.0f / (d + 1.0f);
        // Negative while the avatar moves inwards and positive while it moves away, so escaping
        // adds to the pull. At d = 1.5, g is 0.4: the pull is 5.6 and the swirl 4, and an inward
        // speed of 2 lowers the pull by 0.6 to 5.
        const float damping = avatar->GetVelocity().Dot(n) * -0.3f;
        avatar->AddExternalPush(n * (damping + 14.0f * g) + Vector2(n.y, -n.x) * (10.0f * g));
    }
}

void Exit::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    // Once reached, the exit is queued even when its square lies outside the view.
    if (!m_reached) {
        Qel::Aabb2 box;
        const Vector2 extent(kExitDrawExtent, kExitDrawExtent);
        box.Set(GetPosition() - extent, GetPosition() + extent);
        if (!box.Intersects(view))
            return;
    }
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 4, 1.0f);
}

void Exit::ShowHudIcon(float screenX, float screenY, float alpha)
{
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->ShowExitIcon(Vector2(screenX, screenY), alpha);
}

void Exit::Fields(StateIo& io)
{
    io.Field(m_reached);
}

void Exit::StateLoaded()
{
    ProgressChainElement::StateLoaded();
    // Update plays this marker only at the moment of reaching, which a loaded exit has already
    // passed, so it is started again here.
    if (m_reached)
        m_scene->PlayMarker("Touch");
}

QEL_REGISTER_CLASS(Exit);
PELAMIRA_PLACEABLE_CLASS(Exit, 460);
