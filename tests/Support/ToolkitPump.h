#pragma once
// Runs the toolkit's events until a condition holds, for at most about a second of rounds: what
// the X server and the toolkit do in the background (a window's focus, a file dialog taking its
// path, a simulated click finding its way) takes a few rounds of them.

#include <wx/app.h>

#include <chrono>
#include <functional>
#include <thread>

namespace QelTest {

inline void PumpToolkitUntil(const std::function<bool()>& done, int rounds = 200)
{
    for (int i = 0; i < rounds && !done(); ++i) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    wxYield();
}

// Runs the toolkit's events until a condition holds, for at most the time given by the clock: for
// what another process does (a program started ending, its file written), which a loaded machine
// may take many seconds over.
inline void PumpToolkitWithin(const std::function<bool()>& done, std::chrono::seconds most)
{
    const auto end = std::chrono::steady_clock::now() + most;
    while (!done() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    wxYield();
}

} // namespace QelTest
