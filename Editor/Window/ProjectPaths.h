#pragma once
// File paths of the editor's project: the level files and data the editor names are kept relative
// to the project folder (the folder of the editor program), so that the game finds them from its
// own folder.

#include <string>

// The path made relative to the base folder; false unless both are absolute or when that fails.
bool MakeRelativePath(std::string& out, const std::string& path, const std::string& base);
// The path made relative to the project folder; false when the folder is empty or missing, and for
// a path outside it (one that climbs out of it).
bool MakeProjectRelativePath(std::string& out, const std::string& path, const std::string& projectFolder);
