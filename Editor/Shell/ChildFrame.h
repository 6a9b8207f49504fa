#pragma once
// One open level: a tab of the main frame holding its level window. Activated, it shows its layers
// in the Layers pane; closed, it asks whether to save first, and stays open when the user cancels
// or the save does not happen.

#include <wx/aui/aui.h>

#include <string>

class EditorWindow;
class MainFrame;

class ChildFrame : public wxAuiMDIChildFrame {
public:
    ChildFrame(MainFrame& parent, wxWindowID id, const wxString& title);
    ~ChildFrame() override;

    EditorWindow& GetEditorWindow() const { return *window; }

private:
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);

    MainFrame& mainFrame;
    EditorWindow* window;
    bool closing = false;

    wxDECLARE_EVENT_TABLE();
};
