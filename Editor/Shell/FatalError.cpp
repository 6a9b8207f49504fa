#include "Editor/Shell/FatalError.h"

#include "Editor/Shell/MainFrame.h"

#include "Host/Os/Process.h"

#include <wx/msgdlg.h>

#include <csignal>
#include <vector>

void ReportFatalError(MainFrame* mainFrame, const std::string& text)
{
    std::string shown = text;
    if (mainFrame) {
        const std::vector<std::string> saved = mainFrame->WriteRecoveryFiles();
        if (!saved.empty()) {
            shown += "\n\nThe open levels were written to:";
            for (const std::string& file : saved)
                shown += "\n" + file;
        }
    }
    wxMessageBox(wxString::FromUTF8(shown), "PelamiraEditor", wxOK | wxICON_ERROR);
    Host::Os::ExitNow(1);
}

void EndAfterSignal(MainFrame* mainFrame, int signal)
{
    std::string told = "Pelamira Editor: ended by signal " + std::to_string(signal) + ".";
    if (mainFrame) {
        const std::vector<std::string> saved = mainFrame->WriteRecoveryFiles();
        if (!saved.empty()) {
            told += " The open levels were written to:";
            for (const std::string& file : saved)
                told += "\n  " + file;
        }
    }
    Host::Os::WriteDebugOutput(told + "\n");
    // The signal ends the process as it would have without the editor's handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    Host::Os::ExitNow(128 + signal);
}
