#pragma once
// The running level. So far this is its game-object side: the collection of the objects that
// take part in it, the collection of deactivated objects, the typed lists objects find each other
// through, and the services objects call (the HUD message, the goal target, a checkpoint
// request, the camera centre that sounds are heard from).
//
// An object is never deleted while it is in the level: GameObject::Remove marks it dead and the
// lists dirty, and MaintainObjectLists (twice a frame) tells every other object to forget it
// before deleting it. Deactivated objects move to the inactive collection and back.

#include "src/Game/GameObjectCollection.h"

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/Control.h"

#include <string>
#include <utility>

class Blocker;
class RoamAttractor;

class Level : public Qel::Control {
public:
    Level();
    // Deletes every object; each leaves its lists first.
    ~Level() override;

    // The objects that take part in the level, active or dead.
    GameObjectCollection& GetObjects() { return m_objects; }
    const GameObjectCollection& GetObjects() const { return m_objects; }
    // Deactivated objects, out of the level.
    GameObjectCollection& GetInactiveObjects() { return m_inactiveObjects; }
    const GameObjectCollection& GetInactiveObjects() const { return m_inactiveObjects; }
    // The typed lists, kept by the classes that enter them.
    Qel::DefaultCollection<Blocker>& GetBlockers() { return m_blockers; }
    Qel::DefaultCollection<RoamAttractor>& GetRoamAttractors() { return m_roamAttractors; }

    // Appends the object and spawns it; warns when its Spawn did not reach GameObject's.
    void AddObject(GameObject* object);
    // The first of that name among the objects, else among the inactive ones, else null.
    GameObject* FindObject(const std::string& name) const;
    // Drops the level's own pointers to the object and tells every other object to forget it.
    void ForgetObject(GameObject* object);
    void MarkListsDirty() { m_listsDirty = true; }
    bool AreListsDirty() const { return m_listsDirty; }
    // When dirty: deletes the dead objects and moves the deactivated and reactivated ones
    // between the two collections.
    void MaintainObjectLists();

    // The HUD message.
    void ShowMessage(const std::string& text);
    const std::string& GetMessage() const { return m_message; }
    // What the HUD's goal arrow points at.
    void SetGoalTarget(GameObject* object) { m_goalTarget = object; }
    GameObject* GetGoalTarget() const { return m_goalTarget; }
    // Asks the in-game screen to save a checkpoint at its next update; it takes the request.
    void RequestCheckpoint() { m_checkpointRequested = true; }
    bool TakeCheckpointRequest() { return std::exchange(m_checkpointRequested, false); }
    // The camera centre in world units.
    const Qel::Vector2& GetCameraCenter() const { return m_cameraCenter; }
    void SetCameraCenter(const Qel::Vector2& center) { m_cameraCenter = center; }

private:
    // The lists first: objects leave them while the collections are emptied.
    Qel::DefaultCollection<Blocker> m_blockers;
    Qel::DefaultCollection<RoamAttractor> m_roamAttractors;
    GameObjectCollection m_objects{this};
    GameObjectCollection m_inactiveObjects;
    bool m_listsDirty = false;
    std::string m_message;
    GameObject* m_goalTarget = nullptr;
    bool m_checkpointRequested = false;
    Qel::Vector2 m_cameraCenter;
};
