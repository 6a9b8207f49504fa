#include "src/Game/CoinStatistics.h"
#include "src/Game/Creature.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/LevelRating.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/StatisticsHooks.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"

#include "QelEngine/Common/Text.h"

#include "QelEngine/Common/ClassRegistry.h"

#include "Support/LogRecorder.h"

#include <gtest/gtest.h>

namespace {

using GameTest::TestLevel;

// A creature as the rating sees it.
class RatedCreature : public SerializableClass<RatedCreature, GameObject>, public ConvertibleHooks {
public:
    static constexpr std::string_view ClassName = "GameTest::RatedCreature";

    bool isFriend = false;
    bool convertible = true;
    bool inTrain = false;
    bool attached = false;

    void Fields(StateIo&) {}
    bool IsFriend() const override { return isFriend; }
    bool CanBecomeFriend() const override { return convertible; }
    int GetSizeClass() const override { return 0; }
    bool IsInTrain() const override { return inTrain; }
    bool IsAttached() const override { return attached; }
};

class RatedTrigger : public SerializableClass<RatedTrigger, GameObject>, public AreaTriggerHooks {
public:
    static constexpr std::string_view ClassName = "GameTest::RatedTrigger";
    bool enabled = true;
    void Fields(StateIo&) {}
    bool IsEnabled() const override { return enabled; }
};

class RatedCoin : public SerializableClass<RatedCoin, GameObject>, public CoinHooks {
public:
    static constexpr std::string_view ClassName = "GameTest::RatedCoin";
    bool taken = false;
    void Fields(StateIo&) {}
    int GetCoinSize() const override { return 0; }
    bool IsInSecretArea() const override { return false; }
    bool IsTaken() const override { return taken; }
};

class RatedRace : public SerializableClass<RatedRace, GameObject>, public SwimmerRaceHooks {
public:
    static constexpr std::string_view ClassName = "GameTest::RatedRace";
    int rating = 0;
    void Fields(StateIo&) {}
    int GetRating() const override { return rating; }
};

// A helper object as the level's helper services see it.
class KindTwoHelper : public SerializableClass<KindTwoHelper, GameObject>, public HelperHooks {
public:
    static constexpr std::string_view ClassName = "GameTest::KindTwoHelper";
    int upgradeLevel = 0;
    void Fields(StateIo&) {}
    int GetHelperKind() const override { return 2; }
    int GetUpgradeLevel() const override { return upgradeLevel; }
    void SetUpgradeLevel(int level) override { upgradeLevel = level; }
    void ShowUpgradeStars() override {}
};

// The avatar, writing down the companions the helper services hand out.
class CompanionAvatar : public SerializableClass<CompanionAvatar, Avatar> {
public:
    static constexpr std::string_view ClassName = "GameTest::CompanionAvatar";
    int defenders = 0;
    std::vector<GameObject*> helpers;
    void Fields(StateIo&) {}
    int GetDefendersCount() const override { return defenders; }
    void SetDefendersCount(int count) override { defenders = count; }
    void AddHelper(GameObject* helper) override { helpers.push_back(helper); }
    void RemoveHelper(GameObject* helper) override { std::erase(helpers, helper); }
};

QEL_REGISTER_CLASS(KindTwoHelper);
QEL_REGISTER_CLASS(CompanionAvatar);
QEL_REGISTER_CLASS(RatedCreature);
QEL_REGISTER_CLASS(RatedTrigger);
QEL_REGISTER_CLASS(RatedCoin);
QEL_REGISTER_CLASS(RatedRace);

TEST(LevelRatingTest, TheStarsFollowWhatIsLeft)
{
    struct Case {
        LevelLeftovers left;
        int stars;
    };
    const Case cases[] = {
        {{3, 2, 1, 9}, 1}, {{1, 1, 0, 0}, 1},  // friends and enemies
        {{1, 0, 5, 5}, 2}, {{0, 4, 0, 0}, 2},  // one of the two
        {{0, 0, 1, 0}, 3}, {{0, 0, 0, 1}, 3},  // only secrets or coins
        {{0, 0, 2, 7}, 3}, {{0, 0, 0, 0}, 4},  // nothing at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateLevel(c.left), c.stars)
            << c.left.friends << " " << c.left.enemies << " " << c.left.secrets << " " << c.left.coins;
}

TEST(LevelRatingTest, ALevelCountsWhatThePlayerLeftBehind)
{
    TestLevel test;
    Level& level = test.Start();
    EXPECT_EQ(level.ComputeRating(), 4); // the avatar alone

    // Friends in the train, friends carried along and creatures that cannot be converted do not
    // count; a found secret and a taken coin neither.
    test.Add<RatedCreature>({2, 2})->isFriend = true;
    test.Add<RatedCreature>({2, 2})->inTrain = true;
    auto* carried = test.Add<RatedCreature>({2, 2});
    carried->isFriend = true;
    carried->attached = true;
    test.Add<RatedCreature>({2, 2})->convertible = false;
    test.Add<RatedTrigger>({2, 2})->enabled = false;
    test.Add<RatedCoin>({2, 2})->taken = true;
    auto* enemy = test.Add<RatedCreature>({3, 3});
    EXPECT_EQ(level.ComputeRating(), 1);

    enemy->isFriend = true;
    EXPECT_EQ(level.ComputeRating(), 2);
    for (const auto& entry : level.GetObjects())
        if (auto* creature = dynamic_cast<RatedCreature*>(entry.item))
            creature->inTrain = creature->inTrain || creature->isFriend;
    EXPECT_EQ(level.ComputeRating(), 4);

    auto* secret = test.Add<RatedTrigger>({4, 4});
    EXPECT_EQ(level.ComputeRating(), 3);
    secret->enabled = false;
    test.Add<RatedCoin>({4, 4});
    EXPECT_EQ(level.ComputeRating(), 3);
}

// The game's own creatures, rated and counted for the coin statistics as they are: two stems (lost
// friends), an enemy converted and one not.
TEST(LevelRatingTest, RealCreaturesAreRatedAndCountedByWhatTheyAre)
{
    TestLevel test;
    g_vars.MediumCreatureRadius = 0.3f;
    g_vars.LargeCreatureRadius = 0.6f;
    test.PlaceAvatar({0, 0});
    Level& level = test.Start();
    Stem* stems[] = {test.Add<Stem>({4, 4}, "stem 1"), test.Add<Stem>({-4, 4}, "stem 2")};
    auto enemy = [&](float radius, const char* name) {
        auto* creature = new Creature;
        creature->SetScene(GetCharacter("Stem"));
        creature->SetName(name);
        creature->SetPosition({6, -6});
        creature->SetRadius(radius);
        level.AddObject(creature);
        return creature;
    };
    Creature* converted = enemy(0.15f, "converted");
    Creature* unconverted = enemy(0.4f, "unconverted");
    converted->BecomeFriend(0, nullptr, -1.0f);
    ASSERT_TRUE(converted->IsFriend());
    ASSERT_FALSE(unconverted->IsFriend());

    // Friends left: the two stems and the converted enemy, none riding with the avatar or ever
    // attached to it, 3; enemies left: 1. Friends and enemies left: 1 star. The counts are a
    // developer's note: the on-screen log hears them, standard error does not.
    {
        GameTest::LogRecorder log;
        testing::internal::CaptureStderr();
        EXPECT_EQ(level.ComputeRating(), 1);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stderrText.find("left:"), std::string::npos) << stderrText;
        EXPECT_EQ(log.Text(), "Friends left: 3\nEnemies left: 1\nSecrets left: 0\nCoins left: 0\n");
    }
    // The statistics count the enemy that can still be converted, by its size: 0.4 is medium.
    EXPECT_EQ(CountLevelCoins(level).convertible, (std::array<int32_t, 3>{0, 1, 0}));

    // The avatar touches the three friends and takes them along: friends left 0, enemies left 1.
    // One of the two left: 2 stars.
    for (Creature* rescued : {static_cast<Creature*>(stems[0]), static_cast<Creature*>(stems[1]), converted})
        rescued->OnAvatarContact(test.Avatar());
    EXPECT_EQ(level.ComputeRating(), 2);

    // The last enemy converted but left behind: friends left 1, enemies 0, 2 stars; taken along
    // as well, nothing is left (no secrets, no coins): 4 stars. A friend that was taken along
    // once and lost again counts as brought along.
    unconverted->BecomeFriend(0, nullptr, -1.0f);
    EXPECT_EQ(level.ComputeRating(), 2);
    EXPECT_EQ(CountLevelCoins(level).convertible, (std::array<int32_t, 3>{0, 0, 0}));
    unconverted->OnAvatarContact(test.Avatar());
    EXPECT_EQ(level.ComputeRating(), 4);
    Creature* lost = test.Avatar().GetTrain().ReleaseFriend(false);
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->IsInTrain());
    EXPECT_EQ(level.ComputeRating(), 4);
}

