// The level's services to its objects and the in-game screen: score popups, the rating of a
// finished level, and the helper that accompanies the avatar.

#include "src/Game/Level.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/LevelRating.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/StatisticsHooks.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The class the rating leaves out of the friends and enemies: the seahorse boss joins of itself.
constexpr const char* kSeahorseBossClass = "BossSeahorse";

} // namespace

// Tests from the worst rating to the best, so each step can rely on the earlier ones having
// failed. One friend, no enemies and five coins left give 2: coins and secrets only matter once
// friends and enemies are both at zero.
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
    // A score of zero or less neither shows a popup nor reaches the screen's total.
    if (score < 1)
        return;
    Qel::Graphic* popup = GetEffect("Score");
    SetTextByName(*popup, "Text", "+" + FormatThousands(score));
    popup->SetColor(Qel::Color(colour));
    // Multiplies the scale the effect already has, so a scale of 1 keeps its designed size.
    popup->SetScale(popup->GetScale() * scale);
    popup->SetPosition({x, y});
    // The popup shows while its animation runs.
    popup->Play();
    AddScorePopup(popup);
    // The popup is only the display; the points are counted by the running screen. Without one the
    // popup still appears and nothing is added.
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->AddScore(score);
}

// Walks the level's objects once and counts what is left by kind. The first swimmer race found
// decides the rating by itself, and whatever was counted up to then is dropped. The casts form a
// chain, so an object that is convertible is not also tested as an area trigger or a coin.
int Level::ComputeRating() const
{
    LevelLeftovers left;
    for (const auto& entry : m_objects) {
        const GameObject* object = entry.item;
        if (const auto* race = dynamic_cast<const SwimmerRaceHooks*>(object))
            return race->GetRating();
        if (const auto* creature = dynamic_cast<const ConvertibleHooks*>(object)) {
            // Creatures already in the train, those that cannot be befriended and the boss count
            // as nothing left, so they cannot hold the rating down.
            if (creature->IsInTrain() || !creature->CanBecomeFriend() ||
                object->GetClassInfo()->GetName() == kSeahorseBossClass)
                continue;
            // A creature not yet befriended is an enemy left. A friend counts as left only while
            // it is unattached.
            if (!creature->IsFriend())
                ++left.enemies;
            else if (!creature->IsAttached())
                ++left.friends;
        } else if (const auto* trigger = dynamic_cast<const AreaTriggerHooks*>(object)) {
            // A trigger that is still enabled stands for a secret area not yet found.
            if (trigger->IsEnabled())
                ++left.secrets;
        } else if (const auto* coin = dynamic_cast<const CoinHooks*>(object)) {
            if (!coin->IsTaken())
                ++left.coins;
        }
    }
    DeveloperNote(Qel::Sprintf("Friends left: %d\nEnemies left: %d\nSecrets left: %d\nCoins left: %d\n", left.friends,
                               left.enemies, left.secrets, left.coins));
    return RateLevel(left);
}

// Helpers --------------------------------------------------------------------------------------

namespace {

// The class of each helper kind; the defenders have none.
constexpr const char* kHelperClasses[HelperState::kHelperKindCount] = {
    "Seahorse", "Swimmer", "Sonar", "Scout", "Stealth", nullptr, "Freezer", "Fighter"};
// The table above is indexed by kind. These checks pin its first entry, the empty one and the
// last, so that renumbering those kinds stops the build rather than spawning the wrong class.
static_assert(HelperState::Seahorse == 0 && HelperState::Defenders == 5 && HelperState::Fighter == 7);

// Gives null both for no avatar and for an avatar without companion support, so each caller tests
// the result.
CompanionHooks* CompanionsOf(GameObject* avatar)
{
    return dynamic_cast<CompanionHooks*>(avatar);
}

} // namespace

// Defenders are only a count kept by the avatar, so that kind returns null even when it succeeds;
// a null result is therefore not proof of failure. The other kinds are created from their class
// name and added to the level.
GameObject* Level::SpawnHelper(int kind, int upgradeLevel)
{
    CompanionHooks* companions = CompanionsOf(m_avatar);
    if (kind == HelperState::Defenders) {
        const int count = GetListValue(g_vars.DefendersCount, upgradeLevel);
        if (companions)
            companions->SetDefendersCount(count);
        return nullptr;
    }
    // Guards the table lookup below and the use of the avatar's position. Defenders have returned
    // already, so the empty table entry is not reached.
    if (!HelperState::IsKind(kind) || !m_avatar)
        return nullptr;
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(kHelperClasses[kind]);
    if (!info) {
        Qel::Warning(Qel::Sprintf("No helper of kind %d: the class %s is not part of the game\n", kind, kHelperClasses[kind]));
        return nullptr;
    }
    // The unique_ptr holds the new object until both casts succeed, so an object of an unsuitable
    // class is destroyed on the early return.
    std::unique_ptr<Qel::Object> object(info->CreateInstance());
    auto* helper = dynamic_cast<GameObject*>(object.get());
    auto* hooks = dynamic_cast<HelperHooks*>(object.get());
    if (!helper || !hooks) {
        Qel::Warning(Qel::Sprintf("No helper of kind %d: %s is no helper\n", kind, kHelperClasses[kind]));
        return nullptr;
    }
    object.release();
    helper->SetPosition(m_avatar->GetPosition() - Qel::Vector2(0.0f, 0.5f));
    // The level is set first because ShowUpgradeStars takes no level of its own.
    hooks->SetUpgradeLevel(upgradeLevel);
    hooks->ShowUpgradeStars();
    if (companions)
        companions->AddHelper(helper);
    AddObject(helper);
    return helper;
}

// Takes the old helper away completely before the new one is made: it is dismissed, leaves the
// avatar's companions and then the level. If SpawnHelper refuses the kind, the level is left
// without a helper object.
void Level::SetHelper(int kind, int upgradeLevel)
{
    CompanionHooks* companions = CompanionsOf(m_avatar);
    if (m_currentHelper) {
        if (auto* hooks = dynamic_cast<HelperHooks*>(m_currentHelper))
            hooks->Dismiss();
        if (companions)
            companions->RemoveHelper(m_currentHelper);
        m_currentHelper->Remove(this);
        m_currentHelper = nullptr;
    }
    // Defenders are not held in m_currentHelper, so the block above does not clear them. Without
    // this they would stay on beside the next helper.
    if (companions)
        companions->SetDefendersCount(0);
    m_currentHelper = SpawnHelper(kind, upgradeLevel);
}

// A helper object takes precedence; the defenders are recognised only by a count above zero.
int Level::GetHelperKind() const
{
    if (const auto* helper = dynamic_cast<const HelperHooks*>(m_currentHelper))
        return helper->GetHelperKind();
    const CompanionHooks* companions = CompanionsOf(m_avatar);
    return companions && companions->GetDefendersCount() > 0 ? HelperState::Defenders : HelperState::kNoHelper;
}

// The rank of defenders is found backwards, from their count to its place in the tuning list: with
// counts 2, 4, 6 and four defenders the rank is 1. Equal entries give the first. A count that is
// not in the list falls through to the helper object's own level, and without one the result is
// -1.
int Level::GetHelperRank() const
{
    if (const CompanionHooks* companions = CompanionsOf(m_avatar)) {
        const std::vector<int32_t>& counts = g_vars.DefendersCount;
        const auto found = std::find(counts.begin(), counts.end(), companions->GetDefendersCount());
        if (found != counts.end())
            return int(found - counts.begin());
    }
    if (const auto* helper = dynamic_cast<const HelperHooks*>(m_currentHelper))
        return helper->GetUpgradeLevel();
    return -1;
}
