#pragma once
// A game object with a size that the avatar's train can attack by swimming round it: every
// creature, and the bosses that are not creatures.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

class TailAttackedObject : public SerializableClass<TailAttackedObject, GameObject> {
public:
    static constexpr std::string_view ClassName = "TailAttackedObject";
    static void Register();

    TailAttackedObject() = default;

    // Level-file property: the collision and size radius in world units.
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius)
    {
        m_radius = radius;
        SpatialAreaChanged();
    }

    void Fields(StateIo& io);

    // The object's velocity, for a bullet that bounces off it.
    virtual Qel::Vector2 GetVelocity() const { return Qel::Vector2(0.0f, 0.0f); }
    // Whether the train's tail attack may pick the object.
    virtual bool CanBeTailAttacked() const { return true; }
    // A bullet hit the object: true when the hit counts, false when the bullet bounces off.
    virtual bool OnTailHit() { return true; }

private:
    float m_radius = 0.15f;
};
