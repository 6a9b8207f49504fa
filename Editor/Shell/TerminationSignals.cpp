#include "Editor/Shell/TerminationSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

// What a signal handler reaches: nothing but static storage. The first signal, 0 before any, and
// the toolkit's own handlers, which wake its event loop.
std::atomic<int> g_firstSignal{0};
void (*g_toolkitHandlers[std::size(TerminationSignals::Signals)])(int) = {};

// Runs in the signal, with the others of them held back until it returns: notes it, and hands it
// to the toolkit, when it is the first. Those after it change nothing: the first ends the editor.
// (Handed over too, two at once on two threads would each wake the toolkit's loop, which it takes
// for an error of its own and stops to ask about.)
void Note(int signal)
{
    int none = 0;
    if (!g_firstSignal.compare_exchange_strong(none, signal))
        return;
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
        // Several that wait at once are taken one after the other, lowest number first, each once
        // the one before has been noted. Without the hold the system would stack them all at
        // once, the last taken innermost, to be noted first.
        for (const int held : Signals)
            sigaddset(&noted.sa_mask, held);
        ::sigaction(Signals[i], &noted, nullptr);
    }
}

int TerminationSignals::FirstOr(int signal)
{
    const int first = g_firstSignal.load();
    return first != 0 ? first : signal;
}
