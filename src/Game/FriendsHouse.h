#pragma once
// A goal of the progress chain where the avatar brings the friends it has rescued. Its door opens
// while the avatar carries enough of them; the friends swim in one by one, each scoring a little
// more than the one before; once Count have arrived the house is filled, opens its bubble wall and
// fires its trigger actions. A closed house is solid to movers (TileCollision).

#include "src/Game/ProgressChainElement.h"

#include "QelEngine/Common/MathUtils.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

class BubbleWall;
class Creature;

class FriendsHouse : public SerializableClass<FriendsHouse, ProgressChainElement> {
public:
    static constexpr std::string_view ClassName = "FriendsHouse";
    static void Register();

    // Makes its scene, the item "FriendsHouse", which must hold "FriendHouse" directly below
    // its root; a house saves a checkpoint when it fires.
    FriendsHouse();
    ~FriendsHouse() override;

    // Level-file properties.
    // Friends needed to fill the house.
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    // The house takes every friend the avatar brings, and every free one of the level.
    bool GetTakeAllFriends() const { return m_takeAllFriends; }
    void SetTakeAllFriends(bool all) { m_takeAllFriends = all; }
    // The bubble wall it opens; empty: the nearest one.
    const std::string& GetBubbleWallName() const { return m_bubbleWallName; }
    void SetBubbleWallName(const std::string& name) { m_bubbleWallName = name; }

    // Count less the friends sent in and those arrived: what the avatar must still bring, none
    // once as many were sent or arrived.
    int GetNeeded() const
    {
        return int(std::max<int64_t>(int64_t{m_count} - m_friendsSent - m_friendsDelivered, 0));
    }
    int GetFriendsSent() const { return m_friendsSent; }
    int GetFriendsDelivered() const { return m_friendsDelivered; }
    // A friend was sent in by the avatar.
    void AddFriendSent() { m_friendsSent = Qel::SaturatingAdd(m_friendsSent, 1); }
    bool IsFilled() const { return m_filled; }
    bool IsSolid() const { return m_solid; }
    bool IsDoorClosed() const { return m_doorClosed; }
    // Something touched the house: it stays closed for that many seconds before turning solid.
    void SetClosedTimer(float seconds) { m_closedTimer = seconds; }
    float GetClosedTimer() const { return m_closedTimer; }
    int GetSoundIndex() const { return m_soundIndex; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    // What the friend that arrives after that many others scores.
    static int GetScore(int scoreCounter);
    // The avatar its helper-choice prompt is open for, or null.
    Avatar* GetStationAvatar() const { return m_stationAvatar; }
    // A friend sent here arrived; it removes itself right after.
    void TakeFriend(Creature* arrivingFriend);
    // The bubble wall this house opens: the one named, or without a name the nearest within 500
    // units; null when there is none (with a warning only for a name that finds no wall).
    BubbleWall* FindBubbleWall() const;
    // Writes n into the counter's texts when it changed.
    void SetCounterText(int n);

    void Fields(StateIo& io);
    // The door shows the state read.
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void ForgetObject(GameObject* object) override;
    void OnHelpersChanged(Avatar* avatar) override;
    bool IsCompleted() const override { return m_filled; }
    void ShowHudIcon(float screenX, float screenY, float alpha) override;

protected:
    bool m_doorClosed = true;
    // The closed house blocks movers.
    bool m_solid = false;
    float m_closedTimer = 0.0f;
    bool m_filled = false;

private:
    // Friends in the avatar's train, 0 without an avatar.
    int FriendsWithAvatar() const;
    // The helper-choice prompt of a filled house, for an avatar that stays at it.
    void UpdateHelperStation(float dt);
    void CloseHelperStation();

    int32_t m_count = 1;
    bool m_takeAllFriends = false;
    std::string m_bubbleWallName;

    std::unique_ptr<Qel::Graphic> m_scene;
    Qel::Actor* m_door = nullptr;
    Qel::Graphic* m_counter = nullptr;
    int32_t m_friendsSent = 0;
    int32_t m_friendsDelivered = 0;
    int32_t m_scoreCounter = 0;
    int m_soundIndex = 0;
    int m_counterShown = -1;
    bool m_avatarHasScout = false;
    float m_chooseHelperTimer = 0.0f;
    Avatar* m_stationAvatar = nullptr;
};
