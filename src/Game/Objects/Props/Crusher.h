#pragma once
// A crusher: a box blocker that slides out from its home along one axis, waits closed, slides
// back, waits open and repeats. While it moves it reports its motion, so that the collision code
// can crush what it squeezes against something else. Its look is one of several level items; it
// plays its moving sounds from a sound preset. A trigger switches it on and off: a crusher
// switched off finishes its move and rests closed (InitiallyClosed) or open.

#include "src/Common/ObjectKeys/CrusherKeys.h"
#include "src/Game/DefaultBoxBlocker.h"

#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

class Crusher : public SerializableClass<Crusher, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "Crusher";
    static void Register();

    enum Phase : int32_t { InitialWait = 0, Closing = 1, Closed = 2, Opening = 3, Open = 4 };
    // The looks, 0 (none) to 13.
    static constexpr int VisualCount = 14;

    Crusher();
    ~Crusher() override;

    // Level-file properties. A visual out of 0..13 is 0 (no visual) and a negative speed its
    // magnitude, each with a warning.
    CrusherVisual GetVisualKind() const { return m_visualKind; }
    void SetVisualKind(CrusherVisual visual);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool GetInitiallyClosed() const { return m_initiallyClosed; }
    void SetInitiallyClosed(bool closed) { m_initiallyClosed = closed; }
    float GetDistance() const { return m_distance; }
    void SetDistance(float distance) { m_distance = distance; }
    float GetInitialDelay() const { return m_initialDelay; }
    void SetInitialDelay(float delay) { m_initialDelay = delay; }
    float GetForwardDelay() const { return m_forwardDelay; }
    void SetForwardDelay(float delay) { m_forwardDelay = delay; }
    float GetBackDelay() const { return m_backDelay; }
    void SetBackDelay(float delay) { m_backDelay = delay; }
    float GetForwardSpeed() const { return m_forwardSpeed; }
    void SetForwardSpeed(float speed);
    float GetBackwardSpeed() const { return m_backwardSpeed; }
    void SetBackwardSpeed(float speed);
    const std::string& GetSoundPreset() const { return m_soundPreset; }
    void SetSoundPreset(const std::string& preset) { m_soundPreset = preset; }

    Phase GetPhase() const { return Phase(m_phase); }
    // The travel from home while moving; the phase's timer while waiting.
    float GetOffset() const { return m_offset; }
    const Qel::Vector2& GetHome() const { return m_home; }
    Qel::Graphic* GetVisual() const { return m_visual.get(); }
    uint32_t GetSoundChannel() const { return m_soundChannel; }
    // The preset the sounds come from: SoundPreset, or the look's own when that is empty.
    std::string GetEffectivePreset() const;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void Trigger(GameObject* trigger) override;
    bool IsPassThrough() const override { return true; }
    void GetMotion(Qel::Vector2& motion) const override;

    void Fields(StateIo& io);
    void StateLoaded() override;

private:
    int VisualIndex() const { return static_cast<int>(m_visualKind); }
    bool IsAnimated() const;
    Qel::Vector2 Axis() const;
    Qel::Vector2 Direction() const;
    float FacingAngle() const;
    // Places the visual, the position and the box for the travel x from home.
    void Layout(float x);
    void CreateVisual();

    bool IsNearView() const;
    void GetVolumePan(float& volume, float& pan) const;
    uint32_t PlayNamed(const std::string& name, bool forward, bool loop) const;
    void StartSound(bool forward);
    void StopSound(bool forward);
    void UpdateSound();

    std::unique_ptr<Qel::Graphic> m_visual;
    Qel::Vector2 m_home{0.0f, 0.0f};
    int32_t m_phase = InitialWait;
    float m_offset = 0.0f;
    CrusherVisual m_visualKind = CrusherKeys::Visual;
    float m_distance = CrusherKeys::Distance;
    float m_initialDelay = CrusherKeys::InitialDelay;
    float m_forwardDelay = CrusherKeys::ForwardDelay;
    float m_backDelay = CrusherKeys::BackDelay;
    float m_forwardSpeed = CrusherKeys::ForwardSpeed;
    float m_backwardSpeed = CrusherKeys::BackwardSpeed;
    bool m_horizontal = CrusherKeys::Horizontal;
    bool m_enabled = CrusherKeys::Enabled;
    bool m_initiallyClosed = CrusherKeys::InitiallyClosed;
    uint32_t m_soundChannel = 0;
    std::string m_soundPreset = CrusherKeys::SoundPreset;
};
