#pragma once
// Starting the game program from the editor: the program with an argument vector, never through a
// shell, in a working folder, so that paths with blanks, quotes or any letters arrive as they are.

#include <string>
#include <vector>

// The process id, or -1 after a message box "Failed to create process: " with the system's reason.
long LaunchProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);
