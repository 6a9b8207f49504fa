#pragma once
// A game object that moving things collide with: while its blocking flag is set it is on the
// level's blocker list, which the collision checks walk. Subclasses give it a box or a circle.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Aabb2.h"

class Blocker : public SerializableClass<Blocker, GameObject> {
public:
    static constexpr std::string_view ClassName = "Blocker";

    Blocker() = default;

    bool IsBlocking() const { return m_blocking; }
    // Set before the blocker enters its level: the blocker list is joined and left on that value.
    void SetBlocking(bool blocking) { m_blocking = blocking; }

    void Fields(StateIo& io);

    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;

    // Whether straight-line movement checks ignore this blocker.
    virtual bool IsPassThrough() const { return false; }
    // The blocker's current motion; none here.
    virtual void GetMotion(Qel::Vector2& motion) const { motion = Qel::Vector2(); }
    // False: no box, no circle.
    virtual bool GetBox(Qel::Aabb2& /*box*/) const { return false; }
    virtual bool GetCircle(Qel::Vector2& /*center*/, float& /*radius*/) const { return false; }
    // The blocker squeezed the object against something else (the avatar, which then dies).
    virtual void OnCrush(GameObject* /*victim*/) {}

private:
    bool m_blocking = true;
};
