#pragma once
// How the avatar fights the bosses that only a ring of friends can hurt (the urchin, the turtle
// squad, the fighter): a touch while the avatar has its ring hurts the boss, any other touch hurts
// the avatar, at most once every 0.3 s.

#include "src/Game/StateIo.h"

#include "QelEngine/Common/Vector2.h"

class Avatar;
class GameObject;

class BossRing {
public:
    enum Touch { None, HurtsBoss, HurtsAvatar };

    // reach is what the boss adds to the avatar's orbit radius for a touch (its radius, or the
    // fighter's 0.3); with ringWiderThan above 0 the ring must also be wider than that.
    struct Rule {
        float reach = 0.0f;
        float ringWiderThan = 0.0f;
        float avatarHitForce = 1.0f;
    };

    // Counts the pause down.
    void Update(float dt);
    // What the avatar's touch does this frame; a touch that hurts the avatar hits it
    // (Avatar::HitByEnemy, by the boss) unless the pause runs.
    Touch Check(Avatar& avatar, GameObject& boss, const Rule& rule);

    float GetPause() const { return m_pause; }
    void Fields(StateIo& io) { io.Field(m_pause); }

private:
    float m_pause = 0.0f;
};
