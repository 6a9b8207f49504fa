#pragma once
// The bad scout that runs ahead of the avatar through several levels. Triggered in an ordinary
// level it teases the player and swims off for good; in its final level the trigger makes it give
// in and join as the scout helper, and the level ends ten seconds later.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class BossScout : public SerializableClass<BossScout, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossScout";
    static void Register();

    enum State : int32_t { Waiting = 0, Teasing = 1, WaitingToJoin = 2, Joined = 3 };

    BossScout();
    ~BossScout() override;

    // Level-file property: this is the level where the scout joins.
    bool GetFinal() const { return m_final; }
    void SetFinal(bool final) { m_final = final; }

    int32_t GetScoutState() const { return m_state; }
    float GetTimer() const { return m_timer; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    bool IsPersistent() const override { return m_state != Teasing; }
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void Trigger(GameObject* trigger) override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    int32_t m_state = Waiting;
    float m_timer = 0.0f;
    bool m_final = false;
};
