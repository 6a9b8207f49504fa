#pragma once
// Starting the game program from the editor: the program with an argument vector, never through a
// shell, in a working folder, so that paths with blanks, quotes or any letters arrive as they are.

#include <functional>
#include <string>
#include <vector>

// The process id, or -1 after a message box "Failed to create process: " with the system's reason.
// When given, onEnd is called on the user-interface thread with the program's exit code (-1 when
// it did not exit by itself) once the program has ended.
long LaunchProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder, std::function<void(int exitCode)> onEnd = {});
