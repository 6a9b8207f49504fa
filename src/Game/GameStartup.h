#pragma once
// The game program's own entry and exit: GameMain, which the engine's entry point calls once the
// engine's services exist, the start-up that prepares the game and puts the first screen under
// the root scene, and the shut-down after the run loop.

#include <optional>
#include <string>

// One instance at a time; mounts the program's folder (and "contents.dat" in it), reads the
// command line, starts the game, runs it and shuts it down. Always 0.
int GameMain(int argc, char** argv);

// True when the run loop is to start; false when the program ends at once (after writing the
// coin-statistics report of "-stats").
bool GameStartup();
void GameShutdown();

// The options of the command line: "-level" (a level to play at once) and "-stats" (a file to
// write the coin-statistics report to), in any case. Every element is examined, the program's path
// included; an option takes the element after it; a later option wins. A missing value is fatal.
struct CommandLine {
    std::optional<std::string> level;
    std::optional<std::string> stats;
};
CommandLine ParseCommandLine(int argc, char** argv);

// The switches that files or folders under "cheats" in the game's data turn on.
inline constexpr const char* kCheatShowStatistics = "cheats\\ShowStatistics";
inline constexpr const char* kCheatShowDebugMessages = "cheats\\ShowDebugMessages";
inline constexpr const char* kCheatEnableCheatKeys = "cheats\\EnableCheatKeys";
inline constexpr const char* kCheatNoFullScreen = "cheats\\NoFullScreen";
inline constexpr const char* kCheatNoLoadProfile = "cheats\\NoLoadProfile";
inline constexpr const char* kCheatNoSplash = "cheats\\NoSplash";

// Whether the level's cheat keys work ("cheats\EnableCheatKeys").
bool AreCheatKeysEnabled();
void SetCheatKeysEnabled(bool enabled);

// True when the program plays a level given with "-level": the editor's way to try a level. The
// player's saved profiles are then neither read nor written.
bool IsLevelForced();
// Start-up decides it; tests put it back.
void SetLevelForced(bool forced);
