#pragma once
// The seeds of the targets that play a level by a script of keys (support/LevelPlayer.h says how
// the script reads): small caves with stems, a friends' house and an exit, each with the script
// that plays it through, found by steering at each goal in turn as a player would, so that a run
// starts from levels that reach the house and the exit.
//
// A target records the scripts through the same player it plays its inputs with, which offers:
//     bool Start(const std::string& levelText);  // false when the level does not start
//     void Hold(int axis, int direction);         // the arrow keys, as a script byte holds them
//     void Step();                                // one 10 ms frame
//     void SaveAndRestore();                      // a checkpoint round trip, as the byte 0xFF
//     Level& TheLevel();                          // the running level

#include "Support/TestLevel.h"

#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/StringUtils.h"

#include "fuzz/support/LevelPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

inline std::string Placed(const char* name, Qel::Vector2 at, const std::string& more = {})
{
    return Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n\t\tName \"%s\"\n", double(at.x), double(at.y), name) + more;
}

// A closed cave of width x height units round the objects.
inline std::string Cave(int width, int height, const std::vector<std::string>& objects)
{
    GameTest::TestLevel text;
    std::vector<std::string> corners(size_t(height + 2), "#" + std::string(size_t(width), '.') + "#");
    corners.front() = corners.back() = std::string(size_t(width + 2), '#');
    text.Corners(corners);
    text.PlaceAvatar({3, 3});
    for (size_t i = 0; i + 1 < objects.size(); i += 2)
        text.FileObject(objects[i], objects[i + 1]);
    return text.LevelText();
}

// Plays the level by steering at each goal in turn until it is met, and writes down the keys of
// every frame as a script.
template <class Player>
class Recorder {
public:
    explicit Recorder(const std::string& levelText) : m_level(levelText)
    {
        if (!m_player.Start(levelText)) {
            std::fprintf(stderr, "a seed level does not start\n");
            std::abort();
        }
    }

    Level& level() { return m_player.TheLevel(); }
    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(level().FindObject(name));
    }

    // Steers at what target gives until done holds; false when the frames run out.
    bool SwimUntil(const std::function<Qel::Vector2()>& target, const std::function<bool()>& done)
    {
        while (m_frames < MaxFrames) {
            if (done())
                return true;
            int keys[2] = {0, 0};
            if (target) {
                const Qel::Vector2 to = target() - level().GetAvatar()->GetPosition();
                keys[0] = to.x > 0.2f ? 2 : to.x < -0.2f ? 1 : 0;
                keys[1] = to.y > 0.2f ? 2 : to.y < -0.2f ? 1 : 0;
            }
            const uint8_t byte = ScriptByte(keys[0], keys[1], 1);
            const uint8_t last = m_script.empty() ? CheckpointByte : static_cast<uint8_t>(m_script.back());
            if (last != CheckpointByte && (last & 0x0F) == byte && (last >> 4) < 15)
                m_script.back() = static_cast<char>(last + 0x10);
            else
                m_script.push_back(static_cast<char>(byte));
            m_player.Hold(0, keys[0]);
            m_player.Hold(1, keys[1]);
            m_player.Step();
            ++m_frames;
        }
        return done();
    }

    void Checkpoint()
    {
        m_player.SaveAndRestore();
        m_script.push_back(static_cast<char>(CheckpointByte));
    }

    std::string Seed() const { return m_level + std::string(ScriptMarker) + m_script; }
    int Frames() const { return m_frames; }

private:
    std::string m_level;
    Player m_player;
    std::string m_script;
    int m_frames = 0;
};

inline void WriteSeed(const std::filesystem::path& folder, const char* name, const std::string& seed)
{
    std::ofstream out(folder / name, std::ios::binary);
    out << seed;
    if (!out.good())
        std::exit(1);
}

