/*
 * Lists engine classes by their class info and hands the list out as a ClassTable. The list is
 * fixed when the program is built, and the function takes no input and changes no state after its
 * first call.
 */
#include "src/Common/EngineClasses.h"

#include "QelEngine/Common/AnimableObject.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Control.h"
#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticlesMagnet.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/Text.h"

ClassTable EngineClasses()
{
    // Being static, the array is filled once, on the first call, and outlives the function, so a
    // table that merely views it stays valid. The entries are addresses of what StaticClassInfo
    // returns, not copies. To add a class, include its header above and put its entry here.
    static const Qel::ClassInfo* const classes[] = {
        &Qel::Object::StaticClassInfo(),
        &Qel::AnimableObject::StaticClassInfo(),
        &Qel::Actor::StaticClassInfo(),
        &Qel::Graphic::StaticClassInfo(),
        &Qel::Control::StaticClassInfo(),
        &Qel::Scene::StaticClassInfo(),
        &Qel::RootScene::StaticClassInfo(),
        &Qel::Image::StaticClassInfo(),
        &Qel::Text::StaticClassInfo(),
        &Qel::Movie::StaticClassInfo(),
        &Qel::NineGrid::StaticClassInfo(),
        &Qel::DistortionMesh::StaticClassInfo(),
        &Qel::PointObject::StaticClassInfo(),
        &Qel::Audio::StaticClassInfo(),
        &Qel::ParticleEmitter::StaticClassInfo(),
        &Qel::ParticleEmitter2::StaticClassInfo(),
        &Qel::ParticlesMagnet::StaticClassInfo(),
        &Qel::Bone::StaticClassInfo(),
        &Qel::SkinnedControl::StaticClassInfo(),
        &Qel::Button::StaticClassInfo(),
        &Qel::Slider::StaticClassInfo(),
        &Qel::Spline::StaticClassInfo(),
        &Qel::SplinePoint::StaticClassInfo(),
    };
    return classes;
}
