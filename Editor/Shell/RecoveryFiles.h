#pragma once
// The files an open level is written to when the editor ends before it was saved (an error nothing
// caught, a termination signal), and their way back at the next start. A level's recovery file
// lies beside it, "NAME.recovered.vql"; a level without a file goes into the project folder as
// "Untitled-N.recovered.vql". A name already taken, by a level or by the recovery file of an
// earlier end, is never written over: "NAME.recovered-2.vql" and on are taken instead. Paths are
// relative to the project folder, with '/' between folders.

#include <string>
#include <utility>
#include <vector>

class RecoveryFiles {
public:
    explicit RecoveryFiles(std::string projectFolder) : projectFolder(std::move(projectFolder)) {}

    // A free recovery file for the level of that path (empty: a level without a file); empty when
    // no name is free.
    std::string FreePathFor(const std::string& levelPath) const;
    // The recovery files under the project folder, sorted.
    std::vector<std::string> Find() const;
    // The level a recovery file stands for; empty for a level that had no file.
    static std::string LevelPathOf(const std::string& recoveryPath);

private:
    bool Exists(const std::string& path) const;

    std::string projectFolder;
};
