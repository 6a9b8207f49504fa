#pragma once
// The end of the editor after an error nothing caught: every level changed since it was opened or
// saved is written to a recovery file beside its own, else in the user's folder (RecoveryFiles), a
// box tells what happened and names each such level: the file it went to, or why it could not be
// written. The process then ends at once with exit code 1. After a signal that asks the editor to
// end (a logout, a shutdown, a closed terminal), the levels are written the same way, the error
// stream tells of each, and the process ends as the signal ends it; nobody is asked.
//
// The levels are written once in a run however many ends come: a signal while the box of an error
// is open ends the editor as the signal asks, and tells of the files the error's end wrote.

#include <string>

class MainFrame;

[[noreturn]] void ReportFatalError(MainFrame* mainFrame, const std::string& text);
// Runs from the event loop, after the signal's own handler has returned.
[[noreturn]] void EndAfterSignal(MainFrame* mainFrame, int signal);
