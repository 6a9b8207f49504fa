// The one fixed-step clock of every stepping mover: the same frames give each the same steps, and
// a checkpoint keeps the time each has pending in a form that reads back.

#include "Support/BossFight.h"
#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/FixedStepMotion.h"
#include "src/Game/Objects/Bosses/BossDefenders.h"
#include "src/Game/Objects/Bosses/BossFighter.h"
#include "src/Game/Objects/Creatures/Catcher.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/TankFish.h"
#include "src/Game/Objects/Creatures/Thief.h"
#include "src/Game/Objects/Helpers/Scout.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace FixedStepMotionTests {

using GameTest::TestLevel;
using Qel::Vector2;

// The pending time of a creature that steps, whatever its class.
float PendingTime(const Creature& creature)
{
    if (const auto* generic = Qel::DynamicCast<GenericCreature>(&creature))
        return generic->GetStepAccumulator();
    if (const auto* tank = Qel::DynamicCast<TankFish>(&creature))
        return tank->GetStepAccumulator();
    if (const auto* catcher = Qel::DynamicCast<Catcher>(&creature))
        return catcher->GetStepAccumulator();
    if (const auto* thief = Qel::DynamicCast<Thief>(&creature))
        return thief->GetStepAccumulator();
    return 0.0f;
}

// A motion's checkpoint fields: its pending time, then its two positions.
void MotionFields(StateIo& io, FixedStepMotion& motion)
{
    motion.PendingField(io, "a step pending for %g s");
    motion.PositionFields(io);
}

std::string WriteMotion(FixedStepMotion& motion)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive archive(stream, 0);
    StateWriter writer(archive);
    writer.BeginSection("Motion");
    MotionFields(writer, motion);
    writer.EndSection();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// The problem the text was refused with, empty when it was read.
std::string ReadMotion(const std::string& text, FixedStepMotion& motion)
{
    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    Qel::ITextArchive archive(stream, "motion");
    StateReader reader(archive);
    try {
        reader.BeginSection();
        MotionFields(reader, motion);
        reader.EndSection();
    } catch (const StateError& problem) {
        return problem.what();
    }
    return {};
}

