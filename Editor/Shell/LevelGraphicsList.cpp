/*
 * Sorts a folder listing by byte value, then filters it by extension in lower case, so that
 * "A.PNG" passes too; two fixed names that do not come from the listing are added after the sort
 * and so stay last.
 */
#include "Editor/Shell/LevelGraphicsList.h"

#include "Editor/Window/PreviewWindow.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

std::vector<std::string> ListLevelGraphics()
{
    std::vector<std::string> files;
    Qel::BundleSystem::Instance().ListFiles(files, PreviewWindow::GraphicsFolder, Qel::ListFilesFlag, false);
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const std::string& file : files) {
        const std::string extension = Qel::ToLower(Qel::FileSystem::GetExtension(file));
        if (extension == "png" || extension == "scene")
            names.push_back(file);
    }
    names.push_back("GradientCircle");
    names.push_back("OcclusionCircle");
    return names;
}
