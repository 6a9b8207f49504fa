#include "Editor/Common/ObjectVisuals.h"

#include "Editor/Common/PlaceholderVisual.h"
#include "Editor/Common/SceneCache.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <memory>

namespace {
ObjectVisuals* s_current = nullptr;

// Gives every timeline of the tree the pose of its current time, as playing it would: a copy
// that nothing plays shows its first frame, not the values its file holds beside the animation.
void Pose(Qel::Actor& actor)
{
    actor.SetTime(actor.GetTime());
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            Pose(*entry.item);
}
} // namespace

ObjectVisuals::ObjectVisuals(SceneCache& scenes) : scenes(scenes) {}

ObjectVisuals::Scope::Scope(ObjectVisuals& visuals) : previous(s_current)
{
    s_current = &visuals;
}

ObjectVisuals::Scope::~Scope()
{
    s_current = previous;
}

ObjectVisuals* ObjectVisuals::Current()
{
    return s_current;
}

Qel::Graphic* ObjectVisuals::CloneSceneActor(const std::string& file, const std::string& actor)
{
    const SceneCache::Entry* entry = scenes.Get(file);
    Qel::Actor* found = entry ? entry->scene->FindChild(actor, true) : nullptr;
    if (!found) {
        if (missing.emplace(file, actor).second) {
            warnings.push_back(Qel::Sprintf("Actor %s not found in scene %s", actor.c_str(), file.c_str()));
            Qel::Warning(warnings.back() + "\n");
        }
        return CreatePlaceholder();
    }
    std::unique_ptr<Qel::Actor> copy(found->Clone());
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(copy.get());
    if (!graphic)
        return nullptr;
    copy.release();
    Pose(*graphic);
    return graphic;
}

Qel::Image* ObjectVisuals::CreateImageVisual(const std::string& path)
{
    auto* image = new Qel::Image();
    image->SetTexturePath(path);
    image->SetSize(image->GetContentBounds());
    image->SetPivot({0.5f, 0.5f});
    return image;
}

Qel::Graphic* ObjectVisuals::CreatePlaceholder()
{
    // In pixels like the actors it stands for: one game unit wide once an object shows it.
    return new PlaceholderVisual(Pixels::PerGameUnit);
}

Qel::Graphic* CloneSceneActor(const std::string& file, const std::string& actor)
{
    ObjectVisuals* visuals = ObjectVisuals::Current();
    return visuals ? visuals->CloneSceneActor(file, actor) : ObjectVisuals::CreatePlaceholder();
}

Qel::Graphic* CreateImageVisual(const std::string& path)
{
    return ObjectVisuals::Current() ? ObjectVisuals::CreateImageVisual(path) : ObjectVisuals::CreatePlaceholder();
}
