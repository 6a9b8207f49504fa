// The sea serpent: its rope of pieces, wander, chase and rush, bites by an avatar leading
// friends and the turn back, weakness below five pieces, regrowth, its hits on an avatar without
// friends, the freezes it takes, and its checkpoint.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/SeaSerpent.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SeaSerpentTests {

using GameTest::LogRecorder;
using GameTest::TestLevel;
using Qel::Vector2;

// Fixture whose level holds one serpent the helpers steer the avatar around. A test calls Start
// first, then Friends when it needs bites, then Bite and Away to drive the serpent frame by frame.
// A frame is 10 ms, so frame counts below are hundredths of a second of the timers. Two tests
// leave the fixture's level unstarted and build a local one per case.
class SeaSerpentTest : public ::testing::Test {
protected:
    // g_vars is global and some tests change it, so the values are put back before each test. A
    // test that needs other timings sets them before it calls Start.
    void SetUp() override
    {
        g_vars.SeaSerpentAlertRadius = 4.0f;
        g_vars.SeaSerpentCalmRadius = 7.0f;
        g_vars.SeaSerpentIgnorePlayerAfterDamagingTime = 2.0f;
        g_vars.SeaSerpentMinTimeBetweenRushes = 3.0f;
        g_vars.SeaSerpentMinTimeBetweenBackRushes = 4.0f;
        g_vars.SeaSerpentRushSpeedIncreaseFactor = 2.5f;
        g_vars.SeaSerpentTimeToBeginGrowTailAfterHit = 5.0f;
        g_vars.SeaSerpentTimeBetweenGrowTailSegments = 2.0f;
    }

    // A serpent (named "serpent") heading along +x with its body behind it, the avatar near
    // enough for its body to be in view: it wakes at once.
    SeaSerpent* Start(const std::string& fields = {})
    {
        // The extra fields are pasted as they are after the name, so each one has to bring its own
        // two tabs and line end. The object goes into the file before test.Start() reads it.
        test.FileObject("SeaSerpent", "\t\tPosition [ 0.00000 0.00000 ]\n\t\tName \"serpent\"\n" + fields);
        // Three units away is inside the alert radius of 4, so the serpent can also notice the
        // avatar at once.
        test.PlaceAvatar({0, 3});
        Level& level = test.Start();
        serpent = dynamic_cast<SeaSerpent*>(level.FindObject("serpent"));
        EXPECT_NE(serpent, nullptr);
        test.Run(2);
        EXPECT_TRUE(serpent->IsActivated());
        return serpent;
    }

    // Friends orbiting the avatar: it leads them.
    void Friends(int count)
    {
        test.Avatar().GetTrain().SetOrbitMode(true);
        for (int i = 0; i < count; ++i) {
            auto* stem = test.Add<Stem>(test.Avatar().GetPosition() + Vector2(-0.3f * float(i + 1), 0),
                                        "friend" + std::to_string(i));
            test.Avatar().AttachFriend(stem);
        }
        // The ring forms away from the serpent.
        Away(200);
    }

    // The avatar sits on the first piece for a frame; true when a piece was bitten off.
    bool Bite()
    {
        // A bite is recognised only by the piece count falling across one frame. The list must not
        // be empty, since front() needs an element: after the serpent has become a friend it has
        // no pieces and this can't be called.
        const size_t before = serpent->GetPieces().size();
        test.Avatar().SetPosition(serpent->GetPieces().front().position);
        test.Frame();
        return serpent->GetPieces().size() < before;
    }

    // The avatar kept far away for that many frames.
    void Away(int frames)
    {
        // The serpent keeps moving, so the avatar is put back at the same offset before each
        // frame. Thirty units is well past the calm radius of 7, so a chase ends instead of
        // following it.
        for (int i = 0; i < frames; ++i) {
            test.Avatar().SetPosition(serpent->GetPosition() + Vector2(0, 30));
            test.Frame();
        }
    }

    bool LightShown() const
    {
        return serpent->GetScene()->FindChild("EnemyLight", true)->IsVisible();
    }

    // The checkpoint as a string, so that two saves can be compared and single fields replaced.
    // The length is taken from the stream rather than from a terminator.
    static std::string Save(Level& level)
    {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    // Returns null for a checkpoint that is refused, with the reason in error.
    static std::unique_ptr<Level> Load(const std::string& text, std::string& error)
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        return ReadLevelCheckpoint(in, error);
    }

