// The level's services to its objects and the in-game screen: score popups and the rating of a
// finished level.

#include "src/Game/Level.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/LevelRating.h"
#include "src/Game/StatisticsHooks.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

namespace {

// The class the rating leaves out of the friends and enemies: the seahorse boss joins of itself.
constexpr const char* kSeahorseBossClass = "BossSeahorse";

} // namespace

int RateLevel(const LevelLeftovers& left)
{
    if (left.friends > 0 && left.enemies > 0)
        return 1;
    if (left.friends > 0 || left.enemies > 0)
        return 2;
    if (left.secrets > 0 || left.coins > 0)
        return 3;
    return 4;
}

void Level::SpawnScorePopup(int score, float x, float y, uint32_t colour, float scale)
{
    if (score < 1)
        return;
    Qel::Graphic* popup = GetEffect("Score");
    SetTextByName(*popup, "Text", "+" + FormatThousands(score));
    popup->SetColor(Qel::Color(colour));
    popup->SetScale(popup->GetScale() * scale);
    popup->SetPosition({x, y});
    // The popup shows while its animation runs.
    popup->Play();
    AddScorePopup(popup);
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->AddScore(score);
}

int Level::ComputeRating() const
{
    LevelLeftovers left;
    for (const auto& entry : m_objects) {
        const GameObject* object = entry.item;
        if (const auto* race = dynamic_cast<const SwimmerRaceHooks*>(object))
            return race->GetRating();
        if (const auto* creature = dynamic_cast<const ConvertibleHooks*>(object)) {
            if (creature->IsInTrain() || !creature->CanBecomeFriend() ||
                object->GetClassInfo()->GetName() == kSeahorseBossClass)
                continue;
            if (!creature->IsFriend())
                ++left.enemies;
            else if (!creature->IsAttached())
                ++left.friends;
        } else if (const auto* trigger = dynamic_cast<const AreaTriggerHooks*>(object)) {
            if (trigger->IsEnabled())
                ++left.secrets;
        } else if (const auto* coin = dynamic_cast<const CoinHooks*>(object)) {
            if (!coin->IsTaken())
                ++left.coins;
        }
    }
    Qel::Trace(Qel::Sprintf("Friends left: %d\n", left.friends));
    Qel::Trace(Qel::Sprintf("Enemies left: %d\n", left.enemies));
    Qel::Trace(Qel::Sprintf("Secrets left: %d\n", left.secrets));
    Qel::Trace(Qel::Sprintf("Coins left: %d\n", left.coins));
    return RateLevel(left);
}
