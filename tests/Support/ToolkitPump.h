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

} // namespace QelTest
