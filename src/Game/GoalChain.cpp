#include "src/Game/GoalChain.h"

#include "src/Game/Creature.h"
#include "src/Game/GameObject.h"
#include "src/Game/GameObjectCollection.h"
#include "src/Game/GoalRecord.h"
#include "src/Game/Level.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/StatisticsHooks.h"

#include <algorithm>
#include <vector>

namespace {

// The goal that clears the message.
constexpr const char* kClearGoal = "[clear]";
// Goals lead on through a handful of objects; a loop of them ends here.
constexpr int kLongestChain = 64;

// A goal of the chain and where it leads on: an object of the level, or an object that has left
// it, by the goal record (no object then). Empty for a name that neither knows.
struct Link {
    GameObject* object = nullptr;
    const std::string* goalTarget = nullptr;

    explicit operator bool() const { return goalTarget != nullptr; }
};

Link LinkOf(GameObject& object)
{
    return {&object, &object.GetGoalTarget()};
}

// What a goal target names: the level's object of that name, else an object of that name that
// left it.
Link LinkOf(const Level& level, const std::string& name)
{
    if (name.empty())
        return {};
    if (GameObject* object = level.FindObject(name))
        return LinkOf(*object);
    if (const GoalRecord::Entry* entry = level.GetGoalRecord().Find(name))
        return {nullptr, &entry->goalTarget};
    return {};
}

// Whether the goal is done: its object done, or gone.
bool IsDoneOrGone(const Link& link)
{
    return !link.object || GoalChain::IsDone(*link.object);
}

// Whether the goal is a completed goal of the progress chain, which closes what came before it.
bool Closes(const Link& link)
{
    return link.object && Qel::DynamicCast<ProgressChainElement>(link.object) && GoalChain::IsDone(*link.object);
}

// Whether `later` is reached from `from` by following goal targets, through no completed goal of
// the progress chain.
bool Leads(const Level& level, const Link& from, const GameObject& later)
{
    Link at = from;
    for (int step = 0; step < kLongestChain && at; ++step) {
        if (step > 0 && Closes(at))
            return false;
        if (!later.GetName().empty() && *at.goalTarget == later.GetName())
            return !(Qel::DynamicCast<ProgressChainElement>(&later) && GoalChain::IsDone(later));
        at = LinkOf(level, *at.goalTarget);
    }
    return false;
}

// Whether a completed goal of the progress chain comes after the object on the way its goal
// target leads.
bool ClosedAfter(const Level& level, const GameObject& object)
{
    Link at = LinkOf(level, object.GetGoalTarget());
    for (int step = 0; step < kLongestChain && at; ++step) {
        if (Closes(at) && at.object != &object)
            return true;
        at = LinkOf(level, *at.goalTarget);
    }
    return false;
}

// The goal taken on past what is done (and past `doneToo`), with the text of the last object passed
// that is still in the level: one that has left told its text as it went (a trigger), or its goal
// lies behind (a friend gone into the house).
GameObject* PassFrom(const Level& level, Link at, std::string& goal, const GameObject* doneToo)
{
    const auto passed = [doneToo](const Link& link) { return IsDoneOrGone(link) || link.object == doneToo; };
    for (int step = 0; step < kLongestChain && at && passed(at); ++step) {
        if (at.object && !at.object->GetGoal().empty())
            goal = at.object->GetGoal();
        at = LinkOf(level, *at.goalTarget);
    }
    return at && !passed(at) ? at.object : nullptr;
}

} // namespace

std::string GoalChain::Shown(const std::string& goal)
{
    return goal == kClearGoal ? std::string() : goal;
}

bool GoalChain::IsDone(const GameObject& object)
{
    if (object.GetState() == GameObject::Dead)
        return true;
    if (const auto* creature = Qel::DynamicCast<Creature>(&object))
        return creature->IsInTrain() || creature->IsAttached() || creature->GetTargetHouse() != nullptr;
    if (const auto* coin = dynamic_cast<const CoinHooks*>(&object))
        return coin->IsTaken();
    if (const auto* element = Qel::DynamicCast<ProgressChainElement>(&object))
        return element->IsCompleted();
    return false;
}

GameObject* GoalChain::PassDone(const Level& level, GameObject* target, std::string& goal, const GameObject* doneToo)
{
    return target ? PassFrom(level, LinkOf(*target), goal, doneToo) : nullptr;
}

GoalChain::Step GoalChain::Next(const Level& level, const GameObject& source)
{
    Step step;
    step.goal = source.GetGoal();
    step.show = !step.goal.empty();
    if (source.GetGoalTarget().empty())
        return step;
    // A full house has closed the way to it: the goal stays on what comes after the house.
    if (ClosedAfter(level, source)) {
        step.show = false;
        return step;
    }
    step.point = true;
    std::string passed;
    step.target = PassFrom(level, LinkOf(level, source.GetGoalTarget()), passed, &source);
    if (!passed.empty()) {
        step.goal = passed;
        step.show = true;
    }
    // A goal still to do that leads on to the source or its target comes first: the first of them
    // (none other leads to it). The goals are what the objects of the level and those that left it
    // point at, and the level's current goal.
    std::vector<GameObject*> before;
    const auto consider = [&](GameObject* goal) {
        if (goal && goal != &source && !IsDone(*goal) &&
            std::find(before.begin(), before.end(), goal) == before.end() &&
            (Leads(level, LinkOf(*goal), source) || (step.target && Leads(level, LinkOf(*goal), *step.target))))
            before.push_back(goal);
    };
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (uint32_t i = 0; i < objects->GetCount(); ++i)
            if (const GameObject* object = objects->Get(i); object && !object->GetGoalTarget().empty())
                consider(level.FindObject(object->GetGoalTarget()));
    for (const GoalRecord::Entry& entry : level.GetGoalRecord().GetEntries())
        consider(entry.goalTarget.empty() ? nullptr : level.FindObject(entry.goalTarget));
    consider(level.GetGoalTarget());
    for (GameObject* first : before) {
        if (std::any_of(before.begin(), before.end(),
                        [&](GameObject* other) { return other != first && Leads(level, LinkOf(*other), *first); }))
            continue;
        // A friend met ahead of its turn would tell of a later goal; a trigger, which tells once,
        // tells what it says.
        if (Qel::DynamicCast<Creature>(&source) && Leads(level, LinkOf(*first), source))
            step.show = false;
        step.target = first;
        break;
    }
    return step;
}
