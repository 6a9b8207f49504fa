/*
 * Gives level objects their life cycle, triggering by name, camera-relative sound and checkpoint
 * fields. Remove, Deactivate and Activate only set the state and mark the level's lists dirty;
 * moving or deleting the object is left to the level. Spawn announces this object to those its
 * Target names, and ExecuteTriggerActions later fires the same names. AddedToLevel and
 * RemovedFromLevel bracket the time in which m_level is set, which Spawn and the trigger actions
 * rely on. One SerializeState serves both saving and loading.
 */
#include "src/Game/GameObject.h"

#include "src/Common/GameUtils.h"
#include "src/Common/ObjectKeys/GameObjectKeys.h"
#include "src/Common/PositionalAudio.h"
#include "src/Game/GameObjectCollection.h"
#include "src/Game/GoalChain.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

bool GameObject::s_spawnCalled = false;

namespace {

// Volume falls off with the distance from the camera, from 1 within 1.8 units to 0.1 at 18.
constexpr float kFullVolumeDistance = 1.8f;
constexpr float kMinimumVolume = 0.1f;

bool IsNamed(const GameObject& object, const std::vector<std::string>& names)
{
    return !object.GetName().empty() && std::find(names.begin(), names.end(), object.GetName()) != names.end();
}

} // namespace

void GameObject::Register()
{
    GameObjectKeys::Declare<GameObject>();
}

GameObject::~GameObject()
{
    QEL_ASSERT_MSG(!m_level, "Game object in level being destroyed");
}

Level* GameObject::GetLevel() const
{
    QEL_ASSERT_MSG(m_level, "Game object is not in a level");
    return m_level;
}

void GameObject::Remove(Level* level)
{
    // An inactive object is in no level, so whoever removes one must pass the level; GetLevel
    // would assert.
    Level* owner = level ? level : GetLevel();
    m_state = Dead;
    owner->MarkListsDirty();
}

void GameObject::Deactivate()
{
    // Dead is final: an object waiting for deletion must not be brought back by a later state
    // change.
    if (m_state == Dead)
        return;
    m_state = Inactive;
    if (m_level)
        m_level->MarkListsDirty();
}

void GameObject::Activate(Level* level)
{
    QEL_ASSERT_MSG(level, "Game object activated without a level");
    if (m_state == Dead)
        return;
    m_state = Active;
    level->MarkListsDirty();
}

bool GameObject::IsWithinDistance(const GameObject& other, float distance) const
{
    // Comparing squares saves the root. The limit itself is outside: an offset of (3, 4) with
    // distance 5 gives 25 < 25, which is false.
    return (other.m_position - m_position).GetSquaredLength() < distance * distance;
}

