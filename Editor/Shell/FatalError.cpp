#include "Editor/Shell/FatalError.h"

#include "Editor/Shell/MainFrame.h"

#include "Host/Os/Process.h"

#include <wx/msgdlg.h>

#include <csignal>
#include <vector>

namespace {

// What became of the changed levels: the files written, then the levels that could not be, each
// line after the lead; the first heading after the opening, the second after the break between
// them, on a line of its own.
std::string KeptLevelsText(const std::vector<RecoveryFiles::Written>& levels, const std::string& opening,
                           const std::string& between, const std::string& lead)
{
    std::string written, lost;
    for (const RecoveryFiles::Written& level : levels) {
        // A level without a file would have gone into the project folder.
        const std::string beside = level.level.empty() ? "into the project folder" : "beside itself";
        if (!level.file.empty()) {
            written += lead + level.file;
            if (!level.notBeside.empty())
                written += " (" + level.name + ", which could not be written " + beside + ": " + level.notBeside + ")";
            if (!level.notSynced.empty())
                written += " (written, but its folder could not be synced: " + level.notSynced + ")";
        } else {
            lost += lead + level.name + ": " + beside + ": " + level.notBeside + "; into " +
                    (level.userFolder.empty() ? std::string("the user's folder") : level.userFolder) + ": " +
                    level.notInUserFolder;
        }
    }
    std::string text;
    if (!written.empty())
        text += opening + "The changed levels were written to:" + written;
    if (!lost.empty())
        text += (text.empty() ? opening : between) + "These changed levels could not be written:" + lost;
    return text;
}

} // namespace

void ReportFatalError(MainFrame* mainFrame, const std::string& text)
{
    std::string shown = text;
    if (mainFrame)
        shown += KeptLevelsText(mainFrame->KeepLevelsAtEnd(), "\n\n", "\n\n", "\n");
    wxMessageBox(wxString::FromUTF8(shown), "PelamiraEditor", wxOK | wxICON_ERROR);
    Host::Os::ExitNow(1);
}

void EndAfterSignal(MainFrame* mainFrame, int signal)
{
    std::string told = "Pelamira Editor: ended by signal " + std::to_string(signal) + ".";
    if (mainFrame)
        told += KeptLevelsText(mainFrame->KeepLevelsAtEnd(), " ", "\n", "\n  ");
    Host::Os::WriteDebugOutput(told + "\n");
    // The signal ends the process as it would have without the editor's handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    Host::Os::ExitNow(128 + signal);
}