    TestLevel test;
    // Not owned: it points at an object of the level. It stays null until Start, or the test
    // itself, sets it, and Bite, Away and LightShown use it unchecked.
    SeaSerpent* serpent = nullptr;
};

TEST_F(SeaSerpentTest, LaysOutItsPiecesBehindTheHeadAlongItsRotation)
{
    struct Case {
        const char* fields;
        size_t pieces;
        const char* warning;
    };
    // The piece count is PartsCount held to 0..200 plus one for the tail: 3 gives 4, -4 is taken
    // as 0 and gives 1, two billion is taken as 200 and gives 201. With no PartsCount in the file
    // there are 10 parts and so 11 pieces.
    const Case cases[] = {
        {"", 11, ""},
        {"\t\tRotation 90.00000\n\t\tPartsCount 3\n", 4, ""},
        {"\t\tPartsCount 0\n", 1, ""},
        {"\t\tPartsCount -4\n", 1, "PartsCount -4 is out of range 0..200, using 0"},
        {"\t\tPartsCount 2000000000\n", 201, "PartsCount 2000000000 is out of range 0..200, using 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        TestLevel local;
        // Recording starts before the level is loaded, because the range warning is written during
        // the load.
        LogRecorder log;
        local.FileObject("SeaSerpent", "\t\tName \"serpent\"\n" + std::string(c.fields));
        local.PlaceAvatar({0, 20});
        Level& level = local.Start();
        auto* laid = dynamic_cast<SeaSerpent*>(level.FindObject("serpent"));
        ASSERT_NE(laid, nullptr);
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        // An empty warning is found in every text, so the check above proves nothing for the valid
        // cases. Here they must not have mentioned PartsCount at all.
        if (!*c.warning) {
            EXPECT_EQ(log.Text().find("PartsCount"), std::string::npos) << log.Text();
        }
        const std::vector<SeaSerpent::Piece>& pieces = laid->GetPieces();
        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(laid->IsWeak(), c.pieces < 5);
        EXPECT_EQ(laid->IsShrunk(), c.pieces >= 5) << "a long serpent touches with 0.7 of its size";
        // 0.7 of the full radius 0.5 is 0.35.
        EXPECT_FLOAT_EQ(laid->GetRadius(), c.pieces >= 5 ? 0.35f : 0.5f);
        const Vector2 back = VectorFromAngle(laid->GetHeading()) * -1.0f;
        // Gaps scale with the size: 0.5 / 0.77 is about 0.649, which puts the first piece about
        // 0.162 behind the head and each later one about 0.247 behind the piece before it.
        const float scale = 0.5f / 0.77f;
        Vector2 at = laid->GetPosition();
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The expected point is carried from piece to piece, so a wrong gap shows up in every
            // piece after it as well.
            at += back * ((i == 0 ? 0.25f : 0.38f) * scale);
            EXPECT_NEAR((pieces[i].position - at).GetLength(), 0.0f, 1e-4f) << i;
            EXPECT_NE(pieces[i].graphic, nullptr);
        }
        local.Run(20);
    }
}

TEST_F(SeaSerpentTest, WandersChasesAndRushesAtAnAvatarBeforeItsMouth)
{
    // Unseen it sleeps; it wakes when its body first comes into view.
    test.FileObject("SeaSerpent", "\t\tName \"serpent\"\n");
    // Far enough for the body to stay out of view during the second that follows.
    test.PlaceAvatar({0, 30});
    serpent = dynamic_cast<SeaSerpent*>(test.Start().FindObject("serpent"));
    ASSERT_NE(serpent, nullptr);
    test.Run(100);
    EXPECT_FALSE(serpent->IsActivated());
    EXPECT_FALSE(serpent->IsInView());
    test.Avatar().SetPosition({0, 3});
    test.Run(2);
    EXPECT_TRUE(serpent->IsActivated());
    // Within the alert distance it chases.
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::Chase);

    // With the avatar just before its mouth it lunges for 1.5 s, then chases again and waits
    // before the next lunge.
    std::vector<std::pair<int32_t, int>> changes;
    // Holding the avatar 1.5 units ahead of the moving head keeps the lunge possible throughout,
    // so only the timers decide the changes. Six seconds cover one lunge of 150 frames, the pause
    // of 300 and the start of the second lunge at about frame 450.
    for (int frame = 0; frame < 600; ++frame) {
        test.Avatar().SetPosition(serpent->GetPosition() + VectorFromAngle(serpent->GetHeading()) * 1.5f);
        test.Frame();
        // Only the first frame of each state is stored, so the difference between two neighbouring
        // entries is how long the earlier state lasted.
        if (changes.empty() || changes.back().first != serpent->GetSeaSerpentState())
            changes.emplace_back(serpent->GetSeaSerpentState(), frame);
    }
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0].first, SeaSerpent::Rush);
    EXPECT_EQ(changes[1].first, SeaSerpent::Chase);
    EXPECT_NEAR(changes[1].second - changes[0].second, 150, 2);
    EXPECT_EQ(changes[2].first, SeaSerpent::Rush);
    EXPECT_NEAR(changes[2].second - changes[1].second, 300, 2) << "SeaSerpentMinTimeBetweenRushes";
    for (const auto& change : changes)
        EXPECT_NE(change.first, SeaSerpent::TurnBack) << "nothing bit it";

    // Left far behind, it wanders again.
    Away(300);
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::Wander);
}

