#pragma once
// The bosses with no keys of their own. In the game their bases give them "Radius" (the defenders)
// or "Radius", "Speed" and "InstantKill" (the creature bosses); a level may carry those keys, so
// the editor's bosses declare them too, with the game's defaults.

#include "Editor/Common/GameObject.h"
#include "Editor/Common/ObjectVisuals.h"
#include "src/Common/ObjectKeys/CreatureKeys.h"
#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"

class BossDefenders : public Qel::RTTIClass<BossDefenders, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossDefenders";
    static void Register() { TailAttackedObjectKeys::Declare<BossDefenders>(); }

    BossDefenders() { UseSceneActor(ObjectVisuals::BadTurtlesDemo, "Demo"); }

    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }

private:
    // The game's squad starts at its first formation's radius.
    float m_radius = 0.48f;
};

// The layer under a boss that is a creature in the game.
template <class T>
class CreatureBoss : public Qel::RTTIClass<T, GameObject> {
public:
    static void Register()
    {
        TailAttackedObjectKeys::Declare<T>();
        CreatureKeys::Declare<T>();
    }

    CreatureBoss() = default;

    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    bool GetInstantKill() const { return m_instantKill; }
    void SetInstantKill(bool instantKill) { m_instantKill = instantKill; }

private:
    float m_radius = TailAttackedObjectKeys::Radius;
    float m_speed = CreatureKeys::Speed;
    bool m_instantKill = CreatureKeys::InstantKill;
};

class BossFreezer : public CreatureBoss<BossFreezer> {
public:
    static constexpr std::string_view ClassName = "BossFreezer";

    // The game's boss sets its own radius.
    BossFreezer()
    {
        SetRadius(0.7f);
        UseSceneActor(ObjectVisuals::Characters, "BadFreezer");
    }
};

class BossSeahorse : public CreatureBoss<BossSeahorse> {
public:
    static constexpr std::string_view ClassName = "BossSeahorse";

    BossSeahorse() { UseSceneActor(ObjectVisuals::Characters, "Seahorse"); }
};

class BossSonar : public CreatureBoss<BossSonar> {
public:
    static constexpr std::string_view ClassName = "BossSonar";

    // The game's boss sets its own radius.
    BossSonar()
    {
        SetRadius(0.35f);
        UseSceneActor(ObjectVisuals::Characters, "BadSonar");
    }
};

class BossStealth : public CreatureBoss<BossStealth> {
public:
    static constexpr std::string_view ClassName = "BossStealth";

    // The game's boss sets its own radius.
    BossStealth()
    {
        SetRadius(0.2f);
        UseSceneActor(ObjectVisuals::Characters, "BadStealthHelper", "Show");
    }
};