TEST(LevelRatingTest, ASwimmerRaceRatesTheLevelItself)
{
    TestLevel test;
    Level& level = test.Start();
    test.Add<RatedCreature>({2, 2});
    auto* race = test.Add<RatedRace>({2, 2});
    EXPECT_EQ(level.ComputeRating(), 0); // not finished
    race->rating = 3;
    EXPECT_EQ(level.ComputeRating(), 3);
}

// The popups the level draws this frame (render pass 8).
std::vector<Qel::Graphic*> DrawnPopups(TestLevel& test)
{
    test.Frame();
    std::vector<Qel::Graphic*> popups;
    for (const auto& entry : test.level->GetMainLayer()->GetGameObjects()->GetEntries())
        if (entry.pass == 8)
            popups.push_back(entry.graphic);
    return popups;
}

TEST(LevelScorePopupTest, APopupShowsThePointsWhereTheyWereScoredAndAddsThemOnTheHud)
{
    TestLevel test;
    Level& level = test.Start();
    level.SpawnScorePopup(0, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f);
    level.SpawnScorePopup(-5, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f);
    EXPECT_TRUE(DrawnPopups(test).empty());
    EXPECT_TRUE(test.screen.Calls("AddScore").empty());

    level.SpawnScorePopup(1234, 3.0f, 4.5f, 0x80FF2000u, 2.0f);
    const std::vector<Qel::Graphic*> popups = DrawnPopups(test);
    ASSERT_EQ(popups.size(), 1u);
    const Qel::Graphic& popup = *popups[0];
    EXPECT_EQ(popup.GetPosition(), Qel::Vector2(3.0f, 4.5f));
    EXPECT_EQ(popup.GetColor().value, 0x80FF2000u);
    // Twice the library's scale, which takes pixels to world units.
    EXPECT_FLOAT_EQ(popup.GetScale().x, 2.0f / 256.0f);
    EXPECT_FLOAT_EQ(popup.GetScale().y, 2.0f / 256.0f);
    std::vector<Qel::Text*> texts;
    FindTextsByName(const_cast<Qel::Graphic&>(popup), "Text", texts, true, false);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText(), "+" + FormatThousands(1234));
    EXPECT_EQ(test.screen.Calls("AddScore"), std::vector<std::string>{"AddScore 1234"});
}

