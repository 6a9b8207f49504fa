#include "Editor/Window/ProjectPaths.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <string_view>

namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// Whether a relative path leaves the folder it is taken from on the way, with either separator.
bool ClimbsOut(const std::string& path)
{
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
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
    if (relative.empty() || ClimbsOut(relative))
        return false;
    out = relative;
    return true;
}

bool MakeDataRelativePath(std::string& out, std::string& message, const std::string& path,
                          const std::string& projectFolder)
{
    std::string relative = path;
    bool inside = false;
    if (IsAbsolute(path))
        inside = MakeProjectRelativePath(relative, path, projectFolder);
    else
        inside = !ClimbsOut(path);
    if (!inside) {
        message = "Can't use a file outside the project directory: " + path;
        return false;
    }
    // The level files name the data with backslashes between folders, as the game's own do.
    std::replace(relative.begin(), relative.end(), '/', '\\');
    out = relative;
    return true;
}
