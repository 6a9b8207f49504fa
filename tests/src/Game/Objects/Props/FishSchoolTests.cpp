// Schools of fish: the flocking rule (cohesion, alignment, separation of the later member of a
// pair, scattering from the avatar), the speed limit, empty schools and the checks on what a
// level file or a checkpoint gives.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/FishSchool.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace FishSchoolTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Drives schools of fish in a small test level and reads back their members' steering, speed,
// bounds and queued drawing. Each test first calls Start, which puts the avatar far off at (-20,
// -20) unless told otherwise, so that it does not disturb the flock, and then AddSchool, which
// sets up a school and hands it to the level. Tests of a single rule lay the members out with
// Place and call Update once, so the expected steering can be worked out by hand. The others let a
// school run on from its own starting layout, or save and restore the whole level.
class FishSchoolTest : public ::testing::Test {
protected:
    TestLevel test;

    void Start(const Vector2& avatarAt = {-20, -20})
    {
        test.PlaceAvatar(avatarAt);
        test.Start();
    }
    FishSchool* AddSchool(const Vector2& at, int count, int visual = 0, const std::string& name = {})
    {
        auto* school = new FishSchool;
        school->SetPosition(at);
        school->SetName(name);
        school->SetCount(count);
        school->SetVisualKind(FishSchoolVisual{visual});
        test.level->AddObject(school);
        return school;
    }
    // The members placed by hand, all with the same velocity.
    static void Place(FishSchool& school, std::initializer_list<Vector2> positions, const Vector2& velocity = {1, 0})
    {
        // A failed assertion here only leaves this helper, before any member is written; the
        // calling test carries on.
        ASSERT_EQ(school.GetMembers().size(), positions.size());
        size_t i = 0;
        for (const Vector2& at : positions) {
            school.GetMembers()[i].position = at;
            school.GetMembers()[i].velocity = velocity;
            ++i;
        }
    }
};

TEST_F(FishSchoolTest, MembersNeverSwimFasterThanTheLimit)
{
    Start({10, 10});
    FishSchool* fireflies = AddSchool({10, 10}, 30, 0);
    FishSchool* fish = AddSchool({12, 10}, 30, 1);
    ASSERT_EQ(fireflies->GetMembers().size(), 30u);
    for (const auto& member : fish->GetMembers()) {
        EXPECT_LE(std::abs(member.position.x - 12), 1.0f);
        EXPECT_LE(std::abs(member.position.y - 10), 1.0f);
        EXPECT_EQ(member.velocity, Vector2(1.5f, 0));
    }
    float fastest = 0;
    for (int frame = 0; frame < 500; ++frame) {
        // The avatar swings between x = 9 and x = 11, about four times in the 500 frames, so it
        // keeps passing through the fireflies.
        test.Avatar().SetPosition({10 + std::sin(frame * 0.05f), 10});
        fireflies->Update(0.01f);
        fish->Update(0.01f);
        for (const FishSchool* school : {fireflies, fish})
            for (const auto& member : school->GetMembers()) {
                fastest = std::max(fastest, member.velocity.GetLength());
                ASSERT_TRUE(std::isfinite(member.position.x) && std::isfinite(member.position.y));
                ASSERT_TRUE(school->GetBounds().Contains(member.position));
            }
    }
    // The slack covers float rounding when a velocity is cut back to the limit.
    EXPECT_LE(fastest, FishSchool::MaxSpeed + 1e-4f);
    EXPECT_GT(fastest, 2.0f) << "the avatar among them drives them to the limit";
}

TEST_F(FishSchoolTest, OnlyTheLaterMemberOfACloseEnoughPairIsPushedAway)
{
    Start();
    // Two members with equal velocities and a distant avatar leave only cohesion and separation to
    // show in the steering.
    FishSchool* school = AddSchool({5, 5}, 2, 0);
    struct Case {
        float apart;
        float extra; // the separation on the later member, along +x
    };
    const Case cases[] = {
        {0.2f, 0.2f},          // (0.4 - 0.2) x 1.0
        {0.3f, 0.1f},
        {0.37f, 0.0f},         // beyond 0.36: none
        {0.009f, 0.0f},        // closer than 0.01: none, rather than a push along a lost direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        // Update moves the members, so each case has to lay them out afresh.
        Place(*school, {{5, 5}, {5 + c.apart, 5}});
        school->Update(0.01f);
        // The centre lies halfway between the two, and cohesion is 0.6 times the way to it. At 0.2
        // apart that is 0.06: the first member steers by +0.06, the later one by -0.06 + 0.2 =
        // 0.14.
        const float cohesion = c.apart / 2 * 0.6f;
        EXPECT_NEAR(school->GetMembers()[0].steering.x, cohesion, 1e-5f);
        EXPECT_NEAR(school->GetMembers()[1].steering.x, -cohesion + c.extra, 1e-5f);
        EXPECT_NEAR(school->GetMembers()[1].steering.y, 0, 1e-6f);
    }
}

