#include "Editor/Window/ProjectPaths.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

} // namespace

bool MakeRelativePath(std::string& out, const std::string& path, const std::string& base)
{
    if (!IsAbsolute(path) || !IsAbsolute(base))
        return false;
    wxFileName name(wxString::FromUTF8(path));
    if (!name.MakeRelativeTo(wxString::FromUTF8(base)))
        return false;
    out = name.GetFullPath().utf8_string();
    return true;
}

bool MakeProjectRelativePath(std::string& out, const std::string& path, const std::string& projectFolder)
{
    if (projectFolder.empty() || !wxDirExists(wxString::FromUTF8(projectFolder)))
        return false;
    std::string relative;
    if (!MakeRelativePath(relative, path, projectFolder))
        return false;
    // What climbs out of the project folder is outside it.
    if (relative.empty() || relative == ".." || relative.rfind("../", 0) == 0)
        return false;
    out = relative;
    return true;
}
