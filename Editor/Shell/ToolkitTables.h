#pragma once
// The tables the toolkit fills as the program first needs them and keeps for the whole process:
// its languages and scripts, its locale, system colours and font, the hashes of its classes' event
// tables and its platform description. It frees them only with its own static data, after the
// engine's exit report has run, so they would show in that report as leaks of the program. Filled
// here from the C library's allocator, they are none of the program's blocks, and the report shows
// only what the editor itself leaves.

#include <wx/string.h>

class ToolkitTables {
public:
    // Once the toolkit is up, before the first window.
    static void Build();
    // The toolkit's version text, which fills its platform description the first time.
    static wxString LibraryVersion();
};