TEST_F(SeaSerpentTest, AnAvatarWithFriendsBitesPiecesOffAndTheSerpentTurnsBack)
{
    Start();
    Friends(3);
    test.Run(5);
    ASSERT_TRUE(test.Avatar().HasFriends());
    const SeaSerpent::Piece& second = serpent->GetPieces()[1];
    // The graphic's address is taken before the bite. Once the first piece is erased, the
    // reference to element 1 can no longer be relied on to name the same piece.
    const Qel::Graphic* secondGraphic = second.graphic.get();
    ASSERT_TRUE(Bite());
    EXPECT_EQ(serpent->GetPieces().size(), 10u);
    EXPECT_EQ(serpent->GetPieces().front().graphic.get(), secondGraphic) << "the first piece went";
    EXPECT_EQ(serpent->GetDeadPieceCount(), 1u);
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::TurnBack);
    EXPECT_FLOAT_EQ(serpent->GetTurnBackTimer(), 3.0f);
    // SeaSerpentTimeToBeginGrowTailAfterHit, not yet counted down in the frame of the bite.
    EXPECT_FLOAT_EQ(serpent->GetGrowTimer(), 5.0f);
    EXPECT_FALSE(serpent->IsWeak());
    EXPECT_GT(test.Avatar().GetVelocity().GetLength(), 0.5f) << "a long serpent bounces the avatar";

    // It turns towards the avatar and rushes.
    ASSERT_TRUE([&] {
        // Stops in the very frame the rush begins, so the timer checked next still has its full
        // starting value. Four seconds without a rush fail the test.
        for (int i = 0; i < 400; ++i) {
            test.Frame();
            if (serpent->GetSeaSerpentState() == SeaSerpent::Rush)
                return true;
        }
        return false;
    }());
    // The value is SeaSerpentMinTimeBetweenBackRushes: the same timer that ran the turn back now
    // counts the pause.
    EXPECT_FLOAT_EQ(serpent->GetTurnBackTimer(), 4.0f) << "the pause before the next turn back starts";
    EXPECT_EQ(serpent->GetDeadPieceCount(), 0u) << "a dead piece goes once it has played";

    // The tail is never bitten. (A pause keeps the weak serpent from being converted by the
    // avatar's touch of its head.)
    serpent->SetAttackCooldown(1000.0f);
    // Ten pieces are left here, so nine bites leave only the tail. The assertion also ends the
    // loop: a bite that fails leaves the test instead of repeating forever.
    while (serpent->GetPieces().size() > 1)
        ASSERT_TRUE(Bite());
    EXPECT_FALSE(Bite());
    EXPECT_EQ(serpent->GetPieces().size(), 1u);
}

