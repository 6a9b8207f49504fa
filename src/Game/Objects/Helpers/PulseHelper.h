#pragma once
// The machine the two area helpers share: the helper reloads, waits until an enemy comes close,
// stops, and then releases a pulse round itself (the Sonar's blast, the Freezer's freeze ring).
// Both grow with the upgrade level and otherwise swim after the avatar like any helper.
//
// A kind T derives from PulseHelper<T> and gives, as its own members:
//   static constexpr float StarFactor        first star spacing per unit of size
//   float SizeForLevel() const               the size at the upgrade level
//   float ReloadTime() const                 seconds of reloading at the upgrade level
//   float AlertRadius() const                an enemy this near stops the helper (unscaled)
//   float ActionRadius() const               an enemy this near when stopped starts the pulse
//   bool IsCounted(Creature&) const          whether the enemy counts for the pulse
//   void BeginPulse()                        the pulse starts ("Attack" is already played)
//   bool Pulse(float dt)                     a frame of the pulse; false once it is over
//   float DrawnActionRadius() const          the action circle of the debug drawing, 0 for none
// Its constructor calls ApplySize, and its Fields calls PulseFields first.

#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>
#include <string>

template <class T>
class PulseHelper : public SerializableClass<T, Helper> {
public:
    enum State : int32_t { Reloading = 0, Stopping = 1, Pulsing = 2 };

    // The helper has almost stopped below this speed.
    static constexpr float StopSpeed = 0.1f;

    State GetPulseState() const { return State(m_state); }
    float GetTimer() const { return m_timer; }
    float GetScale() const { return this->m_scale; }
    // The radii at the present size.
    float GetAlertRadius() const { return this->m_scale * Kind().AlertRadius(); }
    float GetActionRadius() const { return this->m_scale * Kind().ActionRadius(); }

    // Some counted enemy of the level lies closer than its radius + the radius, or a swarm has a
    // part within the radius.
    bool IsEnemyNear(float radius)
    {
        Level* level = this->GetLevel();
        if (!level)
            return false;
        const Qel::Vector2 at = this->GetPosition();
        for (const auto& entry : level->GetEnemies()) {
            Creature* enemy = entry.item;
            const float reach = enemy->GetRadius() + radius;
            if ((enemy->GetPosition() - at).GetSquaredLength() < reach * reach && Kind().IsCounted(*enemy))
                return true;
        }
        for (const auto& entry : level->GetSwarms())
            if (entry.item->FindNearestPart(at.x, at.y, radius) >= 0)
                return true;
        return false;
    }

    void Spawn() override
    {
        Reload();
        GameObject::Spawn();
    }
    bool IsIdle() const override { return m_state == Reloading; }

    void GetFollowTarget(Qel::Vector2& target, Qel::Vector2& targetVelocity, bool& wander) override
    {
        // Stopped or pulsing it stays where it is: no new target and no wandering.
        if (m_state == Reloading) {
            Helper::GetFollowTarget(target, targetVelocity, wander);
            return;
        }
        wander = false;
    }

    void AdjustFollowPoint(Qel::Vector2& acceleration) override
    {
        if (m_state != Reloading)
            acceleration = this->GetVelocity() * -2.8f;
        else if (this->IsPlayingEmotion())
            acceleration = this->GetVelocity() * -3.0f;
        else
            Helper::AdjustFollowPoint(acceleration);
    }

    void ShowUpgradeStars() override
    {
        ApplySize();
        Helper::ShowUpgradeStars();
    }

    void Update(float dt) override
    {
        switch (m_state) {
        case Reloading: {
            m_timer -= dt;
            const float reload = Kind().ReloadTime();
            // Without a reload time the indicator is simply full.
            this->ShowIndicator(true, reload > 0.0f ? 1.0f - m_timer / reload : 1.0f);
            if (m_timer < 0.0f && IsEnemyNear(GetAlertRadius()))
                m_state = Stopping;
            break;
        }
        case Stopping:
            if (this->GetVelocity().GetLength() < StopSpeed) {
                if (IsEnemyNear(GetActionRadius())) {
                    if (this->m_scene)
                        this->m_scene->PlayMarker("Attack");
                    m_state = Pulsing;
                    Kind().BeginPulse();
                } else {
                    // The timer is spent, so it looks again in the next frame.
                    m_state = Reloading;
                }
            }
            break;
        case Pulsing:
            if (!Kind().Pulse(dt))
                Reload();
            break;
        default: break;
        }
        Helper::Update(dt);
    }

    void DebugDraw() override
    {
        Helper::DebugDraw();
        DrawDebugCircle(this->GetPosition(), GetAlertRadius(), 0xFFFFFF00u);
        const float action = Kind().DrawnActionRadius();
        if (action > 0.0f)
            DrawDebugCircle(this->GetPosition(), action, 0xFFFF0000u);
    }

protected:
    PulseHelper(const std::string& character, const std::string& firstMarker, float indicatorScale)
        : SerializableClass<T, Helper>(character)
    {
        if (this->m_scene)
            this->m_scene->PlayMarker(firstMarker);
        this->m_maxSpeed = 3.0f;
        this->m_indicatorScale = indicatorScale;
        this->m_facing = -90.0f;
    }

    // Back to reloading with the full reload time.
    void Reload()
    {
        m_state = Reloading;
        m_timer = Kind().ReloadTime();
    }

    void PulseFields(StateIo& io)
    {
        io.Field(m_state);
        io.Require(m_state >= Reloading && m_state <= Pulsing, "%s state %d is outside 0..2",
                   std::string(T::ClassName).c_str(), int(m_state));
        io.Field(m_timer);
        io.Require(std::isfinite(m_timer), "%s timer %g is not a number", std::string(T::ClassName).c_str(),
                   double(m_timer));
    }

    int32_t m_state = Reloading;
    float m_timer = 0.0f;

    // The size of the upgrade level: the scene's scale, how far it is seen, and the first star.
    void ApplySize()
    {
        const float size = Kind().SizeForLevel();
        this->m_scale = size;
        this->m_visibleHalfSize = size * 6.0f;
        this->m_starSpacings[0] = size * T::StarFactor;
    }

private:
    T& Kind() { return static_cast<T&>(*this); }
    const T& Kind() const { return static_cast<const T&>(*this); }
};