TEST(LevelHelperTest, DefendersFollowTheirCountsAndTheHelperAnswersForItsKindAndRank)
{
    TestLevel test;
    g_vars.DefendersCount = {2, 3, 4};
    Level& level = test.Start();
    auto* avatar = test.Add<CompanionAvatar>({2.0f, 2.0f}, "companions");
    ASSERT_EQ(level.GetAvatar(), avatar);
    EXPECT_EQ(level.GetHelperKind(), -1);
    EXPECT_EQ(level.GetHelperRank(), -1);

    // An upgrade level beyond the list takes its last entry.
    EXPECT_EQ(level.SpawnHelper(5, 9), nullptr);
    EXPECT_EQ(avatar->defenders, 4);
    EXPECT_EQ(level.GetHelperKind(), 5);
    EXPECT_EQ(level.GetHelperRank(), 2);
    g_vars.DefendersCount.clear();
    level.SpawnHelper(5, 1);
    EXPECT_EQ(avatar->defenders, 0);
    g_vars.DefendersCount = {2, 3, 4};

    // A helper object: its kind and upgrade level; replacing it lets it and the defenders go.
    auto* helper = test.Add<KindTwoHelper>({2.0f, 2.0f}, "helper");
    helper->upgradeLevel = 1;
    level.SetCurrentHelper(helper);
    avatar->AddHelper(helper);
    avatar->defenders = 7; // no entry of DefendersCount: the helper's level counts
    EXPECT_EQ(level.GetHelperKind(), 2);
    EXPECT_EQ(level.GetHelperRank(), 1);
    avatar->defenders = 4; // an entry of DefendersCount comes first
    EXPECT_EQ(level.GetHelperRank(), 2);

    // A kind whose class is not part of the game: nothing is spawned.
    const std::pair<int, const char*> kindClasses[] = {{0, "Seahorse"}, {1, "Swimmer"}, {2, "Sonar"}, {3, "Scout"},
                                                       {4, "Stealth"},  {6, "Freezer"}, {7, "Fighter"}};
    int missing = -1;
    for (const auto& [kind, className] : kindClasses)
        if (missing < 0 && !Qel::ClassRegistry::Instance().FindClass(className))
            missing = kind;
    // (Once every kind has its class there is none left to try.)
    if (missing >= 0) {
        level.SetHelper(missing, 2);
        EXPECT_EQ(level.GetCurrentHelper(), nullptr);
        EXPECT_TRUE(avatar->helpers.empty());
        EXPECT_EQ(avatar->defenders, 0);
        EXPECT_EQ(level.GetHelperKind(), -1);
        level.MaintainObjectLists();
        EXPECT_EQ(level.FindObject("helper"), nullptr);
    }

    // Kinds outside the table create nothing.
    EXPECT_EQ(level.SpawnHelper(8, 0), nullptr);
    EXPECT_EQ(level.SpawnHelper(-1, 0), nullptr);
}

} // namespace