TEST_F(SeaSerpentTest, OnlyAWeakSerpentIsHurtByBulletsHelpersAndTouch)
{
    Start();
    Friends(12);
    test.Run(5);
    Avatar& avatar = test.Avatar();
    ASSERT_GT(avatar.GetOrbitRadius(), 0.5f) << "the avatar's ring is larger than a weak serpent";
    // A pause keeps the weak serpent from being converted by the avatar's touch of its head.
    serpent->SetAttackCooldown(1000.0f);
    // Each pass checks one length and then bites off a piece for the next. Weakness starts at 4
    // pieces, so the last pass is the only one that expects the light, the full radius and the
    // damage.
    for (size_t pieces = 11; pieces >= 4; --pieces) {
        SCOPED_TRACE(pieces);
        ASSERT_EQ(serpent->GetPieces().size(), pieces);
        const bool weak = pieces < 5;
        EXPECT_EQ(serpent->IsWeak(), weak);
        EXPECT_EQ(LightShown(), weak);
        EXPECT_EQ(serpent->CanBeTailAttacked(), weak);
        EXPECT_EQ(serpent->CanBeFought(), weak);
        EXPECT_EQ(serpent->IsWeakerThanAvatar(avatar), weak);
        EXPECT_FLOAT_EQ(serpent->GetRadius(), weak ? 0.5f : 0.35f);
        const float radius = serpent->GetRadius();
        // The hit is accepted at every length, but only a weak serpent shrinks from it, by 0.01.
        EXPECT_TRUE(serpent->OnTailHit());
        EXPECT_FLOAT_EQ(serpent->GetRadius(), weak ? radius - 0.01f : radius);
        // Undoes the test hit, so that the bullets counted at the end start from exactly 0.5.
        if (weak)
            serpent->SetRadius(radius);
        // No bite at 4 pieces: the one bite of a weak serpent is kept for the bounce check below.
        if (pieces > 4) {
            ASSERT_TRUE(Bite());
        }
    }
    // Weak and weaker than the avatar: the bite takes no bounce.
    const Vector2 head = serpent->GetPosition();
    // A frame far from the serpent separates the avatar from the earlier bites, so the velocity
    // read next is a baseline for this bite alone.
    avatar.SetPosition(head + Vector2(0, 30));
    test.Frame();
    const Vector2 velocity = avatar.GetVelocity();
    ASSERT_TRUE(Bite());
    EXPECT_LT((avatar.GetVelocity() - velocity).GetLength(), 0.5f);

    // 28 bullets convert it (0.5 down below 0.23), and the body goes.
    int hits = 0;
    // The limit of 100 ends the loop if the hits stop shrinking it. After 27 hits the radius is
    // 0.5 - 0.27 = 0.23, which is not yet below the threshold; the 28th makes it 0.22.
    while (!serpent->IsFriend() && hits < 100) {
        serpent->OnTailHit();
        ++hits;
    }
    EXPECT_EQ(hits, 28);
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::FriendState);
    EXPECT_TRUE(serpent->GetPieces().empty());
    test.Run(50);
}

TEST_F(SeaSerpentTest, AfterFiveBitesItTakesNoNoticeUntilItHasSevenPiecesAgain)
{
    // The first regrowth must come later than the three seconds spent away below, or the serpent
    // would already have seven pieces when six are to be tested.
    g_vars.SeaSerpentTimeToBeginGrowTailAfterHit = 4.0f;
    g_vars.SeaSerpentTimeBetweenGrowTailSegments = 1.0f;
    Start();
    Friends(3);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Bite());
    ASSERT_EQ(serpent->GetPieces().size(), 6u);
    // The turn back and its rush run out.
    Away(300);
    ASSERT_EQ(serpent->GetPieces().size(), 6u);
    ASSERT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::Wander);
    Avatar& avatar = test.Avatar();
    // Three units before the head, inside the alert radius of 4, so distance can't be the reason
    // for being ignored.
    auto ahead = [&] {
        avatar.SetPosition(serpent->GetPosition() + VectorFromAngle(serpent->GetHeading()) * 3.0f);
        test.Frame();
    };
    ahead();
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::Wander) << "six pieces: the avatar goes unnoticed";
    // About one second of the four-second delay is left, so the seventh piece is due well within
    // these 200 frames.
    for (int i = 0; i < 200 && serpent->GetPieces().size() < 7; ++i)
        Away(1);
    ASSERT_EQ(serpent->GetPieces().size(), 7u);
    ahead();
    EXPECT_EQ(serpent->GetSeaSerpentState(), SeaSerpent::Chase) << "seven: long enough to notice";
}

