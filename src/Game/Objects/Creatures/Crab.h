#pragma once
// The crab: it stands with its back to a straight wall of the tile grid and walks back and forth
// along it, waiting and walking by turns. When the avatar is near it walks towards it (away while
// weaker), and within reach it pinches with both claws; each attack hurts the avatar at most once.
// Placed anywhere but on a straight wall (a corner, a slope, open water) it never moves.

#include "src/Game/Creature.h"

namespace Qel {
class Graphic;
}

class Crab : public SerializableClass<Crab, Creature> {
public:
    static constexpr std::string_view ClassName = "Crab";

    enum CrabState : int32_t { NotPlaced = 0, Waiting = 1, Forward = 2, Back = 3, FriendState = 4 };

    // Corner masks of the cells the crab can stand on: a ceiling above, a wall on its left, a wall
    // on its right, a floor below.
    static constexpr int32_t CeilingMask = 3;
    static constexpr int32_t LeftWallMask = 5;
    static constexpr int32_t RightWallMask = 10;
    static constexpr int32_t FloorMask = 12;

    Crab();

    int32_t GetCrabState() const { return m_state; }
    int32_t GetWallMask() const { return m_wallMask; }
    const Qel::Vector2& GetOrigin() const { return m_origin; }
    float GetOffset() const { return m_offset; }
    float GetLength() const { return m_length; }
    float GetStateTimer() const { return m_stateTimer; }
    float GetAttackTimer() const { return m_attackTimer; }
    bool IsBusy() const { return m_busy; }
    bool IsAttacking() const { return m_attacking; }
    Qel::Graphic* GetLeftClaw() const { return m_leftClaw; }
    Qel::Graphic* GetRightClaw() const { return m_rightClaw; }

    // The cell step from a straight wall into open water; zero for any other mask.
    static Qel::IntVector2 WallNormal(int32_t mask);

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void DebugDraw() override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    void ResetSize() override;

private:
    void Place();
    void StartWaiting();
    void StartWalking(const Avatar* avatar);
    void Attack(Avatar* avatar);
    void Walk(float dt);
    // Whether a claw reaches the avatar; the scene is first posed where the crab is.
    bool ClawsReach(const Avatar& avatar);
    bool OnFloorOrCeiling() const { return m_wallMask == FloorMask || m_wallMask == CeilingMask; }

    // Children of the scene, which owns them; none when missing or not graphics.
    Qel::Graphic* m_leftClaw = nullptr;
    Qel::Graphic* m_rightClaw = nullptr;
    int32_t m_state = NotPlaced;
    int32_t m_wallMask = 0;
    Qel::Vector2 m_origin{0.0f, 0.0f};
    float m_offset = 0.0f;
    float m_length = 0.0f;
    float m_stateTimer = 0.0f;
    float m_attackTimer = -1.0f;
    bool m_busy = false;
    bool m_attacking = false;
};
