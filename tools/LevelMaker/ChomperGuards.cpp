/*
 * Spaces groups of fish along the swim away from chompers, and takes out coins near a chomper that
 * another enemy waits close to. Both rest on the waking distance and the lunge given at
 * construction. GroupStep records each group in the caller's list and reads the earlier ones from
 * it, so one list has to go through all the calls for a level.
 */
#include "ChomperGuards.h"

#include "Gates.h"
#include "GoalPlacer.h"

#include "src/Game/GameObject.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Props/Coin.h"

#include <algorithm>
#include <cstdlib>

namespace LevelMaker {

namespace {

// The avatar takes a coin from this far off; with friends round it, from farther.
constexpr float kCoinReach = 1.0f;
// Red fish keep this much farther off the chompers: the bodies of a level move apart a little
// before it starts (BodySpacer.h).
constexpr float kSpacingMargin = 1.0f;

} // namespace

ChomperGuards::ChomperGuards(float wakes, float lunge) : m_wakes(wakes), m_lunge(lunge) {}

bool ChomperGuards::Guards(const Qel::Vector2& enemy, const Qel::Vector2& chomper) const
{
    // The avatar may be held a full lunge off on the enemy's side, so the distances add up: waking
    // at 8 with a lunge of 3 guards below 11, not at 11.
    return (enemy - chomper).GetLength() < m_wakes + m_lunge;
}

size_t ChomperGuards::GroupStep(const Plan& plan, size_t step, size_t size, const std::vector<Point>& chompers,
                                std::vector<std::pair<size_t, size_t>>& taken) const
{
    const size_t length = plan.path.size();
    const auto clear = [&](size_t first) {
        if (first + size > length)
            return false;
        for (size_t k = first; k < first + size; ++k)
            for (const Point& chomper : chompers)
                if ((WorldOf(plan.path[k]) - WorldOf(chomper)).GetLength() < m_wakes + m_lunge + kSpacingMargin)
                    return false;
        // Half-open ranges: a group of 3 at 10 takes 10 to 12, so another may start at 13.
        return std::none_of(taken.begin(), taken.end(), [&](const std::pair<size_t, size_t>& other) {
            return first < other.first + other.second && other.first < first + size;
        });
    };
    // Kept, and still recorded as taken, when no step is clear.
    size_t chosen = step;
    for (size_t apart = 0; apart < length; ++apart) {
        // Compared as a sum so that the unsigned difference cannot wrap. With length 30 and step
        // 12 the search back ends at 10.
        if (step >= length / 3 + apart && clear(step - apart)) {
            chosen = step - apart;
            break;
        }
        if (clear(step + apart)) {
            chosen = step + apart;
            break;
        }
    }
    taken.emplace_back(chosen, size);
    return chosen;
}

void ChomperGuards::DropCoins(std::vector<std::unique_ptr<GameObject>>& objects) const
{
    std::vector<Qel::Vector2> guarded;
    for (const auto& chomper : objects) {
        if (!Qel::DynamicCast<Chomper>(chomper.get()))
            continue;
        const Qel::Vector2 at = chomper->GetPosition();
        // Chompers do not count as guards, so none is measured against itself.
        if (std::any_of(objects.begin(), objects.end(), [&](const std::unique_ptr<GameObject>& other) {
                return IsEnemy(*other) && !Qel::DynamicCast<Chomper>(other.get()) && Guards(other->GetPosition(), at);
            }))
            guarded.push_back(at);
    }
    std::erase_if(objects, [&](const std::unique_ptr<GameObject>& object) {
        return Qel::DynamicCast<Coin>(object.get()) &&
               std::any_of(guarded.begin(), guarded.end(), [&](const Qel::Vector2& chomper) {
                   return (object->GetPosition() - chomper).GetLength() < m_lunge + kCoinReach;
               });
    });
}

} // namespace LevelMaker
