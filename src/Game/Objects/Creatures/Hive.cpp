/*
 * Runs the hive as a state machine stepped by DoAI: Idle looks for a friend, Pulling draws it in,
 * Working waits for the animation to end, and Resting counts up to the reload time before Idle
 * comes round again. The held creature links these steps, and how it is let go depends on the
 * state, since it is out of the level while Working. Damage runs beside this in OnTailHit, whose
 * last stage frees the held creature and leaves it to DoAI to remove the hive.
 */
#include "src/Game/Objects/Creatures/Hive.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/CreatureKeys.h"
#include "src/Common/ObjectKeys/HiveKeys.h"
#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

using Qel::Vector2;

namespace {

constexpr float kHiveRadius = 0.47f;
constexpr float kHiveVisualExtent = 2.5f;
// The pull starts at this speed and gains 2 units per second each second.
constexpr float kPullStartSpeed = 0.6f;
constexpr float kPullAcceleration = 2.0f;
// A pulled creature this close (at the reference size) is taken in.
constexpr float kTakeInDistance = 0.2f;
// A destroyed hive never hurts again.
constexpr float kDestroyedCooldown = 666.0f;

// A number as scanf's "%f" reads it: leading white space skipped, an optional sign. Advances the
// position past it; false when there is none.
bool ReadNumber(const std::string& text, size_t& at, float& value)
{
    // std::from_chars takes neither leading white space nor a plus sign, so both are stepped over
    // by hand first.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    size_t start = at;
    if (start < text.size() && text[start] == '+')
        ++start;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data() + start, end, value);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        return false;
    at = size_t(result.ptr - text.data());
    return true;
}

// The fields of "NAME(A;B)" read the way "%[^(](%f;%f)" reads them, or with "; " between the
// numbers: the count of fields read (3 for a whole entry).
int ScanEntry(const std::string& line, std::string& name, float& a, float& b)
{
    // "MrGeneric(0.37;1)" has its parenthesis at 9: the name is the nine characters before it,
    // 0.37 is read from 10 up to the semicolon at 14, and 1 is read from 15. A line that starts
    // with the parenthesis has no name and gives 0.
    const size_t open = line.find('(');
    if (open == 0)
        return 0;
    name = line.substr(0, open);
    if (open == std::string::npos)
        return 1;
    size_t at = open + 1;
    if (!ReadNumber(line, at, a))
        return 1;
    if (at >= line.size() || line[at] != ';')
        return 2;
    ++at;
    // A blank after the semicolon is skipped as the number's leading white space.
    if (!ReadNumber(line, at, b))
        return 2;
    return 3;
}

} // namespace

void Hive::Register()
{
    HiveKeys::Declare<Hive>();
}

Hive::Hive()
{
    SetRadius(kHiveRadius);
    SetReferenceRadius(kHiveRadius);
    SetVisualExtent(kHiveVisualExtent);
    m_rotationOffset = 0.0f;
    SetScene(CreateItem("Hive"));
    PlayAnimation("Stop");
}

// The spawn description -----------------------------------------------------------------------------

std::string Hive::ParseSpawnDescription(const std::string& text, std::vector<SpawnEntry>& entries)
{
    // The parse stops at the first refused line, and the entries before it stay in the list. Empty
    // text is no problem: it gives no entries, and an idle hive then catches nothing new.
    entries.clear();
    for (const std::string& raw : Qel::Split(text, '\n')) {
        const std::string line = Qel::Trim(raw);
        if (line.empty())
            continue;
        std::string name;
        SpawnEntry entry;
        if (ScanEntry(line, name, entry.radius, entry.speed) != 3)
            return "Invalid format string in Hive: \"" + line + "\"";
        name = Qel::Trim(name);
        entry.creatureClass = Qel::ClassRegistry::Instance().FindClass(name);
        if (!entry.creatureClass)
            return "Invalid object class: \"" + name + "\"";
        // SpawnNext relies on this check and the next, as it creates an instance and asserts that
        // it is a Creature.
        if (!entry.creatureClass->IsKindOf(&Creature::StaticClassInfo()))
            return "\"" + name + "\" is not a creature";
        if (entry.creatureClass->IsAbstract())
            return "\"" + name + "\" is an abstract class, which cannot be spawned";
        entries.push_back(entry);
    }
    return {};
}

void Hive::SetSpawnDescription(const std::string& text)
{
    m_spawnDescription = text;
    const std::string problem = ParseSpawnDescription(text, m_spawnList);
    if (!problem.empty())
        QEL_REFUSE_VALUE(problem);
}

