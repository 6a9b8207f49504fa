#pragma once
// The friendly seahorse that waits in its level: a second after the avatar first comes near it
// joins as the seahorse helper, the helper jingle plays, and ten seconds later the level ends.
// The avatar's touch never takes it into the train.

#include "src/Game/Creature.h"

class BossSeahorse : public SerializableClass<BossSeahorse, Creature> {
public:
    static constexpr std::string_view ClassName = "BossSeahorse";

    enum State : int32_t { Waiting = 0, Jingle = 1, Closing = 2 };

    BossSeahorse();

    int32_t GetSeahorseState() const { return m_state; }
    float GetTimer() const { return m_timer; }

    void Fields(StateIo& io);

    void DoAI(float dt) override;
    void OnAvatarContact(Avatar& /*avatar*/) override {}

private:
    int32_t m_state = Waiting;
    float m_timer = 1.0f;
};
