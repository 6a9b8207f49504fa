/*
 * Hands out a fixed table of class information, whose references keep the listed classes linked
 * in.
 */
#include "src/Common/CommonClasses.h"

#include "src/Common/Clipper.h"
#include "src/Common/Debris.h"
#include "src/Common/DraggableScene.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/PositionalAudio.h"
#include "src/Common/SceneIgnoresParentColor.h"

ClassTable CommonClasses()
{
    static const Qel::ClassInfo* const classes[] = {
        &Layer::StaticClassInfo(),
        &OcclusionCircle::StaticClassInfo(),
        &Clipper::StaticClassInfo(),
        &Debris::StaticClassInfo(),
        &GradientCircle::StaticClassInfo(),
        &DraggableScene::StaticClassInfo(),
        &SceneIgnoresParentColor::StaticClassInfo(),
        &PositionalAudio::StaticClassInfo(),
    };
    // The returned span only points at the array, which therefore has to be static to outlive the
    // call.
    return classes;
}
