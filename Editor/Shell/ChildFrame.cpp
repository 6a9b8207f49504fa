#include "Editor/Shell/ChildFrame.h"

#include "Editor/Shell/MainFrame.h"
#include "Editor/Window/EditorWindow.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(ChildFrame, wxAuiMDIChildFrame)
    EVT_ACTIVATE(ChildFrame::OnActivate)
    EVT_CLOSE(ChildFrame::OnClose)
wxEND_EVENT_TABLE()

ChildFrame::ChildFrame(MainFrame& parent, wxWindowID id, const wxString& title) : mainFrame(parent)
{
    // Made in two steps, so that the toolkit reaches this class's own handling as it makes the
    // window.
    Create(&parent, id, title, wxDefaultPosition, wxDefaultSize,
           wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER, "frame");
    window = new EditorWindow(this, wxID_ANY, parent.GetProjectFolder());
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(window, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    window->SetSavedHook([this] { SetRecoveryFile(std::string()); });
}

ChildFrame::~ChildFrame() = default;

void ChildFrame::SetRecoveryFile(const std::string& path)
{
    Host::Os::FileStamp stamp;
    const bool stamped = !path.empty() && Host::Os::StampOf(path, stamp);
    if (!recoveryFile.empty() && !(stamped && stamp == recoveryStamp))
        Host::Os::DeleteFileStamped(recoveryFile, recoveryStamp);
    recoveryFile = stamped ? path : std::string();
    recoveryStamp = stamp;
}

#ifdef __WXGTK__
void ChildFrame::GTKHandleRealized()
{
    wxTopLevelWindowBase::GTKHandleRealized();
}
#endif

void ChildFrame::OnActivate(wxActivateEvent& /*event*/)
{
    // The toolkit activates the document as it makes it, before its level window is there; the
    // frame shows the new level's layers once the document holds it.
    if (!closing && HasEditorWindow())
        mainFrame.ShowLayersOf(mainFrame.GetActiveEditorWindow());
}

void ChildFrame::OnClose(wxCloseEvent& event)
{
    // A text left in the Properties pane is part of the level asked about.
    mainFrame.EndPaneEdit();
    const bool mayRefuse = event.CanVeto();
    const int answer = wxMessageBox("Do you want to save file before exit?", "Save before exit?",
                                    wxYES_NO | wxICON_QUESTION | (mayRefuse ? wxCANCEL : 0));
    if (answer == wxCANCEL && mayRefuse) {
        event.Veto();
        return;
    }
    // A save that does not happen keeps the level open, unless the close cannot be refused.
    if (answer == wxYES && !window->SaveLevel(false) && mayRefuse) {
        event.Veto();
        return;
    }
    closing = true;
    mainFrame.ShowLayersOf(nullptr);
    event.Skip();
}
