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
// The one conversion of a path that names a file of the project, typed or chosen for a file row or
// applied to an object: a path that begins with a backslash is already relative to the project
// folder and stays as it is; an absolute path is made relative to the project folder; any other
// path is relative to the project folder as typed and stays. Folders are separated by backslashes
// in what is stored, as the level files write them ("Data\Particles\Plankton_01.png"), whichever
// separator the path had. False, with the message for the user and out unchanged, for a path
// outside the project folder, also one that climbs out of it.
bool MakeDataRelativePath(std::string& out, std::string& message, const std::string& path,
                          const std::string& projectFolder);