TEST_F(SeaSerpentTest, RegrowsAfterTheFirstDelayThenOneSegmentPerInterval)
{
    g_vars.SeaSerpentTimeToBeginGrowTailAfterHit = 1.0f;
    g_vars.SeaSerpentTimeBetweenGrowTailSegments = 0.5f;
    Start();
    Friends(3);
    // The delay counts from the last of these bites, which is why the first growth is expected
    // about 100 frames after the loop and not a few frames sooner.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Bite());
    ASSERT_EQ(serpent->GetPieces().size(), 8u);
    const Qel::Graphic* tail = serpent->GetPieces().back().graphic.get();
    std::vector<int> grewAt;
    size_t count = 8;
    // From 8 pieces, growth is due near frames 100, 150 and 200. The remaining hundred frames show
    // that it stops at 11 and give the last piece time to move out to its place.
    for (int frame = 1; frame <= 300; ++frame) {
        Away(1);
        if (serpent->GetPieces().size() > count) {
            count = serpent->GetPieces().size();
            grewAt.push_back(frame);
            const SeaSerpent::Piece& last = serpent->GetPieces().back();
            EXPECT_EQ(last.graphic.get(), tail) << "the tail graphic moves to the new last piece";
            EXPECT_TRUE(last.growing);
        }
    }
    ASSERT_EQ(grewAt.size(), 3u) << "back to 10 segments and the tail";
    EXPECT_NEAR(grewAt[0], 100, 1);
    EXPECT_NEAR(grewAt[1] - grewAt[0], 50, 1);
    EXPECT_NEAR(grewAt[2] - grewAt[1], 50, 1);
    EXPECT_FALSE(serpent->GetPieces().back().growing) << "grown out to its spacing";
    const float spacing = 0.38f * 0.5f / 0.77f;
    EXPECT_NEAR((serpent->GetPieces()[10].position - serpent->GetPieces()[9].position).GetLength(), spacing, 1e-3f);
}

TEST_F(SeaSerpentTest, AnAvatarWithoutFriendsIsHitAtMostOncePerPauseAndThenIgnored)
{
    Start();
    Avatar& avatar = test.Avatar();
    ASSERT_FALSE(avatar.HasFriends());
    // Keeps the repeated hits from ending the avatar's part in the test; they still start the
    // serpent's pause, which is what is measured.
    avatar.SetTemporaryInvincibility(1000.0f);
    std::vector<int> hits;
    float cooldown = serpent->GetAttackCooldown();
    for (int frame = 0; frame < 100; ++frame) {
        avatar.SetPosition(serpent->GetPieces()[3].position);
        test.Frame();
        // The cooldown only falls between hits, so a rise from one frame to the next marks a new
        // hit.
        if (serpent->GetAttackCooldown() > cooldown)
            hits.push_back(frame);
        cooldown = serpent->GetAttackCooldown();
    }
    ASSERT_GE(hits.size(), 3u);
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i] - hits[i - 1], 30);
    EXPECT_EQ(serpent->GetPieces().size(), 11u) << "no friends, no bite";
    // Each hit sets the timer to 2 s, so more than 1.5 s left means the last hit was less than
    // half a second ago.
    EXPECT_GT(serpent->GetIgnoreTimer(), 1.5f);
    EXPECT_NE(serpent->GetSeaSerpentState(), SeaSerpent::Chase) << "ignoring the avatar";
}

TEST_F(SeaSerpentTest, OnlyTheStickyFreezeWorks)
{
    // A new level for each kind, so that one freeze can't affect the next.
    for (const int kind : {Creature::FrozenFull, Creature::FrozenHalf, Creature::FrozenSticky}) {
        SCOPED_TRACE(kind);
        TestLevel local;
        local.FileObject("SeaSerpent", "\t\tName \"serpent\"\n");
        Level& level = local.Start();
        auto* frozen = dynamic_cast<SeaSerpent*>(level.FindObject("serpent"));
        ASSERT_NE(frozen, nullptr);
        EXPECT_FALSE(frozen->CanShrink()) << "the Seahorse shot never shrinks it";
        frozen->Freeze(0.3f, 2.0f, kind);
        EXPECT_EQ(frozen->IsFrozen(), kind == Creature::FrozenSticky);
    }
}

TEST_F(SeaSerpentTest, ManyBitesAndRegrowthsFreeTheirDeadPieces)
{
    // Short delays let a round regrow completely: the first piece after 20 frames and five more at
    // 5 frames each make about 45 of the 80 frames given.
    g_vars.SeaSerpentTimeToBeginGrowTailAfterHit = 0.2f;
    g_vars.SeaSerpentTimeBetweenGrowTailSegments = 0.05f;
    Start();
    Friends(3);
    size_t most = 0;
    for (int round = 0; round < 20; ++round) {
        // Six bites take 11 pieces down to 5, the shortest length that is not weak, so the
        // avatar's touch can't convert the serpent between rounds.
        for (int i = 0; i < 6; ++i)
            Bite();
        most = std::max(most, serpent->GetDeadPieceCount());
        for (int i = 0; i < 80; ++i) {
            test.Avatar().SetPosition(serpent->GetPosition() + Vector2(0, 3));
            test.Frame();
        }
        EXPECT_EQ(serpent->GetDeadPieceCount(), 0u) << round;
    }
    // Shows that dead pieces really did pile up within a round; otherwise the zero counts above
    // would prove little.
    EXPECT_GE(most, 5u);
    EXPECT_EQ(serpent->GetPieces().size(), 11u);
}

