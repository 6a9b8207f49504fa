#pragma once
// The defender turtles that guard the avatar in the train's defender ring. A hit on the avatar
// knocks one out: it flies straight off, hides once far enough, waits, then reappears some way
// from the avatar and swims back into the ring. A turtle is a friend from the start; the five
// variants differ only in their look.

#include "src/Game/Creature.h"

class Defender : public SerializableClass<Defender, Creature> {
public:
    static constexpr std::string_view ClassName = "Defender";

    enum DefenderState : int32_t { InRing = 0, FlyingAway = 1, Away = 2, Returning = 3 };

    // Flying off, it hides this far from the avatar.
    static constexpr float HideDistance = 8.0f;
    // It comes back from this far.
    static constexpr float ReturnDistance = 10.0f;
    static constexpr float FlySpeed = 10.0f;
    static constexpr float ReturnSpeed = 7.0f;

    Defender();

    int32_t GetDefenderState() const { return m_state; }
    float GetTimer() const { return m_timer; }

    // Knocked out of the ring: it flies off along its heading. The speed it had in the ring is
    // not used.
    void FlyAway(float speed);

    void Fields(StateIo& io);
    // Shows the turtle as its state did when it was saved: hidden while away, flying off or
    // swimming back with the animation that state plays.
    void StateLoaded() override;

    void Update(float dt) override;

protected:
    // The variants' look: their scene, playing "Normal".
    void Dress(const char* sceneName);

private:
    int32_t m_state = InRing;
    float m_timer = 0.0f;
};

#define DECLARE_DEFENDER_VARIANT(Name)                                                                       \
    class Name : public SerializableClass<Name, Defender> {                                                  \
    public:                                                                                                  \
        static constexpr std::string_view ClassName = #Name;                                                 \
        Name();                                                                                              \
        void Fields(StateIo&) {}                                                                             \
    }

DECLARE_DEFENDER_VARIANT(Defender1);
DECLARE_DEFENDER_VARIANT(Defender2);
DECLARE_DEFENDER_VARIANT(Defender3);
DECLARE_DEFENDER_VARIANT(Defender4);
DECLARE_DEFENDER_VARIANT(Defender5);

#undef DECLARE_DEFENDER_VARIANT
