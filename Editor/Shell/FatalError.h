#pragma once
// The end of the editor after an error nothing caught: every open level is written to a recovery
// file beside its own, a box tells what happened and names the files, and the process ends at
// once with exit code 1.

#include <string>

class MainFrame;

[[noreturn]] void ReportFatalError(MainFrame* mainFrame, const std::string& text);
