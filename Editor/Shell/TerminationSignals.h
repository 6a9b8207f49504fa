#pragma once
// The signals that ask the editor to end (SIGTERM, SIGHUP, SIGINT). The toolkit runs their handler
// from its event loop, after the signal itself; several that arrived before the loop took the
// first are handed over in an order of the toolkit's own, so the first to arrive is noted as it
// arrives, and the editor ends as that one asked. Several that wait for the editor at once (a
// loaded machine, a stopped editor) are taken one after the other, the lowest number first: the
// system keeps no order among them.

#include <wx/app.h>

#include <csignal>

class TerminationSignals {
public:
    static constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

    // The handler runs from the application's event loop for each of the signals.
    static void Install(wxApp& application, wxApp::SignalHandler handler);
    // The first of the signals that arrived since Install; the one given when none did.
    static int FirstOr(int signal);
};
