#pragma once
// The end of the editor after an error nothing caught: every open level is written to a recovery
// file beside its own, a box tells what happened and names the files, and the process ends at
// once with exit code 1. After a signal that asks the editor to end (a logout, a shutdown, a
// closed terminal), the levels are written the same way, the error stream names the files, and the
// process ends as the signal ends it; nobody is asked.

#include <string>

class MainFrame;

[[noreturn]] void ReportFatalError(MainFrame* mainFrame, const std::string& text);
// Runs from the event loop, after the signal's own handler has returned.
[[noreturn]] void EndAfterSignal(MainFrame* mainFrame, int signal);
