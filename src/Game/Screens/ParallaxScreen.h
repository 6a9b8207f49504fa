#pragma once
// The base of the full-screen menus whose background layers shift against each other as the
// pointer moves, and drift slowly from side to side by themselves while it rests.
//
// A subclass adds its parallax scenes (children of the screen) to the list in its constructor and
// then collects the layers: every direct child graphic of those scenes whose "Position" animation
// has exactly two keys becomes a layer that the screen moves itself, between the two keys, by the
// pointer. The scenes' own timelines are scrubbed by the horizontal position.

#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Vector2.h"

#include <vector>

// One moving graphic: it travels centre - extent .. centre + extent with the pointer.
struct ParallaxLayer {
    // Midway between the two keys of its "Position" animation.
    Qel::Vector2 centre;
    // The second key minus the centre.
    Qel::Vector2 extent;
    // Not owned: a child of one of the parallax scenes.
    Qel::Graphic* graphic = nullptr;
    // Eases along a Catmull-Rom curve instead of moving linearly (the first key's attributes 2).
    bool spline = false;
};

class ParallaxScreen : public Qel::RTTIClass<ParallaxScreen, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "ParallaxScreen";

    // The pointer's rest position before any input, in screen fractions.
    static constexpr float kStartX = 0.3f;
    static constexpr float kStartY = 0.5f;

    ParallaxScreen() = default;
    ~ParallaxScreen() override = default;

    // Idle drift, smoothing towards the target, the scenes' progress, the layers, then the scene.
    void Update(int32_t timeMs) override;
    // Pointer moves of the first virtual device set the target and hold the drift for 3 s.
    void OnInput(const Qel::InputEvent& event) override;
    // Puts each parallax scene at the fraction between its first two markers.
    virtual void ApplyParallaxProgress(float progress);

    const Qel::Vector2& GetCurrentPosition() const { return m_current; }
    const Qel::Vector2& GetTargetPosition() const { return m_target; }
    float GetDriftSpeed() const { return m_driftSpeed; }
    float GetIdleTime() const { return m_idleTime; }
    const std::vector<ParallaxLayer>& GetLayers() const { return m_layers; }

protected:
    // A scene the subclass found among its children; null never reaches the list.
    void AddParallaxScene(Qel::Scene* scene);
    const std::vector<Qel::Scene*>& GetParallaxScenes() const { return m_parallaxScenes; }
    // Takes over the two-key "Position" animations of the scenes' direct child graphics.
    void CollectParallaxLayers();

private:
    static constexpr float kDriftSpeed = 0.05f;       // units a second
    static constexpr float kDriftRamp = 0.02f;        // units a second, per second
    static constexpr float kTurnRight = 0.2f;         // the drift turns below this...
    static constexpr float kTurnLeft = 0.8f;          // ...and above this
    static constexpr float kSmoothingMinimum = 0.05f; // units a second
    static constexpr float kSmoothingRate = 3.5f;     // per second
    static constexpr float kIdleAfterInput = 3.0f;    // seconds

    void Drift(float dt);
    void PlaceLayers();

    std::vector<Qel::Scene*> m_parallaxScenes;
    Qel::Vector2 m_current{kStartX, kStartY};
    Qel::Vector2 m_target{kStartX, kStartY};
    std::vector<ParallaxLayer> m_layers;
    bool m_driftRight = true;
    float m_driftSpeed = 0.0f;
    float m_idleTime = 0.0f;
};
