#pragma once
// What the bosses' tests share: the fight's level started with its music quiet, the level saved and read back mid-fight, checkpoints that a boss
// must refuse, a train of friends behind the avatar, and the arrow keys steering the avatar.

#include "Support/FriendScene.h"
#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace GameTest {

// Starts the level and sets its music to mode 1, the quiet one a fight's start changes; the object
// of that name as T, null when the level has none.
template <class T>
T* StartFight(TestLevel& test, const char* name)
{
    test.Start();
    test.level->SetMusicMode(1);
    return dynamic_cast<T*>(test.level->FindObject(name));
}

// Saves the level and goes on with the level read back from the text: false, with a failure
// recorded, when the reader refuses it (the level is then left as it was).
inline bool ResumeFromCheckpoint(TestLevel& test)
{
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(SaveCheckpoint(*test.level), error);
    EXPECT_NE(restored, nullptr) << error;
    if (!restored)
        return false;
    test.level = std::move(restored);
    return true;
}

// Saves the level mid-fight and goes on with the copy read back: the boss of that name is back
// among the level's tail-attack targets, the fight's music (mode 2) plays on, and the copy saves
// as the same text.
template <class Boss>
void ResumeFightFromCheckpoint(TestLevel& test, const char* bossName)
{
    const std::string text = SaveCheckpoint(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    test.level = std::move(restored);
    auto* boss = dynamic_cast<Boss*>(test.level->FindObject(bossName));
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->IsInTailAttackList());
    EXPECT_GE(test.level->GetTailAttackTargets().IndexOf(boss), 0);
    EXPECT_EQ(test.level->GetMusicMode(), 2);
    EXPECT_EQ(SaveCheckpoint(*test.level), text);
}

// A checkpoint whose fields of a boss are replaced by others, and the problem its reader reports.
struct CheckpointRefusal {
    const char* fields;
    const char* problem;
};

// The level's checkpoint holds the lines fields; with each refusal's lines in their place, the
// reader refuses it with the refusal's problem.
inline void ExpectCheckpointRefusals(Level& level, const std::string& fields,
                                     std::initializer_list<CheckpointRefusal> refusals)
{
    const std::string text = SaveCheckpoint(level);
    ASSERT_NE(text.find(fields), std::string::npos) << text;
    for (const CheckpointRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.problem);
        std::string bad = text;
        bad.replace(bad.find(fields), fields.size(), refusal.fields);
        std::string error;
        EXPECT_EQ(RestoreCheckpoint(bad, error), nullptr);
        EXPECT_NE(error.find(refusal.problem), std::string::npos) << error;
    }
}

// The avatar and its train at the game's speeds, for a fight led by the mouse: the friends lost
// panic as in the game.
inline void TuneTrainAtGameSpeeds()
{
    g_vars.PelamiraSpeed = 4.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 4.6f;
    g_vars.LosingFriendsSpeed = 9.0f;
    g_vars.FriendRoamSpeed = 0.8f;
    g_vars.FriendLostPanicSpeed = 2.5f;
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
}

// Friends with the scene of a friend, count of them, attached to the avatar's train in a row behind
// the point (0.3 apart, to its left).
inline void AttachFriends(TestLevel& test, int count, Qel::Vector2 behind)
{
    for (int i = 0; i < count; ++i) {
        auto* creature = new Creature;
        creature->SetScene(FriendScene());
        creature->SetFriend(true);
        creature->SetPosition({behind.x - 0.3f * float(i + 1), behind.y});
        test.level->AddObject(creature);
        test.Avatar().GetTrain().AttachFriend(creature);
    }
}

// The arrow keys of the keyboard, held to steer the avatar: each key pressed as the way asks for
// it and released when it no longer does.
class ArrowKeys {
public:
    explicit ArrowKeys(TestLevel& test) : m_test(test) {}

    // Holds the keys towards the target on each axis where it is more than 0.2 away; none without
    // a target.
    void Steer(const Qel::Vector2* target)
    {
        const Qel::Vector2 to = target ? *target - m_test.Avatar().GetPosition() : Qel::Vector2(0.0f, 0.0f);
        Hold(0, to.x > 0.2f ? "RIGHT_ARROW" : to.x < -0.2f ? "LEFT_ARROW" : nullptr);
        Hold(1, to.y > 0.2f ? "DOWN_ARROW" : to.y < -0.2f ? "UP_ARROW" : nullptr);
    }

private:
    void Hold(int axis, const char* key)
    {
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            m_test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, m_held[axis]));
        if (key)
            m_test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key));
        m_held[axis] = key;
    }

    TestLevel& m_test;
    const char* m_held[2] = {nullptr, nullptr};
};

} // namespace GameTest
