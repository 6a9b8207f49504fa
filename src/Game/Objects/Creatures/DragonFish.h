#pragma once
// The dragon fish: a long fish that cruises a chain of path vertices on a spline and hypnotises
// the friend the avatar's train would give up first into the glowing attachment point at the end
// of its row. Caught friends hang on short leashes; each one that arrives makes the fish a little
// larger and opens the next point, up to MaxFriends. A Seahorse frees the end of the row one
// friend at a time; converting the fish frees them all.

#include "src/Common/ObjectKeys/DragonFishKeys.h"
#include "src/Game/Creature.h"

#include <string>
#include <vector>

class PathVertex;

class DragonFish : public SerializableClass<DragonFish, Creature> {
public:
    static constexpr std::string_view ClassName = "DragonFish";
    static void Register();

    enum DragonFishState : int32_t { Enemy = 0, FriendState = 1 };

    // One attachment point in use: the friend it holds (none while free), and the point's glow,
    // which belongs to the fish's scene.
    struct Slot {
        Creature* creature = nullptr;
        Qel::Graphic* glow = nullptr;
        bool attached = false;
        bool turned = false;
        float speed = 0.0f;
    };

    // How far a friend hangs from its point, and how much each arrival grows the fish.
    static constexpr float Leash = 0.25f;
    static constexpr float GrowthPerFriend = 0.025f;

    DragonFish();

    // Level-file properties.
    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int count) { m_maxFriends = count; }
    const std::string& GetPathVertex() const { return m_pathVertexName; }
    void SetPathVertex(const std::string& name) { m_pathVertexName = name; }

    int32_t GetDragonFishState() const { return m_state; }
    const std::vector<Slot>& GetSlots() const { return m_slots; }
    float GetCatchCooldown() const { return m_catchCooldown; }
    float GetBaseRadius() const { return m_baseRadius; }
    PathVertex* GetCurrentVertex() const { return m_current; }
    PathVertex* GetNextVertex() const { return m_next; }
    // The centre of the slot's glow, where its friend hangs.
    Qel::Vector2 GetSlotPoint(size_t slot);
    // The attachment points of the scene that carry their glow, counted from the first.
    int CountAttachmentPoints() const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void ForgetObject(GameObject* object) override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool CanShrink() override;
    void Shrink(int level) override;
    bool ReleaseCaughtFriend(Creature* caughtFriend) override;
    Creature* GetCaughtFriend(float x, float y) override;
    void ResetSize() override;

private:
    void ShowSlot(int n, bool shown, bool lit);
    // A free slot for attachment point n (0 based), shown; false when the scene lacks the point.
    bool NewSlot(int n, bool lit);
    void UpdateTail();
    // The scene posed as it is drawn, so that the glows' centres are where the fish is now.
    void PoseScene();
    // The level's chain from the PathVertex key, resolved once (a name that finds no vertex is
    // traced and ends it there).
    void ResolveChain();
    // The vertex that follows the given one on the chain, or none.
    PathVertex* After(const PathVertex* vertex) const;
    void Cruise(float dt);
    void TryCatch(float dt);
    void MoveFriends(float dt);
    void Release(Slot& slot);

    int32_t m_state = Enemy;
    int32_t m_maxFriends = DragonFishKeys::MaxFriends;
    float m_catchCooldown = 0.0f;
    float m_baseRadius = 0.6f;
    std::string m_pathVertexName = DragonFishKeys::PathVertex;
    std::vector<Slot> m_slots;
    PathVertex* m_previous = nullptr;
    PathVertex* m_current = nullptr;
    PathVertex* m_next = nullptr;
    PathVertex* m_afterNext = nullptr;
    float m_splineParameter = 0.0f;
    bool m_headingStarted = false;
    // The chain as resolved, not saved: a loaded fish resolves it again on its first step.
    std::vector<PathVertex*> m_chain;
    // Where a closed loop's last vertex leads back to in the chain; -1 for an open chain.
    int m_loopsTo = -1;
    bool m_chainResolved = false;
};
