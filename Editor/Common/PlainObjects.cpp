#include "Editor/Common/PlainObjects.h"

#include "Editor/Common/ObjectVisuals.h"

#include "QelEngine/Common/Graphic.h"

Avatar::Avatar()
{
    UseSceneActor(ObjectVisuals::Characters, "Avatar");
}

AnglerFish::AnglerFish()
{
    UseSceneActor(ObjectVisuals::Characters, "AnglerFish");
}

Shell::Shell()
{
    UseSceneActor(ObjectVisuals::Characters, "Shell");
}

BossFighter::BossFighter()
{
    UseSceneActor(ObjectVisuals::Characters, "FighterEnemy");
}

BubbleWall::BubbleWall()
{
    UseSceneActor(ObjectVisuals::Items, "BubbleWall");
}

Landmark::Landmark()
{
    Qel::Graphic* visual = CreateImageVisual(ObjectVisuals::TargetImage);
    visual->SetScale({0.5f, 0.5f});
    SetVisual(visual);
}

PlantSpeedBurst::PlantSpeedBurst()
{
    UseSceneActor(ObjectVisuals::Items, "SpeedBurst");
}

PlantSuperGlow::PlantSuperGlow()
{
    UseSceneActor(ObjectVisuals::Items, "SuperGlow");
}

PlantPyraBlast::PlantPyraBlast()
{
    UseSceneActor(ObjectVisuals::Items, "PyraBlast");
}

PlantFortune::PlantFortune()
{
    UseSceneActor(ObjectVisuals::Items, "Fortune");
}

PlantSticky::PlantSticky()
{
    UseSceneActor(ObjectVisuals::Items, "Sticky");
}

QEL_REGISTER_CLASS(Avatar);
QEL_REGISTER_CLASS(AnglerFish);
QEL_REGISTER_CLASS(Shell);
QEL_REGISTER_CLASS(BossFighter);
QEL_REGISTER_CLASS(BubbleWall);
QEL_REGISTER_CLASS(Landmark);
QEL_REGISTER_CLASS(PlantSpeedBurst);
QEL_REGISTER_CLASS(PlantSuperGlow);
QEL_REGISTER_CLASS(PlantPyraBlast);
QEL_REGISTER_CLASS(PlantFortune);
QEL_REGISTER_CLASS(PlantSticky);