std::vector<std::string> GameObject::SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    // "door, ,lamp" gives "door" and "lamp": the blank piece trims to nothing and is dropped.
    for (const std::string& piece : Qel::Split(list, ',')) {
        std::string name = Qel::Trim(piece);
        // An empty name would pick every unnamed object.
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

void GameObject::Spawn()
{
    // Set before the early return, so an object without targets also counts as having called its
    // base.
    s_spawnCalled = true;
    if (m_target.empty())
        return;
    const std::vector<std::string> names = SplitNames(m_target);
    // By index: a target may add objects to the level while it is told.
    const GameObjectCollection& objects = GetLevel()->GetObjects();
    // The count is read again at each pass, so a matching object appended meanwhile is told too.
    for (uint32_t i = 0; i < objects.GetCount(); ++i) {
        GameObject* object = objects.Get(i);
        if (object && IsNamed(*object, names))
            object->BecomeTriggerTarget(this);
    }
}

void GameObject::ExecuteTriggerActions()
{
    Level* level = GetLevel();
    // The goal moves on to what is still to do, past what is done, and never back (GoalChain.h).
    const GoalChain::Step step = GoalChain::Next(*level, *this);
    if (step.show)
        level->ShowMessage(GoalChain::Shown(step.goal));
    if (step.point)
        level->SetGoalTarget(step.target);
    if (!m_target.empty()) {
        const std::vector<std::string> names = SplitNames(m_target);
        // Unlike Spawn, this also reaches the inactive objects, so a trigger can address one that
        // is out of play.
        for (const GameObjectCollection* objects : {&level->GetObjects(), &level->GetInactiveObjects()}) {
            for (uint32_t i = 0; i < objects->GetCount(); ++i) {
                GameObject* object = objects->Get(i);
                if (object && IsNamed(*object, names))
                    object->Trigger(this);
            }
        }
    }
    if (m_saveOnTrigger)
        level->RequestCheckpoint();
}

bool GameObject::GetSoundVolumePan(float& volume, float& pan) const
{
    if (!m_level)
        return false;
    const Qel::Vector2 d = m_position - m_level->GetCameraCenter();
    // At 3.6 units this gives 0.5; at 36 units it gives 0.05, which the minimum below raises to
    // 0.1.
    volume = kFullVolumeDistance / d.GetLength();
    // At the camera centre the division gives infinity, and a NaN position is heard at the centre.
    if (!(volume <= 1.0f))
        volume = 1.0f;
    volume = std::max(volume, kMinimumVolume);
    pan = SoundPan(d.x);
    return true;
}

float GameObject::SoundPan(float offsetX)
{
    // The pan reaches about 0.7 five units to the side.
    constexpr float kPanDistanceSquared = 25.0f;
    // Only the sideways offset counts. 5 units give 5 / sqrt(50), about 0.71, and 12 give 12 / 13,
    // about 0.92. An infinite offset divides infinity by infinity, and the NaN becomes the centre.
    const float pan = offsetX / std::sqrt(offsetX * offsetX + kPanDistanceSquared);
    return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}

void GameObject::PlaySound(const std::string& file, float volumeFactor) const
{
    float volume = 1.0f;
    float pan = 0.0f;
    if (GetSoundVolumePan(volume, pan))
        PlaySoundFileVolumePan(file, volume * volumeFactor, pan);
}

Qel::Graphic* GameObject::CreateCharacter(const std::string& name)
{
    Qel::Graphic* scene = GetCharacter(name);
    AttachPositionalAudio(*scene);
    return scene;
}

Qel::Graphic* GameObject::CreateItem(const std::string& name)
{
    Qel::Graphic* scene = GetItem(name);
    AttachPositionalAudio(*scene);
    return scene;
}

Qel::Graphic* GameObject::CreateEffect(const std::string& name)
{
    Qel::Graphic* scene = GetEffect(name);
    AttachPositionalAudio(*scene);
    return scene;
}

void GameObject::AttachPositionalAudio(Qel::Actor& scene)
{
    // The search goes down the scene's tree and stops at an audio actor, whose own children are
    // not visited.
    if (auto* audio = Qel::DynamicCast<PositionalAudio>(&scene)) {
        audio->SetOwner(this);
        return;
    }
    for (const auto& entry : scene.GetChildren())
        if (entry.item)
            AttachPositionalAudio(*entry.item);
}

void GameObject::SaveState(StateWriter& writer)
{
    QEL_ASSERT_MSG(m_state != Dead, "Dead game object saved");
    SerializeState(writer);
}

void GameObject::LoadState(StateReader& reader)
{
    SerializeState(reader);
    StateLoaded();
}

void GameObject::SerializeState(StateIo& io)
{
    // The fields are passed without names, so their order pairs each written value with the one
    // read back; a change here affects checkpoints already stored.
    io.Field(m_position);
    io.Field(m_name);
    io.Field(m_goal);
    io.Field(m_goalTarget);
    io.Field(m_target);
    // Goes through a local integer so that a loaded value can be checked before it becomes a
    // State: 7 turns into Active. When saving, the same value is simply put back.
    int32_t state = m_state;
    io.Field(state);
    // Anything but the three states reads as active.
    m_state = state == Dead || state == Inactive ? State(state) : Active;
    io.Field(m_saveOnTrigger);
}

void GameObject::AddedToLevel(Level* level)
{
    QEL_ASSERT_MSG(!m_level, "Game object already in level");
    m_level = level;
}

void GameObject::RemovedFromLevel(Level* level)
{
    QEL_ASSERT_MSG(m_level == level, "Game object is in another level");
    // Needed before deletion, since the destructor asserts that no level is set.
    m_level = nullptr;
}

void GameObject::TellSpatialIndex()
{
    // The index mark can outlast the stay in a level, so a move may arrive here without one.
    if (m_level)
        m_level->GetSpatialIndex().Refresh(this);
}

QEL_REGISTER_CLASS(GameObject);
