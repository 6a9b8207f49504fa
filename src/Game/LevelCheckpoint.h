#pragma once
// A checkpoint: the complete state of a running level as text, kept in the player's profile. The
// line "Level version: 0", then the level's state (Level::SaveState) as a text archive.

#include "src/Game/LevelFileAhead.h"

#include <memory>
#include <string>

namespace Qel {
class Stream;
}

class Level;

// Writes the checkpoint from the stream's start. A state the writer refuses (a value that would not
// read back) gives false and the problem in error; what the stream holds then is no checkpoint.
bool WriteLevelCheckpoint(Level& level, Qel::Stream& stream, std::string& error);
// The same with the problem logged as a warning.
bool WriteLevelCheckpoint(Level& level, Qel::Stream& stream);
// A new level rebuilt from the checkpoint at the stream's start, taking the layers read ahead when
// they are its level file's (Level::TakeFileAhead). A checkpoint that does not fit (a first line
// other than "Level version: %d", or a state the level refuses) gives null and the problem in
// error; the caller then starts the level afresh.
std::unique_ptr<Level> ReadLevelCheckpoint(Qel::Stream& stream, std::string& error,
                                           std::unique_ptr<LevelFileAhead> ahead = nullptr);
