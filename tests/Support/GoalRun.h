#pragma once
// A generated level played as the program plays it, for the runs that follow its goals: the
// in-game screen started on the level as for a fresh player (Support/DemoScreen.h), the avatar
// steered by key events through the host's input (Support/LevelPilot.h) on fixed 10 ms frames,
// and the goal texts the heads-up display shows looked at after every frame (Support/ShownGoals.h).
// The level's enemies and coins may be taken out first, where what is left of them is not in
// question.

#include "Support/DemoScreen.h"
#include "Support/LevelPilot.h"
#include "Support/ShownGoals.h"
#include "Support/TestLevel.h"

#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/Profile.h"
#include "src/Game/TailAttackedObject.h"

#include <functional>
#include <string>

namespace GameTest {

class GoalRun {
public:
    // Whether the object is an enemy of the level: a creature or a body that is no friend and no
    // boss.
    static bool IsEnemy(const GameObject& object)
    {
        return Qel::DynamicCast<TailAttackedObject>(&object) && !Qel::DynamicCast<Stem>(&object) &&
               !object.GetClassInfo()->GetName().starts_with("Boss");
    }

    GoalRun(const std::string& file, bool withoutEnemies)
        : m_screen(m_demo, file),
          m_pilot([this] { return m_screen.screen->GetLevel(); }, [this](int ms) { m_screen.Frame(ms); },
                  &DemoScreen::Key, FrameClock::Fixed(10)),
          goals(*m_screen.screen)
    {
        Level& level = m_screen.TheLevel();
        if (withoutEnemies)
            for (const auto& entry : level.GetObjects())
                if (IsEnemy(*entry.item) || Qel::DynamicCast<Coin>(entry.item))
                    entry.item->Remove();
        m_screen.Frame(10);
        m_pilot.Refresh();
        m_pilot.afterFrame = [this] {
            goals.Look();
            if (afterFrame)
                afterFrame();
        };
    }
    GoalRun(const GoalRun&) = delete;
    GoalRun& operator=(const GoalRun&) = delete;

    Level& TheLevel() { return m_screen.TheLevel(); }
    LevelPilot& Pilot() { return m_pilot; }
    GameScreen& Screen() { return *m_screen.screen; }

    // The checkpoint the player's profile holds, as bytes; empty for none.
    static std::string SavedGame()
    {
        const Profile* player = GetGameData().GetCurrentProfile();
        Qel::MemoryStream* game = player ? player->GetSavedGame() : nullptr;
        if (!game)
            return {};
        return std::string(reinterpret_cast<const char*>(game->GetData()), size_t(game->GetSize()));
    }
    // A checkpoint of the level as it stands, taken as a trigger has the in-game screen take it
    // and written to the profile in the frame after.
    std::string TakeCheckpoint()
    {
        Screen().TakeCheckpoint();
        m_screen.Frame(0);
        return SavedGame();
    }
    // Frames of the screen, the pilot's keys as they are.
    void Frame(int ms) { m_screen.Frame(ms); }
    // The in-game screen made anew, as the game's next start makes it: it goes on from the
    // checkpoint. The pilot and the goal panel's watch take up its level.
    void Restart()
    {
        m_pilot.Release();
        m_screen.Restart();
        m_pilot.Restarted();
        goals.Watch(Screen());
        goals.Look();
    }

    std::function<void()> afterFrame;

private:
    TestLevel m_test{TestLevel::WithDevice};
    DemoLevelData m_demo;
    DemoScreen m_screen;
    LevelPilot m_pilot;

public:
    ShownGoals goals;
};

} // namespace GameTest
