// Feeds arbitrary bytes to the reader as a scene file of the engine's own classes (scenes,
// controls, graphics, bones, markers, animators), then runs the per-frame walks on whatever was
// read: updates, render states, hit tests and cursor queries. A syntax or content error is the
// expected outcome for bad input (the fatal path throws here instead of ending the process); a
// crash, a hang, a leak or undefined behaviour is a failure.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/FolderBegin.h"
#include "QelEngine/Common/Gear.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MaskedEffect.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/Sticker.h"

#include <memory>

namespace Fuzz {

struct FatalError {
};

[[noreturn]] void ThrowOnFatal(const char*, const char*)
{
    throw FatalError{};
}

void Walk(Qel::Actor& root)
{
    for (int32_t step : {0, 16, 49, 1})
        root.Update(step);
    const Qel::RenderState identity;
    for (int pointer = 0; pointer < 4; ++pointer)
        root.GetCursorAt(identity, pointer, {float(pointer) * 10.0f, 5.0f});
    root.HitTest({1.0f, 1.0f});
    root.GetWorldRenderState();
    const Qel::ActorCollection& children = root.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (Qel::Actor* child = children.Get(i)) {
            child->HitTest({2.0f, 3.0f});
            child->GetWorldTransform();
        }
}

} // namespace Fuzz

// The classes the scene files name live in the engine library; naming them links them in.
[[maybe_unused]] static const Qel::ClassInfo* const g_sceneClasses[] = {
    &Qel::Scene::StaticClassInfo(),     &Qel::RootScene::StaticClassInfo(),      &Qel::Bone::StaticClassInfo(),
    &Qel::Image::StaticClassInfo(),     &Qel::NineGrid::StaticClassInfo(),       &Qel::DistortionMesh::StaticClassInfo(),
    &Qel::MeshPoint::StaticClassInfo(), &Qel::PointObject::StaticClassInfo(),    &Qel::Spline::StaticClassInfo(),
    &Qel::SplinePoint::StaticClassInfo(), &Qel::Gear::StaticClassInfo(),       &Qel::MaskedEffect::StaticClassInfo(),
    &Qel::Sticker::StaticClassInfo(),   &Qel::FolderBegin::StaticClassInfo(),    &Qel::FolderEnd::StaticClassInfo(),
    &Qel::Movie::StaticClassInfo(),     &Qel::Audio::StaticClassInfo()};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Qel::MemoryStream stream(data, static_cast<int32_t>(size), 0);
    Qel::ITextArchive in(stream, "fuzz.scene");
    try {
        std::unique_ptr<Qel::Object> object(Qel::ReadObject(in));
        if (auto* actor = Qel::DynamicCast<Qel::Actor>(object.get()))
            Fuzz::Walk(*actor);
    } catch (const Fuzz::FatalError&) {
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
