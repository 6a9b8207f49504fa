#include "src/Game/GoalChain.h"

#include "src/Game/Creature.h"
#include "src/Game/GameObject.h"
#include "src/Game/GameObjectCollection.h"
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

// The object its goal target names; null for none.
GameObject* TargetOf(const Level& level, const GameObject& object)
{
    return object.GetGoalTarget().empty() ? nullptr : level.FindObject(object.GetGoalTarget());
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

bool GoalChain::Leads(const Level& level, const GameObject& from, const GameObject& later)
{
    const GameObject* at = &from;
    for (int step = 0; step < kLongestChain && at; ++step) {
        // A goal of the progress chain completed closes what came before it.
        if (at != &from && Qel::DynamicCast<ProgressChainElement>(at) && IsDone(*at))
            return false;
        at = TargetOf(level, *at);
        if (at == &later)
            return !(Qel::DynamicCast<ProgressChainElement>(at) && IsDone(*at));
        if (at == &from)
            return false;
    }
    return false;
}

GameObject* GoalChain::PassDone(const Level& level, GameObject* target, std::string& goal, const GameObject* doneToo)
{
    for (int step = 0; step < kLongestChain && target && (target == doneToo || IsDone(*target)); ++step) {
        if (!target->GetGoal().empty())
            goal = target->GetGoal();
        target = TargetOf(level, *target);
    }
    return target && (target == doneToo || IsDone(*target)) ? nullptr : target;
}

GoalChain::Step GoalChain::Next(const Level& level, const GameObject& source)
{
    Step step;
    step.goal = source.GetGoal();
    step.show = !step.goal.empty();
    if (source.GetGoalTarget().empty())
        return step;
    step.point = true;
    std::string passed;
    step.target = PassDone(level, TargetOf(level, source), passed, &source);
    if (!passed.empty()) {
        step.goal = passed;
        step.show = true;
    }
    // A goal still to do that leads on to the source or its target comes first: the first of them
    // (none other leads to it).
    std::vector<GameObject*> before;
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (uint32_t i = 0; i < objects->GetCount(); ++i) {
            const GameObject* object = objects->Get(i);
            GameObject* goal = object ? TargetOf(level, *object) : nullptr;
            if (goal && goal != &source && !IsDone(*goal) &&
                std::find(before.begin(), before.end(), goal) == before.end() &&
                (Leads(level, *goal, source) || (step.target && Leads(level, *goal, *step.target))))
                before.push_back(goal);
        }
    for (GameObject* first : before) {
        if (std::any_of(before.begin(), before.end(),
                        [&](const GameObject* other) { return other != first && Leads(level, *other, *first); }))
            continue;
        // A friend met ahead of its turn would tell of a later goal; a trigger, which tells once,
        // tells what it says.
        if (Qel::DynamicCast<Creature>(&source) && Leads(level, *first, source))
            step.show = false;
        step.target = first;
        break;
    }
    return step;
}
