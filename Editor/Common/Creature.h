#pragma once
// The base of the editor's creatures: a radius, which scales the visual, a speed and the
// instant-kill flag.

#include "Editor/Common/GameObject.h"

class Creature : public Qel::RTTIClass<Creature, GameObject> {
public:
    static constexpr std::string_view ClassName = "Creature";
    static void Register();

    Creature();

    float GetRadius() const { return m_radius; }
    // Stores the radius and scales the visual by radius / reference radius.
    virtual void SetRadius(float radius);
    float GetReferenceRadius() const { return m_referenceRadius; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    bool GetInstantKill() const { return m_instantKill; }
    void SetInstantKill(bool instantKill) { m_instantKill = instantKill; }

protected:
    // A creature of the class's own radius that makes its visual itself; until then it has none.
    explicit Creature(float radius);
    // A creature shown by a copy of the actor of the scene file, at scale 1 for the reference
    // radius, started at the marker when one is named.
    Creature(const char* actor, float referenceRadius, float radius, const char* file = nullptr,
             const char* marker = nullptr);
    void SetReferenceRadius(float radius) { m_referenceRadius = radius; }

private:
    float m_radius = 0.0f;
    float m_referenceRadius = 0.1f;
    float m_speed;
    bool m_instantKill;
};
