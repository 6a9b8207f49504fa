#pragma once
// The helper that fetches coins: it roams round the avatar and swims for the coins in view that
// suit its upgrade level and that the avatar could reach in a straight line; a coin collects
// itself when it comes near. It also makes the avatar faster (the avatar's speed level).

#include "src/Game/Objects/Helpers/Helper.h"

class Coin;

class Swimmer : public SerializableClass<Swimmer, Helper> {
public:
    static constexpr std::string_view ClassName = "Swimmer";
    static constexpr int Kind = 1;
    // Objects of the level examined per frame for a coin.
    static constexpr int ScanPerFrame = 3;

    enum State : int32_t { Roaming = 0, Fetching = 1 };

    Swimmer();

    State GetSwimmerState() const { return State(m_state); }
    Coin* GetCoin() const { return m_coin; }
    const Qel::Vector2& GetRoamOffset() const { return m_roamOffset; }
    const Qel::Vector2& GetGoalPoint() const { return m_goalPoint; }
    float GetRoamTimer() const { return m_roamTimer; }
    bool IsGoalReached() const { return m_goalReached; }
    // Whether this Swimmer goes for the coin.
    bool Suits(const Coin& coin) const;

    int GetHelperKind() const override { return Kind; }
    bool IsIdle() const override { return m_state == Roaming; }
    void PlayEmotion(bool cycle) override;
    void GetFollowTarget(Qel::Vector2& target, Qel::Vector2& targetVelocity, bool& wander) override;
    void AdjustFollowPoint(Qel::Vector2& acceleration) override;
    void Update(float dt) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void ForgetObject(GameObject* object) override;
    void Fields(StateIo& io);
    void StateLoaded() override;

private:
    void NewRoamOffset();
    void ScanForCoin();
    // The nearest suitable coin within reach of the goal point, or null.
    Coin* NearestCoin() const;

    int32_t m_state = Roaming;
    uint32_t m_scanIndex = 0;
    Coin* m_coin = nullptr;
    Qel::Vector2 m_roamOffset{0.0f, 0.0f};
    Qel::Vector2 m_goalPoint{0.0f, 0.0f};
    float m_roamTimer = 1.0f;
    bool m_goalReached = false;
};
