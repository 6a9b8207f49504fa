#include "Editor/Shell/ToolkitTables.h"

#include "Host/Os/SystemAllocation.h"

#include <wx/event.h>
#include <wx/settings.h>
#include <wx/uilocale.h>
#include <wx/utils.h>
#include <wx/versioninfo.h>

namespace {

// Every class's event table, hashed now where it was not yet: the toolkit hashes one when an
// event first reaches an object of the class.
class EventTables : private wxEventHashTable {
public:
    EventTables() = delete;

    static void HashAll()
    {
        for (wxEventHashTable* table = sm_first; table; table = table->*(&EventTables::m_next)) {
            bool& rebuild = table->*(&EventTables::m_rebuildHash);
            if (!rebuild)
                continue;
            (table->*(&EventTables::InitHashTable))();
            rebuild = false;
        }
    }
};

} // namespace

void ToolkitTables::Build()
{
    const Host::Os::SystemAllocationScope toolkit;
    // Every window asks it as it is made; the answer fills the tables of languages and scripts.
    wxUILocale::GetCurrent().GetLayoutDirection();
    wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (int index = 0; index < wxSYS_COLOUR_MAX; ++index)
        wxSystemSettings::GetColour(wxSystemColour(index));
    EventTables::HashAll();
}

wxString ToolkitTables::LibraryVersion()
{
    const Host::Os::SystemAllocationScope toolkit;
    return wxGetLibraryVersionInfo().GetVersionString();
}
