/*
 * While the trigger is in a level it is listed among the level's area triggers, and each update
 * tests the avatar's position against its rectangle. When it fires, it pays the bonus, ends the
 * level if its name asks for that, runs its actions and removes itself. The enabled flag is kept
 * in step with activation by Spawn and Trigger, and the two free functions at the end read it to
 * answer questions about secret areas.
 */
#include "src/Game/Objects/Props/AreaTrigger.h"

#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/PropertyInfo.h"

using Qel::Vector2;

namespace {

const char* const kOrbitTutorialName = "Orbit_tutorial_special";
const char* const kLevelEndName = "Level_end_special";

} // namespace

void AreaTrigger::Register()
{
    AreaTriggerKeys::Declare<AreaTrigger>();
}

Qel::Aabb2 AreaTrigger::GetBounds() const
{
    // A size of (4, 2) at position (10, 5) gives the box from (8, 4) to (12, 6).
    const Vector2 half = m_size * 0.5f;
    return Qel::Aabb2(GetPosition() - half, GetPosition() + half);
}

bool AreaTrigger::Contains(const Vector2& point) const
{
    const Qel::Aabb2 box = GetBounds();
    return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y;
}

bool AreaTrigger::CanFire(const Avatar& avatar) const
{
    // The trigger with this name needs at least four friends in the avatar's train; all others may
    // fire at once.
    if (GetName() == kOrbitTutorialName)
        return avatar.GetTrain().GetFriendCount() > OrbitTutorialFriends;
    return true;
}

void AreaTrigger::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    level->GetAreaTriggers().Add(this);
}

void AreaTrigger::RemovedFromLevel(Level* level)
{
    // The reverse order of AddedToLevel: the trigger leaves the list before the base class takes
    // it out of the level.
    level->GetAreaTriggers().Remove(this);
    GameObject::RemovedFromLevel(level);
}

void AreaTrigger::Spawn()
{
    GameObject::Spawn();
    // A trigger that starts disabled is taken out of play here, after the base class has spawned
    // it.
    if (!m_enabled)
        Deactivate();
}

void AreaTrigger::Update(float /*dt*/)
{
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    // A trigger that may not fire yet loses nothing: it is tested again on the next update while
    // the avatar stays inside.
    if (!avatar || !Contains(avatar->GetPosition()) || !CanFire(*avatar))
        return;
    if (m_secretAreaScore != 0)
        if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
            screen->ShowSecretAreaFound(m_secretAreaScore);
    if (GetName() == kLevelEndName)
        avatar->FinishLevel(LevelEndDelay);
    ExecuteTriggerActions();
    // Comes last, so that the bonus, the level end and the actions are all dealt with before the
    // trigger goes.
    Remove();
}

void AreaTrigger::DebugDraw()
{
    const Qel::Aabb2 box = GetBounds();
    const Vector2 corners[4] = {box.min, Vector2(box.max.x, box.min.y), box.max, Vector2(box.min.x, box.max.y)};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFF00FF00u);
}

void AreaTrigger::Trigger(GameObject* trigger)
{
    m_enabled = !m_enabled;
    if (!m_enabled) {
        Deactivate();
    } else if (trigger && trigger->IsInLevel()) {
        // A disabled trigger is in no level; the one that triggers it is.
        Activate(trigger->GetLevel());
    }
}

void AreaTrigger::Fields(StateIo& io)
{
    io.Field(m_size);
    io.Field(m_secretAreaScore);
    io.Field(m_enabled);
}

bool IsEnabledAreaTrigger(const GameObject* object)
{
    // An object of another class fails the cast and counts as not enabled.
    const auto* trigger = Qel::DynamicCast<AreaTrigger>(object);
    return trigger && trigger->GetEnabled();
}

bool IsInsideEnabledAreaTrigger(const Level& level, const Vector2& point)
{
    // Only triggers now in the level are listed, so an area that has fired and gone no longer
    // makes a point secret.
    for (const auto& entry : level.GetAreaTriggers())
        if (entry.item->GetEnabled() && entry.item->Contains(point))
            return true;
    return false;
}

QEL_REGISTER_CLASS(AreaTrigger);
PELAMIRA_PLACEABLE_CLASS(AreaTrigger, 470);
