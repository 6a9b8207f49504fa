/*
 * Makes items for a level and hands them to the caller, who owns them; nothing here adds them to a
 * level. Objects are created by class name through the registry and checked before use. Graphics
 * are chosen by name: two built-in circles, then scene files, then pictures for every other name,
 * and all of them share the same final setup.
 */
#include "Editor/Common/NewLevelItems.h"

#include "Editor/Common/GameObject.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

std::unique_ptr<GameObject> CreateGameObject(const std::string& className, std::string& error)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    if (!info || info->IsAbstract()) {
        error = "Unregistered class: " + className;
        return nullptr;
    }
    std::unique_ptr<Qel::Object> instance(info->CreateInstance());
    // A registered class may be of another kind; the instance is then freed on return by its
    // pointer.
    if (!Qel::DynamicCast<GameObject>(instance.get())) {
        error = className + " is not a game object!";
        return nullptr;
    }
    // The check above makes the static cast valid, and release leaves a single owner.
    std::unique_ptr<GameObject> object(static_cast<GameObject*>(instance.release()));
    object->InitNewObject();
    error.clear();
    return object;
}

std::unique_ptr<Qel::Graphic> CreateLevelGraphic(const std::string& name)
{
    std::unique_ptr<Qel::Graphic> graphic;
    const std::string path = std::string(LevelGraphicsFolder) + "\\" + name;
    const size_t dot = name.rfind('.');
    if (name == "GradientCircle") {
        graphic = std::make_unique<GradientCircle>();
    } else if (name == "OcclusionCircle") {
        // Without the npos test, npos + 1 would wrap to 0 and a file called just "scene" would
        // pass as a scene. With it, "reef.SCENE" gives "SCENE", which matches in lower case.
        graphic = std::make_unique<OcclusionCircle>();
    } else if (dot != std::string::npos && Qel::ToLower(name.substr(dot + 1)) == "scene") {
        auto scene = std::make_unique<Qel::Scene>();
        scene->SetBasePath(Qel::Actor::RootBasePath);
        scene->SetSource(path);
        scene->SetPivot({0.0f, 0.0f});
        graphic = std::move(scene);
    } else {
        auto image = std::make_unique<Qel::Image>();
        image->SetBasePath(Qel::Actor::RootBasePath);
        image->SetTexturePath(path);
        // The size is read from the picture, so the path has to be set first.
        image->SetSize(image->GetContentBounds());
        image->SetPivot({0.0f, 0.0f});
        graphic = std::move(image);
    }
    graphic->SetHitTestMethod(Qel::HitTestMethod::Contents);
    // Runs after the branches, since they set the paths it loads from.
    graphic->LoadSources();
    // Drawn in pixels: scaled into the level's game units.
    graphic->SetScale(Pixels::ToGameUnits(graphic->GetScale()));
    graphic->PlayFromFrame(0);
    return graphic;
}
