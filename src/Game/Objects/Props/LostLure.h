#pragma once
// A lost lure: a small puffer on a line anchored at its home point. When the avatar comes very
// close it snaps on and hangs on the avatar's side, pulling it back home like a rubber band, the
// harder the further it strays. Shaken off (Release), it springs back home in a damped wobble.

#include "src/Common/ObjectKeys/LostLureKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class LostLure : public SerializableClass<LostLure, GameObject> {
public:
    static constexpr std::string_view ClassName = "LostLure";
    static void Register();

    enum State : int32_t { Waiting = 0, Attached = 1, Returning = 2 };

    // The snap distance is the scale times this.
    static constexpr float SnapFactor = 0.35f;
    // The wobble home lasts this long.
    static constexpr float ReturnTime = 3.0f;

    // The character "LostLurePuffer", playing "Normal".
    LostLure();
    ~LostLure() override;

    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

    State GetState() const { return State(m_state); }
    const Qel::Vector2& GetHome() const { return m_home; }
    float GetTimer() const { return m_timer; }
    float GetRotation() const { return m_rotation; }
    float GetTimeScale() const { return m_timeScale; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    // Lets go of the avatar and starts the wobble home; only an attached lure does anything.
    void Release();

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;

    void Fields(StateIo& io);
    // A lure saved attached bites again.
    void StateLoaded() override;

private:
    void UpdateWaiting(float dt);
    void UpdateAttached(float dt);
    void UpdateReturning(float dt);

    std::unique_ptr<Qel::Graphic> m_scene;
    float m_scale = LostLureKeys::Scale;
    Qel::Vector2 m_home{0.0f, 0.0f};
    Qel::Vector2 m_releaseOffset{0.0f, 0.0f};
    int32_t m_state = Waiting;
    float m_timer = 0.0f;
    float m_rotation = 0.0f;
    float m_timeScale = 1.0f;
    bool m_turning = false;
};
