/*
 * Reads the goal icons' names from a screen scene on first use and keeps them.
 */
#include "Editor/Common/GoalIconList.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"

const std::vector<std::string>& GoalIconList::Get()
{
    // Tests the flag and not the list, so an empty result is not looked for again.
    if (built)
        return names;
    Qel::Scene screen;
    // A missing screen is as a screen without icons: the editor goes on without them.
    if (Qel::BundleSystem::Instance().Exists(Qel::FileSystem::CombinePath(Folder, File), Qel::KindFile))
        Qel::LoadActorInto(screen, Folder, File);
    // Without the file the scene is still empty, so that case ends in the same warning.
    BuildFrom(screen);
    return names;
}

void GoalIconList::BuildFrom(const Qel::Actor& screen)
{
    // Set before the search, so that the early return below counts as built too.
    built = true;
    // A later build replaces the names instead of adding to them.
    names.clear();
    Qel::Actor* goal = screen.FindChild("Goal", true);
    Qel::Actor* type = goal ? goal->FindChild("Type", true) : nullptr;
    if (!type) {
        Qel::Warning(std::string(Folder) + "\\" + File + ": no \"Type\" in a \"Goal\"; no goal icons to choose from\n");
        return;
    }
    for (const auto& child : type->GetChildren())
        if (child.item && !child.item->GetName().empty())
            names.push_back(child.item->GetName());
}
