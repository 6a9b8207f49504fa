// Linked into the editor program for its tests: the question a level asks before it closes ("Save
// before exit?") throws instead of showing, as an error nothing in the editor catches would, so
// that a test ends the editor through its fatal error's box. Every other message box is the
// toolkit's own.

#include <wx/msgdlg.h>

#include <dlfcn.h>

#include <stdexcept>

int wxMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent, int x, int y)
{
    if (caption == "Save before exit?")
        throw std::runtime_error("The question before the level closes broke.");
    // The toolkit's own, which this one stands before in the program.
    using MessageBox = int (*)(const wxString&, const wxString&, long, wxWindow*, int, int);
    static const auto toolkits =
        reinterpret_cast<MessageBox>(::dlsym(RTLD_NEXT, "_Z12wxMessageBoxRK8wxStringS1_lP8wxWindowii"));
    if (!toolkits)
        throw std::runtime_error("The toolkit's message box is not found.");
    return toolkits(message, caption, style, parent, x, y);
}