// A pending time just under a whole step is written as one and reads back as one, taken at the
// next frame; a time below zero or above a step is damage and refused, but for a motion made
// unplaced, whose negative time reads back as unplaced.
TEST(FixedStepMotionCheckpoint, WhatTheWriterWritesReadsBackAndOnlyDamageIsRefused)
{
    const Vector2 previous(1.0f, 2.0f);
    const Vector2 current(1.5f, 2.0f);
    struct Case {
        const char* what;
        FixedStepMotion::Start start;
        // The pending time as the text holds it (replacing what the writer wrote).
        const char* pending;
        const char* problem;
        float read;
    };
    const Case cases[] = {
        {"a hair under a step, as written", FixedStepMotion::AtOrigin, nullptr, nullptr, FixedStepMotion::Step},
        {"none", FixedStepMotion::AtOrigin, "0.00000", nullptr, 0.0f},
        {"past a step", FixedStepMotion::AtOrigin, "0.01001", "a step pending for 0.01001 s", 0.0f},
        {"below zero", FixedStepMotion::AtOrigin, "-0.00100", "a step pending for -0.001 s", 0.0f},
        {"unplaced", FixedStepMotion::Unplaced, "-1.00000", nullptr, -1.0f},
        {"unplaced, past a step", FixedStepMotion::Unplaced, "0.02000", "a step pending for 0.02 s", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedStepMotion written;
        written.Reset(previous);
        written.MoveTo(current);
        // More than a millionth short of a step: no step yet, and five decimals make it one.
        ASSERT_EQ(written.TakeSteps(0.0099968f), 0);
        ASSERT_FLOAT_EQ(written.GetAccumulator(), 0.0099968f);
        std::string text = WriteMotion(written);
        ASSERT_NE(text.find("\tfld 0.01000\n"), std::string::npos) << text;
        if (c.pending)
            text.replace(text.find("0.01000"), 7, c.pending);

        FixedStepMotion read(c.start);
        const std::string problem = ReadMotion(text, read);
        if (c.problem) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        ASSERT_EQ(problem, "");
        EXPECT_EQ(read.GetAccumulator(), c.read);
        EXPECT_EQ(read.IsPlaced(), c.read >= 0.0f);
        if (!read.IsPlaced())
            continue;
        EXPECT_EQ(read.GetPosition(), current);
        EXPECT_EQ(read.GetPreviousPosition(), previous);
        EXPECT_EQ(WriteMotion(read), text) << "read back, it writes the same";
        EXPECT_EQ(read.TakeSteps(0.0f), c.read == FixedStepMotion::Step ? 1 : 0);
    }
}

// A time of any length takes every whole step it holds, the pending time carried on, and a time
// that is no finite number takes none. Once an hour took 359,679 steps and a time past about three
// days never ended: the sum of the pending time and the frame's no longer changed by a step.
TEST(FixedStepMotionSteps, ATimeOfAnyLengthTakesEveryStepItHolds)
{
    constexpr int kMost = std::numeric_limits<int>::max();
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float pending;
        float dt;
        int steps;
        float pendingAfter;
    } cases[] = {
        {"a frame", 0.004f, 0.033f, 3, 0.007f},
        {"an hour", 0.0f, 3600.0f, 360'000, 0.0f},
        {"an hour after half a step", 0.005f, 3600.0f, 360'000, 0.005f},
        {"three days", 0.0f, 2.6e5f, 26'000'000, 0.0f},
        {"four months", 0.0f, 1.0e7f, 1'000'000'000, 0.0f},
        {"more steps than an int counts", 0.0f, 2.5e7f, kMost, 0.0f},
        {"the largest float", 0.005f, kLargest, kMost, 0.0f},
        {"an infinite time", 0.005f, kInfinity, 0, 0.005f},
        {"minus an infinite time", 0.005f, -kInfinity, 0, 0.005f},
        {"no number", 0.005f, std::numeric_limits<float>::quiet_NaN(), 0, 0.005f},
        {"below zero", 0.005f, -3600.0f, 0, 0.005f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedStepMotion motion;
        ASSERT_EQ(motion.TakeSteps(c.pending), 0);
        EXPECT_EQ(motion.TakeSteps(c.dt), c.steps);
        EXPECT_NEAR(motion.GetAccumulator(), c.pendingAfter, 1e-6f);
    }

    // An hour in frames of a minute and a half: each frame's steps, the pending time carried.
    FixedStepMotion motion;
    int64_t steps = 0;
    for (int frame = 0; frame < 40; ++frame)
        steps += motion.TakeSteps(90.0f);
    EXPECT_EQ(steps, 360'000);
}

// Every mover that steps, from the creatures to the bosses and the helpers, started at one frame:
// after each of the same frames each has the same time pending as the one clock fed those frames,
// so none takes a step that another does not.
TEST(FixedStepMotionSteps, TheSameFramesGiveEveryMoverTheSameSteps)
{
    struct Pattern {
        const char* name;
        std::vector<int> ms;
    };
    const Pattern patterns[] = {
        {"7 ms", {7}},
        {"33 ms", {33}},
        {"7 to 20 ms", {7, 20, 9, 16, 11, 7, 18, 13, 8, 19, 7, 7, 12}},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        TestLevel test;
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.InvincibilityPowerUpTime = 1000.0f;
        // The catcher gives up roaming at its first frame and hunts the train's far end from then
        // on, its arm never reaching it.
        g_vars.CatcherAlertRadius = 50.0f;
        g_vars.CatcherLoseTargetRadius = 50.0f;
        g_vars.CatcherRoamDeceleration = 1000.0f;
        g_vars.CatcherCatchRadius = 0.0f;
        g_vars.CatcherMaxFriends = 3;
        test.PlaceAvatar({0, 0});
        test.FileObject("BossFighter", GameTest::Placed("fighter", {-12, 0}));
        test.FileObject("BossDefenders", GameTest::Placed("squad", {12, 0}));
        test.Start();
        test.Avatar().StartInvincibility();
        test.Avatar().AttachFriend(test.Add<Stem>({-0.3f, 0}, "friend"));
        auto* generic = test.Add<MrGeneric>({0, 8}, "generic");
        auto* tank = test.Add<TankFish>({8, 8}, "tank");
        auto* thief = test.Add<Thief>({-8, 8}, "thief");
        auto* catcher = test.Add<Catcher>({0, -8}, "catcher");
        auto* fighter = dynamic_cast<BossFighter*>(test.level->FindObject("fighter"));
        auto* squad = dynamic_cast<BossDefenders*>(test.level->FindObject("squad"));
        ASSERT_TRUE(fighter && squad);

        // The creatures wake at the first frame and step from the second; so do the bosses
        // triggered and the helper given now. The catcher starts its hunt at the second.
        const size_t count = pattern.ms.size();
        test.Frame(pattern.ms[0]);
        fighter->Trigger(nullptr);
        squad->Trigger(nullptr);
        test.level->SetHelper(Scout::Kind, 0);
        auto* helper = dynamic_cast<Scout*>(test.level->GetCurrentHelper());
        ASSERT_NE(helper, nullptr);
        FixedStepMotion clock;
        FixedStepMotion catcherClock;
        for (int frame = 1; frame < 300; ++frame) {
            const int ms = pattern.ms[size_t(frame) % count];
            test.Frame(ms);
            clock.TakeSteps(float(ms) * 0.001f);
            if (frame > 1)
                catcherClock.TakeSteps(float(ms) * 0.001f);
            const struct {
                const char* mover;
                float pending;
                float expected;
            } rows[] = {
                {"generic creature", generic->GetStepAccumulator(), clock.GetAccumulator()},
                {"tank fish", tank->GetStepAccumulator(), clock.GetAccumulator()},
                {"thief", thief->GetStepAccumulator(), clock.GetAccumulator()},
                {"catcher", catcher->GetStepAccumulator(), catcherClock.GetAccumulator()},
                {"fighter boss", fighter->GetStepAccumulator(), clock.GetAccumulator()},
                {"turtle squad", squad->GetStepAccumulator(), clock.GetAccumulator()},
                {"helper", helper->GetStepAccumulator(), clock.GetAccumulator()},
            };
            bool same = true;
            for (const auto& row : rows) {
                EXPECT_EQ(row.pending, row.expected) << row.mover << " after frame " << frame;
                same = same && row.pending == row.expected;
            }
            if (!same)
                break;
        }
        EXPECT_EQ(catcher->GetCatcherState(), Catcher::Hunting);
        EXPECT_FALSE(generic->IsFriend() || tank->IsFriend() || thief->IsFriend());
    }
}

// A checkpoint writes five decimals: from here up to a whole step a pending time is written as
// "0.01000".
constexpr float kWrittenAsAStep = 0.009995f;

struct SweepFigures {
    int checkpoints = 0;
    int refused = 0;
    // Checkpoints taken while some creature had a pending time written as a whole step, and how
    // many of those were refused.
    int inWindow = 0;
    int refusedInWindow = 0;
    std::string firstProblem;
};

// Creatures of every stepping class round an avatar with a train (so that thieves and catchers
// hunt), frozen again and again and thawing, their time factor climbing back a little each frame
// so that their pending times take any value; frames of 7 to 20 ms from the seed. A checkpoint is
// taken every tenth frame and at every frame where a pending time is written as a whole step.
void Sweep(uint32_t seed, int creatureCount, int frames, SweepFigures& figures)
{
    TestLevel test;
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.GenericAttackAcceleration = 2.0f;
    g_vars.GenericMaxSpeed = 1.0f;
    g_vars.ThiefWaitingRadius = 3.0f;
    g_vars.ThiefAttackAcceleration = 2.0f;
    g_vars.ThiefAttackMaxSpeed = 2.0f;
    g_vars.ThiefNormalMaxSpeed = 1.5f;
    g_vars.ThiefDropFriendRadius = 10.0f;
    g_vars.ThiefDropFriendTime = 2.0f;
    g_vars.TankDefaultMaxSpeed = 1.0f;
    g_vars.CatcherRoamSpeed = 0.8f;
    g_vars.CatcherAlertRadius = 20.0f;
    g_vars.CatcherRoamDeceleration = 5.0f;
    g_vars.CatcherLoseTargetRadius = 30.0f;
    g_vars.CatcherFollowSpeedFactor = 1.0f;
    g_vars.CatcherMaxAlertSpeed = 1.0f;
    // Its arm never reaches: it hunts all along.
    g_vars.CatcherCatchRadius = 0.0f;
    g_vars.CatcherMaxFriends = 3;
    test.PlaceAvatar({0, 0});
    test.Start();
    for (int i = 0; i < 3; ++i)
        test.Avatar().AttachFriend(test.Add<Stem>(Vector2(-0.3f * float(i + 1), 0), "friend" + std::to_string(i)));

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Creature*> creatures;
    for (int i = 0; i < creatureCount; ++i) {
        const float angle = 6.2831853f * float(i) / float(creatureCount);
        const Vector2 at = Vector2(std::cos(angle), std::sin(angle)) * (6.0f + 4.0f * unit(random));
        const std::string name = "creature" + std::to_string(i);
        switch (i % 4) {
        case 0: creatures.push_back(test.Add<MrGeneric>(at, name)); break;
        case 1: creatures.push_back(test.Add<TankFish>(at, name)); break;
        case 2: creatures.push_back(test.Add<Catcher>(at, name)); break;
        default: creatures.push_back(test.Add<Thief>(at, name)); break;
        }
    }

    std::uniform_int_distribution<int> frameMs(7, 20);
    for (int frame = 0; frame < frames; ++frame) {
        for (Creature* creature : creatures)
            if (!creature->IsFrozen() && creature->GetTimeFactor() >= 1.0f)
                creature->Freeze(0.05f + 0.9f * unit(random), 0.05f + 0.3f * unit(random), Creature::FrozenHalf);
        test.Frame(frameMs(random));
        bool inWindow = false;
        for (const Creature* creature : creatures)
            inWindow = inWindow || PendingTime(*creature) >= kWrittenAsAStep;
        if (!inWindow && frame % 10 != 9)
            continue;
        ++figures.checkpoints;
        figures.inWindow += inWindow;
        std::string error;
        if (GameTest::RestoreCheckpoint(GameTest::SaveCheckpoint(*test.level), error))
            continue;
        ++figures.refused;
        figures.refusedInWindow += inWindow;
        if (figures.firstProblem.empty())
            figures.firstProblem = error;
    }
}

// Every checkpoint of thawing creatures reads back, those taken with a pending time a hair under a
// whole step among them.
TEST(FixedStepMotionSweep, EveryCheckpointOfThawingCreaturesReadsBack)
{
    SweepFigures figures;
    for (uint32_t seed = 1; seed <= 8; ++seed)
        Sweep(seed, 40, 400, figures);
    std::printf("sweep: %d checkpoints, %d refused; %d with a pending time written as a step, %d of them refused\n",
                figures.checkpoints, figures.refused, figures.inWindow, figures.refusedInWindow);
    EXPECT_GT(figures.inWindow, 0) << "the sweep reaches pending times written as a whole step";
    EXPECT_EQ(figures.refused, 0) << figures.firstProblem;
}

} // namespace FixedStepMotionTests
