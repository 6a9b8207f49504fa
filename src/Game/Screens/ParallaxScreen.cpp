/*
 * Moves background layers by a point that trails a target. OnInput sets the target from the
 * pointer, Drift moves it while no input comes, and Update eases the current point after it, then
 * scrubs the scenes and places the layers. The layers come from CollectParallaxLayers, which must
 * run after the scenes have been added, since it walks that list once.
 */
#include "src/Game/Screens/ParallaxScreen.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <algorithm>

namespace {

// Key attributes of a key that eases along a spline.
constexpr uint32_t kSplineKey = 2;

Qel::Vector2 Interpolate(const Qel::Vector2& from, const Qel::Vector2& to, float t, bool spline)
{
    // With each end given twice, the Catmull-Rom curve runs exactly between the two ends but
    // leaves and reaches them at half the linear speed: t 0.25 covers about 0.2 of the way.
    return spline ? Qel::CatmullRomVector2(t, from, from, to, to) : Qel::Lerp(from, to, t);
}

} // namespace

void ParallaxScreen::AddParallaxScene(Qel::Scene* scene)
{
    if (scene)
        m_parallaxScenes.push_back(scene);
}

void ParallaxScreen::CollectParallaxLayers()
{
    for (Qel::Scene* scene : m_parallaxScenes) {
        for (const auto& entry : scene->GetChildren()) {
            auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
            if (!graphic)
                continue;
            Qel::AnimatorCollection& animators = graphic->GetAnimators();
            auto* animator = Qel::DynamicCast<Qel::TypedAnimator<Qel::Vector2>>(animators.FindByProperty("Position"));
            if (!animator || animator->GetKeyCount() != 2)
                continue;
            // Keys (10, 0) and (30, 0) give the centre (20, 0) and the extent (10, 0). All that is
            // needed from the keys is copied here, because the animator is deleted below.
            const Qel::Vector2 first = animator->GetKeys().GetValue(0);
            const Qel::Vector2 second = animator->GetKeys().GetValue(1);
            ParallaxLayer layer;
            layer.centre = (first + second) * 0.5f;
            layer.extent = second - layer.centre;
            layer.graphic = graphic;
            layer.spline = animator->GetKeyAttributes(0) == kSplineKey;
            m_layers.push_back(layer);
            // From now on the screen places the graphic; the timeline must not move it back.
            delete animators.Remove(animator);
        }
    }
}

void ParallaxScreen::Update(int32_t timeMs)
{
    const float dt = static_cast<float>(timeMs) * 0.001f;
    Drift(dt);
    MovePointTowards(m_current, m_target, kSmoothingMinimum, kSmoothingRate, dt);
    // The progress runs against the position, so the start at 0.3 gives 0.7.
    ApplyParallaxProgress(1.0f - m_current.x);
    PlaceLayers();
    Qel::Scene::Update(timeMs);
}

void ParallaxScreen::Drift(float dt)
{
    // Zeroing the speed makes the drift start from rest when the hold ends.
    if (m_idleTime > 0.0f) {
        m_idleTime -= dt;
        m_driftSpeed = 0.0f;
        return;
    }
    if (m_driftRight && m_target.x > kTurnLeft)
        m_driftRight = false;
    else if (!m_driftRight && m_target.x < kTurnRight)
        m_driftRight = true;
    // The speed changes gradually: from rest it takes 2.5 s to reach 0.05. After the turn at 0.8
    // the target therefore still glides on to about 0.86 before it comes back.
    MoveTowards(m_driftSpeed, m_driftRight ? kDriftSpeed : -kDriftSpeed, kDriftRamp, 0.0f, dt);
    // Only the right edge holds it: the drift turns long before the left one matters.
    m_target.x = std::min(m_target.x + m_driftSpeed * dt, 1.0f);
}

void ParallaxScreen::PlaceLayers()
{
    for (const ParallaxLayer& layer : m_layers) {
        const Qel::Vector2 e = layer.extent;
        // The extent turned by a quarter, so vertical movement shifts the layer across its
        // animated path. With centre (100, 100) and extent (10, 0), the point (1, 0.5) places it
        // at (90, 100) and (0.5, 1) at (100, 90): against the pointer.
        const Qel::Vector2 p(-e.y, e.x);
        const Qel::Vector2 a = Interpolate(-e, e, m_current.x, layer.spline);
        const Qel::Vector2 b = Interpolate(-p, p, m_current.y, layer.spline);
        layer.graphic->SetPosition(layer.centre - a - b);
    }
}

void ParallaxScreen::ApplyParallaxProgress(float progress)
{
    for (Qel::Scene* scene : m_parallaxScenes)
        SetAnimationProgress(*scene, progress);
}

void ParallaxScreen::OnInput(const Qel::InputEvent& event)
{
    if (event.deviceIndex == 0 && event.IsAxisMoved("VIRTUAL", "X", "Y")) {
        const Qel::Vector2 pointer = Qel::InputSystem::Instance().GetVirtualDevice(0).GetPointerPosition();
        const Qel::Aabb2& screen = Qel::Application::Instance().screenRectangle;
        const Qel::Vector2 size = screen.GetSize();
        if (size.x > 0.0f && size.y > 0.0f) {
            const Qel::Vector2 clamped = screen.Clamp(pointer);
            const Qel::Vector2 n((clamped.x - screen.min.x) / size.x, (clamped.y - screen.min.y) / size.y);
            // A screen narrower than 16:10 moves the target less sideways, a wider one less up and
            // down, so the layers travel alike on every shape of screen.
            const float k = 0.8f * size.y / size.x;
            // At 16:9 k is 0.45, so x keeps its full range and y spans 0.45 around the middle; at
            // 4:3 k is 0.6, giving 0.83 and 0.5.
            const float horizontal = k > 0.5f ? 0.5f / k : 1.0f;
            const float vertical = k > 0.5f ? 0.5f : k;
            m_target = Qel::Vector2((n.x - 0.5f) * horizontal + 0.5f, (n.y - 0.5f) * vertical + 0.5f);
            m_idleTime = kIdleAfterInput;
        }
    }
    Qel::Scene::OnInput(event);
}

QEL_REGISTER_CLASS(ParallaxScreen);
