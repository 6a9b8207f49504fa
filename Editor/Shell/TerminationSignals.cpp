#include "Editor/Shell/TerminationSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

// What a signal handler reaches: nothing but static storage. The first signal, 0 before any, and
// the toolkit's own handlers, which wake its event loop.
std::atomic<int> g_firstSignal{0};
void (*g_toolkitHandlers[std::size(TerminationSignals::Signals)])(int) = {};

// Runs in the signal: notes it when it is the first, then hands it to the toolkit.
void Note(int signal)
{
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, signal);
    for (size_t i = 0; i < std::size(TerminationSignals::Signals); ++i)
        if (TerminationSignals::Signals[i] == signal && g_toolkitHandlers[i])
            g_toolkitHandlers[i](signal);
}

} // namespace

void TerminationSignals::Install(wxApp& application, wxApp::SignalHandler handler)
{
    for (size_t i = 0; i < std::size(Signals); ++i) {
        application.SetSignalHandler(Signals[i], handler);
        // The toolkit's handler stays the one that wakes its loop; the note comes in front of it.
        struct sigaction toolkit {};
        if (::sigaction(Signals[i], nullptr, &toolkit) != 0 || (toolkit.sa_flags & SA_SIGINFO) ||
            toolkit.sa_handler == SIG_DFL || toolkit.sa_handler == SIG_IGN)
            continue;
        g_toolkitHandlers[i] = toolkit.sa_handler;
        struct sigaction noted = toolkit;
        noted.sa_handler = &Note;
        ::sigaction(Signals[i], &noted, nullptr);
    }
}

int TerminationSignals::FirstOr(int signal)
{
    const int first = g_firstSignal.load();
    return first != 0 ? first : signal;
}