float Hive::GetCatchRadius() const
{
    // A hive of radius 0.94 against the reference 0.47 reaches twice HiveCatchRadius.
    return GetRadius() / GetReferenceRadius() * g_vars.HiveCatchRadius;
}

// Level and damage ----------------------------------------------------------------------------------

void Hive::Spawn()
{
    Creature::Spawn();
    // The health set before spawning counts as full, and the damage stages are sixths of it.
    m_fullHealth = m_health;
}

// Must run before m_state changes: a creature being pulled is still in the level, but one being
// worked on was deactivated and has to be activated again.
void Hive::ReleaseHeld()
{
    if (!m_held)
        return;
    m_held->SetCaught(false);
    m_held->PlayAnimation("BackToIdle");
    if (m_state == Working)
        m_held->Activate(GetLevel());
    m_held = nullptr;
}

bool Hive::OnTailHit()
{
    if (!CanBeTailAttacked())
        return true;
    --m_health;
    // With a full health of 100 the stages come at 83, 66, 50, 33, 16 and 0, by integer division.
    // A hit moves on by one stage at most, unless it takes the last health: with a full health of
    // 3, the hits give stages 1, 2 and then 6.
    if (m_health <= (5 - m_damageStage) * m_fullHealth / DamageStages || m_health <= 0) {
        // The last hit destroys it even when it had fewer hits than stages.
        m_damageStage = m_health <= 0 ? DamageStages : m_damageStage + 1;
        Qel::Graphic* scene = GetScene();
        const int32_t time = scene ? scene->GetTime() : 0;
        PlayAnimation(Qel::Sprintf("Dead%d", m_damageStage));
        if (m_damageStage < DamageStages) {
            // The look changes; whatever the hive was playing goes on.
            if (scene)
                scene->SetTime(time);
        } else {
            ReleaseHeld();
            m_state = Destroyed;
        }
    }
    return true;
}

void Hive::ForgetObject(GameObject* object)
{
    // The hive must not keep a pointer to an object that is going, and a pull or work that has
    // lost its creature turns to rest.
    if (object == m_held) {
        m_held = nullptr;
        if (m_state == Pulling || m_state == Working) {
            m_state = Resting;
            m_restTimer = 0.0f;
        }
    }
    Creature::ForgetObject(object);
}

// Behaviour -----------------------------------------------------------------------------------------

void Hive::CatchFriend()
{
    const float reach = GetCatchRadius();
    // Takes the first suitable friend in the list's order, not the nearest. SetCaught keeps other
    // hives off it, since they pass over a caught creature.
    for (const auto& entry : GetLevel()->GetFriends()) {
        Creature* candidate = entry.item;
        if (candidate == this || candidate->GetState() != Active || candidate->IsInTrain() || candidate->IsCaught() ||
            candidate->GetTargetHouse() || !IsWithinDistance(*candidate, reach))
            continue;
        m_held = candidate;
        m_held->SetCaught(true);
        m_pullSpeed = kPullStartSpeed;
        m_state = Pulling;
        return;
    }
}

void Hive::Pull(float dt)
{
    // The direction is a unit vector, so the step is speed times dt. From 0.6 the speed reaches
    // 2.6 after one second, in which the creature covers about 1.6 units.
    const Vector2 d = (GetPosition() - m_held->GetPosition()).GetNormalized();
    m_held->SetPosition(m_held->GetPosition() + d * (m_pullSpeed * dt));
    if (IsWithinDistance(*m_held, GetRadius() / GetReferenceRadius() * kTakeInDistance)) {
        m_state = Working;
        PlayAnimation("Work");
        m_held->Deactivate();
        return;
    }
    m_pullSpeed += kPullAcceleration * dt;
    // It is drawn in tail first.
    float heading = m_held->GetHeading();
    const float away = AngleFromVector(d) + 180.0f;
    RotateTowardsAngle(heading, away, 20.0f, 0.7f, dt);
    m_held->SetHeading(heading);
}

void Hive::SpawnNext()
{
    // Needs a list that is not empty, which Work makes sure of. The index runs past the end and is
    // brought back here, so two entries give 0, 1, 0; a list that has become shorter is covered
    // too.
    if (m_nextEntry < 0 || m_nextEntry >= int32_t(m_spawnList.size()))
        m_nextEntry = 0;
    const SpawnEntry& entry = m_spawnList[size_t(m_nextEntry)];
    std::unique_ptr<Qel::Object> made(entry.creatureClass->CreateInstance());
    auto* creature = Qel::DynamicCast<Creature>(made.get());
    QEL_ASSERT_MSG(creature, "A hive spawns creatures only");
    // The unique_ptr holds the new object until the cast has been checked; then the raw pointer
    // goes on to AddObject.
    made.release();
    creature->SetPosition(GetPosition());
    // A description's numbers take the keys' limits, as a level file's do.
    creature->SetRadius(TailAttackedObjectKeys::RadiusLimits.Nearest(entry.radius));
    creature->SetSpeed(CreatureKeys::SpeedLimits.Nearest(entry.speed));
    GetLevel()->AddObject(creature);
    ++m_nextEntry;
}

