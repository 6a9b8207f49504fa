#pragma once
// A box that tells of a list of files: a lead, the list (one line each, in a text the user can
// select and copy, which scrolls), a closing text and its buttons. However many lines the list
// holds, the box fits the screen it is shown on. The first button is the default (Return); the
// last answers Escape and the window's close button.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxTextCtrl;

class MessageListDialog : public wxDialog {
public:
    struct Button {
        int id;
        wxString label;
    };
    // The texts in UTF-8; whatever bytes the lines hold, each shows (ShownText). An icon of the
    // toolkit's art (wxART_ERROR, wxART_QUESTION...), or none when empty.
    MessageListDialog(wxWindow* parent, const wxString& caption, const std::string& lead,
                      const std::vector<std::string>& lines, const std::string& closing,
                      const std::vector<Button>& buttons, const wxString& icon = wxString());

    // The whole message as a box of plain text would show it: the lead, the lines, the closing
    // text, one paragraph from the next by an empty line.
    wxString GetMessage() const;
    wxTextCtrl& GetList() const { return *list; }

private:
    wxString lead;
    wxString listed;
    wxString closing;
    wxTextCtrl* list = nullptr;
};