TEST_F(FishSchoolTest, ScattersFromTheAvatarOnlyWithinHalfAUnit)
{
    Start();
    // A lone member is its own centre and, at rest, has no velocity to align, so whatever steering
    // appears comes from the avatar.
    FishSchool* school = AddSchool({5, 5}, 1, 1);
    struct Case {
        Vector2 avatar;
        Vector2 push;
    };
    // The push points away from the avatar with strength (1 - distance) x 7. At 0.3 to the right
    // that is 0.7 x 7 = 4.9 to the left; at 0.51 it has dropped straight to nothing.
    const Case cases[] = {
        {{5.3f, 5}, {-0.7f * 7, 0}},
        {{5, 4.51f}, {0, 0.51f * 7}},
        {{5.51f, 5}, {0, 0}},
        {{5, 5}, {0, 0}}, // on the member: no direction to flee, and no NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avatar.x);
        test.Avatar().SetPosition(c.avatar);
        Place(*school, {{5, 5}}, {0, 0});
        school->Update(0.01f);
        EXPECT_NEAR(school->GetMembers()[0].steering.x, c.push.x, 1e-4f);
        EXPECT_NEAR(school->GetMembers()[0].steering.y, c.push.y, 1e-4f);
    }
}

TEST_F(FishSchoolTest, AnEmptySchoolDrawsAndMovesNothingAndANegativeCountIsZero)
{
    Start();
    // Recording has to begin before the schools are added, since the count is checked as AddSchool
    // sets it.
    GameTest::LogRecorder logged;
    FishSchool* empty = AddSchool({5, 5}, 0);
    FishSchool* negative = AddSchool({5, 5}, -4, 0, "negative");
    EXPECT_EQ(negative->GetCount(), 0);
    EXPECT_NE(logged.Text().find("count -4 is out of range"), std::string::npos) << logged.Text();
    // A count too large is cut to the maximum, just as a negative one is raised to zero.
    FishSchool* huge = AddSchool({5, 5}, 1 << 30);
    EXPECT_EQ(huge->GetCount(), FishSchool::MaxCount);
    huge->Remove();
    for (FishSchool* school : {empty, negative}) {
        school->Update(0.01f);
        EXPECT_TRUE(school->GetMembers().empty());
        EXPECT_TRUE(school->GetBounds().IsEmpty());
        RenderQueue queue;
        LightQueue lights;
        // The view takes in the school's position, so an empty queue comes from having no members
        // and not from being out of view.
        school->QueueRender(queue, lights, Qel::Aabb2(-100, -100, 100, 100));
        EXPECT_TRUE(queue.GetEntries().empty());
    }
}

TEST_F(FishSchoolTest, AVisualOutOfRangeIsRefusedAndTheSchoolIsDrawnOnlyNearTheView)
{
    Start();
    GameTest::LogRecorder logged;
    FishSchool* school = AddSchool({5, 5}, 3, 1);
    // Unlike a count, a bad visual is not clamped: the school keeps the one it had. Starting from
    // 1 tells this apart from a fall back to 0.
    school->SetVisualKind(FishSchoolVisual{2});
    EXPECT_EQ(school->GetVisualKind(), FishSchoolVisual{1});
    EXPECT_NE(logged.Text().find("visual 2 is out of range"), std::string::npos) << logged.Text();
    school->SetVisualKind(FishSchoolVisual{-1});
    EXPECT_EQ(school->GetVisualKind(), FishSchoolVisual{1});

    school->Update(0.01f);
    RenderQueue queue;
    LightQueue lights;
    school->QueueRender(queue, lights, Qel::Aabb2(20, 20, 30, 30));
    EXPECT_TRUE(queue.GetEntries().empty());
    // The same queue is used again. It was still empty after the distant view, so the three
    // entries in pass 2, one for each member, come from this call alone.
    school->QueueRender(queue, lights, Qel::Aabb2(0, 0, 10, 10));
    EXPECT_EQ(queue.GetPassCount(2), 3);
}

TEST_F(FishSchoolTest, ACheckpointKeepsTheMembersAndRefusesABadCount)
{
    Start();
    FishSchool* school = AddSchool({5, 5}, 3, 1, "school");
    // Some frames of swimming take the members away from their starting layout, so a restored
    // school that merely began anew would not match.
    test.Run(20);
    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    // Saving the restored level again must give the same text, which covers every field written,
    // not just those compared below.
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<FishSchool*>(restored->FindObject("school"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetMembers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The text holds rounded decimals, so positions match only to within a tolerance.
        EXPECT_NEAR(back->GetMembers()[i].position.x, school->GetMembers()[i].position.x, 1e-4f);
        EXPECT_NEAR(back->GetMembers()[i].position.y, school->GetMembers()[i].position.y, 1e-4f);
        EXPECT_NE(back->GetMembers()[i].visual, nullptr);
    }

    // The run of fields from the school's name to its count, long enough to find this school's
    // count and not some other 3 in the text.
    const std::string fields = "\tfld \"school\"\n\tfld \"\"\n\tfld \"\"\n\tfld \"\"\n\tfld 0\n\tfld false\n\tfld 3\n";
    const size_t at = text.find(fields);
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* bad : {"-1", "100000"}) {
        std::string changed = text;
        // The fields end in the digit 3 and a line break, so the digit sits two characters before
        // their end. The replacement may be longer than the digit, which is why each case edits
        // its own copy.
        changed.replace(at + fields.size() - 2, 1, bad);
        Qel::MemoryStream badIn(changed.data(), int32_t(changed.size()), 0);
        // Reading a checkpoint refuses a count that SetCount would have clamped, on either side of
        // the range.
        EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr) << bad;
        EXPECT_NE(error.find("fish school count"), std::string::npos) << error;
    }
}

} // namespace FishSchoolTests
