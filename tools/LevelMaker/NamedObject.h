#pragma once
// A game object made by class name and added to a level's objects at a point, under a name.

#include "Cave.h"

#include "src/Game/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace LevelMaker {

// Adds the object that make(className, corner) gives at the point under the name; null, adding
// nothing, when the game has no such class.
template <typename Make>
GameObject* AddNamedObject(std::vector<std::unique_ptr<GameObject>>& objects, const Make& make, const std::string& className,
                           const Qel::Vector2& at, const std::string& name)
{
    std::unique_ptr<GameObject> object = make(className, Point{0, 0});
    if (!object)
        return nullptr;
    object->SetPosition(at);
    object->SetName(name);
    objects.push_back(std::move(object));
    return objects.back().get();
}

} // namespace LevelMaker
