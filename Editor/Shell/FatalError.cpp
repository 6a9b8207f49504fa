#include "Editor/Shell/FatalError.h"

#include "Editor/Shell/MainFrame.h"

#include "Host/Os/Process.h"

#include <wx/msgdlg.h>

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
