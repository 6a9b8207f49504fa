#pragma once
// Starting other programs: never through a command interpreter, always with an argument vector.

#include <string>
#include <vector>

namespace Host::Os {

// Starts argv[0] (looked up on PATH) with the given arguments and returns its process id, or -1
// when it could not be started. The child is reaped in the background when it ends.
int StartProcess(const std::vector<std::string>& argv);

// True for an http or https address without blanks or control characters.
bool IsWebAddress(const std::string& url);

// Opens a web address with the desktop's opener ("opener url"). Anything but an http or https
// address is refused; the result is false then, and when the opener could not be started.
bool OpenUrl(const std::string& url, const std::string& opener = "xdg-open");

} // namespace Host::Os