// Writes the seeds into the folder, their scripts recorded through the player.
template <class Player>
void MakeSeeds(const std::filesystem::path& folder)
{
    // Two stems home, then the exit, the goal arrow pointing at the house and then at the exit; the
    // second time with a checkpoint between the stems.
    for (bool checkpoint : {false, true}) {
        Recorder<Player> play(Cave(12, 8,
                                   {"Stem", Placed("first", {6, 3}, "\t\tGoal \"Take it home\"\n\t\tGoalTarget \"house\"\n"), "Stem",
                                    Placed("second", {5, 7}), "FriendsHouse",
                                    Placed("house", {10, 6}, "\t\tOrder 1\n\t\tCount 2\n\t\tGoalTarget \"exit\"\n"), "Exit",
                                    Placed("exit", {12, 3}, "\t\tOrder 2\n")}));
        bool played = true;
        for (const char* name : {"first", "second"}) {
            played = played && play.SwimUntil([&] { return play.template Find<Stem>(name)->GetPosition(); },
                                              [&] { return play.template Find<Stem>(name)->IsInTrain(); });
            if (checkpoint && played && std::string_view(name) == "first")
                play.Checkpoint();
        }
        auto* house = play.template Find<FriendsHouse>("house");
        played = played && play.SwimUntil([&] { return house->GetPosition(); }, [&] { return house->GetFriendsSent() == 2; });
        // The avatar swims on towards the exit, out of the way of the friends swimming in.
        auto* exit = play.template Find<Exit>("exit");
        played = played && play.SwimUntil([&] { return exit->GetPosition(); }, [&] { return house->IsFilled(); });
        played = played && play.SwimUntil([&] { return exit->GetPosition(); }, [&] { return play.level().IsFinished(); });
        if (!played) {
            std::fprintf(stderr, "the seed level was not played through (%d frames, %d friends sent, house %s, avatar at %g %g)\n",
                         play.Frames(), house->GetFriendsSent(), house->IsFilled() ? "filled" : "not filled", double(play.level().GetAvatar()->GetPosition().x),
                         double(play.level().GetAvatar()->GetPosition().y));
            std::exit(1);
        }
        WriteSeed(folder, checkpoint ? "stems-home-checkpoint" : "stems-home", play.Seed());
    }
    // A long cave swum through to an exit out of sight at the start, its icon at the screen's edge.
    {
        Recorder<Player> play(Cave(18, 4, {"Exit", Placed("exit", {17, 3}, "\t\tOrder 1\n")}));
        auto* exit = play.template Find<Exit>("exit");
        if (!play.SwimUntil([&] { return exit->GetPosition(); }, [&] { return play.level().IsFinished(); })) {
            std::fprintf(stderr, "the long cave was not swum through (%d frames)\n", play.Frames());
            std::exit(1);
        }
        WriteSeed(folder, "long-cave", play.Seed());
    }
    // Creatures of the base class, a blocker and a roam attractor to swim round, without a script.
    WriteSeed(folder, "creatures",
              Cave(10, 6, {"Creature", Placed("crab", {6, 4}), "Creature", Placed("fish", {3, 5}), "DefaultBoxBlocker",
                           Placed("gate", {8, 3}), "RoamAttractor", Placed("shell", {5, 5})}) +
                  std::string(ScriptMarker) + std::string(1, char(ScriptByte(2, 2, 16))) +
                  std::string(1, char(ScriptByte(2, 0, 16))) + std::string(1, char(ScriptByte(1, 1, 16))));
    // Ambushers: the avatar waits for the chomper to latch on, is saved with it latched, shakes it
    // off with the keys from side to side, and swims past the puffer to the stem the chaser
    // guards.
    std::string ambush = std::string(1, char(ScriptByte(0, 0, 16))) + std::string(1, char(ScriptByte(0, 0, 16)));
    ambush += char(CheckpointByte);
    for (int i = 0; i < 10; ++i)
        ambush += std::string(1, char(ScriptByte(2, 0, 1))) + std::string(1, char(ScriptByte(1, 0, 1)));
    for (int i = 0; i < 4; ++i)
        ambush += char(ScriptByte(2, 2, 16));
    WriteSeed(folder, "ambushers",
              Cave(12, 8, {"Chomper", Placed("chomper", {5, 3}), "Puffer", Placed("puffer", {7, 6}), "Chaser",
                           Placed("chaser", {11, 7}), "Stem", Placed("stem", {9, 6})}) +
                  std::string(ScriptMarker) + ambush);
}

} // namespace Fuzz
