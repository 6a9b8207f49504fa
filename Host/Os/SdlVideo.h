#pragma once
// Start of the host's video, event and controller services (internal to Host::Os).

#include <string>

namespace Host::Os::Detail {

// Starts SDL's video, event and game-controller parts once per process. False, with the reason,
// when no video driver can start.
bool EnsureVideo(std::string* error = nullptr);

// True once EnsureVideo succeeded.
bool VideoStarted();

} // namespace Host::Os::Detail
