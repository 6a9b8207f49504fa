#pragma once
// What the helpers' tests put in their way: an enemy that stays where a test puts it and writes
// down the pushes it gets, and a swarm of numbered parts at fixed points that writes down what
// the helpers do to it.
//
// Both are persistent, so a level holding them saves and restores the same.

#include "Support/TestLevel.h"

#include "src/Game/Objects/Creatures/BasicSwarm.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GameTest {

// An enemy of the game's creature class without behaviour of its own: it is activated by the
// avatar as any creature (the test sets CreatureActivateDistance), stays put while an enemy, and
// once a friend wanders and flees as friends do. Radius and speed are the test's.
class StillEnemy : public SerializableClass<StillEnemy, Creature> {
public:
    static constexpr std::string_view ClassName = "GameTest::StillEnemy";

    bool pushable = false;
    bool fightable = true;
    std::vector<Qel::Vector2> impulses;

    StillEnemy()
    {
        SetScene(CreateCharacter("Stem"));
        SetRadius(0.3f);
        SetSpeed(1.0f);
    }

    void Fields(StateIo& io)
    {
        io.Field(pushable);
        io.Field(fightable);
    }
    void DoAI(float dt) override
    {
        if (IsFriend())
            Creature::DoAI(dt);
    }
    bool IsPushable() const override { return pushable; }
    void ApplyImpulse(float dx, float dy) override { impulses.emplace_back(dx, dy); }
    bool CanBeFought() const override { return fightable; }
};

// Parts with ids at points; a part is killed by KillPartsNear, and the pushes and freezes are
// written down as "push x y radius level" and "freeze x y radius time".
class TestSwarm : public SerializableClass<TestSwarm, BasicSwarm> {
public:
    static constexpr std::string_view ClassName = "GameTest::TestSwarm";

    struct Part {
        int32_t id = -1;
        Qel::Vector2 position;
    };
    std::vector<Part> parts;
    std::vector<std::string> calls;

    int AddPart(const Qel::Vector2& position)
    {
        const int32_t id = m_nextId++;
        parts.push_back({id, position});
        return id;
    }

    void Fields(StateIo& io)
    {
        io.Field(m_nextId);
        io.List(parts, [&](Part& part) {
            io.Field(part.id);
            io.Field(part.position);
            return true;
        });
    }

    int FindNearestPart(float x, float y, float radius) override
    {
        int found = -1;
        float best = radius * radius;
        for (const Part& part : parts) {
            const float squared = (part.position - Qel::Vector2(x, y)).GetSquaredLength();
            if (squared < best) {
                best = squared;
                found = part.id;
            }
        }
        if (found >= 0)
            SetPosition(GetPartPosition(found));
        return found;
    }
    bool HasPart(int id) const override
    {
        return std::any_of(parts.begin(), parts.end(), [&](const Part& part) { return part.id == id; });
    }
    Qel::Vector2 GetPartPosition(int id) override
    {
        for (const Part& part : parts)
            if (part.id == id)
                SetPosition(part.position);
        return GetPosition();
    }
    void KillPartsNear(float x, float y, float radius) override
    {
        std::erase_if(parts, [&](const Part& part) {
            return (part.position - Qel::Vector2(x, y)).GetSquaredLength() < radius * radius;
        });
    }
    void PushPartsFrom(float x, float y, float radius, int level) override
    {
        calls.push_back(Qel::Sprintf("push %.2f %.2f %.2f %d", double(x), double(y), double(radius), level));
    }
    void FreezePartsNear(float x, float y, float radius, float time) override
    {
        calls.push_back(Qel::Sprintf("freeze %.2f %.2f %.2f %.2f", double(x), double(y), double(radius), double(time)));
    }
    void StickPartsInRect(const Qel::Aabb2&) override {}

private:
    int32_t m_nextId = 0;
};

QEL_REGISTER_CLASS(StillEnemy);
QEL_REGISTER_CLASS(TestSwarm);

} // namespace GameTest
