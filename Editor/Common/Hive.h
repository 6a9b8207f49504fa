/*
 * Holds a hive's health, reload time and spawn description behind plain accessors; the setters
 * store what they are given, without range checks.
 */
#pragma once
// A hive that spawns creatures.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/HiveKeys.h"

class Hive : public Qel::RTTIClass<Hive, Creature> {
public:
    static constexpr std::string_view ClassName = "Hive";
    static void Register();

    Hive();

    int GetHealth() const { return m_health; }
    void SetHealth(int value) { m_health = value; }
    float GetReloadTime() const { return m_reloadTime; }
    void SetReloadTime(float value) { m_reloadTime = value; }
    const std::string& GetSpawnDescription() const { return m_spawnDescription; }
    void SetSpawnDescription(const std::string& value) { m_spawnDescription = value; }

private:
    // The two numbers have no default here, so the constructor must set them.
    int m_health;
    float m_reloadTime;
    std::string m_spawnDescription;
};
