#pragma once
// One open level: a tab of the main frame holding its level window. Activated, it shows its layers
// in the Layers pane; closed, it asks whether to save first, and stays open when the user cancels
// or the save does not happen.

#include "Host/Os/File.h"

#include <wx/aui/aui.h>

#include <string>

class EditorWindow;
class MainFrame;

class ChildFrame : public wxAuiMDIChildFrame {
public:
    ChildFrame(MainFrame& parent, wxWindowID id, const wxString& title);
    ~ChildFrame() override;

    EditorWindow& GetEditorWindow() const { return *window; }
    // False while the document is being made, before it holds its level window.
    bool HasEditorWindow() const { return window != nullptr; }
    // The recovery file (its whole path) that holds the document's level until the level is safe
    // again: saved to its file, or kept in a newer recovery file. Given a newer one, or once the
    // level is saved, the document deletes the one before, while it is the file it was given (not
    // one another editor wrote at that name since); empty when no file holds the level.
    void SetRecoveryFile(const std::string& path);
    const std::string& GetRecoveryFile() const { return recoveryFile; }

#ifdef __WXGTK__
    // A document is a window inside the frame's tabs, though of a frame's class: realised, it is
    // set up as such a window, not as a window of the desktop, which it is not.
    void GTKHandleRealized() override;
#endif

private:
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);

    MainFrame& mainFrame;
    EditorWindow* window = nullptr;
    bool closing = false;
    std::string recoveryFile;
    Host::Os::FileStamp recoveryStamp;

    wxDECLARE_EVENT_TABLE();
};
