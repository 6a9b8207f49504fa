#pragma once
// The base of the game objects that own many small moving parts which helpers and power-ups hit
// one by one: the cloud of a beholder's kids and the segments of an eel. The rest of the game
// reaches the parts only through the operations below; a part is named by an int id, -1 for
// none. While in a level, a swarm is in the level's swarm list.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Aabb2.h"

class BasicSwarm : public AbstractSerializableClass<BasicSwarm, GameObject> {
public:
    static constexpr std::string_view ClassName = "BasicSwarm";

    BasicSwarm() = default;

    void Fields(StateIo& io);

    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;

    // The part nearest to (x, y) strictly within the radius, or -1. The swarm's Position becomes
    // the part's, so a caller may aim at the swarm.
    virtual int FindNearestPart(float x, float y, float radius) = 0;
    virtual bool HasPart(int id) const = 0;
    // The part's position, also stored as the swarm's Position; without such a part, the
    // swarm's Position as it is.
    virtual Qel::Vector2 GetPartPosition(int id) = 0;
    // Kills every part within the radius (plus the part's own) of the point.
    virtual void KillPartsNear(float x, float y, float radius) = 0;
    // A sonar blast of the given helper upgrade level at the point.
    virtual void PushPartsFrom(float x, float y, float radius, int level) = 0;
    // Freezes every part within the radius for the time in seconds.
    virtual void FreezePartsNear(float x, float y, float radius, float time) = 0;
    // Glues every part inside the box.
    virtual void StickPartsInRect(const Qel::Aabb2& box) = 0;
};
