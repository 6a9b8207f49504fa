#include "Editor/Common/GoalIconList.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"

const std::vector<std::string>& GoalIconList::Get()
{
    if (built)
        return names;
    built = true;
    Qel::Scene scene;
    Qel::LoadActorInto(scene, Folder, File);
    Qel::Actor* goal = scene.GetChild("Goal", true);
    Qel::Actor* type = goal ? goal->GetChild("Type", true) : nullptr;
    if (!type) {
        Qel::Warning(std::string(Folder) + "\\" + File + ": no \"Type\" in a \"Goal\"; no goal icons to choose from\n");
        return names;
    }
    for (const auto& child : type->GetChildren())
        if (child.item && !child.item->GetName().empty())
            names.push_back(child.item->GetName());
    return names;
}
