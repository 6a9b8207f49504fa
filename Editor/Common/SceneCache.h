#pragma once
// The scene files the editor shows as level graphics, each read once and kept, with the box its
// pictures cover. A file that does not read, or whose root is not a scene, is remembered as having
// none, so that it is neither read again nor a failure.

#include "QelEngine/Common/Aabb2.h"

#include <map>
#include <memory>
#include <string>

namespace Qel {
class Scene;
}

class SceneCache {
public:
    struct Entry {
        std::unique_ptr<Qel::Scene> scene;
        // In the scene's own coordinates; empty when it shows nothing.
        Qel::Aabb2 bounds;
    };

    SceneCache();
    ~SceneCache();
    SceneCache(const SceneCache&) = delete;
    SceneCache& operator=(const SceneCache&) = delete;

    // The entry of the file (a path of the mounted data), read on first use; null when the file
    // holds no scene.
    const Entry* Get(const std::string& path);

private:
    std::map<std::string, std::unique_ptr<Entry>> entries;
};