void Hive::Work()
{
    if (!IsSceneStopped())
        return;
    m_state = Resting;
    m_restTimer = 0.0f;
    PlayAnimation("EndWork");
    if (!m_held)
        return;
    Level* level = GetLevel();
    // DoAI starts a catch only with entries to spawn, but a new description may have emptied the
    // list since.
    if (m_spawnList.empty()) {
        m_held->SetCaught(false);
        m_held->PlayAnimation("BackToIdle");
        m_held->Activate(level);
        m_held = nullptr;
        return;
    }
    // The held creature is inactive, out of the level: it is removed through the hive's.
    m_held->Remove(level);
    m_held = nullptr;
    SpawnNext();
}

void Hive::DoAI(float dt)
{
    switch (m_state) {
    case Idle:
        if (m_held) {
            m_pullSpeed = kPullStartSpeed;
            m_state = Pulling;
        } else if (m_damageStage < 5 && !m_spawnList.empty()) {
            // A hive at stage 5 catches no new friend, but it finishes with one it already holds.
            CatchFriend();
        }
        break;
    case Pulling:
        if (!m_held) {
            m_state = Resting;
            m_restTimer = 0.0f;
            break;
        }
        Pull(dt);
        break;
    case Working:
        Work();
        break;
    case Resting:
        m_restTimer += dt;
        if (m_restTimer > m_reloadTime)
            m_state = Idle;
        break;
    default:
        // The hive stands until its last damage animation has ended, so the cooldown is renewed at
        // each call until then.
        SetAttackCooldown(kDestroyedCooldown);
        if (IsSceneStopped())
            Remove();
        break;
    }
}

void Hive::DebugDraw()
{
    Creature::DebugDraw();
    DrawDebugCircle(GetPosition(), GetCatchRadius(), 0x64FFC040u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void Hive::Fields(StateIo& io)
{
    io.Field(m_spawnDescription);
    // The entries are not stored but rebuilt from the text, so a description that does not parse
    // makes the state invalid.
    if (io.IsReading()) {
        const std::string problem = ParseSpawnDescription(m_spawnDescription, m_spawnList);
        io.Require(problem.empty(), "a hive's spawn description: %s", Qel::ShownInMessage(problem).c_str());
    }
    io.Field(m_state);
    io.Require(m_state >= Idle && m_state <= Destroyed, "a hive in state %d", m_state);
    io.Field(m_reloadTime);
    io.Require(std::isfinite(m_reloadTime), "a hive reload time of %f", double(m_reloadTime));
    io.Field(m_health);
    io.Field(m_fullHealth);
    io.Require(HiveKeys::HealthLimits.Holds(m_health) && HiveKeys::HealthLimits.Holds(m_fullHealth),
               "a hive of health %d out of %d", m_health, m_fullHealth);
    io.Field(m_damageStage);
    io.Require(m_damageStage >= 0 && m_damageStage <= DamageStages, "a hive in damage stage %d", m_damageStage);
    io.Field(m_nextEntry);
    io.Ref(m_held);
    io.Field(m_pullSpeed);
    io.Field(m_restTimer);
    io.Require(std::isfinite(m_pullSpeed) && std::isfinite(m_restTimer), "a hive pull or rest time that is no number");
}

void Hive::StateLoaded()
{
    Creature::StateLoaded();
    // Fields does not check the index, so one outside the list starts over at the first entry.
    if (m_nextEntry < 0 || m_nextEntry >= int32_t(m_spawnList.size()))
        m_nextEntry = 0;
    // Pulling or working on a creature that did not come back: it rests.
    if ((m_state == Pulling || m_state == Working) && !m_held) {
        m_state = Resting;
        m_restTimer = 0.0f;
    }
    // The damaged looks are played in order from the first, and the animation of the state comes
    // last so that it is the one left running.
    for (int32_t stage = 1; stage <= m_damageStage; ++stage)
        PlayAnimation(Qel::Sprintf("Dead%d", stage));
    PlayAnimation(m_state == Working ? "Work" : "Stop");
}

QEL_REGISTER_CLASS(Hive);
PELAMIRA_PLACEABLE_CLASS(Hive, 440);
