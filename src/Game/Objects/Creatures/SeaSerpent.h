#pragma once
// The sea serpent: a head trailing a rope of body segments and a tail. While long it cannot be
// hurt: it wanders, chases the avatar with a wiggling swim and lunges when the avatar is before
// its mouth, and its body hurts an avatar without friends. An avatar leading friends bites off
// every segment it touches, and the serpent turns back and rushes at it. Below five pieces it is
// weak: it glows, and bullets, helpers and touch can convert it. Lost segments grow back one at
// a time.

#include "src/Common/ObjectKeys/SeaSerpentKeys.h"
#include "src/Game/Creature.h"

#include "QelEngine/Common/Aabb2.h"

#include <memory>
#include <vector>

// Final: its checkpoint fields end with a late field (StateIo::LateField).
class SeaSerpent final : public SerializableClass<SeaSerpent, Creature> {
public:
    static constexpr std::string_view ClassName = "SeaSerpent";
    static void Register();

    enum SeaSerpentState : int32_t { FriendState = 0, Wander = 1, Chase = 2, Rush = 3, TurnBack = 4 };

    // A body piece, in order from the head; the tail is the last. Its graphic is its own.
    struct Piece {
        std::unique_ptr<Qel::Graphic> graphic;
        Qel::Vector2 position;
        // Degrees, facing the piece before it.
        float angle = 0.0f;
        // The distance to the piece before it, or to the head.
        float spacing = 0.0f;
        bool growing = false;
    };

    // Fewer pieces than this (the tail counted) make it weak; this many make it long enough to
    // notice the avatar.
    static constexpr int WeakBelow = 5;
    static constexpr int LongFrom = 7;
    // A level file may ask for no more segments than this.
    static constexpr int MaxPartsCount = 200;

    SeaSerpent();
    ~SeaSerpent() override;

    // Level-file properties.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    int GetPartsCount() const { return m_partsCount; }
    void SetPartsCount(int count) { m_partsCount = count; }

    int32_t GetSeaSerpentState() const { return m_state; }
    const std::vector<Piece>& GetPieces() const { return m_pieces; }
    size_t GetDeadPieceCount() const { return m_deadPieces.size(); }
    bool IsWeak() const { return int(m_pieces.size()) < WeakBelow; }
    bool IsShrunk() const { return m_shrunk; }
    float GetCourse() const { return m_course; }
    float GetMoveSpeedNow() const { return m_moveSpeedNow; }
    float GetIgnoreTimer() const { return m_ignoreTimer; }
    float GetRushTimer() const { return m_rushTimer; }
    float GetTurnBackTimer() const { return m_turnBackTimer; }
    float GetGrowTimer() const { return m_growTimer; }
    const Qel::Aabb2& GetBodyBox() const { return m_bodyBox; }
    bool IsInView() const { return m_inView; }
    // Where it bites: ahead of the head along its heading.
    Qel::Vector2 GetMouthPoint() const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    bool CanBeTailAttacked() const override { return IsWeak(); }
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool IsWeakerThanAvatar(const Avatar& avatar) const override;
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_state == Chase || m_state == Rush; }
    bool IsVulnerable(int effectKind) override;
    bool CanBeFought() const override { return IsWeak(); }
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void ResetSize() override;
    void OnAvatarProximity(Avatar& avatar, bool weaker) override;
    void HurtAvatar(Avatar& avatar) override;

private:
    float Scale() const;
    std::unique_ptr<Qel::Graphic> NewSegment();
    std::unique_ptr<Qel::Graphic> NewTail();
    // The light shows exactly when weak; a long serpent touches with a smaller radius.
    void UpdateWeakness();
    // The rope follows the head; the body box is measured on the way.
    void UpdateBody(float dt);
    void MeasureBody();
    void ChaseStep(float dt, const Avatar* avatar, bool noticed);
    void TurnBackStep(float dt, const Avatar* avatar);
    void StartRush();
    void Grow();
    void TouchBody(Avatar& avatar);
    void BiteOff(size_t index);
    void StartWander();

    float m_rotation = SeaSerpentKeys::Rotation;
    std::vector<Piece> m_pieces;
    WanderPath m_wander;
    bool m_wanderStarted = false;
    int32_t m_partsCount = SeaSerpentKeys::PartsCount;
    int32_t m_state = Wander;
    float m_course = 0.0f;
    float m_wigglePhase = 0.0f;
    float m_moveSpeedNow = 1.0f;
    float m_ignoreTimer = 0.0f;
    float m_rushTimer = 0.0f;
    float m_turnBackTimer = 0.0f;
    float m_growTimer = 0.0f;
    Qel::Aabb2 m_bodyBox;
    bool m_inView = false;
    bool m_shrunk = false;
    // Bitten-off segments playing "Dead"; each goes when it has stopped.
    std::vector<std::unique_ptr<Qel::Graphic>> m_deadPieces;
};
