/*
 * Lets a helper tow a friend on a train of its own: PickUp attaches the friend, Follow leads the
 * train after the helper, and Deliver or HandOver ends the ride. Both endings look at GetCarried
 * first, as it names the creature the next ReleaseFriend lets go.
 */
#include "src/Game/Objects/Helpers/FriendCarrier.h"

#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/TileCollision.h"

namespace {

// How far behind the helper the friend swims.
constexpr float kCarriedFollowDistance = 0.3f;

} // namespace

FriendCarrier::FriendCarrier() : m_train(kCarriedFollowDistance) {}

Creature* FriendCarrier::GetCarried() const
{
    // The one the train gives up first (ReleaseFriend): the chain's far end, or the ring's last.
    if (!m_train.GetChain().empty())
        return m_train.GetChain().front().creature;
    const std::vector<Train::Member>& ring = m_train.GetFriendRing().members;
    return ring.empty() ? nullptr : ring.back().creature;
}

void FriendCarrier::PickUp(Creature& friendCreature)
{
    m_train.AttachFriend(&friendCreature);
}

bool FriendCarrier::Deliver(const Helper& helper, float homeRadius)
{
    const Creature* carried = GetCarried();
    if (!carried)
        return true;
    const Avatar* owner = helper.GetOwner();
    // Squared lengths are compared, so no root is needed; a distance exactly equal to homeRadius
    // is still too far.
    if (!owner || !((helper.GetPosition() - owner->GetPosition()).GetSquaredLength() < homeRadius * homeRadius))
        return false;
    const Qel::Vector2& at = carried->GetPosition();
    // Outside a level there is no wall to test, so distance alone decides.
    if (helper.IsInLevel() && IsPointBlocked(at.x, at.y, *helper.GetLevel()))
        return false;
    m_train.ReleaseFriend(false);
    return true;
}

void FriendCarrier::HandOver(Avatar* owner)
{
    // The pointer is taken before the release, because afterwards GetCarried names the next
    // creature or null, which ends the loop.
    while (Creature* carried = GetCarried()) {
        m_train.ReleaseFriend(false);
        if (owner)
            carried->OnAvatarContact(*owner);
    }
}

void FriendCarrier::Follow(const Qel::Vector2& position, float facing, float dt)
{
    m_train.SetLeader(position, facing);
    m_train.Update(dt);
}

void FriendCarrier::Draw(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    m_train.Draw(renderQueue, lightQueue, view);
}

void FriendCarrier::ForgetObject(GameObject* object)
{
    m_train.ForgetObject(object);
}

void FriendCarrier::Fields(StateIo& io)
{
    m_train.Fields(io);
}

void FriendCarrier::StateLoaded()
{
    m_train.StateLoaded();
}
