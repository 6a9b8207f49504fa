#pragma once
// The base of everything placed in a level: creatures, props, helpers, the avatar. Level files
// create objects by class name and set their properties by name; the checkpoint state keeps
// their fields. An object is not an actor: one that shows something makes scenes and queues them
// each frame. Objects find each other by Name; an object names the objects it triggers in Target.
//
// An object is never deleted while it is in a level: Remove marks it dead, and the level deletes
// it at its next list maintenance, after every other object was told to forget it.

#include "src/Common/SoundPlacement.h"

#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/Vector2.h"

#include <string>
#include <string_view>
#include <vector>

namespace Qel {
class Actor;
class Graphic;
struct Aabb2;
} // namespace Qel

class Avatar;
class Level;
class LightQueue;
class RenderQueue;
class StateIo;
class StateReader;
class StateWriter;

class GameObject : public Qel::RTTIClass<GameObject, Qel::Object>, public SoundPlacement {
public:
    static constexpr std::string_view ClassName = "GameObject";
    static void Register();

    enum State : int32_t {
        Active = 0,
        Dead = 1,     // waiting for the level to delete it
        Inactive = 2, // kept out of the level, not updated
    };

    GameObject() = default;
    // Asserts that the object is not in a level.
    ~GameObject() override;

    // Level-file properties.
    const Qel::Vector2& GetPosition() const { return m_position; }
    // An object the level's spatial index holds tells it of its moves.
    void SetPosition(const Qel::Vector2& position)
    {
        m_position = position;
        if (m_inSpatialIndex)
            TellSpatialIndex();
    }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // The HUD message shown when the trigger actions run; "[clear]" clears the message.
    const std::string& GetGoal() const { return m_goal; }
    void SetGoal(const std::string& goal) { m_goal = goal; }
    // The object the HUD's goal arrow points at when the trigger actions run.
    const std::string& GetGoalTarget() const { return m_goalTarget; }
    void SetGoalTarget(const std::string& name) { m_goalTarget = name; }
    // Comma-separated names of the objects this object triggers.
    const std::string& GetTarget() const { return m_target; }
    void SetTarget(const std::string& target) { m_target = target; }
    bool GetSaveOnTrigger() const { return m_saveOnTrigger; }
    void SetSaveOnTrigger(bool save) { m_saveOnTrigger = save; }

    State GetState() const { return m_state; }
    bool IsInLevel() const { return m_level != nullptr; }
    // Asserts that the object is in a level.
    Level* GetLevel() const;

    // Marks the object dead and the level's lists dirty: the level given, else its own.
    void Remove(Level* level = nullptr);
    // Inactive unless dead.
    void Deactivate();
    // Active again unless dead; the level is needed because an inactive object is in none.
    void Activate(Level* level);
    bool IsWithinDistance(const GameObject& other, float distance) const;
    // Shows the Goal, points the goal arrow at GoalTarget, triggers the Target objects and asks
    // for a checkpoint when SaveOnTrigger is set. Subclasses call it when they fire.
    void ExecuteTriggerActions();

    // The volume factor and pan of a sound at this object, heard from the level's camera; false
    // out of a level.
    bool GetSoundVolumePan(float& volume, float& pan) const override;
    // The pan of a sound this far right (or, negative, left) of the camera's centre: about 0.7
    // five units aside, within -1..1, and 0 for NaN.
    static float SoundPan(float offsetX);
    // Plays the file once at this object's volume (times the factor) and pan; nothing out of a
    // level.
    void PlaySound(const std::string& file, float volumeFactor = 1.0f) const;
    // A new copy of a library scene, its positional audio bound to this object; the caller owns it.
    Qel::Graphic* CreateCharacter(const std::string& name);
    Qel::Graphic* CreateItem(const std::string& name);
    Qel::Graphic* CreateEffect(const std::string& name);
    // Binds every positional audio actor of the scene to this object.
    void AttachPositionalAudio(Qel::Actor& scene);

    // The names of a comma-separated list, trimmed of blanks; empty names are left out.
    static std::vector<std::string> SplitNames(const std::string& list);

    // Cleared by the level before it calls Spawn, set by GameObject::Spawn: the level warns about
    // an override that does not call its base.
    static void ClearSpawnCalled() { s_spawnCalled = false; }
    static bool WasSpawnCalled() { return s_spawnCalled; }

    // Called once, after the object was added to its level and its properties were set; every
    // override calls its base. Tells the objects named in Target that this object triggers them.
    virtual void Spawn();
    // The object's checkpoint section: the fields of every class layer, GameObject's first. Not
    // for a dead object.
    void SaveState(StateWriter& writer);
    // Reads what SaveState wrote, then runs the after-load step.
    void LoadState(StateReader& reader);
    // The fields of every class layer, in both directions: GameObject keeps the position, the
    // four texts, the state and SaveOnTrigger; SerializableClass adds each layer's own.
    virtual void SerializeState(StateIo& io);
    // The after-load step: runs once all of the object's fields were read, for what reading them
    // should cause besides the values (a scene's marker played, say). Every override calls its
    // base's first.
    virtual void StateLoaded() {}
    // Whether the checkpoint state keeps the object.
    virtual bool IsPersistent() const { return true; }
    // One frame of dt seconds.
    virtual void Update(float /*dt*/) {}
    // Queues the object's scenes and lights for this frame.
    virtual void QueueRender(RenderQueue& /*renderQueue*/, LightQueue& /*lightQueue*/, const Qel::Aabb2& /*view*/) {}
    // Debug drawing in world coordinates while the level's debug overlay is on.
    virtual void DebugDraw() {}
    // Called by the level's object collection as the object enters and leaves it.
    virtual void AddedToLevel(Level* level);
    virtual void RemovedFromLevel(Level* level);
    // Another object names this one in its Target list.
    virtual void BecomeTriggerTarget(GameObject* /*trigger*/) {}
    // Another object that names this one in its Target list fired.
    virtual void Trigger(GameObject* /*trigger*/) {}
    // The object leaves the level: every pointer to it must go.
    virtual void ForgetObject(GameObject* /*object*/) {}
    virtual void OnHelpersChanged(Avatar* /*avatar*/) {}

protected:
    // Something besides the position that the level's spatial index files the object by changed
    // (a radius, a steering position).
    void SpatialAreaChanged()
    {
        if (m_inSpatialIndex)
            TellSpatialIndex();
    }

private:
    friend class LevelSpatialIndex;
    void TellSpatialIndex();

    Level* m_level = nullptr;
    State m_state = Active;
    Qel::Vector2 m_position;
    std::string m_name;
    std::string m_goal;
    std::string m_goalTarget;
    std::string m_target;
    bool m_saveOnTrigger = false;
    // Set once the level's spatial index has held the object.
    bool m_inSpatialIndex = false;

    static bool s_spawnCalled;
};
