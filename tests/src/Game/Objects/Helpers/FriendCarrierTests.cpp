// The helpers that bring a friend back (the Seahorse from a creature that holds it, the Scout from
// a thief): replaced on the way, as a helper station does on a change or an upgrade, the helper
// hands the friend over to the avatar, so that it is never left behind in the train of a helper
// that has gone, where it would neither act nor show.

#include "Support/HelperLevel.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Helpers/Scout.h"
#include "src/Game/Objects/Helpers/Seahorse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace FriendCarrierTests {

using GameTest::RunUntil;
using GameTest::TestLevel;
using Qel::Vector2;

// A creature that holds a friend and lets it go when asked, as a catcher does.
class Holder : public SerializableClass<Holder, Stem> {
public:
    static constexpr std::string_view ClassName = "FriendCarrierTests::Holder";
    Creature* held = nullptr;
    void Fields(StateIo&) {}
    Creature* GetCaughtFriend(float, float) override { return held; }
    bool ReleaseCaughtFriend(Creature* released) override
    {
        if (released != held)
            return false;
        held->SetCaught(false);
        held = nullptr;
        return true;
    }
};
QEL_REGISTER_CLASS(Holder);

// The helper of the kind sent for the friend 4 units from the avatar; true once it carries it back.
using Errand = std::function<bool(TestLevel& test, Creature& friendCreature)>;

bool SeahorseRescue(TestLevel& test, Creature& friendCreature)
{
    auto* holder = test.Add<Holder>(friendCreature.GetPosition() + Vector2(0.0f, -0.6f), "holder");
    holder->SetFriend(false);
    holder->held = &friendCreature;
    friendCreature.SetCaught(true);
    test.level->SetHelper(Seahorse::Kind, 0);
    auto* seahorse = dynamic_cast<Seahorse*>(test.level->GetCurrentHelper());
    return seahorse && RunUntil(test, [&] { return seahorse->GetSeahorseState() == Seahorse::Returning; }, 1000);
}

bool ScoutFetch(TestLevel& test, Creature& friendCreature)
{
    auto* thief = test.Add<Stem>(friendCreature.GetPosition() + Vector2(0.5f, 0.0f), "thief");
    test.level->SetHelper(Scout::Kind, 0);
    auto* scout = dynamic_cast<Scout*>(test.level->GetCurrentHelper());
    friendCreature.SetCaught(true);
    if (!scout || !scout->RaiseAlarm(thief, &friendCreature))
        return false;
    // The thief lets go once the Scout is on its heels.
    if (!RunUntil(test, [&] { return scout->GetScoutState() == Scout::Chasing; }, 300))
        return false;
    friendCreature.SetCaught(false);
    return RunUntil(test, [&] { return scout->GetScoutState() == Scout::Returning; }, 1000);
}

// Replaced on the way back (by its own kind one level up, or by another kind), the helper hands
// the friend to the avatar's train; the friend shows again in the avatar's train and a house that
// needs one friend fills with it.
TEST(FriendCarrier, AHelperReplacedOnTheWayBackHandsItsFriendToTheAvatar)
{
    struct Case {
        const char* what;
        int kind;
        Errand errand;
        int replacement;
    };
    const Case cases[] = {
        {"a Seahorse upgraded", Seahorse::Kind, SeahorseRescue, Seahorse::Kind},
        {"a Seahorse changed for a Scout", Seahorse::Kind, SeahorseRescue, Scout::Kind},
        {"a Scout upgraded", Scout::Kind, ScoutFetch, Scout::Kind},
        {"a Scout changed for a Seahorse", Scout::Kind, ScoutFetch, Seahorse::Kind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel test;
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.SeahorseSearchEnemyRadius = 10.0f;
        g_vars.SeahorseReloadTime = {0.5f};
        g_vars.ScoutDelayBetweenFriendReturns = {2.0f};
        test.PlaceAvatar({0, 0});
        test.Start();
        auto* lost = test.Add<Stem>({4.0f, 1.0f}, "lost");
        ASSERT_TRUE(c.errand(test, *lost));
        const GameObject* carrier = test.level->GetCurrentHelper();
        ASSERT_TRUE(lost->IsInTrain());
        ASSERT_EQ(test.Avatar().GetTrain().GetFriendCount(), 0);
        ASSERT_GT((lost->GetPosition() - test.Avatar().GetPosition()).GetLength(), 1.5f) << "still on its way";

        test.level->SetHelper(c.replacement, 1);
        test.Frame();
        EXPECT_EQ(test.level->GetObjects().IndexOf(carrier), -1) << "the old helper is gone";
        EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 1);
        ASSERT_FALSE(test.Avatar().GetTrain().GetChain().empty());
        EXPECT_EQ(test.Avatar().GetTrain().GetChain().back().creature, lost);
        EXPECT_TRUE(lost->IsInTrain());
        EXPECT_EQ(lost->GetState(), GameObject::Active);

        auto* house = test.Add<FriendsHouse>(test.Avatar().GetPosition() + Vector2(0.5f, 0.0f), "house");
        house->SetCount(1);
        EXPECT_TRUE(RunUntil(test, [&] { return house->IsFilled(); }, 1000)) << "the friend reaches the house";
    }
}

} // namespace FriendCarrierTests
