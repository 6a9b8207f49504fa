#pragma once
// A fixed spawner that feeds on the avatar's lost friends. A free friend that drifts within its
// catch radius is pulled in and worked on ("Work"); then the hive replaces it by a new enemy taken
// in turn from its spawn description, or, with none, lets it go again, and rests for its reload
// time. The train's bullets damage it in six visible stages until it is destroyed; it can never
// become a friend.
//
// The spawn description holds a line per creature: its registered class name and, in
// parentheses, the new creature's Radius and Speed separated by ";" ("MrGeneric(0.37;1)").

#include "src/Game/Creature.h"

#include <string>
#include <vector>

namespace Qel {
class ClassInfo;
}

class Hive : public SerializableClass<Hive, Creature> {
public:
    static constexpr std::string_view ClassName = "Hive";
    static void Register();

    enum HiveState : int32_t { Idle = 0, Pulling = 1, Working = 2, Resting = 3, Destroyed = 4 };

    // One line of the spawn description.
    struct SpawnEntry {
        const Qel::ClassInfo* creatureClass = nullptr;
        float radius = 0.0f;
        float speed = 0.0f;
    };

    static constexpr int32_t DamageStages = 6;

    Hive();

    // Level-file keys.
    int GetHealth() const { return m_health; }
    void SetHealth(int health) { m_health = health; }
    float GetReloadTime() const { return m_reloadTime; }
    void SetReloadTime(float seconds) { m_reloadTime = seconds; }
    const std::string& GetSpawnDescription() const { return m_spawnDescription; }
    // Stores the text and parses it; a malformed line or a class that cannot be spawned is refused,
    // naming it (read from a file: the reader's error at the key's line; ArchiveError.h).
    void SetSpawnDescription(const std::string& text);

    // Parses a spawn description into the entries; the problem when a line is refused (empty
    // when all is well).
    static std::string ParseSpawnDescription(const std::string& text, std::vector<SpawnEntry>& entries);

    const std::vector<SpawnEntry>& GetSpawnList() const { return m_spawnList; }
    HiveState GetHiveState() const { return HiveState(m_state); }
    int GetFullHealth() const { return m_fullHealth; }
    int GetDamageStage() const { return m_damageStage; }
    int GetNextEntry() const { return m_nextEntry; }
    Creature* GetHeldCreature() const { return m_held; }
    float GetPullSpeed() const { return m_pullSpeed; }
    float GetRestTimer() const { return m_restTimer; }
    // Radius / reference radius x HiveCatchRadius.
    float GetCatchRadius() const;

    bool IsPersistent() const override { return m_state != Destroyed; }
    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool IsWeakerThanAvatar(const Avatar& /*avatar*/) const override { return false; }
    bool CanBecomeFriend() const override { return false; }
    bool CanBeFought() const override { return false; }
    bool CanBeTailAttacked() const override { return m_damageStage <= 5 && m_health > 0; }

private:
    void CatchFriend();
    void Pull(float dt);
    void Work();
    // Lets the held creature go, back into the level when the hive was working on it.
    void ReleaseHeld();
    void SpawnNext();

    std::vector<SpawnEntry> m_spawnList;
    std::string m_spawnDescription;
    int32_t m_state = Idle;
    float m_reloadTime = 1.0f;
    int32_t m_health = 100;
    int32_t m_fullHealth = 100;
    int32_t m_damageStage = 0;
    int32_t m_nextEntry = 0;
    // Not owned; inactive while the hive works on it.
    Creature* m_held = nullptr;
    float m_pullSpeed = 0.0f;
    float m_restTimer = 0.0f;
};
