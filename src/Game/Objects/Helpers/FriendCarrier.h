#pragma once
// What the helpers that bring a friend back to the avatar share (the Scout and the Seahorse): a
// train of their own that carries the friend, letting it go next to the owner, never where it
// would appear inside a wall, and handing it over to the owner when the helper is dismissed on
// the way, so that a friend is never left in the train of a helper that has gone.

#include "src/Game/Train.h"

namespace Qel {
struct Aabb2;
}

class Avatar;
class Creature;
class GameObject;
class Helper;
class LightQueue;
class RenderQueue;
class StateIo;

class FriendCarrier {
public:
    FriendCarrier();

    const Train& GetTrain() const { return m_train; }
    // The friend being carried, or null.
    Creature* GetCarried() const;

    // The friend joins the carrier's train.
    void PickUp(Creature& friendCreature);
    // Lets the friend go when the helper is within the radius of its owner and the friend's spot
    // is not inside a wall; true when nothing is carried any more.
    bool Deliver(const Helper& helper, float homeRadius);
    // The helper leaves for good on the way (another takes its place): the friend joins the
    // owner's train as if it had swum into the avatar; without an owner it is set free where it is.
    void HandOver(Avatar* owner);

    // The helper's position and facing lead the train through the frame.
    void Follow(const Qel::Vector2& position, float facing, float dt);
    void Draw(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view);
    // The object leaves the level: it leaves the train without being touched.
    void ForgetObject(GameObject* object);
    // The train's checkpoint fields and after-load step.
    void Fields(StateIo& io);
    void StateLoaded();

private:
    Train m_train;
};