TEST_F(SeaSerpentTest, CheckpointRoundTripsInEveryStateAndRefusesWhatItCannotHold)
{
    Start();
    Friends(3);
    std::map<int32_t, std::string> saved;
    // Keeps the first checkpoint taken in each state. The wander one is saved before the first
    // bite, so it still holds all 11 pieces, which the edited fields at the end depend on.
    auto keep = [&] {
        if (!saved.count(serpent->GetSeaSerpentState()))
            saved[serpent->GetSeaSerpentState()] = Save(*test.level);
    };
    test.Avatar().SetTemporaryInvincibility(1000.0f);
    test.Run(10);
    keep();
    // Holding the avatar ahead brings the chase and the rush, and the single bite at frame 300
    // brings the turn back. With the wander saved above that makes four states; the friend
    // follows.
    for (int frame = 0; frame < 600 && saved.size() < 4; ++frame) {
        // Ahead of the head, then biting its neck.
        const bool bite = frame == 300;
        test.Avatar().SetPosition(bite ? serpent->GetPieces().front().position
                                       : serpent->GetPosition() + VectorFromAngle(serpent->GetHeading()) * 3.0f);
        test.Frame();
        keep();
    }
    // Bitten down to 4 pieces first, because only a weak serpent shrinks from hits: with a longer
    // one the loop after this would never end.
    while (serpent->GetPieces().size() >= 5)
        ASSERT_TRUE(Bite());
    while (!serpent->IsFriend())
        serpent->OnTailHit();
    keep();
    ASSERT_EQ(saved.size(), 5u);
    for (const auto& [state, text] : saved) {
        SCOPED_TRACE(state);
        std::string error;
        std::unique_ptr<Level> restored = Load(text, error);
        ASSERT_NE(restored, nullptr) << error;
        // Saving the restored level again must give the same text, which catches a field that is
        // written but not read back.
        EXPECT_EQ(Save(*restored), text);
        auto* back = dynamic_cast<SeaSerpent*>(restored->FindObject("serpent"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetSeaSerpentState(), state);
        // Graphics have to be made anew on loading. For the friend this loop has nothing to check,
        // as its pieces are gone.
        for (const SeaSerpent::Piece& piece : back->GetPieces())
            EXPECT_NE(piece.graphic, nullptr);
        for (int i = 0; i < 50; ++i)
            restored->Update(10);
    }

    // The state is followed by the course; the parts count by the shrunk flag and piece count.
    const std::string& text = saved[SeaSerpent::Wander];
    // Ten parts, shrunk, 11 pieces: the values of an unbitten serpent.
    const std::string tail = "\tfld 10\n\tfld true\n\tfld 11\n";
    const size_t at = text.find(tail);
    ASSERT_NE(at, std::string::npos) << text;
    struct Bad {
        const char* replacement;
        const char* message;
    };
    // The level file's PartsCount is corrected with a warning, but a checkpoint outside the same
    // limits is refused. Twelve pieces are one more than 10 parts and a tail allow, and 11 pieces
    // contradict full size, which belongs to fewer than five.
    for (const Bad bad : {Bad{"\tfld 201\n\tfld true\n\tfld 11\n", "a sea serpent of 201 parts"},
                          Bad{"\tfld -1\n\tfld true\n\tfld 11\n", "a sea serpent of -1 parts"},
                          Bad{"\tfld 10\n\tfld true\n\tfld 12\n", "a sea serpent of 12 pieces"},
                          Bad{"\tfld 10\n\tfld false\n\tfld 11\n", "a sea serpent at full size with 11 pieces"}}) {
        // Each case starts from the good text, so exactly one group of fields is wrong when it is
        // loaded.
        std::string broken = text;
        broken.replace(at, tail.size(), bad.replacement);
        std::string error;
        EXPECT_EQ(Load(broken, error), nullptr) << bad.replacement;
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

} // namespace SeaSerpentTests
